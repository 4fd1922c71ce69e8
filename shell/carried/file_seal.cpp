#include "shell/carried/file_seal.h"

#include "shell/carried/crc32.h"
#include "shell/little_endian.h"

namespace {

constexpr uint32_t CertificateEntryEnd = CertificateEntryAt + CertificateEntrySize;

}  // namespace

bool ReadSealedFile(const uint8_t* headers, uint32_t headersSize, uint32_t fileSize, SealedFile* out) {
    if (headersSize < DosHeaderSize) return false;
    uint32_t pe = LoadU32(headers + PeHeaderPointer);
    if (pe < DosHeaderSize || (uint64_t)pe + OptionalHeaderAt + CertificateEntryEnd > headersSize)
        return false;
    const uint8_t* optional = headers + pe + OptionalHeaderAt;
    if (LoadU32(headers + pe) != PeSignature ||
        LoadU16(headers + pe + OptionalHeaderSizeAt) < CertificateEntryEnd ||
        LoadU16(optional) != Pe32Magic || LoadU32(optional + DirectoryCountAt) <= CertificateDirectory)
        return false;
    uint32_t checksum = pe + OptionalHeaderAt + ChecksumAt,
             entry = pe + OptionalHeaderAt + CertificateEntryAt;
    *out = {{{SealOffset, SealOffset + SealSize},
             {checksum, checksum + 4},
             {entry, entry + CertificateEntrySize}},
            LoadU32(headers + ImageEndAt),
            fileSize,
            LoadU32(headers + SealOffset),
            LoadU32(headers + SealOffset + 4)};
    // The entry gives the table's file offset and size; a size of 0 is no table.
    uint32_t tableAt = LoadU32(headers + entry), tableSize = LoadU32(headers + entry + 4);
    if (tableSize) {
        if (tableAt < out->imageEnd || (uint64_t)tableAt + tableSize != fileSize) return false;
        out->sealedEnd = tableAt;
    }
    return out->imageEnd >= entry + CertificateEntrySize && out->imageEnd <= out->sealedEnd;
}

uint32_t ImageSeal(const uint8_t* image, const SealedFile& file) {
    uint32_t crc = 0, at = 0;
    for (const FileSpan& span : file.unsealed) {
        crc = Crc32(image + at, span.start - at, crc);
        at = span.end;
    }
    return Crc32(image + at, file.imageEnd - at, crc);
}

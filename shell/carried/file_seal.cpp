#include "shell/carried/file_seal.h"

#include "shell/carried/crc32.h"
#include "shell/little_endian.h"

namespace {

constexpr uint32_t CertificateEntryEnd = CertificateEntryAt + CertificateEntrySize;

}  // namespace

bool ReadSealedFile(const uint8_t* headers, uint32_t headersSize, uint64_t fileSize, SealedFile* out) {
    if (headersSize < DosHeaderSize) return false;
    uint32_t pe = LoadU32(headers + PeHeaderPointer);
    if (pe < DosHeaderSize || (uint64_t)pe + OptionalHeaderAt + CertificateEntryEnd > headersSize)
        return false;
    const uint8_t* optional = headers + pe + OptionalHeaderAt;
    uint32_t optionalSize = LoadU16(headers + pe + OptionalHeaderSizeAt);
    if (LoadU32(headers + pe) != PeSignature || optionalSize < CertificateEntryEnd ||
        LoadU16(optional) != Pe32Magic || LoadU32(optional + DirectoryCountAt) <= CertificateDirectory)
        return false;
    // The loader maps each section's bytes of the file; nothing after the last.
    uint64_t sections = (uint64_t)pe + OptionalHeaderAt + optionalSize,
             count = LoadU16(headers + pe + SectionCountAt);
    if (sections + count * SectionSize > headersSize) return false;
    uint64_t imageEnd = LoadU32(optional + HeadersSizeAt);
    for (const uint8_t* section = headers + sections; count--; section += SectionSize) {
        uint64_t size = LoadU32(section + RawSizeAt), end = LoadU32(section + RawAt) + size;
        if (size && end > imageEnd) imageEnd = end;
    }
    uint32_t checksum = pe + OptionalHeaderAt + ChecksumAt,
             entry = pe + OptionalHeaderAt + CertificateEntryAt;
    *out = {{{SealOffset, SealOffset + SealSize},
             {checksum, checksum + 4},
             {entry, entry + CertificateEntrySize}},
            0,
            fileSize};
    // The entry gives the table's file offset and size; a size of 0 is no table.
    uint64_t tableAt = LoadU32(headers + entry), tableSize = LoadU32(headers + entry + 4);
    if (tableSize) {
        if (tableAt < imageEnd || tableAt + tableSize != fileSize) return false;
        out->sealedEnd = tableAt;
    }
    if (imageEnd < entry + CertificateEntrySize || imageEnd > out->sealedEnd || imageEnd > UINT32_MAX)
        return false;
    out->imageEnd = (uint32_t)imageEnd;
    return true;
}

uint32_t ImageSeal(const uint8_t* image, const SealedFile& file) {
    uint32_t crc = 0, at = 0;
    for (const FileSpan& span : file.unsealed) {
        crc = Crc32(image + at, span.start - at, crc);
        at = span.end;
    }
    return Crc32(image + at, file.imageEnd - at, crc);
}

uint32_t SealedImage(const uint8_t* headers) { return LoadU32(headers + SealOffset); }

uint32_t SealedWhole(const uint8_t* headers) { return LoadU32(headers + SealOffset + 4); }

#include "shell/carried/file_seal.h"

#include "shell/carried/crc32.h"
#include "shell/little_endian.h"

namespace {

constexpr uint32_t CertificateEntryEnd = CertificateEntryAt + CertificateEntrySize;

}  // namespace

bool FindUnsealedSpans(const uint8_t* file, uint32_t size, UnsealedSpans* out) {
    if (size < DosHeaderSize) return false;
    uint32_t pe = LoadU32(file + PeHeaderPointer);
    if (pe < DosHeaderSize || (uint64_t)pe + OptionalHeaderAt + CertificateEntryEnd > size) return false;
    const uint8_t* optional = file + pe + OptionalHeaderAt;
    if (LoadU32(file + pe) != PeSignature ||
        LoadU16(file + pe + OptionalHeaderSizeAt) < CertificateEntryEnd || LoadU16(optional) != Pe32Magic ||
        LoadU32(optional + DirectoryCountAt) <= CertificateDirectory)
        return false;
    uint32_t checksum = pe + OptionalHeaderAt + ChecksumAt,
             entry = pe + OptionalHeaderAt + CertificateEntryAt;
    *out = {{{SealOffset, SealOffset + SealSize},
             {checksum, checksum + 4},
             {entry, entry + CertificateEntrySize}},
            3};
    // The entry gives the table's file offset and size; a size of 0 is no table.
    uint32_t tableAt = LoadU32(file + entry), tableSize = LoadU32(file + entry + 4);
    if (!tableSize) return true;
    if (tableAt < entry + CertificateEntrySize || (uint64_t)tableAt + tableSize > size) return false;
    out->spans[out->count++] = {tableAt, tableAt + tableSize};
    return true;
}

uint32_t SealOf(const uint8_t* file, uint32_t size, const UnsealedSpans& unsealed) {
    uint32_t crc = 0, at = 0;
    for (uint32_t i = 0; i < unsealed.count; i++) {
        crc = Crc32(file + at, unsealed.spans[i].start - at, crc);
        at = unsealed.spans[i].end;
    }
    return Crc32(file + at, size - at, crc);
}

bool FileSealHolds(const uint8_t* file, uint32_t size) {
    UnsealedSpans unsealed;
    return FindUnsealedSpans(file, size, &unsealed) &&
           SealOf(file, size, unsealed) == LoadU32(file + SealOffset);
}

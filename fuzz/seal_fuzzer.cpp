// Any bytes as the installer's own file: the reader of its headers either
// refuses them or gives spans that lie in the file, in order and apart; the
// file sealed with the CRC of the rest then holds its seal, and no longer
// once a bit outside the spans changes. Seeds: the installer's first 1,024
// bytes, sealed by tools/formats/seal_installer.py as a file of their own, and the
// same with a 16-byte certificate table after them.
#include <stdlib.h>

#include <vector>

#include "shell/carried/file_seal.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    UnsealedSpans unsealed;
    if (!FindUnsealedSpans(data, (uint32_t)size, &unsealed)) {
        if (FileSealHolds(data, (uint32_t)size)) abort();
        return 0;
    }
    uint32_t at = 0;
    for (uint32_t i = 0; i < unsealed.count; i++) {
        const FileSpan& span = unsealed.spans[i];
        if (span.start < at || span.end <= span.start || span.end > size) abort();
        at = span.end;
    }
    // Exactly the file's size, so AddressSanitizer sees a read past it.
    std::vector<uint8_t> file(data, data + size);
    file.shrink_to_fit();
    uint32_t seal = SealOf(file.data(), (uint32_t)size, unsealed);
    for (uint32_t i = 0; i < SealSize; i++) file[SealOffset + i] = (uint8_t)(seal >> (8 * i));
    if (!FileSealHolds(file.data(), (uint32_t)size)) abort();
    // The first byte lies before every span, and a CRC finds any one bit changed.
    file[0] ^= 0x01;
    if (FileSealHolds(file.data(), (uint32_t)size)) abort();
    return 0;
}

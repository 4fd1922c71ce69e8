// Any bytes as the installer's own file: the reader of its headers either
// refuses them or places the image and the sealed end in the file, the spans
// the seal leaves out in order and apart inside the image; the file sealed
// with both words then holds them, and a bit changed in the image fails the
// first, one changed after it the second alone. Seeds: the installer's first
// 1,024 bytes with its sections cut to 16 bytes each, 40 bytes of payload
// after them, sealed by tools/formats/seal_installer.py as a file of their
// own (where the image ends written beside the seal), and the same with a
// 16-byte certificate table after them.
#include <stdlib.h>

#include <vector>

#include "shell/carried/crc32.h"
#include "shell/carried/file_seal.h"

namespace {

struct Words {
    uint32_t image, whole;
};

Words WordsOf(const std::vector<uint8_t>& file, const SealedFile& sealed) {
    uint32_t image = ImageSeal(file.data(), sealed);
    return {image, Crc32(file.data() + sealed.imageEnd, sealed.sealedEnd - sealed.imageEnd, image)};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    SealedFile sealed;
    uint32_t headers = size < HeadersLimit ? (uint32_t)size : HeadersLimit;
    if (size > UINT32_MAX || !ReadSealedFile(data, headers, (uint32_t)size, &sealed)) return 0;
    uint32_t at = 0;
    for (const FileSpan& span : sealed.unsealed) {
        if (span.start < at || span.end <= span.start || span.end > sealed.imageEnd) abort();
        at = span.end;
    }
    if (sealed.imageEnd > sealed.sealedEnd || sealed.sealedEnd > size) abort();
    // Exactly the file's size, so AddressSanitizer sees a read past it.
    std::vector<uint8_t> file(data, data + size);
    file.shrink_to_fit();
    Words words = WordsOf(file, sealed);
    for (uint32_t i = 0; i < 4; i++) {
        file[SealOffset + i] = (uint8_t)(words.image >> (8 * i));
        file[SealOffset + 4 + i] = (uint8_t)(words.whole >> (8 * i));
    }
    // The words lie in the spans: sealed, the file reads with them and still gives them.
    SealedFile resealed;
    if (!ReadSealedFile(file.data(), headers, (uint32_t)size, &resealed) ||
        resealed.imageSeal != words.image || resealed.wholeSeal != words.whole ||
        WordsOf(file, resealed).image != words.image)
        abort();
    // The first byte lies before every span, and a CRC finds any one bit changed.
    file[0] ^= 0x01;
    if (WordsOf(file, sealed).image == words.image) abort();
    file[0] ^= 0x01;
    if (sealed.sealedEnd > sealed.imageEnd) {
        file[sealed.imageEnd] ^= 0x01;
        Words changed = WordsOf(file, sealed);
        if (changed.image != words.image || changed.whole == words.whole) abort();
    }
    return 0;
}

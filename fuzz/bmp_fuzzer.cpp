// Any bytes as a picture file: the reader either refuses them or promises
// that the header the system reads and every row of pixels lie inside them.
#include <stdlib.h>

#include "shell/kinds/bmp.h"

namespace {

volatile uint8_t sink;

// Every byte is read, so AddressSanitizer sees a range that runs past the file.
void Touch(const uint8_t* at, uint64_t size) {
    uint8_t sum = 0;
    for (uint64_t i = 0; i < size; i++) sum ^= at[i];
    sink = sum;
}

uint32_t U32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | (uint32_t)p[3] << 24; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    BmpImage image;
    if (!ReadBmp(Bytes{data, (uint32_t)size}, &image)) return 0;
    if (image.width <= 0 || image.height == 0) abort();
    Touch(image.info, U32(image.info));
    uint32_t bitCount = image.info[14] | image.info[15] << 8;
    uint64_t stride = ((uint64_t)image.width * bitCount + 31) / 32 * 4;
    uint64_t rows = image.height < 0 ? -(int64_t)image.height : image.height;
    Touch(image.bits, stride * rows);
    return 0;
}

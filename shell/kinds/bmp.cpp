#include "shell/kinds/bmp.h"

#include "shell/little_endian.h"

namespace {

constexpr uint32_t FileHeaderSize = 14, InfoHeaderSize = 40;
constexpr int32_t MaxSide = 32767;

}  // namespace

bool ReadBmp(Bytes file, BmpImage* image) {
    const uint8_t* p = file.data;
    if (file.size < FileHeaderSize + InfoHeaderSize || p[0] != 'B' || p[1] != 'M') return false;
    const uint8_t* info = p + FileHeaderSize;
    uint32_t headerSize = LoadU32(info);
    int32_t width = (int32_t)LoadU32(info + 4);
    int32_t height = (int32_t)LoadU32(info + 8);
    uint32_t bitCount = LoadU16(info + 14);
    uint32_t compression = LoadU32(info + 16);
    uint32_t paletteSize = LoadU32(info + 32);
    if (headerSize < InfoHeaderSize || headerSize > file.size - FileHeaderSize) return false;
    if (LoadU16(info + 12) != 1 || (bitCount != 24 && bitCount != 32) || compression != 0 || paletteSize != 0)
        return false;
    if (width <= 0 || width > MaxSide || height == 0 || height > MaxSide || height < -MaxSide) return false;
    uint64_t stride = ((uint64_t)width * bitCount + 31) / 32 * 4;
    uint64_t pixelBytes = stride * (uint64_t)(height < 0 ? -height : height);
    uint32_t offset = LoadU32(p + 10);
    if (offset < FileHeaderSize + headerSize || offset > file.size || pixelBytes > file.size - offset)
        return false;
    image->info = info;
    image->bits = p + offset;
    image->width = width;
    image->height = height;
    return true;
}

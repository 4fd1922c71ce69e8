/*
 * Builds small bitmap files in memory and checks which ones ReadBmp takes. MakeBmp lays out a good
 * file through the little-endian writers, and Of wraps it as the Bytes that ReadBmp reads. One
 * test varies size and depth and checks the returned fields; the other damages one good file in a
 * different way per case and expects a refusal.
 */
#include <gtest/gtest.h>

#include <vector>

#include "shell/kinds/bmp.h"

namespace {

// Low byte first, so 24 at offset 28 becomes 18 00 in hex. Bits above the sixteenth are dropped,
// and the vector must already reach past at + 1.
void Put16(std::vector<uint8_t>& v, size_t at, uint32_t value) {
    v[at] = (uint8_t)value;
    v[at + 1] = (uint8_t)(value >> 8);
}

void Put32(std::vector<uint8_t>& v, size_t at, uint32_t value) {
    for (int i = 0; i < 4; i++) v[at + i] = (uint8_t)(value >> (8 * i));
}

// A well-formed BI_RGB file; stride rounds each row up to four bytes.
std::vector<uint8_t> MakeBmp(int32_t width, int32_t height, uint16_t bitCount) {
    // Three pixels at 24 bits are 72 bits; adding 31 and dividing by 32 gives 3 whole words, so 12
    // bytes a row.
    uint32_t stride = ((uint32_t)width * bitCount + 31) / 32 * 4;
    // A negative height marks rows stored top down, so only its magnitude counts towards the size.
    uint32_t rows = (uint32_t)(height < 0 ? -height : height);
    std::vector<uint8_t> v(54 + stride * rows, 0x55);
    v[0] = 'B';
    v[1] = 'M';
    Put32(v, 2, (uint32_t)v.size());
    Put32(v, 6, 0);
    Put32(v, 10, 54);
    Put32(v, 14, 40);
    Put32(v, 18, (uint32_t)width);
    Put32(v, 22, (uint32_t)height);
    Put16(v, 26, 1);
    Put16(v, 28, bitCount);
    Put32(v, 30, 0);
    Put32(v, 34, stride * rows);
    // Clears the rest of the header, which still holds the 0x55 fill. Without this the colour
    // count at offset 46 would be nonzero and look like a palette.
    for (size_t at = 38; at < 54; at++) v[at] = 0;
    return v;
}

// Borrows the vector's storage, so the vector must outlive the result and not be resized while it
// is in use.
Bytes Of(const std::vector<uint8_t>& v) { return Bytes{v.data(), (uint32_t)v.size()}; }

TEST(Bmp, AcceptsUncompressedTrueColour) {
    const struct {
        int32_t width, height;
        uint16_t bitCount;
    } cases[] = {{3, 2, 24}, {1, 1, 24}, {500, 364, 24}, {5, -4, 24}, {3, 2, 32}};
    for (const auto& c : cases) {
        std::vector<uint8_t> file = MakeBmp(c.width, c.height, c.bitCount);
        BmpImage image;
        ASSERT_TRUE(ReadBmp(Of(file), &image))
            << c.width << "x" << c.height << " at " << c.bitCount << " bpp";
        EXPECT_EQ(c.width, image.width);
        // The sign must survive: a height of -4 comes back as -4, not 4.
        EXPECT_EQ(c.height, image.height);
        // Both pointers must lead into the caller's buffer, info just after the 14-byte file
        // header.
        EXPECT_EQ(file.data() + 14, image.info);
        EXPECT_EQ(file.data() + 54, image.bits);
    }
}

TEST(Bmp, RejectsWhatTheSystemWouldReadPastOrMisread) {
    const struct {
        const char* what;
        void (*spoil)(std::vector<uint8_t>&);
    } cases[] = {
        {"pixel rows cut by one byte", [](std::vector<uint8_t>& v) { v.pop_back(); }},
        {"only the file header", [](std::vector<uint8_t>& v) { v.resize(14); }},
        {"no 'BM'", [](std::vector<uint8_t>& v) { v[1] = 'A'; }},
        {"8 bits per pixel", [](std::vector<uint8_t>& v) { Put16(v, 28, 8); }},
        {"16 bits per pixel", [](std::vector<uint8_t>& v) { Put16(v, 28, 16); }},
        {"RLE compression", [](std::vector<uint8_t>& v) { Put32(v, 30, 1); }},
        {"bit fields", [](std::vector<uint8_t>& v) { Put32(v, 30, 3); }},
        {"a palette", [](std::vector<uint8_t>& v) { Put32(v, 46, 2); }},
        {"two planes", [](std::vector<uint8_t>& v) { Put16(v, 26, 2); }},
        {"OS/2 core header", [](std::vector<uint8_t>& v) { Put32(v, 14, 12); }},
        {"header longer than the file", [](std::vector<uint8_t>& v) { Put32(v, 14, 0x10000); }},
        {"zero width", [](std::vector<uint8_t>& v) { Put32(v, 18, 0); }},
        {"negative width", [](std::vector<uint8_t>& v) { Put32(v, 18, (uint32_t)-3); }},
        {"zero height", [](std::vector<uint8_t>& v) { Put32(v, 22, 0); }},
        {"most negative height", [](std::vector<uint8_t>& v) { Put32(v, 22, 0x80000000u); }},
        {"pixels would overflow 32 bits",
         [](std::vector<uint8_t>& v) {
             Put32(v, 18, 32767);
             Put32(v, 22, 32767);
         }},
        {"pixel offset inside the header", [](std::vector<uint8_t>& v) { Put32(v, 10, 40); }},
        {"pixel offset past the end", [](std::vector<uint8_t>& v) { Put32(v, 10, 0xFFFFFFF0u); }},
        {"pixel offset leaves too few bytes", [](std::vector<uint8_t>& v) { Put32(v, 10, 58); }},
    };
    for (const auto& c : cases) {
        // Each case starts from a fresh 78-byte file: 54 of headers and two 12-byte rows. With no
        // slack, moving the pixel offset to 58 leaves 20 bytes where 24 are needed.
        std::vector<uint8_t> file = MakeBmp(3, 2, 24);
        c.spoil(file);
        BmpImage image;
        EXPECT_FALSE(ReadBmp(Of(file), &image)) << "accepted a picture with " << c.what;
    }
    BmpImage image;
    EXPECT_FALSE(ReadBmp(Bytes{nullptr, 0}, &image)) << "accepted no bytes at all";
}

}  // namespace

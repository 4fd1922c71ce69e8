#include <gtest/gtest.h>

#include <string.h>

#include "shell/carried/crc32.h"

namespace {

// Lengths on both sides of the eight-byte step, and a tail of every length.
TEST(Crc32, KnownValues) {
    const struct {
        const char* text;
        uint32_t crc;
    } cases[] = {
        {"", 0x00000000u},          {"a", 0xE8B7BE43u},
        {"abcdefg", 0x312A6AA6u},   {"abcdefgh", 0xAEEF2A50u},
        {"123456789", 0xCBF43926u}, {"The quick brown fox jumps over the lazy dog", 0x414FA339u},
    };
    for (const auto& c : cases) {
        const auto* bytes = (const uint8_t*)c.text;
        size_t size = strlen(c.text);
        EXPECT_EQ(Crc32(bytes, size), c.crc) << "\"" << c.text << "\"";
        // Continued from the CRC of the bytes before a split, at every split.
        for (size_t split = 0; split <= size; split++)
            EXPECT_EQ(Crc32(bytes + split, size - split, Crc32(bytes, split)), c.crc)
                << "\"" << c.text << "\" continued after " << split << " bytes";
    }
    EXPECT_EQ(Crc32(nullptr, 0), 0u);
}

}  // namespace

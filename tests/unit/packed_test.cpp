// The stored layout as the build compresses it (tools/formats/pack_block.py), and
// damaged copies of it: every damage is refused, and the output buffer is
// exactly the recorded size, so AddressSanitizer sees any write past it.
#include <gtest/gtest.h>

#include <stdio.h>

#include <algorithm>
#include <vector>

#include "shell/carried/crc32.h"
#include "shell/carried/packed.h"

namespace {

std::vector<uint8_t> ReadWhole(const char* path) {
    std::vector<uint8_t> bytes;
    FILE* f = fopen(path, "rb");
    if (!f) return bytes;
    uint8_t chunk[65536];
    size_t got;
    while ((got = fread(chunk, 1, sizeof chunk, f)) > 0) bytes.insert(bytes.end(), chunk, chunk + got);
    fclose(f);
    return bytes;
}

void PutU32(std::vector<uint8_t>& bytes, size_t at, uint32_t value) {
    for (int i = 0; i < 4; i++) bytes[at + i] = (uint8_t)(value >> (8 * i));
}

void AddToU32(std::vector<uint8_t>& bytes, size_t at, uint32_t delta) {
    uint32_t value = bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | (uint32_t)bytes[at + 3] << 24;
    PutU32(bytes, at, value + delta);
}

// Expands a stored block in the parts given, then whole; false when any
// part is refused. The work space, too, is exactly the size asked for.
bool Expand(const std::vector<uint8_t>& stored, std::vector<uint8_t>* out, std::vector<uint32_t> parts = {}) {
    PackedBlock block;
    if (!ReadPackedBlock(stored.data(), stored.size(), &block)) return false;
    out->assign(block.expandedSize, 0);
    out->shrink_to_fit();
    std::vector<uint8_t> work(block.workSize);
    work.shrink_to_fit();
    if (!StartExpansion(block, out->data(), work.data())) return false;
    parts.push_back(block.expandedSize);
    for (uint32_t size : parts)
        if (!ExpandThrough(block, work.data(), size)) return false;
    return true;
}

class PackedLayout : public ::testing::Test {
protected:
    void SetUp() override {
        stored = ReadWhole(LAYOUT_PACK);
        blob = ReadWhole(LAYOUT_BLOB);
        ASSERT_GT(stored.size(), (size_t)PackedHeaderSize) << "cannot read " << LAYOUT_PACK;
        ASSERT_FALSE(blob.empty()) << "cannot read " << LAYOUT_BLOB;
    }
    std::vector<uint8_t> stored, blob;
};

TEST_F(PackedLayout, ExpandsToTheLayoutBlobWithItsRecordedSizeAndCrc) {
    PackedBlock block;
    ASSERT_TRUE(ReadPackedBlock(stored.data(), stored.size(), &block));
    EXPECT_EQ(block.expandedSize, blob.size());
    EXPECT_EQ(block.expandedCrc, Crc32(blob.data(), blob.size()));
    EXPECT_EQ(block.streamSize + PackedHeaderSize, stored.size());
    std::vector<uint8_t> out;
    ASSERT_TRUE(Expand(stored, &out));
    EXPECT_TRUE(out == blob) << "the expanded bytes differ from " << LAYOUT_BLOB;
}

// Each part is the blob's bytes so far; the next goes on from there.
TEST_F(PackedLayout, ExpandsInParts) {
    PackedBlock block;
    ASSERT_TRUE(ReadPackedBlock(stored.data(), stored.size(), &block));
    std::vector<uint8_t> out(block.expandedSize), work(block.workSize);
    ASSERT_TRUE(StartExpansion(block, out.data(), work.data()));
    const uint32_t size = block.expandedSize;
    for (uint32_t part : {0u, 1u, 16u, 16u, 815u, size / 2, size - 1, size}) {
        ASSERT_TRUE(ExpandThrough(block, work.data(), part)) << "through " << part;
        EXPECT_TRUE(std::equal(out.begin(), out.begin() + part, blob.begin()))
            << "the bytes through " << part;
    }
}

// Damage in a part not yet expanded shows only there; the whole never passes.
TEST_F(PackedLayout, DamageLaterIsFoundWhenItsPartIsExpanded) {
    std::vector<uint8_t> damaged = stored, out;
    damaged[damaged.size() - 3] ^= 1;
    EXPECT_FALSE(Expand(damaged, &out, {(uint32_t)blob.size() / 2}));
    EXPECT_TRUE(std::equal(out.begin(), out.begin() + blob.size() / 2, blob.begin()))
        << "the part before the damage expands as it is";
}

TEST_F(PackedLayout, EveryDamageIsRefused) {
    const size_t stream = PackedHeaderSize;
    const size_t end = stored.size();
    struct Case {
        const char* name;
        void (*damage)(std::vector<uint8_t>&, size_t stream, size_t end);
    };
    const Case cases[] = {
        {"a byte changed in the middle of the stream",
         [](std::vector<uint8_t>& s, size_t at, size_t e) { s[(at + e) / 2] ^= 0x20; }},
        {"a byte changed near the stream's end",
         [](std::vector<uint8_t>& s, size_t, size_t e) { s[e - 3] ^= 1; }},
        {"the stream's first byte, which must be 0",
         [](std::vector<uint8_t>& s, size_t at, size_t) { s[at] = 1; }},
        {"the recorded CRC", [](std::vector<uint8_t>& s, size_t, size_t) { s[PackedExpandedCrcAt] ^= 0x80; }},
        {"the expanded size one too large",
         [](std::vector<uint8_t>& s, size_t, size_t) { AddToU32(s, PackedExpandedSizeAt, 1); }},
        {"the expanded size one too small",
         [](std::vector<uint8_t>& s, size_t, size_t) { AddToU32(s, PackedExpandedSizeAt, (uint32_t)-1); }},
        {"the stream size one too small",
         [](std::vector<uint8_t>& s, size_t, size_t) { AddToU32(s, PackedStreamSizeAt, (uint32_t)-1); }},
        {"cut by a byte", [](std::vector<uint8_t>& s, size_t, size_t) { s.pop_back(); }},
        {"a byte left over", [](std::vector<uint8_t>& s, size_t, size_t) { s.push_back(0); }},
        {"cut inside the header",
         [](std::vector<uint8_t>& s, size_t, size_t) { s.resize(PackedHeaderSize - 1); }},
        // Other properties than the stream was made with: the larger model they ask for is given, and the
        // stream does not decode with it.
        {"properties asking for a larger model",
         [](std::vector<uint8_t>& s, size_t, size_t) { s[PackedPropertiesAt] = 4 + 9 * 1; }},
        {"properties past the last valid value",
         [](std::vector<uint8_t>& s, size_t, size_t) { s[PackedPropertiesAt] = 225; }},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> damaged = stored;
        c.damage(damaged, stream, end);
        std::vector<uint8_t> out;
        EXPECT_FALSE(Expand(damaged, &out)) << c.name;
    }
}

}  // namespace

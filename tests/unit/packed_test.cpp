// The stored layout as the build compresses it (tools/formats/pack_block.py), and
// damaged copies of it: every damage is refused, and the output buffer is
// exactly the recorded size, so AddressSanitizer sees any write past it. The
// same layout stored with a dictionary of 64 KiB comes out in pieces through
// a window of that size, as the payload does.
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
    if (!StartExpansion(block, out->data(), block.expandedSize, work.data())) return false;
    parts.push_back(block.expandedSize);
    for (uint32_t size : parts)
        if (!ExpandThrough(block, stored.data() + PackedHeaderSize, work.data(), size)) return false;
    return true;
}

// Expands a stored block through a window of its own size, in steps of at
// most step bytes out, the stream handed over in chunks of at most chunk
// bytes, as the payload is read; what comes out is gathered in *out. True
// when the expansion ends whole.
bool Stream(const std::vector<uint8_t>& stored, std::vector<uint8_t>* out, uint32_t step, uint32_t chunk) {
    PackedBlock block;
    out->clear();
    if (!ReadPackedBlock(stored.data(), stored.size(), &block)) return false;
    std::vector<uint8_t> window(block.windowSize), work(block.workSize);
    window.shrink_to_fit();
    if (!StartExpansion(block, window.data(), block.windowSize, work.data())) return false;
    const uint8_t* stream = stored.data() + PackedHeaderSize;
    uint32_t at = 0;
    for (;;) {
        uint32_t size = std::min(chunk, block.streamSize - at), taken;
        ExpandedBlock piece;
        uint32_t until = ExpandedSoFar(work.data()) + step;
        if (!ExpandOn(block, work.data(), stream + at, size, until, &taken, &piece)) return false;
        if (piece.data < window.data() || piece.data + piece.size > window.data() + window.size())
            return false;
        out->insert(out->end(), piece.data, piece.data + piece.size);
        at += taken;
        if (!taken && !piece.size) return ExpansionWhole(block, work.data());
    }
}

class PackedLayout : public ::testing::Test {
protected:
    void SetUp() override {
        stored = ReadWhole(LAYOUT_PACK);
        smallWindow = ReadWhole(SMALL_WINDOW_PACK);
        blob = ReadWhole(LAYOUT_BLOB);
        ASSERT_GT(stored.size(), (size_t)PackedHeaderSize) << "cannot read " << LAYOUT_PACK;
        ASSERT_GT(smallWindow.size(), (size_t)PackedHeaderSize) << "cannot read " << SMALL_WINDOW_PACK;
        ASSERT_FALSE(blob.empty()) << "cannot read " << LAYOUT_BLOB;
    }
    std::vector<uint8_t> stored, smallWindow, blob;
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
    ASSERT_TRUE(StartExpansion(block, out.data(), block.expandedSize, work.data()));
    const uint32_t size = block.expandedSize;
    for (uint32_t part : {0u, 1u, 16u, 16u, 815u, size / 2, size - 1, size}) {
        ASSERT_TRUE(ExpandThrough(block, stored.data() + PackedHeaderSize, work.data(), part))
            << "through " << part;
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

// The window is the dictionary where the output is larger; through it the
// bytes come out as they are, however the steps and the chunks of the
// stream fall, and a step never crosses the window's end.
TEST_F(PackedLayout, ExpandsThroughAWindowSmallerThanItsOutput) {
    PackedBlock block;
    ASSERT_TRUE(ReadPackedBlock(smallWindow.data(), smallWindow.size(), &block));
    ASSERT_EQ(block.windowSize, 64u << 10) << "the dictionary the fixture was stored with";
    ASSERT_GT(block.expandedSize, 8 * block.windowSize);
    const struct {
        uint32_t step, chunk;
    } cases[] = {{64 << 10, 256 << 10}, {48 << 10, 1000}, {1 << 20, 19}, {4099, 1 << 20}};
    for (const auto& c : cases) {
        std::vector<uint8_t> out;
        EXPECT_TRUE(Stream(smallWindow, &out, c.step, c.chunk))
            << "steps of " << c.step << ", chunks of " << c.chunk;
        EXPECT_TRUE(out == blob) << "steps of " << c.step << ", chunks of " << c.chunk;
    }
}

// Damage anywhere in the stream is found by the end, by the decoder or by the
// CRC, through a window too.
TEST_F(PackedLayout, DamageThroughAWindowIsFoundByTheEnd) {
    const size_t stream = PackedHeaderSize, end = smallWindow.size();
    for (size_t at : {stream + 1, (stream + end) / 3, (stream + end) / 2, end - 3, end - 1}) {
        std::vector<uint8_t> damaged = smallWindow, out;
        damaged[at] ^= 0x10;
        EXPECT_FALSE(Stream(damaged, &out, 64 << 10, 256 << 10)) << "a byte changed at " << at;
    }
    std::vector<uint8_t> cut(smallWindow.begin(), smallWindow.end() - 1), out;
    PutU32(cut, PackedStreamSizeAt, (uint32_t)(cut.size() - PackedHeaderSize));
    EXPECT_FALSE(Stream(cut, &out, 64 << 10, 256 << 10)) << "the stream cut by a byte";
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

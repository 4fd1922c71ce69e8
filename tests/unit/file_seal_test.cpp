// The seal of the installer's own file: which bytes it leaves out, that it
// covers every other one, and headers that do not read. The images are small
// 32-bit PE files laid out as the linker lays out the installer's headers, one
// of them signed as osslsigncode signs: its certificate table appended, the
// table's directory entry and the PE checksum written.
#include <gtest/gtest.h>

#include <vector>

#include "shell/carried/file_seal.h"

namespace {

using Image = std::vector<uint8_t>;

// Where the PE format puts the fields with the PE header at 0x80, as in the
// installer: the checksum, the certificate table's entry (pefile reads them there).
constexpr uint32_t PeAt = 0x80, ChecksumFieldAt = 0xD8, EntryAt = 0x118, TableAt = 0x200, TableSize = 24;

void PutU16(Image& image, size_t at, uint32_t value) {
    image[at] = (uint8_t)value;
    image[at + 1] = (uint8_t)(value >> 8);
}

void PutU32(Image& image, size_t at, uint32_t value) {
    for (int i = 0; i < 4; i++) image[at + i] = (uint8_t)(value >> (8 * i));
}

void Seal(Image& image) {
    UnsealedSpans unsealed;
    ASSERT_TRUE(FindUnsealedSpans(image.data(), (uint32_t)image.size(), &unsealed));
    PutU32(image, SealOffset, SealOf(image.data(), (uint32_t)image.size(), unsealed));
}

Image Unsigned() {
    Image image(TableAt);
    for (size_t i = 0; i < image.size(); i++) image[i] = (uint8_t)(i * 7 + 1);
    image[0] = 'M', image[1] = 'Z';
    PutU32(image, 0x3C, PeAt);
    PutU32(image, PeAt, 0x00004550);                          // "PE\0\0"
    PutU16(image, PeAt + 4 + 16, 0xE0);                       // the optional header's size
    PutU16(image, PeAt + 24, 0x10B);                          // PE32
    PutU32(image, PeAt + 24 + 92, 16);                        // data directories
    PutU32(image, ChecksumFieldAt, 0x12345);                  // the linker's checksum
    for (uint32_t i = 0; i < 8; i++) image[EntryAt + i] = 0;  // no certificate table
    Seal(image);
    return image;
}

Image Signed() {
    Image image = Unsigned();
    for (uint32_t i = 0; i < TableSize; i++) image.push_back((uint8_t)(0xC0 + i));
    PutU32(image, EntryAt, TableAt);
    PutU32(image, EntryAt + 4, TableSize);
    PutU32(image, ChecksumFieldAt, 0x54321);
    return image;
}

bool Holds(const Image& image) { return FileSealHolds(image.data(), (uint32_t)image.size()); }

bool Reads(const Image& image) {
    UnsealedSpans unsealed;
    return FindUnsealedSpans(image.data(), (uint32_t)image.size(), &unsealed);
}

bool Inside(uint32_t at, uint32_t start, uint32_t size) { return at >= start && at < start + size; }

// An image changed by a case of a table, exactly its own size, so that
// AddressSanitizer sees a read past it.
struct ChangedImage {
    const char* name;
    Image image;
    void (*change)(Image&);

    Image Made() const {
        Image changed = image;
        change(changed);
        changed.shrink_to_fit();
        return changed;
    }
};

// The two sealed images, with the spans the seal leaves out and the bytes
// whose change it does not see. Unsigned, the entry's offset may change too,
// since a size of 0 says there is no table; signed, a changed entry moves the
// table over sealed bytes.
struct SealedImage {
    const char* name;
    Image image;
    std::vector<FileSpan> spans;
    bool (*mayChange)(uint32_t at);
};

std::vector<SealedImage> SealedImages() {
    return {
        {"unsigned",
         Unsigned(),
         {{0x28, 0x2C}, {ChecksumFieldAt, ChecksumFieldAt + 4}, {EntryAt, EntryAt + 8}},
         [](uint32_t at) { return Inside(at, ChecksumFieldAt, 4) || Inside(at, EntryAt, 4); }},
        {"signed",
         Signed(),
         {{0x28, 0x2C},
          {ChecksumFieldAt, ChecksumFieldAt + 4},
          {EntryAt, EntryAt + 8},
          {TableAt, TableAt + TableSize}},
         [](uint32_t at) { return Inside(at, ChecksumFieldAt, 4) || Inside(at, TableAt, TableSize); }},
    };
}

TEST(FileSeal, LeavesOutTheSealTheChecksumTheCertificateEntryAndTheTable) {
    for (const SealedImage& c : SealedImages()) {
        UnsealedSpans unsealed;
        ASSERT_TRUE(FindUnsealedSpans(c.image.data(), (uint32_t)c.image.size(), &unsealed)) << c.name;
        ASSERT_EQ(unsealed.count, c.spans.size()) << c.name;
        for (uint32_t i = 0; i < unsealed.count; i++) {
            EXPECT_EQ(unsealed.spans[i].start, c.spans[i].start) << c.name << ", span " << i;
            EXPECT_EQ(unsealed.spans[i].end, c.spans[i].end) << c.name << ", span " << i;
        }
    }
}

// Each byte changed in turn: the seal still holds only where signing writes.
TEST(FileSeal, CoversEveryByteThatSigningDoesNotWrite) {
    for (const SealedImage& c : SealedImages()) {
        ASSERT_TRUE(Holds(c.image)) << c.name << " as sealed";
        for (uint32_t at = 0; at < c.image.size(); at++) {
            Image changed = c.image;
            changed[at] ^= 0x01;
            EXPECT_EQ(Holds(changed), c.mayChange(at)) << c.name << ", byte " << at << " changed";
        }
    }
}

TEST(FileSeal, ACutOrPaddedFileFailsItsSeal) {
    const ChangedImage cases[] = {
        {"unsigned, cut by a byte", Unsigned(), [](Image& i) { i.pop_back(); }},
        {"unsigned, a byte added", Unsigned(), [](Image& i) { i.push_back(0); }},
        {"signed, cut inside its table", Signed(), [](Image& i) { i.pop_back(); }},
        {"signed, a byte added after its table", Signed(), [](Image& i) { i.push_back(0); }},
    };
    for (const ChangedImage& c : cases) EXPECT_FALSE(Holds(c.Made())) << c.name;
}

// Headers that do not read as a 32-bit image's with its certificate table in
// the file: refused, and nothing read past the end (AddressSanitizer).
TEST(FileSeal, HeadersThatDoNotReadAreRefused) {
    const ChangedImage cases[] = {
        {"empty", Unsigned(), [](Image& i) { i.clear(); }},
        {"shorter than the DOS header", Unsigned(), [](Image& i) { i.resize(0x3F); }},
        {"the PE header inside the DOS header", Unsigned(), [](Image& i) { PutU32(i, 0x3C, 0x20); }},
        {"the PE header past the end", Unsigned(), [](Image& i) { PutU32(i, 0x3C, 0xFFFFFFF0); }},
        {"cut before the end of the certificate table's entry", Unsigned(),
         [](Image& i) { i.resize(EntryAt + 7); }},
        {"no PE signature", Unsigned(), [](Image& i) { i[PeAt + 1] = 'X'; }},
        {"an optional header too short for the entry", Unsigned(),
         [](Image& i) { PutU16(i, PeAt + 20, 0x80); }},
        {"a 64-bit optional header", Unsigned(), [](Image& i) { PutU16(i, PeAt + 24, 0x20B); }},
        {"four data directories", Unsigned(), [](Image& i) { PutU32(i, PeAt + 24 + 92, 4); }},
        {"a certificate table over the headers", Signed(), [](Image& i) { PutU32(i, EntryAt, EntryAt); }},
        {"a certificate table a byte past the end", Signed(),
         [](Image& i) { PutU32(i, EntryAt + 4, TableSize + 1); }},
        {"a certificate table that wraps past 4 GiB", Signed(),
         [](Image& i) { PutU32(i, EntryAt, 0xFFFFFFF0); }},
    };
    for (const ChangedImage& c : cases) EXPECT_FALSE(Reads(c.Made())) << c.name;
}

}  // namespace

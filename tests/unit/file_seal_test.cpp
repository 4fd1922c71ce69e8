// The seal of the installer's own file: where its headers put the image and
// the sealed end, which bytes the seal leaves out, that its first word covers
// every other byte of the image and its second every other byte of the file,
// and headers that do not read. The files are small 32-bit PE files laid out
// as the linker and the sealer lay out the installer: headers, one section,
// the payload's bytes after it; one of them signed as osslsigncode signs: its
// certificate table appended, the table's directory entry and the PE
// checksum written.
#include <gtest/gtest.h>

#include <vector>

#include "shell/carried/crc32.h"
#include "shell/carried/file_seal.h"

namespace {

using Image = std::vector<uint8_t>;

// Where the PE format puts the fields with the PE header at 0x80, as in the
// installer: the checksum, the certificate table's entry, the section table
// (pefile reads them there); the one section's bytes, then the payload's.
constexpr uint32_t PeAt = 0x80, ChecksumFieldAt = 0xD8, EntryAt = 0x118, SectionAt = 0x178,
                   HeadersEnd = 0x200, ImageEnd = 0x400, FileEnd = 0x430, TableSize = 24;

void PutU16(Image& image, size_t at, uint32_t value) {
    image[at] = (uint8_t)value;
    image[at + 1] = (uint8_t)(value >> 8);
}

void PutU32(Image& image, size_t at, uint32_t value) {
    for (int i = 0; i < 4; i++) image[at + i] = (uint8_t)(value >> (8 * i));
}

bool Reads(const Image& file, SealedFile* sealed) {
    uint32_t size = (uint32_t)file.size();
    return ReadSealedFile(file.data(), size < HeadersLimit ? size : HeadersLimit, size, sealed);
}

bool Reads(const Image& file) {
    SealedFile sealed;
    return Reads(file, &sealed);
}

// The two words the file's bytes give, as the installer reckons them: the
// image's first, the rest on from it.
struct Words {
    bool read;
    uint32_t image, whole;
};

Words WordsOf(const Image& file) {
    SealedFile sealed;
    if (!Reads(file, &sealed)) return {false, 0, 0};
    uint32_t image = ImageSeal(file.data(), sealed);
    return {true, image, Crc32(file.data() + sealed.imageEnd, sealed.sealedEnd - sealed.imageEnd, image)};
}

// As the sealer seals: where the image ends first, then both words.
void Seal(Image& file) {
    PutU32(file, ImageEndAt, ImageEnd);
    Words words = WordsOf(file);
    ASSERT_TRUE(words.read);
    PutU32(file, SealOffset, words.image);
    PutU32(file, SealOffset + 4, words.whole);
}

// Which of the seal's words hold.
struct Holding {
    bool image, whole;
};

Holding Holds(const Image& file) {
    Words words = WordsOf(file);
    SealedFile sealed;
    return {words.read && Reads(file, &sealed) && words.image == sealed.imageSeal,
            words.read && Reads(file, &sealed) && words.whole == sealed.wholeSeal};
}

Image Unsigned() {
    Image image(FileEnd);
    for (size_t i = 0; i < image.size(); i++) image[i] = (uint8_t)(i * 7 + 1);
    image[0] = 'M', image[1] = 'Z';
    PutU32(image, 0x3C, PeAt);
    PutU32(image, PeAt, 0x00004550);                          // "PE\0\0"
    PutU16(image, PeAt + 4 + 2, 1);                           // one section
    PutU16(image, PeAt + 4 + 16, 0xE0);                       // the optional header's size
    PutU16(image, PeAt + 24, 0x10B);                          // PE32
    PutU32(image, PeAt + 24 + 60, HeadersEnd);                // the headers' size
    PutU32(image, PeAt + 24 + 92, 16);                        // data directories
    PutU32(image, ChecksumFieldAt, 0x12345);                  // the linker's checksum
    for (uint32_t i = 0; i < 8; i++) image[EntryAt + i] = 0;  // no certificate table
    PutU32(image, SectionAt + 16, ImageEnd - HeadersEnd);     // the section's size in the file
    PutU32(image, SectionAt + 20, HeadersEnd);                // and its place
    Seal(image);
    return image;
}

Image Signed() {
    Image image = Unsigned();
    for (uint32_t i = 0; i < TableSize; i++) image.push_back((uint8_t)(0xC0 + i));
    PutU32(image, EntryAt, FileEnd);
    PutU32(image, EntryAt + 4, TableSize);
    PutU32(image, ChecksumFieldAt, 0x54321);
    return image;
}

bool Inside(uint32_t at, uint32_t start, uint32_t size) { return at >= start && at < start + size; }

// A file changed by a case of a table, exactly its own size, so that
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

// The two sealed files, where their parts lie, and the bytes whose change
// the seal does not see. Unsigned, the entry's offset may change too, since
// a size of 0 says there is no table; signed, a changed entry moves the
// table over sealed bytes.
struct SealedCase {
    const char* name;
    Image image;
    uint32_t sealedEnd;
    bool (*mayChange)(uint32_t at);
};

std::vector<SealedCase> SealedFiles() {
    return {
        {"unsigned", Unsigned(), FileEnd,
         [](uint32_t at) { return Inside(at, ChecksumFieldAt, 4) || Inside(at, EntryAt, 4); }},
        {"signed", Signed(), FileEnd,
         [](uint32_t at) { return Inside(at, ChecksumFieldAt, 4) || Inside(at, FileEnd, TableSize); }},
    };
}

TEST(FileSeal, PlacesTheImageTheSealedEndAndTheSpansLeftOut) {
    const FileSpan spans[] = {{0x28, 0x30}, {ChecksumFieldAt, ChecksumFieldAt + 4}, {EntryAt, EntryAt + 8}};
    for (const SealedCase& c : SealedFiles()) {
        SealedFile sealed;
        ASSERT_TRUE(Reads(c.image, &sealed)) << c.name;
        EXPECT_EQ(sealed.imageEnd, ImageEnd) << c.name;
        EXPECT_EQ(sealed.sealedEnd, c.sealedEnd) << c.name;
        for (uint32_t i = 0; i < 3; i++) {
            EXPECT_EQ(sealed.unsealed[i].start, spans[i].start) << c.name << ", span " << i;
            EXPECT_EQ(sealed.unsealed[i].end, spans[i].end) << c.name << ", span " << i;
        }
    }
}

// Each byte changed in turn: in the image both words fail, after it only the
// whole file's; neither where signing writes; a word changed fails itself.
TEST(FileSeal, CoversEveryByteThatSigningDoesNotWrite) {
    for (const SealedCase& c : SealedFiles()) {
        Holding sealed = Holds(c.image);
        ASSERT_TRUE(sealed.image && sealed.whole) << c.name << " as sealed";
        for (uint32_t at = 0; at < c.image.size(); at++) {
            Image changed = c.image;
            changed[at] ^= 0x01;
            Holding holds = Holds(changed);
            bool imageWord = Inside(at, SealOffset, 4), wholeWord = Inside(at, SealOffset + 4, 4);
            EXPECT_EQ(holds.image, !imageWord && (at >= ImageEnd || wholeWord || c.mayChange(at)))
                << c.name << ", byte " << at << " changed";
            EXPECT_EQ(holds.whole, !wholeWord && (imageWord || c.mayChange(at)))
                << c.name << ", byte " << at << " changed";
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
    for (const ChangedImage& c : cases) EXPECT_FALSE(Holds(c.Made()).whole) << c.name;
}

// Headers that do not read as a 32-bit image's, with its sections and its
// certificate table in the file where the sealer puts them: refused, and
// nothing read past the end (AddressSanitizer).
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
        {"the image's end inside the headers", Unsigned(),
         [](Image& i) { PutU32(i, ImageEndAt, EntryAt + 7); }},
        {"the image's end past the file's end", Unsigned(),
         [](Image& i) { PutU32(i, ImageEndAt, FileEnd + 1); }},
        {"the image's end past the certificate table", Signed(),
         [](Image& i) { PutU32(i, ImageEndAt, FileEnd + 1); }},
        {"a certificate table over the headers", Signed(), [](Image& i) { PutU32(i, EntryAt, EntryAt); }},
        {"a certificate table inside the image", Signed(),
         [](Image& i) {
             PutU32(i, EntryAt, ImageEnd - 8), PutU32(i, EntryAt + 4, FileEnd + TableSize - ImageEnd + 8);
         }},
        {"a certificate table a byte past the end", Signed(),
         [](Image& i) { PutU32(i, EntryAt + 4, TableSize + 1); }},
        {"a certificate table a byte before the end", Signed(),
         [](Image& i) { PutU32(i, EntryAt + 4, TableSize - 1); }},
        {"a certificate table that wraps past 4 GiB", Signed(),
         [](Image& i) { PutU32(i, EntryAt, 0xFFFFFFF0); }},
    };
    for (const ChangedImage& c : cases) EXPECT_FALSE(Reads(c.Made())) << c.name;
}

// The image ends where the seal says, from the end of the headers' last
// span to the sealed end; the words then tell whether that was the build's.
TEST(FileSeal, TheImageEndsWhereTheSealSays) {
    for (uint32_t end : {EntryAt + 8, HeadersEnd, ImageEnd, FileEnd}) {
        Image image = Unsigned();
        PutU32(image, ImageEndAt, end);
        SealedFile sealed;
        ASSERT_TRUE(Reads(image, &sealed)) << "the image ending at " << end;
        EXPECT_EQ(sealed.imageEnd, end);
        EXPECT_EQ(sealed.sealedEnd, FileEnd);
        Holding holds = Holds(image);
        EXPECT_EQ(holds.image, end == ImageEnd) << "the image ending at " << end;
        EXPECT_EQ(holds.whole, end == ImageEnd) << "the image ending at " << end;
    }
}

}  // namespace

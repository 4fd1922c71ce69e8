/*
 * Checks three path functions against tables of input and expected result. The split works on
 * narrow GBK paths and takes a function that gives a character's size; the two rewriting functions
 * change a wide path in place, so their cases go through helpers that widen the text and run the
 * change on a copy.
 */
#include <gtest/gtest.h>

#include <string.h>

#include <string>

#include "shell/program_path.h"
#include "tests/unit/gbk.h"

namespace {

// The folder is expected without the separator that ends it, so a file in a drive's root has the
// folder "C:". A path with no separator has an empty folder and is all name.
struct PathCase {
    const char* path;
    const char* folder;
    const char* name;
};

const PathCase PathCases[] = {
    {"C:\\Program Files\\Setup\\VelkorinSetup.exe", "C:\\Program Files\\Setup", "VelkorinSetup.exe"},
    {"C:\\VelkorinSetup.exe", "C:", "VelkorinSetup.exe"},
    {"VelkorinSetup.exe", "", "VelkorinSetup.exe"},
    {"", "", ""},
    // 0x95 0x5C is one GBK character whose trail byte is a backslash.
    {"C:\\\x95\x5C\\a.exe", "C:\\\x95\x5C", "a.exe"},
    {"C:\\dir\\\x95\x5C.exe", "C:\\dir", "\x95\x5C.exe"},
    {"C:\\\x95\x5C", "C:", "\x95\x5C"},
    // A lead byte at the very end stands alone.
    {"C:\\a\\\x95", "C:\\a", "\x95"},
    {"\\\\server\\share\\setup.exe", "\\\\server\\share", "setup.exe"},
};

TEST(ProgramPath, SplitsAtLastSeparatorOutsideDoubleByteCharacters) {
    for (const PathCase& c : PathCases) {
        // The two results leave the separator out between them: "C:\VelkorinSetup.exe" splits into
        // folderLength 2 and nameOffset 3.
        ProgramPathSplit split = SplitProgramPath(c.path, GbkCharacterSize);
        EXPECT_EQ(std::string(c.folder), std::string(c.path, split.folderLength)) << "folder of " << c.path;
        EXPECT_EQ(std::string(c.name), std::string(c.path + split.nameOffset)) << "file name of " << c.path;
    }
}

// A wide path, changed in place, for cases written as narrow ASCII.
std::wstring Changed(void (*change)(wchar_t*), const char* path) {
    // Widens byte by byte, which holds for ASCII only. The result is read back up to its
    // terminator because a change may shorten the text: "UNC\s\x" goes from 7 characters to 5, and
    // the old tail must not be compared.
    std::wstring text(path, path + strlen(path));
    change(&text[0]);
    return text.c_str();
}

// What a case should come to, widened as the case is.
std::wstring Wide(const char* text) { return std::wstring(text, text + strlen(text)); }

// Only a leading "UNC" followed by a backslash is replaced, by two backslashes. "UNCX\" and a bare
// "UNC" stay as they are, as does a folder named UNC further in.
TEST(ProgramPath, SharePathAsWineGivesItInTheFormWindowsGives) {
    const struct {
        const char* path;
        const char* repaired;
    } cases[] = {
        {"UNC\\server\\share\\VelkorinSetup.exe", "\\\\server\\share\\VelkorinSetup.exe"},
        {"UNC\\s\\x", "\\\\s\\x"},
        {"\\\\server\\share\\VelkorinSetup.exe", "\\\\server\\share\\VelkorinSetup.exe"},
        {"C:\\UNC\\VelkorinSetup.exe", "C:\\UNC\\VelkorinSetup.exe"},
        {"UNCX\\VelkorinSetup.exe", "UNCX\\VelkorinSetup.exe"},
        {"UNC", "UNC"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(Wide(c.repaired), Changed(RepairSharePath, c.path)) << c.path;
}

// The prefix goes only before a drive letter, colon and backslash, or before "UNC\", which turns
// into two backslashes. A digit for the drive or a missing backslash after the colon leaves the
// path unchanged.
TEST(ProgramPath, FinalPathWithoutItsPrefixWhereTheFormAllows) {
    const struct {
        const char* path;
        const char* plain;
    } cases[] = {
        {"\\\\?\\C:\\Users\\u\\Downloads\\VelkorinSetup.exe", "C:\\Users\\u\\Downloads\\VelkorinSetup.exe"},
        {"\\\\?\\z:\\a.exe", "z:\\a.exe"},
        {"\\\\?\\UNC\\server\\share\\VelkorinSetup.exe", "\\\\server\\share\\VelkorinSetup.exe"},
        // Forms that name nothing without the prefix stay as they are.
        {"\\\\?\\Volume{0b1f9e3c-0000-0000-0000-100000000000}\\a.exe",
         "\\\\?\\Volume{0b1f9e3c-0000-0000-0000-100000000000}\\a.exe"},
        {"\\\\?\\unix\\tmp\\a.exe", "\\\\?\\unix\\tmp\\a.exe"},
        {"\\\\?\\C:", "\\\\?\\C:"},
        {"\\\\?\\1:\\a.exe", "\\\\?\\1:\\a.exe"},
        {"\\\\.\\C:\\a.exe", "\\\\.\\C:\\a.exe"},
        {"C:\\a.exe", "C:\\a.exe"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(Wide(c.plain), Changed(PlainFinalPath, c.path)) << c.path;
}

}  // namespace

#include <gtest/gtest.h>

#include <string.h>

#include <string>

#include "shell/program_path.h"

namespace {

TEST(ProgramPath, FolderIsWhatComesBeforeTheLastSeparator) {
    const struct {
        const wchar_t* path;
        const wchar_t* folder;
    } cases[] = {
        {L"C:\\Program Files\\Setup\\VelkorinSetup.exe", L"C:\\Program Files\\Setup"},
        // A drive's root keeps its separator: "C:" alone is the drive's current folder.
        {L"C:\\VelkorinSetup.exe", L"C:\\"},
        {L"VelkorinSetup.exe", L""},
        {L"", L""},
        // 誠 and 乗 end in the byte of "\" in GBK, and are one unit each in UTF-16.
        {L"C:\\\u8AA0\\\u4E57.exe", L"C:\\\u8AA0"},
        {L"\\\\server\\share\\setup.exe", L"\\\\server\\share"},
        {L"\\\\?\\unix\\tmp\\setup.exe", L"\\\\?\\unix\\tmp"},
        {L"C:\\a\\b\\", L"C:\\a\\b"},
    };
    for (const auto& c : cases) {
        std::wstring path = c.path;
        EXPECT_EQ(std::wstring(c.folder), path.substr(0, ProgramFolderLength(c.path)))
            << "folder of the case " << &c - cases;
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

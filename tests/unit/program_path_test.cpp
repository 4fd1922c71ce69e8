#include <gtest/gtest.h>

#include <string>

#include "shell/program_path.h"

namespace {

// The characters of code page 936.
size_t GbkCharacterSize(unsigned char lead) { return lead >= 0x81 && lead <= 0xFE ? 2 : 1; }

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
        ProgramPathSplit split = SplitProgramPath(c.path, GbkCharacterSize);
        EXPECT_EQ(std::string(c.folder), std::string(c.path, split.folderLength)) << "folder of " << c.path;
        EXPECT_EQ(std::string(c.name), std::string(c.path + split.nameOffset)) << "file name of " << c.path;
    }
}

}  // namespace

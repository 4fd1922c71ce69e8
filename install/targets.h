// What the installer installs and where: the fixed texts every install path
// is built from, and the folders that GetSpecialFolder can name.
#pragma once
#include <stdint.h>

extern const char ProgramFilesVariable[];
extern const char InstallFolderSuffix[];
extern const char InstallExeSuffix[];
extern const char DesktopLinkSuffix[];
extern const char StartMenuLinkSuffix[];
extern const char ShortcutDescription[];

enum : int32_t {
    DesktopSelector = 3,
    StartMenuProgramsSelector = 6,
};

enum class FolderSource : uint8_t {
    None,
    Shell,
    WindowsFolder,
    SystemFolder,
    TempFolder
};

struct SpecialFolder {
    FolderSource source;
    int32_t csidl;  // the shell's special-folder number, for FolderSource::Shell
};

SpecialFolder SpecialFolderFor(int32_t selector);

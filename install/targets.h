// What the installer installs and where: the fixed texts every install path
// is built from, and the folders that GetSpecialFolder can name.
#pragma once
#include <stdint.h>

constexpr char ProgramFilesVariable[] = "ProgramFiles";
constexpr char InstallFolderSuffix[] = "/Velkorin";
constexpr char InstallExeSuffix[] = "/Velkorin/Quorvane7.5.exe";
constexpr char DesktopLinkSuffix[] = "/Velkorin7.5.lnk";
constexpr char StartMenuLinkSuffix[] = "/Velkorin/Velkorin7.5.lnk";
constexpr char ShortcutDescription[] = "实现计算机快速关机";

// The folders GetSpecialFolder is asked for; the others have no use here.
enum FolderSelector : int32_t {
    DesktopSelector = 3,
    StartMenuProgramsSelector = 6,
};

enum FolderSource : uint8_t {
    FromNowhere,
    FromShell,
    FromWindowsFolder,
    FromSystemFolder,
    FromTempFolder,
};

struct SpecialFolder {
    FolderSource source;
    int32_t csidl;  // the shell's special-folder number, for FromShell
};

SpecialFolder SpecialFolderFor(int32_t selector);

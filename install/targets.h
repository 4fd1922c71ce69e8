// What the installer installs and where: the fixed texts every install path
// is built from, and the folders that GetSpecialFolder can name.
#pragma once
#include <stdint.h>

inline constexpr char ProgramFilesVariable[] = "ProgramFiles";
inline constexpr char InstallFolderSuffix[] = "/Velkorin";
inline constexpr char InstallExeSuffix[] = "/Velkorin/Quorvane7.5.exe";
inline constexpr char DesktopLinkSuffix[] = "/Velkorin7.5.lnk";
inline constexpr char StartMenuLinkSuffix[] = "/Velkorin/Velkorin7.5.lnk";
inline constexpr char ShortcutDescription[] = "实现计算机快速关机";

// The folders the install asks GetSpecialFolder for, of the selectors 1 to
// 11 that it knows.
enum FolderSelector : int32_t {
    SelectorDesktop = 3,
    SelectorStartMenuPrograms = 6,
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

SpecialFolder SpecialFolderFor(FolderSelector selector);

#include "install/targets.h"

const char ProgramFilesVariable[] = "ProgramFiles";
const char InstallFolderSuffix[] = "/Velkorin";
const char InstallExeSuffix[] = "/Velkorin/Quorvane7.5.exe";
const char DesktopLinkSuffix[] = "/Velkorin7.5.lnk";
const char StartMenuLinkSuffix[] = "/Velkorin/Velkorin7.5.lnk";
const char ShortcutDescription[] = "实现计算机快速关机";

SpecialFolder SpecialFolderFor(int32_t selector) {
    // Selectors 1 to 11; the CSIDL numbers are fixed by the shell's ABI.
    static const SpecialFolder folders[] = {
        {FolderSource::Shell, 5},   // documents
        {FolderSource::Shell, 6},   // favourites
        {FolderSource::Shell, 16},  // desktop directory
        {FolderSource::Shell, 20},  // fonts
        {FolderSource::Shell, 11},  // Start menu
        {FolderSource::Shell, 2},   // Start-menu programs
        {FolderSource::Shell, 7},   // start-up
        {FolderSource::Shell, 26},  // application data
        {FolderSource::WindowsFolder, 0}, {FolderSource::SystemFolder, 0}, {FolderSource::TempFolder, 0},
    };
    if (selector < 1 || selector > (int32_t)(sizeof folders / sizeof folders[0]))
        return {FolderSource::None, 0};
    return folders[selector - 1];
}

#include "install/targets.h"

SpecialFolder SpecialFolderFor(FolderSelector selector) {
    // Selectors 1 to 11; the CSIDL numbers are fixed by the shell's ABI.
    static const SpecialFolder folders[] = {
        {FromShell, 5},   // documents
        {FromShell, 6},   // favourites
        {FromShell, 16},  // desktop directory
        {FromShell, 20},  // fonts
        {FromShell, 11},  // Start menu
        {FromShell, 2},   // Start-menu programs
        {FromShell, 7},   // start-up
        {FromShell, 26},  // application data
        {FromWindowsFolder, 0}, {FromSystemFolder, 0}, {FromTempFolder, 0},
    };
    if (selector < 1 || selector > (int32_t)(sizeof folders / sizeof folders[0])) return {FromNowhere, 0};
    return folders[selector - 1];
}

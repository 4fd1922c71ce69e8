#include "shell/own_file.h"

#include <windows.h>

#include "shell/file_seal.h"
#include "shell/scope.h"

// Mapped rather than read: the pages come from the system's file cache and
// leave the process again with the view, so the check adds no heap.
bool OwnFileIntact() {
    // A path cut at MAX_PATH names no file to open: taken as unreadable.
    WCHAR path[MAX_PATH];
    DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    if (!length || length >= MAX_PATH) return false;
    KernelHandle file(CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, 0, nullptr));
    LARGE_INTEGER size;
    if (!file || !GetFileSizeEx(file, &size) || size.HighPart || !size.LowPart) return false;
    KernelHandle mapping(CreateFileMappingW(file, nullptr, PAGE_READONLY, 0, 0, nullptr));
    if (!mapping) return false;
    MappedView view(MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0));
    return view && FileSealHolds(view, size.LowPart);
}

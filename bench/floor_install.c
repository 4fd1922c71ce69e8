/* The floor for the install: the same folder, write and two shortcut saves,
 * with no window, between the same stamps as the installer's. */
#include <windows.h>

#include "bench/floor_steps.h"
#include "shell/stamp.h"

void Start(void) {
    char exe[MAX_PATH];
    HRSRC found = FindResourceA(NULL, "PAYLOAD", (LPCSTR)RT_RCDATA);
    const void* bytes = LockResource(LoadResource(NULL, found));
    DWORD size = SizeofResource(NULL, found), written;
    CoInitialize(NULL);
    STAMP('c');
    InstallFolder(&exe);
    HANDLE h = CreateFileA(exe, GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
    WriteFile(h, bytes, size, &written, NULL);
    CloseHandle(h);
    Shortcuts(exe);
    STAMP('f');
    STAMP_FLUSH();
    ExitProcess(0);
}

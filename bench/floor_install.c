/* The floor for the install: the same folder, write and two shortcut saves,
 * with no window, between the same stamps as the installer's. */
#include <windows.h>
#include <shlobj.h>

#include "shell/stamp.h"

static void Shortcut(const char* target, const char* link) {
    IShellLinkA* shell;
    IPersistFile* file;
    WCHAR wide[MAX_PATH];
    CoCreateInstance(&CLSID_ShellLink, NULL, CLSCTX_INPROC_SERVER, &IID_IShellLinkA, (void**)&shell);
    shell->lpVtbl->SetPath(shell, target);
    shell->lpVtbl->QueryInterface(shell, &IID_IPersistFile, (void**)&file);
    MultiByteToWideChar(CP_ACP, 0, link, -1, wide, MAX_PATH);
    file->lpVtbl->Save(file, wide, TRUE);
    file->lpVtbl->Release(file);
    shell->lpVtbl->Release(shell);
}

void Start(void) {
    char folder[MAX_PATH], exe[MAX_PATH], link[MAX_PATH];
    HRSRC found = FindResourceA(NULL, "PAYLOAD", (LPCSTR)RT_RCDATA);
    const void* bytes = LockResource(LoadResource(NULL, found));
    DWORD size = SizeofResource(NULL, found), written;
    CoInitialize(NULL);
    STAMP('c');
    GetEnvironmentVariableA("ProgramFiles", folder, MAX_PATH);
    lstrcatA(folder, "\\Velkorin");
    CreateDirectoryA(folder, NULL);
    lstrcatA(lstrcpyA(exe, folder), "\\Quorvane7.5.exe");
    HANDLE h = CreateFileA(exe, GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
    WriteFile(h, bytes, size, &written, NULL);
    CloseHandle(h);
    SHGetSpecialFolderPathA(NULL, link, CSIDL_DESKTOPDIRECTORY, FALSE);
    Shortcut(exe, lstrcatA(link, "\\Velkorin7.5.lnk"));
    SHGetSpecialFolderPathA(NULL, link, CSIDL_PROGRAMS, FALSE);
    CreateDirectoryA(lstrcatA(link, "\\Velkorin"), NULL);
    Shortcut(exe, lstrcatA(link, "\\Velkorin7.5.lnk"));
    STAMP('f');
    STAMP_FLUSH();
    ExitProcess(0);
}

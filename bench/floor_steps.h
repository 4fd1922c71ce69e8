/* What the install floors do around their write, as the installer does it:
 * the install folder, and the two shortcut saves (the desktop's link, the
 * Start menu's folder and its link, all to the executable). */
#pragma once
#include <windows.h>
#include <shlobj.h>

/* Makes the install folder; the executable's path in it. */
static void InstallFolder(char (*exe)[MAX_PATH]) {
    char folder[MAX_PATH];
    GetEnvironmentVariableA("ProgramFiles", folder, MAX_PATH);
    lstrcatA(folder, "\\Velkorin");
    CreateDirectoryA(folder, NULL);
    lstrcatA(lstrcpyA(*exe, folder), "\\Quorvane7.5.exe");
}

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

static void Shortcuts(const char* exe) {
    char link[MAX_PATH];
    SHGetSpecialFolderPathA(NULL, link, CSIDL_DESKTOPDIRECTORY, FALSE);
    Shortcut(exe, lstrcatA(link, "\\Velkorin7.5.lnk"));
    SHGetSpecialFolderPathA(NULL, link, CSIDL_PROGRAMS, FALSE);
    CreateDirectoryA(lstrcatA(link, "\\Velkorin"), NULL);
    Shortcut(exe, lstrcatA(link, "\\Velkorin7.5.lnk"));
}

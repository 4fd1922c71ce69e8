/* The floors' two shortcut saves, as the installer makes them: the desktop's
 * link, the Start menu's folder and its link, all to the executable. */
#pragma once
#include <windows.h>
#include <shlobj.h>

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

#include "install/operations.h"

#include <windows.h>
#include <shlobj.h>
#include <string.h>

#include "install/targets.h"
#include "shell/runtime.h"

namespace {

// COM carries the system error code in its result; hand it on as the last error.
void KeepErrorOf(HRESULT result) {
    if (HRESULT_FACILITY(result) == FACILITY_WIN32) SetLastError(HRESULT_CODE(result));
}

}  // namespace

char* ReadEnvironmentText(const char* name) {
    // The process never changes its environment, so this is the one it
    // started with; names match whatever their letter case. Read from the
    // block: Wine's GetEnvironmentVariableA cuts a GBK value short.
    size_t length = strlen(name);
    char* block = GetEnvironmentStringsA();
    const char* value = "";
    for (const char* entry = block; *entry; entry += strlen(entry) + 1)
        if (!_strnicmp(entry, name, length) && entry[length] == '=') {
            value = entry + length + 1;
            break;
        }
    char* text = JoinTexts(value, "");
    FreeEnvironmentStringsA(block);
    return text;
}

char* JoinTexts(const char* first, const char* second) {
    size_t firstLength = strlen(first);
    size_t secondLength = strlen(second);
    char* text = AllocateText((uint32_t)(firstLength + secondLength + 1));
    // NOLINTNEXTLINE(bugprone-not-null-terminated-result): the second copy brings the NUL
    memcpy(text, first, firstLength);
    memcpy(text + firstLength, second, secondLength + 1);
    return text;
}

bool CreateFolder(const char* path) { return CreateDirectoryA(path, nullptr); }

namespace {

// Fails when an existing target could not be rewritten in place: read-only,
// in use, or not a file. A missing target is fine.
bool TargetWritable(const char* path) {
    HANDLE file = CreateFileA(path, GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return GetLastError() == ERROR_FILE_NOT_FOUND;
    CloseHandle(file);
    return true;
}

bool WriteWhole(const char* path, const ByteBlock& block) {
    HANDLE file = CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    bool ok = WriteFile(file, block.bytes(), block.count, &written, nullptr);
    // A disk file takes all the bytes or fails; short only when the disk is full.
    if (ok && written != block.count) {
        ok = false;
        SetLastError(ERROR_DISK_FULL);
    }
    DWORD error = GetLastError();
    if (!CloseHandle(file)) return false;
    SetLastError(error);
    return ok;
}

}  // namespace

// The bytes go to a fresh file beside the target, which replaces the target
// only once complete: a failed write never costs a working installation.
bool WriteBytesToFile(const char* path, const ByteBlock& block) {
    if (!path[0]) {
        SetLastError(ERROR_INVALID_NAME);
        return false;
    }
    if (!TargetWritable(path)) return false;
    char folder[MAX_PATH];
    char* name = nullptr;
    DWORD length = GetFullPathNameA(path, MAX_PATH, folder, &name);
    if (!length || length >= MAX_PATH || !name) {
        SetLastError(ERROR_INVALID_NAME);
        return false;
    }
    *name = 0;
    char temporary[MAX_PATH];
    if (!GetTempFileNameA(folder, "vlk", 0, temporary)) return false;
    if (WriteWhole(temporary, block) && MoveFileExA(temporary, path, MOVEFILE_REPLACE_EXISTING)) return true;
    DWORD error = GetLastError();
    DeleteFileA(temporary);
    SetLastError(error);
    return false;
}

char* GetSpecialFolder(int32_t selector) {
    char path[MAX_PATH];
    SpecialFolder folder = SpecialFolderFor(selector);
    DWORD length = 0;
    switch (folder.source) {
    case FromNowhere: break;
    case FromShell: {
        auto get = (decltype(&SHGetSpecialFolderPathA))ShellFunction("SHGetSpecialFolderPathA");
        if (get && get(nullptr, path, folder.csidl, FALSE)) length = (DWORD)strlen(path);
        break;
    }
    case FromWindowsFolder: length = GetWindowsDirectoryA(path, MAX_PATH); break;
    case FromSystemFolder: length = GetSystemDirectoryA(path, MAX_PATH); break;
    case FromTempFolder: length = GetTempPathA(MAX_PATH, path); break;
    }
    // MAX_PATH or more is the size the buffer would have needed.
    if (length >= MAX_PATH) length = 0;
    char* text = AllocateText(length + 2);
    memcpy(text, path, length);
    // The last byte, not the last character: a GBK trail byte 0x5C counts.
    if (length && text[length - 1] != '\\') text[length++] = '\\';
    text[length] = 0;
    return text;
}

bool CreateShortcut(const char* linkPath, const char* target, const char* description, const char* arguments,
                    const char* workingFolder) {
    IShellLinkA* link = nullptr;
    HRESULT result =
        CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA, (void**)&link);
    if (FAILED(result)) {
        KeepErrorOf(result);
        return false;
    }
    IPersistFile* file = nullptr;
    result = link->QueryInterface(IID_IPersistFile, (void**)&file);
    if (FAILED(result)) {
        link->Release();
        KeepErrorOf(result);
        return false;
    }
    link->SetPath(target);
    link->SetShowCmd(SW_SHOW);
    if (description) link->SetDescription(description);
    if (arguments) link->SetArguments(arguments);
    if (workingFolder) link->SetWorkingDirectory(workingFolder);
    char* path = JoinTexts(linkPath, strchr(linkPath, '.') ? "" : ".lnk");
    WCHAR widePath[MAX_PATH];
    result = E_INVALIDARG;
    if (MultiByteToWideChar(CP_ACP, 0, path, -1, widePath, MAX_PATH)) result = file->Save(widePath, TRUE);
    ReleaseText(path);
    file->Release();
    link->Release();
    KeepErrorOf(result);
    return SUCCEEDED(result);
}

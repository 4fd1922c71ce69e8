#include "install/operations.h"

#include <windows.h>
#include <shlobj.h>
#include <string.h>

#include "install/targets.h"
#include "shell/runtime.h"

namespace {

// COM carries the system error code in its result; hand that on as the last
// error, or the result itself where it holds no Win32 code.
void KeepErrorOf(HRESULT result) {
    SetLastError(HRESULT_FACILITY(result) == FACILITY_WIN32 ? HRESULT_CODE(result) : (DWORD)result);
}

}  // namespace

char* ReadEnvironmentText(const char* name) {
    // The process never changes its environment, so this is the one it
    // started with; names match whatever their letter case. Read from the
    // block: Wine's GetEnvironmentVariableA cuts a GBK value short.
    size_t length = strlen(name);
    char* block = GetEnvironmentStringsA();
    // The block is a copy from the heap, so no block is a refused heap; the
    // system does not say how much it asked for.
    if (!block) ReportAllocationFailure(0);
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

// The full form of a path, which the ANSI file functions take up to MAX_PATH.
bool FullPath(const char* path, char (&full)[MAX_PATH], char** name) {
    DWORD length = GetFullPathNameA(path, MAX_PATH, full, name);
    if (length && length < MAX_PATH) return true;
    if (length) SetLastError(ERROR_FILENAME_EXCED_RANGE);
    return false;
}

// An existing target that CREATE_ALWAYS with FILE_ATTRIBUTE_NORMAL would
// refuse stays refused: a folder, a read-only, hidden or system file; and
// one in use. A missing target is fine.
bool TargetReplaceable(const char* path) {
    DWORD attributes = GetFileAttributesA(path);
    if (attributes == INVALID_FILE_ATTRIBUTES) return GetLastError() == ERROR_FILE_NOT_FOUND;
    if (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN |
                      FILE_ATTRIBUTE_SYSTEM)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return false;
    }
    HANDLE file = CreateFileA(path, GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    CloseHandle(file);
    return true;
}

// Writes a file through a temporary one beside it, which replaces the target
// only once complete: a failed or killed write never costs the old file, and
// a symbolic link at the target is replaced, never written through. The
// temporary is the target's name with its last byte changed, so it fits
// wherever the target does and the next run overwrites or removes one that
// a killed run left.
bool WriteBeside(const char* path, bool (*write)(const char* temporary, void* what), void* what) {
    char full[MAX_PATH];
    char* name = nullptr;
    if (path[0] && !FullPath(path, full, &name)) return false;
    // No path, or one that ends in a separator, names no file.
    if (!name) {
        SetLastError(ERROR_INVALID_NAME);
        return false;
    }
    char temporary[MAX_PATH];
    size_t length = strlen(full);
    memcpy(temporary, full, length + 1);
    // A GBK trail byte may be the last: '~' and '_' are trail bytes too.
    temporary[length - 1] = temporary[length - 1] == '~' ? '_' : '~';
    if (TargetReplaceable(full) && write(temporary, what) &&
        MoveFileExA(temporary, full, MOVEFILE_REPLACE_EXISTING))
        return true;
    DWORD error = GetLastError();
    DeleteFileA(temporary);
    SetLastError(error);
    return false;
}

bool WriteWhole(const char* path, void* what) {
    const ByteBlock& block = *(const ByteBlock*)what;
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

bool SaveLink(const char* path, void* what) {
    WCHAR widePath[MAX_PATH];
    HRESULT result = E_INVALIDARG;
    if (MultiByteToWideChar(CP_ACP, 0, path, -1, widePath, MAX_PATH))
        result = ((IPersistFile*)what)->Save(widePath, TRUE);
    KeepErrorOf(result);
    return SUCCEEDED(result);
}

}  // namespace

bool WriteBytesToFile(const char* path, const ByteBlock& block) {
    return WriteBeside(path, WriteWhole, (void*)&block);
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
    // The link object holds a target of up to MAX_PATH; Wine keeps a longer
    // one as stray bytes and still answers S_FALSE.
    char full[MAX_PATH];
    bool saved = FullPath(target, full, nullptr);
    if (saved) {
        result = link->SetPath(target);
        KeepErrorOf(result);
        saved = SUCCEEDED(result);
    }
    if (saved) {
        link->SetShowCmd(SW_SHOW);
        if (description) link->SetDescription(description);
        if (arguments) link->SetArguments(arguments);
        if (workingFolder) link->SetWorkingDirectory(workingFolder);
        char* path = JoinTexts(linkPath, linkPath[0] && !strchr(linkPath, '.') ? ".lnk" : "");
        saved = WriteBeside(path, SaveLink, file);
        ReleaseText(path);
    }
    DWORD error = GetLastError();
    file->Release();
    link->Release();
    SetLastError(error);
    return saved;
}

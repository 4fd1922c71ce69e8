#include "install/operations.h"

#include <windows.h>
#include <shlobj.h>
#include <string.h>

#include "install/targets.h"
#include "shell/process.h"
#include "shell/program_window.h"
#include "shell/runtime.h"
#include "shell/scope.h"

char* ReadEnvironmentText(const char* name, bool* exact) {
    // The process never changes its environment, so this is the one it
    // started with; names match whatever their letter case. Read in UTF-16
    // and converted here, each character exactly (shell/process.h).
    HeapBlock wideName(WidenText(name, SystemCodePage));
    size_t length = wcslen(wideName);
    EnvironmentBlock block;
    // The block is a copy from the heap, so no block is a refused heap; the
    // system does not say how much it asked for.
    if (!block) ReportAllocationFailure(0);
    const wchar_t* value = L"";
    for (const wchar_t* entry = block; *entry; entry += wcslen(entry) + 1)
        if (wcslen(entry) > length && entry[length] == '=' &&
            CompareStringOrdinal(entry, (int)length, wideName, (int)length, TRUE) == CSTR_EQUAL) {
            value = entry + length + 1;
            break;
        }
    return SystemText(value, exact);
}

char* JoinTexts(const char* first, const char* second) {
    size_t firstLength = strlen(first);
    size_t secondLength = strlen(second);
    char* text = (char*)AllocateBlock((uint32_t)(firstLength + secondLength + 1));
    // NOLINTNEXTLINE(bugprone-not-null-terminated-result): the second copy brings the NUL
    memcpy(text, first, firstLength);
    memcpy(text + firstLength, second, secondLength + 1);
    return text;
}

namespace {

// The full form of a path, which the ANSI file functions take up to MAX_PATH.
bool FullPath(const char* path, char (&full)[MAX_PATH], char** name) {
    DWORD length = GetFullPathNameA(path, MAX_PATH, full, name);
    if (length && length < MAX_PATH) return true;
    if (length) SetLastError(ERROR_FILENAME_EXCED_RANGE);
    return false;
}

Outcome Failed(DWORD error) { return {CauseSystemError, false, error}; }

// COM carries the system error code in its result; hand that on, or the
// result itself where it holds no Win32 code.
Outcome ShellFailed(HRESULT result) {
    return Failed(HRESULT_FACILITY(result) == FACILITY_WIN32 ? HRESULT_CODE(result) : (DWORD)result);
}

// Why the system refused a path: what stands there, where something does;
// else a folder refusing the write, which an administrator's rights may lift.
Outcome Refusal(const char* path, DWORD error, bool atTemporary) {
    if (error != ERROR_ACCESS_DENIED) return {CauseSystemError, atTemporary, error};
    DWORD attributes = GetFileAttributesA(path);
    if (attributes != INVALID_FILE_ATTRIBUTES) {
        if (attributes & FILE_ATTRIBUTE_DIRECTORY) return {CauseFolderInTheWay, atTemporary, error};
        if (attributes & FILE_ATTRIBUTE_READONLY) return {CauseReadOnlyTarget, atTemporary, error};
        if (attributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM))
            return {CauseHiddenTarget, atTemporary, error};
        // A file that another program holds open refuses any user.
        if (!KernelHandle(CreateFileA(path, GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                                      nullptr)) &&
            GetLastError() == ERROR_SHARING_VIOLATION)
            return {CauseSystemError, atTemporary, ERROR_SHARING_VIOLATION};
    }
    return {CauseFolderRefused, false, error};
}

// What stands at the target must be a file the move may replace: no folder,
// no read-only, hidden or system file (which an install by hand would not
// overwrite either), none that another program holds open. None is fine.
Outcome CheckTarget(const char* target) {
    DWORD attributes = GetFileAttributesA(target);
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        DWORD error = GetLastError();
        return error == ERROR_FILE_NOT_FOUND ? Done : Refusal(target, error, false);
    }
    if (attributes &
        (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM))
        return Refusal(target, ERROR_ACCESS_DENIED, false);
    return KernelHandle(
               CreateFileA(target, GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr))
               ? Done
               : Refusal(target, GetLastError(), false);
}

// A real-time scanner opens a file just written for a moment, letting
// nobody move it: the move is tried again, waiting longer each time, until
// the step's time for a scanner is up. A step waits in all no longer than
// these two together: the first for its move (and for a temporary a killed
// run left), the second for its clean-up. Meanwhile the window answers, and
// input made then is dropped: it would land on what the step's result shows.
constexpr DWORD MoveWaitMs = 3000, CleanUpWaitMs = 1000;
DWORD retriesEnd;  // when the step under way stops waiting, in GetTickCount's time

bool MoveOver(const char* from, const char* to) {
    for (DWORD wait = 15;; wait *= 2) {
        if (MoveFileExA(from, to, MOVEFILE_REPLACE_EXISTING)) return true;
        DWORD error = GetLastError();
        auto left = (int32_t)(retriesEnd - GetTickCount());
        if ((error != ERROR_SHARING_VIOLATION && error != ERROR_ACCESS_DENIED) || left <= 0) {
            SetLastError(error);
            return false;
        }
        WaitAnswering(nullptr, wait < (DWORD)left ? wait : (DWORD)left, InputDropped);
    }
}

bool NameTaken(DWORD error) { return error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS; }

// The temporary's name with its last byte one of these names a file of our
// own beside it: no name a user's file is likely to have, and each byte a
// GBK trail byte, so it ends the name whatever byte it replaces.
constexpr char OwnLastBytes[] = "{}[]";

// Whether the file a handle holds bears the last part of path as its name:
// a link's file of another name does not (Wine opens a symbolic link's file
// whatever the flags ask, and names it by its own path).
bool NamedAs(HANDLE file, const char* path) {
    WCHAR named[MAX_PATH];
    DWORD length = GetFinalPathNameByHandleW(file, named, MAX_PATH, FILE_NAME_NORMALIZED | VOLUME_NAME_NONE);
    HeapBlock wide(WidenText(path, SystemCodePage));
    const wchar_t* name = wcsrchr(wide, '\\');
    const wchar_t* found = length && length < MAX_PATH ? wcsrchr(named, '\\') : nullptr;
    return name && found && CompareStringOrdinal(name, -1, found, -1, TRUE) == CSTR_EQUAL;
}

// A file of our own that a run killed before it could move it left at one
// of our names goes: ours by that name and by how we make it, empty, with
// one name and no attribute. It goes through the handle that found it so,
// never a link in its place or the file a link names; anything else stays.
void ClearLeftover(const char* own) {
    KernelHandle file(CreateFileA(own, DELETE | FILE_READ_ATTRIBUTES, 0, nullptr, OPEN_EXISTING,
                                  FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    BY_HANDLE_FILE_INFORMATION found;
    if (!file || !GetFileInformationByHandle(file, &found)) return;
    constexpr DWORD NotOurs = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN |
                              FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_REPARSE_POINT;
    if (found.nFileSizeLow || found.nFileSizeHigh || found.nNumberOfLinks != 1 ||
        (found.dwFileAttributes & NotOurs) || !NamedAs(file, own))
        return;
    FILE_DISPOSITION_INFO gone = {TRUE};
    SetFileInformationByHandle(file, FileDispositionInfo, &gone, sizeof gone);
}

// Whatever entry stands at the temporary's name goes, a link as a link,
// never the file it names: a file of our own, made new (CREATE_NEW, so never
// one that stood there), is moved over the entry and then removed (a move
// replaces a link, where Wine's delete follows it to its file and deletes
// that). A folder, or a file that will not be replaced, refuses the step;
// where no file of our own can be made, the system's error does.
Outcome ReplaceEntry(const char* temporary) {
    // Refused as at the target, on every system alike (Wine's move would
    // replace a read-only file).
    DWORD attributes = GetFileAttributesA(temporary);
    if (attributes != INVALID_FILE_ATTRIBUTES &&
        (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)))
        return Refusal(temporary, ERROR_ACCESS_DENIED, true);
    char own[MAX_PATH];
    size_t last = strlen(temporary) - 1;
    memcpy(own, temporary, last + 2);
    for (const char* byte = OwnLastBytes; *byte; byte++) {
        own[last] = *byte;
        ClearLeftover(own);
    }
    HANDLE file = INVALID_HANDLE_VALUE;
    DWORD error = ERROR_FILE_EXISTS;
    for (const char* byte = OwnLastBytes; *byte && file == INVALID_HANDLE_VALUE && NameTaken(error); byte++) {
        own[last] = *byte;
        file = CreateFileA(own, GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        error = GetLastError();
    }
    // Made only to stand at its name: closed at once.
    if (!KernelHandle(file)) return Refusal(own, error, true);
    if (MoveOver(own, temporary) && DeleteFileA(temporary)) return Done;
    error = GetLastError();
    DeleteFileA(own);
    return Refusal(temporary, error, true);
}

// The temporary made anew (CREATE_NEW), so a name planted since it was
// cleared fails the step instead of being followed. A missing folder is the
// target's to name.
Outcome CreateTemporary(const char* temporary, HANDLE* file) {
    auto create = [&] {
        *file = CreateFileA(temporary, GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        return *file != INVALID_HANDLE_VALUE;
    };
    if (create()) return Done;
    DWORD error = GetLastError();
    if (NameTaken(error)) {
        Outcome cleared = ReplaceEntry(temporary);
        if (cleared.cause != CauseNone) return cleared;
        if (create()) return Done;
        error = GetLastError();
    }
    return Refusal(temporary, error, error != ERROR_PATH_NOT_FOUND);
}

// What stands at the temporary goes, as a link goes: never the file it names.
void RemoveTemporary(const char* temporary) {
    if (GetFileAttributesA(temporary) != INVALID_FILE_ATTRIBUTES) ReplaceEntry(temporary);
}

// All the bytes, each piece in one call, or the reason; a disk file takes
// all or fails, short only when full.
Outcome WriteAll(HANDLE file, FileBytes* bytes) {
    for (;;) {
        ExpandedBlock piece;
        if (uint32_t error = bytes->next(bytes, &piece)) return Failed(error);
        if (!piece.size) return Done;
        DWORD written = 0;
        if (!WriteFile(file, piece.data, piece.size, &written, nullptr)) return Failed(GetLastError());
        if (written != piece.size) return Failed(ERROR_DISK_FULL);
    }
}

// Writes a file through a temporary beside it, which replaces the target
// only once complete: a failed or killed write never costs the old file, and
// a symbolic link at the target is replaced, never written through. What
// stands at the target is named before any folder's refusal to make the
// temporary. The temporary goes again unless it took the target's place, so
// one that a killed run left goes even when the target refuses.
Outcome WriteBeside(const char* path, FileBytes* bytes) {
    char target[MAX_PATH];
    char* name = nullptr;
    if (path[0] && !FullPath(path, target, &name)) return Failed(GetLastError());
    // No path, or one that ends in a separator, names no file.
    if (!name) return Failed(ERROR_INVALID_NAME);
    retriesEnd = GetTickCount() + MoveWaitMs;
    char temporary[MAX_PATH];
    size_t length = strlen(target);
    memcpy(temporary, target, length + 1);
    temporary[length - 1] = TemporaryLastByte(temporary[length - 1]);
    HANDLE made = INVALID_HANDLE_VALUE;
    Outcome outcome = CheckTarget(target);
    if (outcome.cause == CauseNone) outcome = CreateTemporary(temporary, &made);
    KernelHandle file(made);
    if (file) {
        outcome = WriteAll(file, bytes);
        if (!file.Close() && outcome.cause == CauseNone) outcome = Failed(GetLastError());
        if (outcome.cause == CauseNone && !MoveOver(temporary, target)) {
            DWORD error = GetLastError();
            // A temporary still held (the move could not open it), or one
            // with no target beside it, fails the move itself: the folder
            // let it be made, so no right is missing.
            outcome =
                error == ERROR_SHARING_VIOLATION || GetFileAttributesA(target) == INVALID_FILE_ATTRIBUTES
                    ? Outcome{CauseSystemError, true, error}
                    : Refusal(target, error, false);
        }
    }
    if (outcome.cause != CauseNone) {
        retriesEnd = GetTickCount() + CleanUpWaitMs;
        RemoveTemporary(temporary);
        // What stands in the end is named: not a temporary the clean-up removed.
        if (outcome.atTemporary && GetFileAttributesA(temporary) == INVALID_FILE_ATTRIBUTES &&
            GetLastError() == ERROR_FILE_NOT_FOUND)
            outcome.atTemporary = false;
    }
    return outcome;
}

// Bytes that lie whole in memory, handed over as one piece.
struct WholeBytes : FileBytes {
    ExpandedBlock whole;
};

uint32_t TakeWhole(FileBytes* bytes, ExpandedBlock* piece) {
    auto* whole = (WholeBytes*)bytes;
    *piece = whole->whole;
    whole->whole.size = 0;
    return 0;
}

// The link's bytes as the link object writes them, then written as the
// payload is, so both go through one safe write.
Outcome SaveLink(IPersistStream* link, const char* path) {
    ComPtr<IStream> memory;
    HRESULT result = CreateStreamOnHGlobal(nullptr, TRUE, memory.out());
    if (SUCCEEDED(result)) result = link->Save(memory.get(), TRUE);
    ULARGE_INTEGER size = {};
    if (SUCCEEDED(result)) result = memory->Seek({}, STREAM_SEEK_CUR, &size);
    HGLOBAL bytes = nullptr;
    if (SUCCEEDED(result)) result = GetHGlobalFromStream(memory.get(), &bytes);
    if (FAILED(result)) return ShellFailed(result);
    WholeBytes whole = {{TakeWhole}, {(const uint8_t*)GlobalLock(bytes), (uint32_t)size.QuadPart}};
    Outcome outcome = WriteBeside(path, &whole);
    GlobalUnlock(bytes);
    return outcome;
}

}  // namespace

Outcome CreateFolder(const char* path) {
    if (CreateDirectoryA(path, nullptr)) return Done;
    DWORD error = GetLastError();
    return FolderPresent(path) ? Done : Refusal(path, error, false);
}

Outcome WriteBytesToFile(const char* path, FileBytes* bytes) { return WriteBeside(path, bytes); }

namespace {

// The length of a folder the shell wrote into a MAX_PATH buffer; one it
// left without its NUL is none, and the buffer is emptied.
size_t ShellFolderLength(WCHAR (&path)[MAX_PATH]) {
    size_t length = wcsnlen(path, MAX_PATH);
    if (length < MAX_PATH) return length;
    path[0] = 0;
    return 0;
}

void GetSystemProgramFiles(WCHAR (&path)[MAX_PATH]) {
    auto get = (decltype(&SHGetFolderPathW))ShellFunction("SHGetFolderPathW");
    if (!get || get(nullptr, CSIDL_PROGRAM_FILES, nullptr, SHGFP_TYPE_CURRENT, path) != S_OK) path[0] = 0;
    ShellFolderLength(path);
}

// A folder's volume and its number there, read through a handle opened for
// its attributes alone, which no sharing refuses; false where none opens.
bool FolderIdentity(const wchar_t* path, BY_HANDLE_FILE_INFORMATION* identity) {
    KernelHandle folder(CreateFileW(path, FILE_READ_ATTRIBUTES,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    return folder && GetFileInformationByHandle(folder, identity);
}

}  // namespace

char* SystemProgramFiles(bool* exact) {
    WCHAR path[MAX_PATH];
    GetSystemProgramFiles(path);
    return SystemText(path, exact);
}

bool NamesSystemProgramFiles(const char* folder) {
    WCHAR systems[MAX_PATH];
    GetSystemProgramFiles(systems);
    // The folder each path opens, as Windows resolves it, whatever form
    // names it: a short name, "\\?\" or "\\.\" before it, spaces after it,
    // other letters, ".." parts.
    BY_HANDLE_FILE_INFORMATION own, system;
    return FolderIdentity(HeapBlock(WidenText(folder, SystemCodePage)), &own) &&
           FolderIdentity(systems, &system) && own.dwVolumeSerialNumber == system.dwVolumeSerialNumber &&
           own.nFileIndexHigh == system.nFileIndexHigh && own.nFileIndexLow == system.nFileIndexLow;
}

bool FolderPresent(const char* path) {
    DWORD attributes = GetFileAttributesA(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

char* GetSpecialFolder(FolderSelector selector, bool* exact) {
    // In UTF-16, converted here: the ANSI call leaves its buffer full and
    // unterminated for a folder whose form in the code page is longer.
    WCHAR path[MAX_PATH];
    SpecialFolder folder = SpecialFolderFor(selector);
    DWORD length = 0;
    switch (folder.source) {
    case FromNowhere: break;
    case FromShell: {
        auto get = (decltype(&SHGetSpecialFolderPathW))ShellFunction("SHGetSpecialFolderPathW");
        if (get && get(nullptr, path, folder.csidl, FALSE)) length = (DWORD)ShellFolderLength(path);
        break;
    }
    case FromWindowsFolder: length = GetWindowsDirectoryW(path, MAX_PATH); break;
    case FromSystemFolder: length = GetSystemDirectoryW(path, MAX_PATH); break;
    case FromTempFolder: length = GetTempPathW(MAX_PATH, path); break;
    }
    // MAX_PATH or more is the size the buffer would have needed.
    if (length >= MAX_PATH) length = 0;
    path[length] = 0;
    // Of any length: a path that does not fit MAX_PATH in the code page
    // fails its step as too long.
    HeapBlock text(SystemText(path, exact));
    size_t size = strlen(text);
    // The last byte, not the last character: a GBK trail byte 0x5C counts.
    return JoinTexts(text, size && text[size - 1] != '\\' ? "\\" : "");
}

Outcome CreateShortcut(const char* linkPath, const char* target, const char* description,
                       const char* arguments, const char* workingFolder) {
    // Every text goes in as UTF-16, so that the link object takes none through a code page.
    ComPtr<IShellLinkW> link;
    ComPtr<IPersistStream> stream;
    HRESULT result =
        CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW, (void**)link.out());
    if (SUCCEEDED(result)) result = link->QueryInterface(IID_IPersistStream, (void**)stream.out());
    if (FAILED(result)) return ShellFailed(result);
    // In the form Windows writes it, which the link's item list names part
    // by part (as given, its forward slashes went into one item's name). The
    // link object holds a target of up to MAX_PATH; Wine keeps a longer one
    // as stray bytes and still answers S_FALSE.
    char full[MAX_PATH];
    if (!FullPath(target, full, nullptr)) return {CauseTargetUnusable, false, GetLastError()};
    result = link->SetPath(HeapBlock(WidenText(full, SystemCodePage)));
    if (FAILED(result)) return ShellFailed(result);
    link->SetShowCmd(SW_SHOW);
    // The description is the user's to read, in the program's own code page.
    if (description) link->SetDescription(HeapBlock(WidenText(description, ProgramCodePage)));
    if (arguments) link->SetArguments(HeapBlock(WidenText(arguments, SystemCodePage)));
    if (workingFolder) link->SetWorkingDirectory(HeapBlock(WidenText(workingFolder, SystemCodePage)));
    HeapBlock path(JoinTexts(linkPath, linkPath[0] && !strchr(linkPath, '.') ? ".lnk" : ""));
    return SaveLink(stream.get(), path);
}

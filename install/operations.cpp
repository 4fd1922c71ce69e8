#include "install/operations.h"

#include <windows.h>
#include <shlobj.h>
#include <string.h>

#include "install/targets.h"
#include "shell/process.h"
#include "shell/runtime.h"
#include "shell/scope.h"

char* ReadEnvironmentText(const char* name) {
    // The process never changes its environment, so this is the one it
    // started with; names match whatever their letter case. Read from the
    // block: Wine's GetEnvironmentVariableA cuts a GBK value short.
    size_t length = strlen(name);
    EnvironmentBlock block;
    // The block is a copy from the heap, so no block is a refused heap; the
    // system does not say how much it asked for.
    if (!block) ReportAllocationFailure(0);
    const char* value = "";
    for (const char* entry = block; *entry; entry += strlen(entry) + 1)
        if (!_strnicmp(entry, name, length) && entry[length] == '=') {
            value = entry + length + 1;
            break;
        }
    return JoinTexts(value, "");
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
// nobody move it: the move is tried again, waiting longer each time, for
// about two seconds.
bool MoveOver(const char* from, const char* to) {
    for (DWORD wait = 15;; wait *= 2) {
        if (MoveFileExA(from, to, MOVEFILE_REPLACE_EXISTING)) return true;
        DWORD error = GetLastError();
        if ((error != ERROR_SHARING_VIOLATION && error != ERROR_ACCESS_DENIED) || wait > 1000) return false;
        Sleep(wait);
    }
}

bool NameTaken(DWORD error) { return error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS; }

// The temporary's name with its last byte one of these names a file of our
// own beside it: no name a user's file is likely to have, and each byte a
// GBK trail byte, so it ends the name whatever byte it replaces.
constexpr char OwnLastBytes[] = "{}[]";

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
    if (outcome.cause != CauseNone) RemoveTemporary(temporary);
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

char* SystemProgramFiles() {
    char path[MAX_PATH];
    auto get = (decltype(&SHGetFolderPathA))ShellFunction("SHGetFolderPathA");
    if (!get || get(nullptr, CSIDL_PROGRAM_FILES, nullptr, SHGFP_TYPE_CURRENT, path) != S_OK) path[0] = 0;
    return JoinTexts(path, "");
}

namespace {

// A folder's full path in UTF-16 without its trailing separators, which the
// full path writes as "\"; its length, 0 where it has none.
int FullFolder(const char* folder, WCHAR (&wide)[MAX_PATH]) {
    char full[MAX_PATH];
    int length =
        FullPath(folder, full, nullptr) ? MultiByteToWideChar(CP_ACP, 0, full, -1, wide, MAX_PATH) - 1 : 0;
    while (length > 0 && wide[length - 1] == L'\\') length--;
    return length;
}

}  // namespace

bool NamesSystemProgramFiles(const char* folder) {
    WCHAR own[MAX_PATH], system[MAX_PATH];
    int ownLength = FullFolder(folder, own);
    int systemLength = FullFolder(HeapBlock(SystemProgramFiles()), system);
    return ownLength && CompareStringOrdinal(own, ownLength, system, systemLength, TRUE) == CSTR_EQUAL;
}

bool FolderPresent(const char* path) {
    DWORD attributes = GetFileAttributesA(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

char* GetSpecialFolder(FolderSelector selector) {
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
    char* text = (char*)AllocateBlock(length + 2);
    memcpy(text, path, length);
    // The last byte, not the last character: a GBK trail byte 0x5C counts.
    if (length && text[length - 1] != '\\') text[length++] = '\\';
    text[length] = 0;
    return text;
}

Outcome CreateShortcut(const char* linkPath, const char* target, const char* description,
                       const char* arguments, const char* workingFolder) {
    ComPtr<IShellLinkA> link;
    ComPtr<IShellLinkW> wide;  // the description is the user's to read: it goes in as UTF-16
    ComPtr<IPersistStream> stream;
    HRESULT result =
        CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA, (void**)link.out());
    if (SUCCEEDED(result)) result = link->QueryInterface(IID_IShellLinkW, (void**)wide.out());
    if (SUCCEEDED(result)) result = link->QueryInterface(IID_IPersistStream, (void**)stream.out());
    if (FAILED(result)) return ShellFailed(result);
    // In the form Windows writes it, which the link's item list names part
    // by part (as given, its forward slashes went into one item's name). The
    // link object holds a target of up to MAX_PATH; Wine keeps a longer one
    // as stray bytes and still answers S_FALSE.
    char full[MAX_PATH];
    if (!FullPath(target, full, nullptr)) return Failed(GetLastError());
    result = link->SetPath(full);
    if (FAILED(result)) return ShellFailed(result);
    link->SetShowCmd(SW_SHOW);
    if (description) wide->SetDescription(HeapBlock(WidenText(description, ProgramCodePage)));
    if (arguments) link->SetArguments(arguments);
    if (workingFolder) link->SetWorkingDirectory(workingFolder);
    HeapBlock path(JoinTexts(linkPath, linkPath[0] && !strchr(linkPath, '.') ? ".lnk" : ""));
    return SaveLink(stream.get(), path);
}

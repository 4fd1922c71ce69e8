// The test-only installer_limited: the shipped installer's own code, linked
// with these functions in place of five of its own (ld --wrap, see
// limited.cmake), so that under Wine, where every process holds a full
// administrator's token, it behaves as under a filtered token on Windows:
// - its token answers "not elevated";
// - with VELKORIN_LIMITED_REFUSE set, the first run's own attempt at the
//   Program Files steps (the install folder and the executable, under the
//   folder its ProgramFiles names) is refused as a refusing folder would
//   refuse it, touching nothing; the elevated run does them for real;
// - with VELKORIN_LIMITED_PROMPT=declined, the elevation prompt is declined;
//   with VELKORIN_LIMITED_PROMPT=held, the shell's call that asks for the
//   elevated run waits as a prompt that the user has not answered yet, held
//   as the elevated run is held (below) before it goes on;
// - with VELKORIN_LIMITED_TRACE naming a file, every elevated run asked
//   for appends "elevated run asked for" to it, and every elevated run that
//   starts its steps "elevated run from " and the path it was started from;
// - with VELKORIN_LIMITED_HOLD naming a file, the elevated run writes its
//   process identifier there before its first step and waits until the
//   file is gone.
#include <windows.h>
#include <shellapi.h>

#include <string.h>

#include "install/elevation.h"
#include "install/operations.h"
#include "install/procedure.h"
#include "install/targets.h"
#include "shell/scope.h"

// The functions replaced, under their linker names; a renamed one fails the
// link instead of being left unreplaced.
using ShellEntry = void (*)();

extern "C" {
bool __real__Z15ProcessElevatedv();
ShellEntry __real__Z13ShellFunctionPKc(const char* name);
Outcome __real__Z12CreateFolderPKc(const char* path);
Outcome __real__Z16WriteBytesToFilePKcP9FileBytes(const char* path, FileBytes* bytes);
ElevatedEnd __real__Z15RunElevatedCopy10ControlRefPKw(ControlRef owner, const wchar_t* argument);
}

namespace {

bool Asked(const char* variable, const char* value) {
    char text[64];
    DWORD length = GetEnvironmentVariableA(variable, text, sizeof text);
    return length && length < sizeof text && (!value || strcmp(text, value) == 0);
}

// The path a variable names, fitting MAX_PATH.
bool Named(const wchar_t* variable, WCHAR (&path)[MAX_PATH]) {
    DWORD length = GetEnvironmentVariableW(variable, path, MAX_PATH);
    return length && length < MAX_PATH;
}

HANDLE OpenNamed(const wchar_t* variable, DWORD access, DWORD disposition) {
    WCHAR path[MAX_PATH];
    if (!Named(variable, path)) return INVALID_HANDLE_VALUE;
    return CreateFileW(path, access, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, disposition, 0, nullptr);
}

void Write(HANDLE file, const char* text) {
    DWORD written;
    WriteFile(file, text, (DWORD)strlen(text), &written, nullptr);
}

void Trace(const char* line) {
    KernelHandle file(OpenNamed(L"VELKORIN_LIMITED_TRACE", FILE_APPEND_DATA, OPEN_ALWAYS));
    if (file) Write(file, line);
}

// The first run's own attempt at one of the two steps under Program Files:
// exactly their paths, as the shipped code builds them.
bool RefusedHere(const char* path) {
    if (ElevatedRunAsked() || !Asked("VELKORIN_LIMITED_REFUSE", nullptr)) return false;
    bool exact;
    HeapBlock programFiles(ReadEnvironmentText(ProgramFilesVariable, &exact));
    return strcmp(path, HeapBlock(JoinTexts(programFiles, InstallFolderSuffix))) == 0 ||
           strcmp(path, HeapBlock(JoinTexts(programFiles, InstallExeSuffix))) == 0;
}

// The hold that lets a test act meanwhile: the process identifier written
// to the file VELKORIN_LIMITED_HOLD names, then a wait until it is gone.
void Hold() {
    WCHAR hold[MAX_PATH];
    if (!Named(L"VELKORIN_LIMITED_HOLD", hold)) return;
    {
        KernelHandle file(OpenNamed(L"VELKORIN_LIMITED_HOLD", GENERIC_WRITE, CREATE_ALWAYS));
        char pid[16];
        wsprintfA(pid, "%lu\n", GetCurrentProcessId());
        if (file) Write(file, pid);
    }
    while (GetFileAttributesW(hold) != INVALID_FILE_ATTRIBUTES) Sleep(20);
}

// The elevated run, before its first step: where it was started from, and
// the hold.
void ElevatedRunStarts() {
    WCHAR self[MAX_PATH];
    char line[3 * MAX_PATH + 32] = "elevated run from ";
    size_t length = strlen(line);
    DWORD got = GetModuleFileNameW(nullptr, self, MAX_PATH);
    if (got && got < MAX_PATH)
        length +=
            WideCharToMultiByte(CP_UTF8, 0, self, -1, line + length, 3 * MAX_PATH, nullptr, nullptr) - 1;
    memcpy(line + length, "\n", 2);
    Trace(line);
    Hold();
}

// The shell's call for the elevated run, held as a prompt not yet answered,
// on whichever thread makes it.
BOOL WINAPI PromptHeld(SHELLEXECUTEINFOW* run) {
    Hold();
    return ((decltype(&ShellExecuteExW))__real__Z13ShellFunctionPKc("ShellExecuteExW"))(run);
}

constexpr Outcome Refused = {CauseFolderRefused, false, ERROR_ACCESS_DENIED};

}  // namespace

extern "C" {

bool __wrap__Z15ProcessElevatedv() {
    (void)&__real__Z15ProcessElevatedv;
    return false;
}

Outcome __wrap__Z12CreateFolderPKc(const char* path) {
    if (ElevatedRunAsked()) ElevatedRunStarts();
    return RefusedHere(path) ? Refused : __real__Z12CreateFolderPKc(path);
}

Outcome __wrap__Z16WriteBytesToFilePKcP9FileBytes(const char* path, FileBytes* bytes) {
    return RefusedHere(path) ? Refused : __real__Z16WriteBytesToFilePKcP9FileBytes(path, bytes);
}

ShellEntry __wrap__Z13ShellFunctionPKc(const char* name) {
    if (strcmp(name, "ShellExecuteExW") == 0 && Asked("VELKORIN_LIMITED_PROMPT", "held"))
        return (ShellEntry)PromptHeld;
    return __real__Z13ShellFunctionPKc(name);
}

ElevatedEnd __wrap__Z15RunElevatedCopy10ControlRefPKw(ControlRef owner, const wchar_t* argument) {
    Trace("elevated run asked for\n");
    if (Asked("VELKORIN_LIMITED_PROMPT", "declined")) return {ElevatedNotStarted, ERROR_CANCELLED};
    return __real__Z15RunElevatedCopy10ControlRefPKw(owner, argument);
}
}

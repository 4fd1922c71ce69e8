// The test-only installer_limited: the shipped installer's own code, linked
// with these functions in place of four of its own (ld --wrap, see
// limited.cmake), so that under Wine, where every process holds a full
// administrator's token, it behaves as under a filtered token on Windows:
// - its token answers "not elevated";
// - with VELKORIN_LIMITED_REFUSE set, the first run's own attempt at the
//   Program Files steps is refused as a refusing folder would refuse it,
//   touching nothing; the elevated run does them for real;
// - with VELKORIN_LIMITED_PROMPT=declined, the elevation prompt is declined;
// - with VELKORIN_LIMITED_TRACE naming a file, every elevated run asked
//   for appends a line to it.
#include <windows.h>

#include <string.h>

#include "install/elevation.h"
#include "install/operations.h"
#include "install/targets.h"
#include "shell/command_line.h"
#include "shell/scope.h"

// The functions replaced, under their linker names; a renamed one fails the
// link instead of being left unreplaced.
extern "C" {
bool __real__Z15ProcessElevatedv();
Outcome __real__Z12CreateFolderPKc(const char* path);
Outcome __real__Z16WriteBytesToFilePKcRK9ByteBlock(const char* path, const ByteBlock& block);
ElevatedEnd __real__Z15RunElevatedCopy10ControlRefPKw(ControlRef owner, const wchar_t* argument);
}

namespace {

bool Asked(const char* variable, const char* value) {
    char text[64];
    DWORD length = GetEnvironmentVariableA(variable, text, sizeof text);
    return length && length < sizeof text && (!value || strcmp(text, value) == 0);
}

// The first run's own attempt at a step under Program Files.
bool RefusedHere(const char* path) {
    if (OnlyArgumentIs(GetCommandLineW(), ElevatedRunArgument) || !Asked("VELKORIN_LIMITED_REFUSE", nullptr))
        return false;
    HeapBlock programFiles(ReadEnvironmentText(ProgramFilesVariable));
    return strncmp(path, programFiles, strlen(programFiles)) == 0;
}

constexpr Outcome Refused = {FolderRefused, false, ERROR_ACCESS_DENIED};

}  // namespace

extern "C" {

bool __wrap__Z15ProcessElevatedv() {
    (void)&__real__Z15ProcessElevatedv;
    return false;
}

Outcome __wrap__Z12CreateFolderPKc(const char* path) {
    return RefusedHere(path) ? Refused : __real__Z12CreateFolderPKc(path);
}

Outcome __wrap__Z16WriteBytesToFilePKcRK9ByteBlock(const char* path, const ByteBlock& block) {
    return RefusedHere(path) ? Refused : __real__Z16WriteBytesToFilePKcRK9ByteBlock(path, block);
}

ElevatedEnd __wrap__Z15RunElevatedCopy10ControlRefPKw(ControlRef owner, const wchar_t* argument) {
    WCHAR trace[MAX_PATH];
    DWORD length = GetEnvironmentVariableW(L"VELKORIN_LIMITED_TRACE", trace, MAX_PATH);
    if (length && length < MAX_PATH) {
        HANDLE file = CreateFileW(trace, FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, OPEN_ALWAYS, 0, nullptr);
        DWORD written;
        WriteFile(file, "elevated run asked for\n", 23, &written, nullptr);
        CloseHandle(file);
    }
    if (Asked("VELKORIN_LIMITED_PROMPT", "declined")) return {false, ERROR_CANCELLED};
    return __real__Z15RunElevatedCopy10ControlRefPKw(owner, argument);
}
}

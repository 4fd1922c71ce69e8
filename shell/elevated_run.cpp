#include "shell/elevated_run.h"

#include <windows.h>
#include <shellapi.h>

#include "shell/program_window.h"

bool ProcessElevated() {
    HANDLE token;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return false;
    TOKEN_ELEVATION elevation = {};
    DWORD size = 0;
    bool elevated = GetTokenInformation(token, TokenElevation, &elevation, sizeof elevation, &size) &&
                    elevation.TokenIsElevated;
    CloseHandle(token);
    return elevated;
}

namespace {

// Paints and the messages other threads send, never input, until the
// process ends: a sender is not kept waiting, and the window is not left
// unpainted while the elevated run works.
DWORD WaitPainting(HANDLE process) {
    while (MsgWaitForMultipleObjects(1, &process, FALSE, INFINITE, QS_PAINT | QS_SENDMESSAGE) ==
           WAIT_OBJECT_0 + 1) {
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE | PM_QS_PAINT)) DispatchMessageW(&message);
    }
    DWORD code = 0;
    if (!GetExitCodeProcess(process, &code)) code = GetLastError();
    return code;
}

}  // namespace

ElevatedEnd RunElevatedCopy(ControlRef ref, const wchar_t* argument) {
    ProgramWindow* owner = FindProgramWindow(ref.window);
    WCHAR self[MAX_PATH];
    DWORD length = GetModuleFileNameW(nullptr, self, MAX_PATH);
    if (length >= MAX_PATH) SetLastError(ERROR_FILENAME_EXCED_RANGE);
    if (!length || length >= MAX_PATH) return {false, GetLastError()};
    auto execute = (decltype(&ShellExecuteExW))ShellFunction("ShellExecuteExW");
    if (!execute) return {false, GetLastError()};
    SHELLEXECUTEINFOW run = {};
    run.cbSize = sizeof run;
    // The prompt's own errors and ours are the caller's to report.
    run.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_NOASYNC | SEE_MASK_FLAG_NO_UI;
    run.hwnd = owner ? owner->window : nullptr;
    run.lpVerb = L"runas";
    run.lpFile = self;
    run.lpParameters = argument;
    run.nShow = SW_HIDE;
    if (!execute(&run)) return {false, GetLastError()};
    if (!run.hProcess) return {false, ERROR_INVALID_HANDLE};
    DWORD code = WaitPainting(run.hProcess);
    CloseHandle(run.hProcess);
    return {true, code};
}

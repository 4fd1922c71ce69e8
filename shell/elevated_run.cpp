#include "shell/elevated_run.h"

#include <windows.h>
#include <objbase.h>
#include <shellapi.h>

#include "shell/carried/own_file.h"
#include "shell/elevated_request.h"
#include "shell/program_window.h"
#include "shell/scope.h"

static_assert(MaskNoCloseProcess == SEE_MASK_NOCLOSEPROCESS && MaskNoAsync == SEE_MASK_NOASYNC &&
                  MaskFlagNoUi == SEE_MASK_FLAG_NO_UI && MaskNoZoneChecks == SEE_MASK_NOZONECHECKS &&
                  ShowHidden == SW_HIDE,
              "the request's numbers are the system's");

bool ProcessElevated() {
    HANDLE opened;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &opened)) return false;
    KernelHandle token(opened);
    TOKEN_ELEVATION elevation = {};
    DWORD size = 0;
    return GetTokenInformation(token, TokenElevation, &elevation, sizeof elevation, &size) &&
           elevation.TokenIsElevated;
}

namespace {

// The shell's call, which returns only once the user has answered the
// prompt, on a thread of its own: the window's thread goes on answering
// meanwhile. COM on that thread as the shell's documentation asks, single-
// threaded and without OLE1's DDE.
struct ShellCall {
    decltype(&ShellExecuteExW) execute;
    SHELLEXECUTEINFOW* run;
    bool done;
    DWORD error;  // the system error when not done
};

DWORD WINAPI CallShell(void* parameter) {
    auto* call = (ShellCall*)parameter;
    HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    call->done = call->execute(call->run);
    call->error = call->done ? 0 : GetLastError();
    if (SUCCEEDED(com)) CoUninitialize();
    return 0;
}

ElevatedEnd Run(HWND owner, const wchar_t* argument) {
    // Drive letters belong to a logon session, and the elevated user may be
    // another account: the file by the path the system gives it, from which
    // that account finds it too, and which names the file checked at start-up.
    WCHAR self[MAX_PATH];
    DWORD error = OwnFilePath(self);
    if (error) return {ElevatedNotStarted, error};
    error = OwnFileAt(self);
    if (error) return {OwnFileNotInPlace, error};
    auto execute = (decltype(&ShellExecuteExW))ShellFunction("ShellExecuteExW");
    if (!execute) return {ElevatedNotStarted, GetLastError()};
    ElevationRequest request = BuildElevationRequest(owner, self, argument);
    SHELLEXECUTEINFOW run = {};
    run.cbSize = sizeof run;
    run.fMask = request.mask;
    run.hwnd = (HWND)request.owner;
    run.lpVerb = request.verb;
    run.lpFile = request.file;
    run.lpParameters = request.parameters;
    run.nShow = request.show;
    ShellCall call = {execute, &run, false, 0};
    KernelHandle thread(CreateThread(nullptr, 0, CallShell, &call, 0, nullptr));
    if (!thread) return {ElevatedNotStarted, GetLastError()};
    WaitAnswering(thread, INFINITE, InputDropped);
    if (!call.done) return {ElevatedNotStarted, call.error};
    if (!run.hProcess) return {ElevatedNotStarted, ERROR_INVALID_HANDLE};
    KernelHandle process(run.hProcess);
    WaitAnswering(process, INFINITE, InputDropped);
    DWORD code = 0;
    if (!GetExitCodeProcess(process, &code)) code = GetLastError();
    return {ElevatedStarted, code};
}

}  // namespace

ElevatedEnd RunElevatedCopy(ControlRef ref, const wchar_t* argument) {
    ProgramWindow* owner = FindProgramWindow(ref.window);
    ElevatedEnd end = Run(owner ? owner->window : nullptr, argument);
    // Clicks and keys made at the prompt or while the run worked would land
    // on what the result shows (the finish button, a second install).
    AnswerMeanwhile(InputDropped);
    return end;
}

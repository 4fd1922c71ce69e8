// The installer's entry point.
#include <windows.h>

#include "shell/runtime.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    // Failing drives and files must fail the call, not ask the user.
    SetErrorMode(GetErrorMode() | SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
    StartProgram();
    ShutdownRuntime();
    return QuitCode();
}

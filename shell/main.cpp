// The installer's entry point.
#include <windows.h>

#include "shell/runtime.h"

// The process starts here, not in the C runtime's start-up: the program has
// no static constructors, arguments, stdio or exit handlers for it to run.
extern "C" __attribute__((force_align_arg_pointer)) void ProcessStart() {
    // Failing drives and files must fail the call, not ask the user.
    SetErrorMode(GetErrorMode() | SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
    StartProgram();
    ShutdownRuntime();
    ExitProcess((UINT)QuitCode());
}

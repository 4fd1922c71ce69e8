// Administrator rights on demand: whether the process has them, and a second
// run of the program itself that asks the system for them.
#pragma once
#include <stdint.h>

#include "shell/runtime.h"

// Whether the process's token is elevated (an administrator's, unfiltered);
// false also where the system cannot tell.
bool ProcessElevated();

// How the elevated run ended: its exit code, or, when it never started, the
// system error that kept it from starting (ERROR_CANCELLED: the user
// declined the prompt).
struct ElevatedEnd {
    bool started;
    uint32_t code;
};

// Starts the program's own executable again with the one argument, through
// the system's elevation prompt owned by the window, and waits for it to
// end. Meanwhile the program's windows are painted but get no input: the
// caller is not entered again.
ElevatedEnd RunElevatedCopy(ControlRef owner, const wchar_t* argument);

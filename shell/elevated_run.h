// Administrator rights on demand: whether the process has them, and a second
// run of the program itself that asks the system for them.
#pragma once
#include <stdint.h>

#include "shell/runtime.h"

// Whether the process's token is elevated (an administrator's, unfiltered);
// false also where the system cannot tell.
bool ProcessElevated();

enum ElevatedStart : uint8_t {
    ElevatedStarted,     // code: the run's exit code
    ElevatedNotStarted,  // code: the system error that kept it from starting
                         // (ERROR_CANCELLED: the user declined the prompt)
    OwnFileNotInPlace,   // the program's file is not at its path, or another file
                         // is: code, the system error or ERROR_FILE_INVALID
};

struct ElevatedEnd {
    ElevatedStart start;
    uint32_t code;
};

// Starts the program's own file, the one held since start-up, again with the
// one argument, through the system's elevation prompt owned by the window,
// and waits for it to end. Meanwhile, the prompt included, the program's
// windows are painted and answer other programs and a screen reader (whose
// presses they refuse) but get no input, and what input came is dropped:
// the caller is not entered again, and no click or key made meanwhile
// lands afterwards.
ElevatedEnd RunElevatedCopy(ControlRef owner, const wchar_t* argument);

// When the machine-wide install steps go to an elevated run of the
// installer, how that run tells what it did, and what the steps came to.
#pragma once
#include <stddef.h>

#include "install/outcome.h"
#include "shell/elevated_run.h"

enum InstallRun : uint8_t {
    RunFirst,     // started by the user, with the window
    RunElevated,  // started by the first run for the machine-wide steps alone
};

// The command line's one argument that makes a run the elevated one; it
// takes nothing else from its command line, nor anything from the first run.
inline constexpr wchar_t ElevatedRunArgument[] = L"/elevated";

// A step's outcome as its run tells it. A refusing folder stays a matter of
// rights (CauseFolderRefused: an elevated run is asked for it, and the
// report's administrator hint goes with it) only where an administrator's
// run could do the step: a machine-wide one, in a run whose token lacks the
// rights, into the system's Program Files, the one folder the elevated run
// writes to. Elsewhere it is the system's refusal as it is.
Outcome AsRightsLeaveIt(const Outcome& outcome, bool machineWide, bool elevated, bool systemsProgramFiles);

// The elevated run's exit code tells the outcome of its first failed step
// with the step's index in the table of steps, or WholeRun where the run
// stopped before its steps; Done with step 0 when all went well. Its top
// byte is 0x2A, bit 29 set, which no exit code the system gives has: a run
// ended from outside (Wine gives 0, Windows what the ender chose) or
// crashed (an exception code) has no result of its own. The system error
// code goes in 16 bits, the width of every Win32 error code.
constexpr size_t WholeRun = 7;
uint32_t ElevatedResultCode(size_t step, const Outcome& outcome);

struct ElevatedResult {
    bool ours;  // false: the code is not one ElevatedResultCode gives
    size_t step;
    Outcome outcome;
};
ElevatedResult ReadElevatedResult(uint32_t code);

// Whether the elevated run ended on a damaged installer: its file is the
// first run's, so that is damaged too.
bool ElevatedRunFoundDamage(ElevatedEnd end);

// The machine-wide step at index step as the first run finds it once the
// elevated run has ended: done when its work is in place (found is then
// done); else failed for what the run's end tells of it, or for the reason
// found gives where the run says it did the step. A step after the run's
// first failed one failed for that one: each needs the folder of the first.
Outcome JudgeAfterElevatedRun(size_t step, const Outcome& found, ElevatedEnd end);

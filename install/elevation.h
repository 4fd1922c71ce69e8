// When the machine-wide install steps go to an elevated run of the
// installer, and what they came to afterwards.
#pragma once
#include "install/outcome.h"
#include "shell/elevated_run.h"

enum InstallRun : uint8_t {
    FirstRun,     // started by the user, with the window
    ElevatedRun,  // started by the first run for the machine-wide steps alone
};

// The command line's one argument that makes a run the elevated one; it
// takes nothing else from its command line, nor anything from the first run.
constexpr wchar_t ElevatedRunArgument[] = L"/elevated";

// Whether an elevated run may do what a machine-wide step failed to do:
// only a refusing folder is a matter of rights, only a process that lacks
// them gains by asking, and the elevated run never starts another.
bool ElevatedRunHelps(InstallRun run, bool elevated, const Outcome& outcome);

// A machine-wide step as the first run finds it once the elevated run has
// ended: done when its work is in place (found is then done), else failed
// for the reason the run's end gives, or the one found gives when the run
// says it succeeded.
Outcome JudgeAfterElevatedRun(const Outcome& found, ElevatedEnd end);

#include "install/elevation.h"

bool ElevatedRunHelps(InstallRun run, bool elevated, const Outcome& outcome) {
    return run == FirstRun && !elevated && outcome.cause == FolderRefused;
}

Outcome JudgeAfterElevatedRun(const Outcome& found, ElevatedEnd end) {
    if (found.cause == StepDone || (end.started && end.code == 0)) return found;
    if (!end.started && end.code == ErrorCancelled) return {ElevationDeclined, false, end.code};
    // A run that never started, or one refused too: rights are still what is missing.
    if (!end.started || end.code == ErrorAccessDenied) return {FolderRefused, false, end.code};
    return {SystemError, false, end.code};
}

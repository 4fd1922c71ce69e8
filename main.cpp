// The installer's composition root: where the process starts, and the one
// table that binds the handler names of assets/layout.txt to the functions
// of shell/ and install/ that they name.
#include <windows.h>

#include "install/procedure.h"
#include "layout_ids.h"
#include "shell/handlers.h"
#include "shell/process.h"
#include "shell/runtime.h"
#include "shell/stamp.h"

namespace {

const ProgramHandler Handlers[] = {
    {"OnInstallClick", EventClick, OnInstallClick, nullptr},
    {"OnCloseClick", EventClick, OnCloseClick, nullptr},
    {"OnMinimiseClick", EventClick, OnMinimiseClick, nullptr},
    {"OnFinishClick", EventClick, OnFinishClick, nullptr},
    {"OnNotePressed", EventLeftPress, nullptr, OnNotePressed},
};

}  // namespace

// The process starts here, not in the C runtime's start-up: the program has
// no static constructors, arguments, stdio or exit handlers for it to run.
// Any command line but the elevated run's is ignored.
extern "C" void ProcessStart() {
    STAMP('e');
    RestrictDllSearch();
    // Failing drives and files must fail the call, not ask the user.
    SetErrorMode(GetErrorMode() | SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
    int32_t exitCode = ElevatedRunAsked()
                           ? RunElevatedSteps()
                           : StartProgram(MainWindowId, Handlers, sizeof Handlers / sizeof Handlers[0]);
    EndProgram(exitCode);
}

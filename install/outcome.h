// What an install step came to: done, or why not, in terms the user can act on.
#pragma once
#include <stdint.h>

enum FailureCause : uint8_t {
    StepDone,
    SystemError,        // told in the system's words for the error code
    FolderRefused,      // a folder refused the write: an administrator's rights may help
    ElevationDeclined,  // the user declined the system's prompt for those rights
    ReadOnlyTarget,     // a read-only file stands in the way: no right lifts that
    HiddenTarget,       // a hidden or system file stands in the way
    FolderInTheWay,     // a folder stands where the file should be
    DesktopUnknown,     // the shell could not give the folder the step works in
    ProgramsUnknown,
    EarlierStepFailed,       // the step that makes its folder failed before it
    ElevationNotStarted,     // the elevated run could not start, for a reason other than the user
    ElevatedRunEndedEarly,   // the elevated run ended without a result of its own: ended from
                             // outside, or crashed
    ProgramFilesNotSystems,  // the elevated run's ProgramFiles names another folder than the system's
    OwnFileChanged,          // the installer's own file is not at its path, or not the one checked
};
constexpr uint32_t FailureCauseCount = OwnFileChanged + 1;

struct Outcome {
    FailureCause cause;
    bool atTemporary;  // what stands in the way stands at the temporary beside the target
    uint32_t error;    // the system error code, or the shell's HRESULT; 0 when done
};

constexpr Outcome Done = {StepDone, false, 0};

// The system error codes the install's own logic names (fixed by the
// system's ABI; the Win32 code checks them against winerror.h).
constexpr uint32_t ErrorFileNotFound = 2, ErrorPathNotFound = 3, ErrorAccessDenied = 5, ErrorCancelled = 1223;

// The temporary a file is written to before it replaces its target: the
// target's name with its last byte changed, so it fits wherever the target
// does, and a run that was killed leaves it where the next run finds it.
// A GBK trail byte may be the last: '~' and '_' are trail bytes too.
inline char TemporaryLastByte(char last) { return last == '~' ? '_' : '~'; }

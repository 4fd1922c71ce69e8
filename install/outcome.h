// What an install step came to: done, or why not, in terms the user can act on.
#pragma once
#include <stdint.h>

enum FailureCause : uint8_t {
    CauseNone,
    CauseSystemError,        // told in the system's words for the error code
    CauseFolderRefused,      // a folder refused the write: an administrator's rights may help
    CauseElevationDeclined,  // the user declined the system's prompt for those rights
    CauseReadOnlyTarget,     // a read-only file stands in the way: no right lifts that
    CauseHiddenTarget,       // a hidden or system file stands in the way
    CauseFolderInTheWay,     // a folder stands where the file should be
    CauseDesktopUnknown,     // the shell could not give the folder the step works in
    CauseProgramsUnknown,
    CauseEarlierStepFailed,       // the step that makes its folder failed before it
    CauseElevationNotStarted,     // the elevated run could not start, for a reason other than the user
    CauseElevatedRunEndedEarly,   // the elevated run ended without a result of its own: ended from
                                  // outside, or crashed
    CauseProgramFilesNotSystems,  // the elevated run's ProgramFiles names another folder than the system's
    CauseOwnFileChanged,          // the installer's own file is not at its path, or not the one checked
    CauseTargetUnusable,          // the link cannot point at its target's path (too long, say)
};
constexpr uint32_t FailureCauseCount = CauseTargetUnusable + 1;

struct Outcome {
    FailureCause cause;
    bool atTemporary;  // what stands in the way stands at the temporary beside the target
    uint32_t error;    // the system error code, or the shell's HRESULT; 0 when done
};

constexpr Outcome Done = {CauseNone, false, 0};

// The system error codes the install's own logic names (fixed by the
// system's ABI; the Win32 code checks them against winerror.h).
constexpr uint32_t ErrorFileNotFound = 2, ErrorPathNotFound = 3, ErrorAccessDenied = 5, ErrorCancelled = 1223,
                   ErrorFileCorrupt = 1392;
// A path that the system's code page cannot hold exactly, in the system's
// words: no character of that code page maps the Unicode one.
constexpr uint32_t ErrorNoUnicodeTranslation = 1113;

// The text that tells the user which install steps did not complete.
#pragma once
#include <stddef.h>
#include <stdint.h>

// Why a step failed, as far as the user can act on it.
enum FailureCause : uint8_t {
    SystemError,     // told in the system's words for the error code
    FolderRefused,   // a folder refused the write: running as administrator may help
    ReadOnlyTarget,  // a read-only file stands at the target: no right lifts that
    HiddenTarget,    // a hidden or system file stands at the target
    FolderInTheWay,  // a folder stands where the file should be
    DesktopUnknown,  // the shell could not give the folder the step works in
    ProgramsUnknown,
};

struct StepFailure {
    const char* step;  // what the step does, e.g. "写入程序文件"
    const char* path;  // the path it worked on; empty when its folder is unknown
    FailureCause cause;
    uint32_t error;             // a system error code, or the HRESULT of a shell failure
    const char* systemMessage;  // the system's words for the error; empty when it has none
};

// How wide a text shows on screen, and the widest a line of the report may be.
struct LineMeasure {
    int32_t (*width)(const char* text, size_t length, void* context);
    void* context;
    int32_t limit;
};

// Writes the report into out, cut to fit and NUL-terminated; returns the
// length the whole report needs. A line wider than the limit has its path
// shortened in the middle.
size_t BuildInstallReport(char* out, size_t capacity, const StepFailure* failures, size_t count,
                          const LineMeasure& measure);

// The text that tells the user which install steps did not complete.
#pragma once
#include <stddef.h>

struct StepFailure {
    const char* step;           // what the step does, e.g. "写入程序文件"
    const char* path;           // the path it worked on
    const char* systemMessage;  // the system's words for the error code
    bool accessDenied;
};

// Writes the report into out, cut to fit and NUL-terminated; returns the
// length the whole report needs.
size_t BuildInstallReport(char* out, size_t capacity, const StepFailure* failures, size_t count);

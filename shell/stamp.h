// Timing builds (-DTIMING_STAMPS, made by the benchmark) append a
// QueryPerformanceCounter stamp to a file in the current folder at the marked
// moments; in every other build STAMP is nothing.
#pragma once
#include <stdint.h>

#define StampFileName "stamps.bin"

struct StampRecord {
    uint32_t tag;
    int64_t counter;
};

#ifdef TIMING_STAMPS
#include <windows.h>

static inline void Stamp(uint32_t tag) {
    struct StampRecord r = {tag, 0};
    QueryPerformanceCounter((LARGE_INTEGER*)&r.counter);
    HANDLE file = CreateFileA(StampFileName, FILE_APPEND_DATA, FILE_SHARE_READ, NULL, OPEN_ALWAYS, 0, NULL);
    DWORD written;
    WriteFile(file, &r, sizeof r, &written, NULL);
    CloseHandle(file);
}
#define STAMP(tag) Stamp(tag)
#else
#define STAMP(tag) ((void)0)
#endif

// Timing builds (-DTIMING_STAMPS, made by the benchmark) keep a
// QueryPerformanceCounter stamp in memory at the marked moments and append
// the ones kept to a file in the current folder at STAMP_FLUSH, once the
// timed work is over, so no stamp pays a file write; in every other build
// both are nothing. The tags the benchmark reads (bench/run.py): e entry, o
// OLE started, S s the seal checked, X x an expansion, D d a picture decoded,
// w b v the window made, its controls, shown, p the first frame on screen, K
// k a button composed off screen, r the rest made ready, c f the install.
#pragma once
#include <stdint.h>

#define StampFileName "stamps.bin"

struct StampRecord {
    uint32_t tag;
    int64_t counter;
};

#ifdef TIMING_STAMPS
#include <windows.h>

#define StampCapacity 256
// One store for the whole program: C++ shares an inline variable between its
// files; each C program of the benchmark is one file.
#ifdef __cplusplus
#define STAMP_STORE inline
#else
#define STAMP_STORE static
#endif
STAMP_STORE struct StampRecord stampsKept[StampCapacity];
STAMP_STORE uint32_t stampCount;

static inline void Stamp(uint32_t tag) {
    if (stampCount == StampCapacity) return;
    stampsKept[stampCount].tag = tag;
    QueryPerformanceCounter((LARGE_INTEGER*)&stampsKept[stampCount++].counter);
}

static inline void FlushStamps(void) {
    HANDLE file = CreateFileA(StampFileName, FILE_APPEND_DATA, FILE_SHARE_READ, NULL, OPEN_ALWAYS, 0, NULL);
    DWORD written;
    WriteFile(file, stampsKept, stampCount * sizeof stampsKept[0], &written, NULL);
    CloseHandle(file);
    stampCount = 0;
}
#define STAMP(tag) Stamp(tag)
#define STAMP_FLUSH() FlushStamps()
#else
#define STAMP(tag) ((void)0)
#define STAMP_FLUSH() ((void)0)
#endif

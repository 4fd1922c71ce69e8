/* The floor for a large payload's install: the same folder, the payload
 * expanded with the installer's decoder, as built for it, from the file
 * named on the command line (the LZMA SDK's own container, .lzma: the
 * properties, the expanded size in 64 bits, the stream; bench/scale.py makes
 * it of the stored block), through a window of the stream's dictionary and
 * written a window at a time, and the two shortcut saves, with no window,
 * between the same stamps as the installer's. It checks nothing; a failure
 * ends it with 1. */
#include <windows.h>

#include <LzmaDec.h>

#include "bench/floor_steps.h"
#include "shell/stamp.h"

enum {
    InputSize = 256 << 10,
    SizeBytes = 8
};

static void* Take(void* unused, size_t size) {
    (void)unused;
    return HeapAlloc(GetProcessHeap(), 0, size);
}

static void Give(void* unused, void* block) {
    (void)unused;
    HeapFree(GetProcessHeap(), 0, block);
}

/* What follows the program's own name on its command line. */
static const char* Argument(void) {
    const char* c = GetCommandLineA();
    char end = *c == '"' ? '"' : ' ';
    for (c += *c == '"'; *c && *c != end; c++) {
    }
    if (*c == '"') c++;
    while (*c == ' ') c++;
    return c;
}

static void Check(BOOL ok) {
    if (!ok) ExitProcess(1);
}

static Byte input[InputSize];

void Start(void) {
    char exe[MAX_PATH];
    Byte header[LZMA_PROPS_SIZE + SizeBytes];
    ISzAlloc alloc = {Take, Give};
    CLzmaDec d;
    DWORD got, written;
    CoInitialize(NULL);
    STAMP('c');
    InstallFolder(&exe);
    HANDLE in = CreateFileA(Argument(), GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, 0, NULL);
    HANDLE out = CreateFileA(exe, GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
    Check(in != INVALID_HANDLE_VALUE && out != INVALID_HANDLE_VALUE);
    Check(ReadFile(in, header, sizeof header, &got, NULL) && got == sizeof header);
    SizeT left = 0;
    for (int i = 0; i < 4; i++) left |= (SizeT)header[LZMA_PROPS_SIZE + i] << (8 * i);
    LzmaDec_Construct(&d);
    Check(LzmaDec_Allocate(&d, header, LZMA_PROPS_SIZE, &alloc) == SZ_OK);
    LzmaDec_Init(&d);
    SizeT at = 0, end = 0, from = 0;
    while (left) {
        if (at == end) {
            Check(ReadFile(in, input, InputSize, &got, NULL) && got);
            at = 0;
            end = got;
        }
        if (d.dicPos == d.dicBufSize) d.dicPos = from = 0;
        SizeT start = d.dicPos, room = d.dicBufSize - start, taken = end - at;
        ELzmaStatus status;
        Check(LzmaDec_DecodeToDic(&d, start + (left < room ? left : room), input + at, &taken,
                                  LZMA_FINISH_ANY, &status) == SZ_OK);
        at += taken;
        left -= d.dicPos - start;
        if (d.dicPos == d.dicBufSize || !left) {
            Check(WriteFile(out, d.dic + from, (DWORD)(d.dicPos - from), &written, NULL));
            from = d.dicPos;
        }
    }
    Check(CloseHandle(out));
    Shortcuts(exe);
    STAMP('f');
    STAMP_FLUSH();
    ExitProcess(0);
}

/* Starts programs inside Wine and times them from outside, the same way for
 * every one of them, printing one line per run on stdout:
 *
 *   launch paint RUNS EXE...      paint <exe> <ms> <peak KiB>
 *     from CreateProcess to the first screen picture of the program's window
 *     that equals the one it settles on (unchanged for 500 ms), and the
 *     process's peak resident memory by then.
 *   launch install RUNS RUN...   install <exe> <ms> <peak KiB>
 *     RUN "w:EXE" shows a window: once painted, a click at (200, 280) and a
 *     wait for the finish button; "p:COMMAND" runs to its end. Before each
 *     run the install targets are removed. The time is that between the
 *     program's own stamps ('c' and 'f', in the current folder, which all
 *     share), or -1 when it has none.
 *
 * The runs go round the programs in turn, so drift hits all alike. */
#include <windows.h>
#include <psapi.h>
#include <shlobj.h>
#include <stdio.h>
#include <string.h>

#include "shell/stamp.h"

enum {
    FinishButtonId = 0x16010016,
    MaxFrames = 20000
};

static LARGE_INTEGER frequency;

static double Now(void) {
    LARGE_INTEGER t;
    QueryPerformanceCounter(&t);
    return t.QuadPart * 1000.0 / frequency.QuadPart;
}

static void Fail(const char* what) {
    fprintf(stderr, "launch: %s (error %lu)\n", what, GetLastError());
    ExitProcess(2);
}

struct Search {
    DWORD pid;
    HWND found;
};

static BOOL CALLBACK TakeWindow(HWND w, LPARAM p) {
    struct Search* s = (struct Search*)p;
    DWORD pid;
    RECT r;
    GetWindowThreadProcessId(w, &pid);
    if (pid == s->pid && IsWindowVisible(w) && GetWindowRect(w, &r) && r.right - r.left > 100) {
        s->found = w;
        return FALSE;
    }
    return TRUE;
}

static HWND VisibleWindowOf(DWORD pid) {
    struct Search s = {pid, NULL};
    EnumWindows(TakeWindow, (LPARAM)&s);
    return s.found;
}

/* A hash of what the screen shows in the window's rectangle. */
static DWORD Frame(HWND w, HDC screen, HDC memory, DWORD* bits) {
    RECT r;
    GetWindowRect(w, &r);
    BitBlt(memory, 0, 0, r.right - r.left, r.bottom - r.top, screen, r.left, r.top, SRCCOPY);
    GdiFlush();
    DWORD hash = 2166136261u;
    for (int y = 0; y < r.bottom - r.top && y < 768; y++)
        for (int x = 0; x < r.right - r.left && x < 1024; x++) hash = (hash ^ bits[y * 1024 + x]) * 16777619u;
    return hash;
}

/* Waits for the program's window to settle; the time, since start, of its
 * first frame equal to the settled one, or -1. */
static double TimeToSettledPaint(PROCESS_INFORMATION* p, double start, HWND* window) {
    static double times[MaxFrames];
    static DWORD hashes[MaxFrames];
    BITMAPINFO info = {.bmiHeader = {.biSize = sizeof info.bmiHeader,
                                     .biWidth = 1024,
                                     .biHeight = -768,
                                     .biPlanes = 1,
                                     .biBitCount = 32,
                                     .biCompression = BI_RGB}};
    DWORD* bits;
    HDC screen = GetDC(NULL), memory = CreateCompatibleDC(screen);
    HBITMAP dib = CreateDIBSection(screen, &info, DIB_RGB_COLORS, (void**)&bits, NULL, 0);
    SelectObject(memory, dib);
    HWND w = NULL;
    int n = 0;
    double result = -1;
    while (!w && Now() - start < 10000) {
        w = VisibleWindowOf(p->dwProcessId);
        if (!w) Sleep(1);
    }
    while (w && n < MaxFrames && Now() - start < 15000) {
        double t = Now();
        DWORD h = Frame(w, screen, memory, bits);
        if (n == 0 || h != hashes[n - 1]) {
            times[n] = t;
            hashes[n++] = h;
        } else if (t - times[n - 1] >= 500) {
            for (int i = 0; i < n; i++)
                if (hashes[i] == h) {
                    result = times[i] - start;
                    break;
                }
            break;
        }
        Sleep(1);
    }
    DeleteDC(memory);
    DeleteObject(dib);
    ReleaseDC(NULL, screen);
    *window = w;
    return result;
}

static SIZE_T PeakKiB(HANDLE process) {
    PROCESS_MEMORY_COUNTERS m = {.cb = sizeof m};
    return GetProcessMemoryInfo(process, &m, sizeof m) ? m.PeakWorkingSetSize / 1024 : 0;
}

static void Start(char* command, PROCESS_INFORMATION* p) {
    STARTUPINFOA si = {.cb = sizeof si};
    if (!CreateProcessA(NULL, command, NULL, NULL, FALSE, 0, NULL, NULL, &si, p)) Fail(command);
}

static void End(PROCESS_INFORMATION* p) {
    TerminateProcess(p->hProcess, 0);
    WaitForSingleObject(p->hProcess, 5000);
    CloseHandle(p->hProcess);
    CloseHandle(p->hThread);
}

static void Paint(char* exe) {
    PROCESS_INFORMATION p;
    HWND w;
    double start = Now();
    Start(exe, &p);
    double ms = TimeToSettledPaint(&p, start, &w);
    printf("paint %s %.2f %lu\n", exe, ms, (unsigned long)PeakKiB(p.hProcess));
    End(&p);
}

static void SpecialPath(int csidl, const char* rest, char* path) {
    if (!SHGetSpecialFolderPathA(NULL, path, csidl, FALSE)) Fail("special folder");
    strcat(path, rest);
}

static void RemoveTargets(void) {
    char path[MAX_PATH];
    GetEnvironmentVariableA("ProgramFiles", path, MAX_PATH);
    strcat(path, "\\Velkorin\\Quorvane7.5.exe");
    DeleteFileA(path);
    *strrchr(path, '\\') = 0;
    RemoveDirectoryA(path);
    SpecialPath(CSIDL_DESKTOPDIRECTORY, "\\Velkorin7.5.lnk", path);
    DeleteFileA(path);
    SpecialPath(CSIDL_PROGRAMS, "\\Velkorin\\Velkorin7.5.lnk", path);
    DeleteFileA(path);
    *strrchr(path, '\\') = 0;
    RemoveDirectoryA(path);
}

static double StampedMs(const char* file) {
    struct StampRecord r[8];
    DWORD got = 0;
    HANDLE h =
        CreateFileA(file, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL, OPEN_EXISTING, 0, NULL);
    if (h == INVALID_HANDLE_VALUE) return -1;
    ReadFile(h, r, sizeof r, &got, NULL);
    CloseHandle(h);
    double click = -1, finish = -1;
    for (DWORD i = 0; i < got / sizeof r[0]; i++) {
        if (r[i].tag == 'c') click = (double)r[i].counter;
        if (r[i].tag == 'f') finish = (double)r[i].counter;
    }
    return click < 0 || finish < 0 ? -1 : (finish - click) * 1000.0 / frequency.QuadPart;
}

static void Click(HWND w, int x, int y) {
    RECT r;
    GetWindowRect(w, &r);
    SetCursorPos(r.left + x, r.top + y);
    Sleep(50);
    INPUT in[2] = {{INPUT_MOUSE}, {INPUT_MOUSE}};
    in[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
    in[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;
    SendInput(2, in, sizeof in[0]);
}

static void Install(char* run) {
    char* exe = run + 2;
    PROCESS_INFORMATION p;
    RemoveTargets();
    DeleteFileA(StampFileName);
    Start(exe, &p);
    if (run[0] == 'w') {
        HWND w, finish = NULL;
        if (TimeToSettledPaint(&p, Now(), &w) < 0) Fail("no window");
        Click(w, 200, 280);
        double start = Now();
        while (!(finish && IsWindowVisible(finish)) && Now() - start < 10000) {
            finish = GetDlgItem(w, FinishButtonId);
            Sleep(1);
        }
        if (!finish || !IsWindowVisible(finish)) Fail("no finish button");
        Sleep(100);
    } else if (WaitForSingleObject(p.hProcess, 30000) != WAIT_OBJECT_0) {
        Fail("still running");
    }
    printf("install %s %.3f %lu\n", exe, StampedMs(StampFileName), (unsigned long)PeakKiB(p.hProcess));
    End(&p);
}

int main(int argc, char** argv) {
    QueryPerformanceFrequency(&frequency);
    if (argc < 4) Fail("usage: launch paint|install RUNS PROGRAM...");
    int runs = atoi(argv[2]);
    for (int r = 0; r < runs; r++)
        for (int i = 3; i < argc; i++) {
            if (!strcmp(argv[1], "paint"))
                Paint(argv[i]);
            else
                Install(argv[i]);
            fflush(stdout);
        }
    return 0;
}

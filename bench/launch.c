/* Starts programs inside Wine and times them from outside, the same way for
 * every one of them, printing one line per run on stdout:
 *
 *   launch paint RUNS EXE...      paint <exe> <ms> <peak KiB> <frame>
 *     from CreateProcess to the first screen picture of the program's window
 *     that equals the one it settles on (unchanged for 500 ms), the
 *     process's peak resident memory by then, and a hash of that picture.
 *   launch install RUNS RUN...   install <exe> <ms> <peak KiB>
 *     RUN "w:EXE" shows a window: once painted, a click at (200, 280), a
 *     check that the install began (the banner or the finish button shows)
 *     and a wait for the finish button; "p:COMMAND" runs to its end and
 *     must exit with 0, its peak the last taken while it ran (Wine keeps
 *     none for a process that has ended); "s:EXE" only starts: once its
 *     window has settled it is ended, and it has no install line. Before each run the install
 *     targets are removed. The time is that between the program's own
 *     stamps ('c' and 'f', in the current folder, which all share), or -1
 *     when it has none.
 *                                 stamps <exe> <tag>:<ms>...
 *     after each run whose program left stamps: every stamp, in the order
 *     taken, as ms since CreateProcess.
 *
 *   launch scale RUNS RUN...     scale <exe> <paint ms> <banner ms> <finish ms>
 *                                       <longest unanswered ms> <hung> <peak KiB>
 *     RUN "e:EXE" or "l:EXE" is the installer with a large payload: a click
 *     on its install button as soon as its window shows (e:, the pointer
 *     resting there before it starts) or once it has settled (l:), then one
 *     on the finish button once it shows, which ends it. The banner's and
 *     the finish button's times are from the click's SendInput; the first
 *     paint (-1 for e:) is from CreateProcess, as paint takes it. From its
 *     window's making to the process's end another thread sends the window
 *     WM_NULL every 10 ms and keeps the longest the answer took, and whether
 *     IsHungAppWindow ever took it for hung; the peak is the process's own
 *     once the finish button shows. "p:COMMAND" runs as install's does.
 *
 * The runs go round the programs in turn, so drift hits all alike. Whatever
 * goes wrong ends the program under test before the launcher exits with 2:
 * strace -f waits for every process it follows. */
#include <windows.h>
#include <psapi.h>
#include <shlobj.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "shell/stamp.h"

enum {
    MaxFrames = 20000,
    WindowWaitMs = 30000, /* a fresh prefix's first program waits for Wine's services */
    SettleWaitMs = 45000,
    InstallClickX = 200, /* inside the install button, from the window's corner */
    InstallClickY = 280,
    AimTries = 20,
    AimSettleMs = 150,
    PressTries = 3,
    BeginWaitMs = 5000,
    FinishWaitMs = 10000,
    CommandWaitMs = 60000
};

static LARGE_INTEGER frequency;
static PROCESS_INFORMATION running; /* the program under test, until ended */
static LARGE_INTEGER started;       /* just before its CreateProcess */

static double Now(void) {
    LARGE_INTEGER t;
    QueryPerformanceCounter(&t);
    return t.QuadPart * 1000.0 / frequency.QuadPart;
}

static void End(void) {
    if (!running.hProcess) return;
    TerminateProcess(running.hProcess, 0);
    WaitForSingleObject(running.hProcess, 5000);
    CloseHandle(running.hProcess);
    CloseHandle(running.hThread);
    running = (PROCESS_INFORMATION){0};
}

/* error: what GetLastError said of the call that failed, or 0. */
static void Fail(const char* program, const char* what, DWORD error) {
    End();
    if (error)
        fprintf(stderr, "launch: %s: %s (error %lu)\n", program, what, error);
    else
        fprintf(stderr, "launch: %s: %s\n", program, what);
    ExitProcess(2);
}

struct Search {
    DWORD pid;
    BOOL shown; /* only a window shown */
    HWND found;
};

static BOOL CALLBACK TakeWindow(HWND w, LPARAM p) {
    struct Search* s = (struct Search*)p;
    DWORD pid;
    RECT r;
    GetWindowThreadProcessId(w, &pid);
    if (pid == s->pid && (!s->shown || IsWindowVisible(w)) && GetWindowRect(w, &r) &&
        r.right - r.left > 100) {
        s->found = w;
        return FALSE;
    }
    return TRUE;
}

/* The program's first window, shown or, with shown FALSE, only made. */
static HWND WindowOf(DWORD pid, BOOL shown) {
    struct Search s = {pid, shown, NULL};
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
 * first frame equal to the settled one, or -1, and that frame's hash. */
static double TimeToSettledPaint(double start, HWND* window, DWORD* settled) {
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
    while (!w && Now() - start < WindowWaitMs) {
        w = WindowOf(running.dwProcessId, TRUE);
        if (!w) Sleep(1);
    }
    while (w && n < MaxFrames && Now() - start < SettleWaitMs) {
        double t = Now();
        DWORD h = Frame(w, screen, memory, bits);
        if (n == 0 || h != hashes[n - 1]) {
            times[n] = t;
            hashes[n++] = h;
        } else if (t - times[n - 1] >= 500) {
            for (int i = 0; i < n; i++)
                if (hashes[i] == h) {
                    result = times[i] - start;
                    *settled = h;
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

static void Start(char* command) {
    STARTUPINFOA si = {.cb = sizeof si};
    QueryPerformanceCounter(&started);
    if (!CreateProcessA(NULL, command, NULL, NULL, FALSE, 0, NULL, NULL, &si, &running))
        Fail(command, "CreateProcess failed", GetLastError());
}

static void Paint(char* exe) {
    HWND w;
    DWORD frame;
    double start = Now();
    Start(exe);
    double ms = TimeToSettledPaint(start, &w, &frame);
    if (ms < 0) Fail(exe, "no window that settled", 0);
    SIZE_T peak = PeakKiB(running.hProcess);
    if (!peak) Fail(exe, "no memory figure", 0);
    printf("paint %s %.2f %lu %08lx\n", exe, ms, (unsigned long)peak, (unsigned long)frame);
    End();
}

static void SpecialPath(int csidl, const char* rest, char* path) {
    if (!SHGetSpecialFolderPathA(NULL, path, csidl, FALSE))
        Fail("launch", "no special folder", GetLastError());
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

static struct StampRecord stamps[1024];
static DWORD stampCount;

static void ReadStamps(void) {
    DWORD got = 0;
    HANDLE h = CreateFileA(StampFileName, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL,
                           OPEN_EXISTING, 0, NULL);
    stampCount = 0;
    if (h == INVALID_HANDLE_VALUE) return;
    ReadFile(h, stamps, sizeof stamps, &got, NULL);
    CloseHandle(h);
    stampCount = got / sizeof stamps[0];
}

static double SinceStart(int64_t counter) {
    return (double)(counter - started.QuadPart) * 1000.0 / frequency.QuadPart;
}

static double StampedMs(void) {
    double click = -1, finish = -1;
    for (DWORD i = 0; i < stampCount; i++) {
        if (stamps[i].tag == 'c') click = SinceStart(stamps[i].counter);
        if (stamps[i].tag == 'f') finish = SinceStart(stamps[i].counter);
    }
    return click < 0 || finish < 0 ? -1 : finish - click;
}

static void PrintStamps(const char* exe) {
    if (!stampCount) return;
    printf("stamps %s", exe);
    for (DWORD i = 0; i < stampCount; i++)
        printf(" %c:%.3f", (char)stamps[i].tag, SinceStart(stamps[i].counter));
    printf("\n");
}

/* Under Wine on Xvfb a process's first SetCursorPos leaves the X pointer
 * where it was, though it returns TRUE; GetCursorPos asks the X server once
 * Wine's own record is 100 ms old, so each try waits longer before it looks. */
static void Aim(const char* exe, HWND w) {
    RECT r;
    if (!GetWindowRect(w, &r)) Fail(exe, "window gone before the click", GetLastError());
    POINT target = {r.left + InstallClickX, r.top + InstallClickY}, at;
    for (int i = 0; i < AimTries; i++) {
        SetCursorPos(target.x, target.y);
        Sleep(AimSettleMs);
        if (GetCursorPos(&at) && at.x == target.x && at.y == target.y) {
            if (i) fprintf(stderr, "launch: %s: the pointer arrived at try %d\n", exe, i + 1);
            return;
        }
    }
    Fail(exe, "the pointer did not reach the install button", 0);
}

/* The installer's banner and finish button, by the identifiers that the build
 * packed from the layout; bench/run.py hands them over. */
static int bannerBoxId, finishButtonId;

static int ControlId(const char* variable) {
    char text[16];
    DWORD length = GetEnvironmentVariableA(variable, text, sizeof text);
    if (!length || length >= sizeof text) Fail("launch", "a control identifier is not in the environment", 0);
    return (int)strtoul(text, NULL, 0);
}

static BOOL Shows(HWND w, int id) {
    HWND control = GetDlgItem(w, id);
    return control && IsWindowVisible(control);
}

/* A click that lands shows the banner while the install runs, then the
 * finish button; one that missed shows neither, and is tried again. */
static void ClickInstall(const char* exe, HWND w) {
    for (int i = 0; i < PressTries; i++) {
        Aim(exe, w);
        INPUT in[2] = {{INPUT_MOUSE}, {INPUT_MOUSE}};
        in[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
        in[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;
        if (SendInput(2, in, sizeof in[0]) != 2) Fail(exe, "SendInput failed", GetLastError());
        double start = Now();
        while (Now() - start < BeginWaitMs) {
            if (Shows(w, bannerBoxId) || Shows(w, finishButtonId)) {
                if (i) fprintf(stderr, "launch: %s: the install began at click %d\n", exe, i + 1);
                return;
            }
            Sleep(1);
        }
    }
    Fail(exe, "the install did not begin after the clicks", 0);
}

static SIZE_T lastPeak; /* of a "p:" run, taken while it ran */

static void Install(char* run) {
    char* exe = run + 2;
    lastPeak = 0;
    RemoveTargets();
    DeleteFileA(StampFileName);
    Start(exe);
    if (run[0] == 'w' || run[0] == 's') {
        HWND w;
        DWORD frame;
        if (TimeToSettledPaint(Now(), &w, &frame) < 0) Fail(exe, "no window that settled", 0);
        if (run[0] == 's') {
            ReadStamps();
            PrintStamps(exe);
            End();
            return;
        }
        ClickInstall(exe, w);
        double start = Now();
        while (!Shows(w, finishButtonId)) {
            if (Now() - start > FinishWaitMs) Fail(exe, "no finish button", 0);
            Sleep(1);
        }
        Sleep(100);
    } else {
        DWORD code;
        char text[32];
        /* Wine has no figure for a process that has ended: the last one taken while it ran. */
        double start = Now();
        while (WaitForSingleObject(running.hProcess, 20) == WAIT_TIMEOUT) {
            SIZE_T peak = PeakKiB(running.hProcess);
            if (peak) lastPeak = peak;
            if (Now() - start > CommandWaitMs) Fail(exe, "still running", 0);
        }
        if (!GetExitCodeProcess(running.hProcess, &code)) Fail(exe, "no exit code", GetLastError());
        snprintf(text, sizeof text, "exited with %lu", code);
        if (code) Fail(exe, text, 0);
    }
    ReadStamps();
    SIZE_T peak = PeakKiB(running.hProcess);
    printf("install %s %.3f %lu\n", exe, StampedMs(), (unsigned long)(peak ? peak : lastPeak));
    PrintStamps(exe);
    End();
}

/* The pinging thread: from the window's making to the process's end. */
static struct {
    HWND window;
    volatile LONG stop;
    double longest;
    BOOL hung;
} ping;

static DWORD WINAPI Ping(void* unused) {
    (void)unused;
    while (!ping.stop) {
        double sent = Now();
        DWORD_PTR result;
        BOOL answered = SendMessageTimeoutW(ping.window, WM_NULL, 0, 0, SMTO_NORMAL, 60000, &result) != 0;
        double took = Now() - sent;
        if (!answered && !IsWindow(ping.window)) break;
        if (took > ping.longest) ping.longest = took;
        if (IsHungAppWindow(ping.window)) ping.hung = TRUE;
        if (took < 10) Sleep((DWORD)(10 - took));
    }
    return 0;
}

/* Where the installer's window comes, centred on the screen, and its
 * install button's point in it. */
static POINT InstallPoint(void) {
    POINT p = {(GetSystemMetrics(SM_CXSCREEN) - 500) / 2 + InstallClickX,
               (GetSystemMetrics(SM_CYSCREEN) - 364) / 2 + InstallClickY};
    return p;
}

static void PointAt(const char* exe, POINT target) {
    POINT at;
    for (int i = 0; i < AimTries; i++) {
        SetCursorPos(target.x, target.y);
        Sleep(AimSettleMs);
        if (GetCursorPos(&at) && at.x == target.x && at.y == target.y) return;
    }
    Fail(exe, "the pointer did not reach the install button", 0);
}

static void Press(const char* exe) {
    INPUT in[2] = {{INPUT_MOUSE}, {INPUT_MOUSE}};
    in[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
    in[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;
    if (SendInput(2, in, sizeof in[0]) != 2) Fail(exe, "SendInput failed", GetLastError());
}

static double UntilShown(const char* exe, HWND w, int id, double from) {
    while (!Shows(w, id)) {
        if (Now() - from > CommandWaitMs) Fail(exe, "a control that did not show", 0);
        Sleep(1);
    }
    return Now() - from;
}

static void Scale(char* run) {
    char* exe = run + 2;
    BOOL early = run[0] == 'e';
    POINT button = InstallPoint();
    RemoveTargets();
    PointAt(exe, button);
    double start = Now();
    Start(exe);
    HWND made = NULL;
    while (!(made = WindowOf(running.dwProcessId, FALSE))) {
        if (Now() - start > WindowWaitMs) Fail(exe, "no window", 0);
        Sleep(1);
    }
    ping.window = made;
    ping.stop = 0;
    ping.longest = 0;
    ping.hung = FALSE;
    HANDLE pinger = CreateThread(NULL, 0, Ping, NULL, 0, NULL);
    if (!pinger) Fail(exe, "no pinging thread", GetLastError());
    double paint = -1;
    HWND w = made;
    DWORD frame;
    if (early) {
        while (!IsWindowVisible(w)) {
            if (Now() - start > WindowWaitMs) Fail(exe, "no window shown", 0);
            Sleep(1);
        }
    } else if ((paint = TimeToSettledPaint(start, &w, &frame)) < 0) {
        Fail(exe, "no window that settled", 0);
    }
    RECT r;
    if (!GetWindowRect(w, &r) || r.left + InstallClickX != button.x || r.top + InstallClickY != button.y)
        Fail(exe, "the window is not where the pointer rests", 0);
    double clicked = Now();
    Press(exe);
    double banner = UntilShown(exe, w, bannerBoxId, clicked);
    double finish = UntilShown(exe, w, finishButtonId, clicked);
    /* Wine has no figure for a process that has ended: the install's is the last. */
    Sleep(100);
    SIZE_T peak = PeakKiB(running.hProcess);
    Press(exe);
    if (WaitForSingleObject(running.hProcess, CommandWaitMs) != WAIT_OBJECT_0) Fail(exe, "still running", 0);
    ping.stop = 1;
    WaitForSingleObject(pinger, INFINITE);
    CloseHandle(pinger);
    printf("scale %s %.2f %.2f %.2f %.2f %d %lu\n", exe, paint, banner, finish, ping.longest, ping.hung,
           (unsigned long)peak);
    End();
}

int main(int argc, char** argv) {
    QueryPerformanceFrequency(&frequency);
    bannerBoxId = ControlId("BENCH_BANNER_ID");
    finishButtonId = ControlId("BENCH_FINISH_ID");
    if (argc < 4) Fail("launch", "usage: launch paint|install|scale RUNS PROGRAM...", 0);
    int runs = atoi(argv[2]);
    for (int r = 0; r < runs; r++)
        for (int i = 3; i < argc; i++) {
            if (!strcmp(argv[1], "paint"))
                Paint(argv[i]);
            else if (!strcmp(argv[1], "scale") && argv[i][0] != 'p')
                Scale(argv[i]);
            else
                Install(argv[i]);
            fflush(stdout);
        }
    return 0;
}

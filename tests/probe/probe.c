/* Answers questions about the windows of a Wine session through Win32, for
 * the end-to-end tests. Run it in the same prefix and on the same display as
 * the program under test. Each command prints one JSON object on stdout.
 *
 *   probe dump CLASS        every top-level window of CLASS, its state and its
 *                           children in Z order (top first), plus the screen
 *                           size and the ANSI code page
 *   probe hit CLASS X Y     what a mouse press at client point (X, Y) of the
 *                           first CLASS window would land on: a child's
 *                           identifier, "window" or "outside"
 *   probe close CLASS       posts WM_CLOSE to it, a close request from outside
 *   probe quit CLASS N      posts WM_QUIT with exit code N to its thread
 *   probe restore CLASS     posts SC_RESTORE to it, as a taskbar button does
 *   probe send CLASS WHAT [CHILD]
 *                           sends, not posts, to the first CLASS window a
 *                           close request (WHAT close: WM_CLOSE; sysclose:
 *                           WM_SYSCOMMAND SC_CLOSE), as another program or
 *                           a task manager does, or to its child of the
 *                           identifier CHILD a left button's release at the
 *                           child's centre (WHAT release); gives whether the
 *                           window answered within 10 s
 *   probe post CLASS WHAT [CHILD]
 *                           posts, not sends, to the first CLASS window or to
 *                           its child of the identifier CHILD a left button's
 *                           press and release at its centre (WHAT click), the
 *                           Escape key's press and release (escape), or the
 *                           message numbered WHAT with no parameters
 *   probe sendduring CLASS WHAT SHOWN DONE
 *                           says it waits, waits until the child SHOWN of the
 *                           first CLASS window shows, then sends WHAT as send
 *                           does, and gives whether the window answered within
 *                           10 s, how long the answer took and whether the
 *                           child DONE showed, or was gone, when it came: a
 *                           window that answers while it works answers before
 *                           DONE shows
 *   probe kill PID CODE     ends the process PID with exit code CODE, as a
 *                           task manager does (1) or a crash would (an
 *                           exception code)
 *   probe wait CLASS SECS   waits until such a window exists and is visible
 *   probe cwd CLASS         the current directory of the process that owns
 *                           the first CLASS window, read from its PEB
 *   probe errormode CLASS   the error mode of that process, as SetErrorMode
 *                           gives it there
 *   probe msgbox TITLE SECS waits until a message box titled TITLE is
 *                           shown, and gives its owner, text, rectangle,
 *                           the screen size and its buttons
 *   probe ok TITLE          presses the OK button of that message box
 *   probe open FILE         opens FILE (a link, say) as the shell opens it for
 *                           a double click, with no box on a failure; gives
 *                           whether the shell did
 *   probe message CODE      the system's text for error code CODE, as
 *                           FormatMessage gives it in this prefix's language
 *   probe syscolor INDEX    the system colour INDEX (COLOR_BTNFACE is 15) as
 *                           [red, green, blue]
 *   probe acc CLASS         what a screen reader reads of the first CLASS
 *                           window and of each of its children in Z order,
 *                           through Active Accessibility from this process:
 *                           each window's client object as the window gives
 *                           it (WM_GETOBJECT), its name, role, state, default
 *                           action, location and parent's window, and for
 *                           the window the children its object lists and
 *                           the name and role of its own object (its frame,
 *                           OBJID_WINDOW)
 *   probe act CLASS ID      asks the client object of the child ID (a hex
 *                           identifier, or "window") for its default action;
 *                           gives the HRESULT
 *   probe acchit CLASS X Y  what the window's client object says lies at
 *                           its client point (X, Y): the child's identifier,
 *                           "window" or null
 *   probe ping CLASS SECS   sends the first CLASS window WM_NULL again and
 *                           again for SECS seconds, as the system and other
 *                           programs send it messages, and asks the system's
 *                           hang check (IsHungAppWindow) each time; gives the
 *                           longest wait for an answer in milliseconds and
 *                           whether the check ever said hung
 *   probe events CLASS SECS what a screen reader hears from the process of
 *                           the first CLASS window for SECS seconds: an out-of-
 *                           context event hook's events, one JSON object a
 *                           line as each comes (the first {"hooked":true}):
 *                           the event, its window's class and identifier
 *                           ("window" for the CLASS window), the object and
 *                           child identifiers, and the name and role of the
 *                           object it names, as a reader fetches it
 *   probe run [NAME=VALUE...] EXE [ARG...]
 *                           runs EXE with those variables set in its
 *                           environment (an empty VALUE removes NAME) and the
 *                           ARGs on its command line, and exits with its exit
 *                           code; ending the probe ends EXE. Wine sets some
 *                           variables such as ProgramFiles itself, whatever
 *                           the Unix environment says; a Windows parent's
 *                           environment is passed on as it is. Once EXE has
 *                           ended, the probe's lines on stderr say how many
 *                           processes EXE and its children started in all,
 *                           EXE counted, "probe: N processes", and its whole
 *                           32-bit exit code, which the probe's own exit
 *                           status cuts to its low byte, "probe: exit code
 *                           0xXXXXXXXX".
 *
 * Rectangles are [left, top, width, height]: screen coordinates for
 * top-level windows, parent client coordinates for children. Handles,
 * identifiers and styles are hex strings. Exit code 0 on success, 1 when no
 * window of CLASS exists (or `wait` timed out), 2 on a usage error. */
#define COBJMACROS
#include <windows.h>
#include <oleacc.h>
#include <shellapi.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static void PrintString(const WCHAR* text) {
    char utf8[3 * 1024 + 1]; /* a UTF-16 unit takes at most 3 bytes; texts here are up to 1024 units */
    int length = WideCharToMultiByte(CP_UTF8, 0, text, -1, utf8, sizeof utf8, NULL, NULL);
    putchar('"');
    for (int i = 0; i < length - 1; i++) {
        unsigned char c = (unsigned char)utf8[i];
        if (c == '"' || c == '\\')
            printf("\\%c", c);
        else if (c < 0x20)
            printf("\\u%04x", c);
        else
            putchar(c);
    }
    putchar('"');
}

static void PrintHandle(HWND window) {
    if (window)
        printf("\"0x%lx\"", (unsigned long)(ULONG_PTR)window);
    else
        printf("null");
}

static void PrintRect(const char* name, RECT r) {
    printf("\"%s\":[%ld,%ld,%ld,%ld]", name, r.left, r.top, r.right - r.left, r.bottom - r.top);
}

static void PrintStyles(HWND window) {
    printf("\"style\":\"0x%08lx\",\"exstyle\":\"0x%08lx\",\"visible\":%s",
           (unsigned long)GetWindowLongA(window, GWL_STYLE),
           (unsigned long)GetWindowLongA(window, GWL_EXSTYLE), IsWindowVisible(window) ? "true" : "false");
}

static void PrintChild(HWND parent, HWND child) {
    WCHAR text[256];
    char className[256];
    RECT r;
    GetClassNameA(child, className, sizeof className);
    GetWindowRect(child, &r);
    MapWindowPoints(HWND_DESKTOP, parent, (POINT*)&r, 2);
    GetWindowTextW(child, text, 256);
    printf("{\"hwnd\":");
    PrintHandle(child);
    printf(",\"id\":\"0x%08lx\",\"class\":\"%s\",\"text\":", (unsigned long)GetWindowLongPtrA(child, GWLP_ID),
           className);
    PrintString(text);
    printf(",");
    PrintRect("rect", r);
    printf(",");
    PrintStyles(child);
    printf("}");
}

static void PrintTopLevel(HWND window) {
    WCHAR title[256];
    DWORD pid;
    DWORD thread = GetWindowThreadProcessId(window, &pid);
    GUITHREADINFO gui = {.cbSize = sizeof gui};
    RECT r, client;
    POINT origin = {0, 0};
    GetGUIThreadInfo(thread, &gui);
    GetWindowTextW(window, title, 256);
    GetWindowRect(window, &r);
    GetClientRect(window, &client);
    ClientToScreen(window, &origin);
    OffsetRect(&client, origin.x, origin.y);

    printf("{\"hwnd\":");
    PrintHandle(window);
    printf(",\"pid\":%lu,\"tid\":%lu,\"title\":", pid, thread);
    PrintString(title);
    printf(",");
    PrintRect("rect", r);
    printf(",");
    PrintRect("client", client);
    printf(",");
    PrintStyles(window);
    printf(",\"owner\":");
    PrintHandle(GetWindow(window, GW_OWNER));
    printf(",\"iconic\":%s,\"zoomed\":%s,\"foreground\":%s,\"active\":%s,\"focus\":",
           IsIconic(window) ? "true" : "false", IsZoomed(window) ? "true" : "false",
           GetForegroundWindow() == window ? "true" : "false", gui.hwndActive == window ? "true" : "false");
    PrintHandle(gui.hwndFocus);
    printf(",\"capture\":");
    PrintHandle(gui.hwndCapture);
    printf(",\"children\":[");
    for (HWND child = GetWindow(window, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        PrintChild(window, child);
        if (GetWindow(child, GW_HWNDNEXT)) printf(",");
    }
    printf("]}");
}

struct Matches {
    const char* className;
    HWND windows[64];
    int count;
};

static BOOL CALLBACK Collect(HWND window, LPARAM param) {
    struct Matches* matches = (struct Matches*)param;
    char className[256];
    if (GetClassNameA(window, className, sizeof className) && strcmp(className, matches->className) == 0 &&
        matches->count < 64)
        matches->windows[matches->count++] = window;
    return TRUE;
}

static struct Matches FindAll(const char* className) {
    struct Matches matches = {className, {0}, 0};
    EnumWindows(Collect, (LPARAM)&matches);
    return matches;
}

static int Dump(const char* className) {
    struct Matches matches = FindAll(className);
    printf("{\"screen\":[%d,%d],\"acp\":%u,\"windows\":[", GetSystemMetrics(SM_CXSCREEN),
           GetSystemMetrics(SM_CYSCREEN), GetACP());
    for (int i = 0; i < matches.count; i++) {
        PrintTopLevel(matches.windows[i]);
        if (i + 1 < matches.count) printf(",");
    }
    printf("]}\n");
    return 0;
}

static int Hit(HWND window, int x, int y) {
    POINT point = {x, y};
    ClientToScreen(window, &point);
    HWND target = WindowFromPoint(point);
    printf("{\"screen_point\":[%ld,%ld],\"hwnd\":", point.x, point.y);
    PrintHandle(target);
    if (target == window)
        printf(",\"hit\":\"window\"}\n");
    else if (target && IsChild(window, target))
        printf(",\"hit\":\"0x%08lx\"}\n", (unsigned long)GetWindowLongPtrA(target, GWLP_ID));
    else
        printf(",\"hit\":\"outside\"}\n");
    return 0;
}

static int Wait(const char* className, double seconds) {
    DWORD start = GetTickCount();
    for (;;) {
        struct Matches matches = FindAll(className);
        for (int i = 0; i < matches.count; i++) {
            if (IsWindowVisible(matches.windows[i])) {
                printf("{\"hwnd\":");
                PrintHandle(matches.windows[i]);
                printf(",\"waited_ms\":%lu}\n", GetTickCount() - start);
                return 0;
            }
        }
        if (GetTickCount() - start >= seconds * 1000) {
            printf("{\"hwnd\":null,\"waited_ms\":%lu}\n", GetTickCount() - start);
            return 1;
        }
        Sleep(50);
    }
}

static int Posted(BOOL ok) {
    printf("{\"posted\":%s}\n", ok ? "true" : "false");
    return ok ? 0 : 1;
}

/* In UTF-16, so that paths and values of any code page pass whole. */
static int Run(int count, WCHAR** args) {
    int exe = 0;
    for (; wcschr(args[exe], '='); exe++) {
        WCHAR* equals = wcschr(args[exe], '=');
        *equals = 0;
        SetEnvironmentVariableW(args[exe], equals[1] ? equals + 1 : NULL);
    }
    WCHAR line[4096];
    int length = _snwprintf(line, 4096, L"\"%ls\"", args[exe]);
    for (int i = exe + 1; i < count && length >= 0 && length < 4096; i++) {
        int more = _snwprintf(line + length, 4096 - length, L" %ls", args[i]);
        length = more < 0 ? -1 : length + more;
    }
    if (length < 0 || length >= 4096) {
        fprintf(stderr, "probe: command line too long\n");
        return 1;
    }
    /* Wine starts its desktop process for the first window of a session: here,
     * outside the job, so the job counts the program's own processes only. */
    GetDesktopWindow();
    /* The program must not outlive a probe that the harness kills. */
    HANDLE job = CreateJobObjectA(NULL, NULL);
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits = {.BasicLimitInformation.LimitFlags =
                                                       JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE};
    SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits);
    STARTUPINFOW startup = {.cb = sizeof startup};
    PROCESS_INFORMATION process;
    if (!CreateProcessW(args[exe], line, NULL, NULL, TRUE, CREATE_SUSPENDED, NULL, NULL, &startup,
                        &process)) {
        fprintf(stderr, "probe: cannot start %ls: error %lu\n", args[exe], GetLastError());
        return 1;
    }
    AssignProcessToJobObject(job, process.hProcess);
    ResumeThread(process.hThread);
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code;
    GetExitCodeProcess(process.hProcess, &code);
    JOBOBJECT_BASIC_ACCOUNTING_INFORMATION accounting;
    if (QueryInformationJobObject(job, JobObjectBasicAccountingInformation, &accounting, sizeof accounting,
                                  NULL))
        fprintf(stderr, "probe: %lu processes\n", accounting.TotalProcesses);
    fprintf(stderr, "probe: exit code 0x%08lx\n", code);
    return (int)code;
}

/* Read in the process itself: a thread of its own runs SetErrorMode(0), which
 * answers the mode, and a second one sets that mode again. kernel32 lies at
 * the same address in every process. */
static int ErrorMode(HWND window) {
    DWORD pid, mode = 0, restored = 0;
    GetWindowThreadProcessId(window, &pid);
    HANDLE process = OpenProcess(PROCESS_CREATE_THREAD | PROCESS_QUERY_INFORMATION | PROCESS_VM_OPERATION |
                                     PROCESS_VM_READ | PROCESS_VM_WRITE,
                                 FALSE, pid);
    if (!process) {
        printf("{\"error\":\"cannot open process %lu: error %lu\"}\n", pid, GetLastError());
        return 1;
    }
    LPTHREAD_START_ROUTINE set = (LPTHREAD_START_ROUTINE)(void (*)(void))GetProcAddress(
        GetModuleHandleA("kernel32.dll"), "SetErrorMode");
    for (int i = 0; i < 2; i++) {
        HANDLE thread = CreateRemoteThread(process, NULL, 0, set, (void*)(ULONG_PTR)(i ? mode : 0), 0, NULL);
        if (!thread || WaitForSingleObject(thread, 10000) != WAIT_OBJECT_0 ||
            !GetExitCodeThread(thread, i ? &restored : &mode)) {
            printf("{\"error\":\"cannot run SetErrorMode in process %lu: error %lu\"}\n", pid,
                   GetLastError());
            if (thread) CloseHandle(thread);
            CloseHandle(process);
            return 1;
        }
        CloseHandle(thread);
    }
    CloseHandle(process);
    printf("{\"mode\":%lu}\n", mode);
    return 0;
}

/* A child by its identifier as the probe writes it (0x...), or "window". */
static HWND ChildNamed(HWND window, const char* id) {
    return strcmp(id, "window") == 0 ? window : GetDlgItem(window, (int)strtoul(id, NULL, 16));
}

/* done: a child whose showing when the answer came is told; NULL: none. */
static int Sent(HWND window, UINT message, WPARAM wParam, LPARAM lParam, HWND done) {
    DWORD_PTR result;
    LARGE_INTEGER frequency, before, after;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&before);
    BOOL answered = SendMessageTimeoutW(window, message, wParam, lParam, SMTO_NORMAL, 10000, &result) != 0;
    QueryPerformanceCounter(&after);
    /* Gone is past showing: the window's close request, answered late, destroys it first. */
    BOOL shown = done && (!IsWindow(done) || IsWindowVisible(done));
    printf("{\"answered\":%s,\"ms\":%.1f", answered ? "true" : "false",
           (after.QuadPart - before.QuadPart) * 1000.0 / frequency.QuadPart);
    if (done) printf(",\"done\":%s", shown ? "true" : "false");
    printf("}\n");
    return answered ? 0 : 1;
}

static int Send(HWND window, const char* what, const char* child, HWND done) {
    if (strcmp(what, "close") == 0 && !child) return Sent(window, WM_CLOSE, 0, 0, done);
    if (strcmp(what, "sysclose") == 0 && !child) return Sent(window, WM_SYSCOMMAND, SC_CLOSE, 0, done);
    HWND target = child ? ChildNamed(window, child) : NULL;
    RECT r;
    if (strcmp(what, "release") != 0 || !target || !GetClientRect(target, &r)) {
        printf("{\"error\":\"cannot send %s to %s\"}\n", what, child ? child : "the window");
        return 1;
    }
    return Sent(target, WM_LBUTTONUP, 0, MAKELPARAM(r.right / 2, r.bottom / 2), done);
}

static int SendDuring(HWND window, const char* what, const char* shownId, const char* doneId) {
    HWND shown = ChildNamed(window, shownId), done = ChildNamed(window, doneId);
    if (!shown || !done) {
        printf("{\"error\":\"no child %s or %s\"}\n", shownId, doneId);
        return 1;
    }
    printf("{\"waiting\":true}\n");
    fflush(stdout);
    DWORD start = GetTickCount();
    while (!IsWindowVisible(shown)) {
        if (GetTickCount() - start > 60000) {
            printf("{\"error\":\"the child %s did not show within 60 s\"}\n", shownId);
            return 1;
        }
        Sleep(1);
    }
    return Send(window, what, NULL, done);
}

static int Post(HWND window, const char* what, const char* child) {
    HWND target = child ? ChildNamed(window, child) : window;
    RECT r;
    char* end;
    UINT message = (UINT)strtoul(what, &end, 0);
    if (!target || !GetClientRect(target, &r)) {
        printf("{\"error\":\"no child %s\"}\n", child);
        return 1;
    }
    LPARAM centre = MAKELPARAM(r.right / 2, r.bottom / 2);
    if (strcmp(what, "click") == 0)
        return Posted(PostMessageW(target, WM_LBUTTONDOWN, MK_LBUTTON, centre) &&
                      PostMessageW(target, WM_LBUTTONUP, 0, centre));
    if (strcmp(what, "escape") == 0)
        return Posted(PostMessageW(target, WM_KEYDOWN, VK_ESCAPE, 1) &&
                      PostMessageW(target, WM_KEYUP, VK_ESCAPE, 0xC0000001));
    if (*end || !message) {
        printf("{\"error\":\"cannot post %s\"}\n", what);
        return 1;
    }
    return Posted(PostMessageW(target, message, 0, 0));
}

static int Kill(DWORD pid, UINT code) {
    HANDLE process = OpenProcess(PROCESS_TERMINATE, FALSE, pid);
    BOOL ended = process && TerminateProcess(process, code);
    printf("{\"ended\":%s}\n", ended ? "true" : "false");
    return ended ? 0 : 1;
}

/* The 32-bit layouts: PEB.ProcessParameters at 0x10, and in those
 * parameters CurrentDirectory.DosPath, a UNICODE_STRING, at 0x24. */
static int CurrentDirectory(HWND window) {
    typedef LONG(WINAPI * QueryProcess)(HANDLE, int, void*, ULONG, ULONG*);
    struct {
        USHORT length, maximum;
        ULONG buffer;
    } path;
    struct {
        LONG status;
        ULONG peb;
        ULONG_PTR rest[4];
    } basic;
    ULONG parameters;
    WCHAR text[MAX_PATH + 1] = {0};
    DWORD pid;
    GetWindowThreadProcessId(window, &pid);
    HANDLE process = OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, pid);
    QueryProcess query =
        (QueryProcess)GetProcAddress(GetModuleHandleA("ntdll.dll"), "NtQueryInformationProcess");
    if (!process || query(process, 0, &basic, sizeof basic, NULL) != 0 ||
        !ReadProcessMemory(process, (void*)(ULONG_PTR)(basic.peb + 0x10), &parameters, sizeof parameters,
                           NULL) ||
        !ReadProcessMemory(process, (void*)(ULONG_PTR)(parameters + 0x24), &path, sizeof path, NULL) ||
        path.length > MAX_PATH * sizeof(WCHAR) ||
        !ReadProcessMemory(process, (void*)(ULONG_PTR)path.buffer, text, path.length, NULL)) {
        printf("{\"error\":\"cannot read the current directory of process %lu: error %lu\"}\n", pid,
               GetLastError());
        return 1;
    }
    CloseHandle(process);
    printf("{\"cwd\":");
    PrintString(text);
    printf("}\n");
    return 0;
}

static BOOL CALLBACK PrintButton(HWND child, LPARAM param) {
    int* count = (int*)param;
    char className[64];
    WCHAR text[64];
    GetClassNameA(child, className, sizeof className);
    if (_stricmp(className, "Button") != 0 || !IsWindowVisible(child)) return TRUE;
    GetWindowTextW(child, text, 64);
    printf("%s{\"id\":%ld,\"text\":", (*count)++ ? "," : "", (long)GetWindowLongPtrA(child, GWLP_ID));
    PrintString(text);
    printf("}");
    return TRUE;
}

/* Titles come as UTF-16 from the command line, so a box is found by its
 * title under any code page. */
static HWND FindMessageBox(const WCHAR* title) {
    HWND box = FindWindowW(L"#32770", title);
    return box && IsWindowVisible(box) ? box : NULL;
}

static int MessageBoxShown(const WCHAR* title, double seconds) {
    DWORD start = GetTickCount();
    HWND box;
    while (!(box = FindMessageBox(title))) {
        if (GetTickCount() - start >= seconds * 1000) {
            printf("{\"error\":\"no such message box within %g s\"}\n", seconds);
            return 1;
        }
        Sleep(50);
    }
    /* The box's text is its static 0xFFFF. */
    WCHAR text[1024];
    GetDlgItemTextW(box, 0xFFFF, text, 1024);
    printf("{\"hwnd\":");
    PrintHandle(box);
    printf(",\"owner\":");
    PrintHandle(GetWindow(box, GW_OWNER));
    printf(",\"text\":");
    PrintString(text);
    RECT r;
    GetWindowRect(box, &r);
    printf(",");
    PrintRect("rect", r);
    printf(",\"screen\":[%d,%d]", GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
    printf(",\"buttons\":[");
    int count = 0;
    EnumChildWindows(box, PrintButton, (LPARAM)&count);
    printf("]}\n");
    return 0;
}

static int PressOk(const WCHAR* title) {
    HWND box = FindMessageBox(title);
    if (!box) {
        printf("{\"error\":\"no such message box\"}\n");
        return 1;
    }
    return Posted(PostMessageA(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), (LPARAM)GetDlgItem(box, IDOK)));
}

static int Open(const WCHAR* file) {
    SHELLEXECUTEINFOW open = {.cbSize = sizeof open,
                              .fMask = SEE_MASK_FLAG_NO_UI | SEE_MASK_NOASYNC,
                              .lpFile = file,
                              .nShow = SW_SHOWNORMAL};
    if (!ShellExecuteExW(&open)) {
        printf("{\"error\":\"the shell cannot open it: error %lu\"}\n", GetLastError());
        return 1;
    }
    printf("{\"opened\":true}\n");
    return 0;
}

static int SystemMessage(DWORD code) {
    WCHAR text[1024];
    if (!FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, NULL, code, 0, text, 1024,
                        NULL)) {
        printf("{\"error\":\"no text for error code %lu: error %lu\"}\n", code, GetLastError());
        return 1;
    }
    printf("{\"text\":");
    PrintString(text);
    printf("}\n");
    return 0;
}

static int SystemColour(int index) {
    COLORREF colour = GetSysColor(index);
    printf("{\"rgb\":[%d,%d,%d]}\n", GetRValue(colour), GetGValue(colour), GetBValue(colour));
    return 0;
}

/* Accessible objects. Names are read as UTF-16, as every reader reads them. */

static IAccessible* ClientObject(HWND window, HRESULT* result) {
    IAccessible* object = NULL;
    *result = AccessibleObjectFromWindow(window, OBJID_CLIENT, &IID_IAccessible, (void**)&object);
    return SUCCEEDED(*result) ? object : NULL;
}

static VARIANT Self(void) {
    VARIANT self;
    VariantInit(&self);
    self.vt = VT_I4;
    self.lVal = CHILDID_SELF;
    return self;
}

/* A child's identifier as dump writes it, "window" for the top-level one, or null. */
static void PrintWindowOf(IUnknown* object, HWND top) {
    HWND window = NULL;
    IAccessible* accessible;
    if (object && SUCCEEDED(IUnknown_QueryInterface(object, &IID_IAccessible, (void**)&accessible))) {
        WindowFromAccessibleObject(accessible, &window);
        IAccessible_Release(accessible);
    }
    if (window == top)
        printf("\"window\"");
    else if (window)
        printf("\"0x%08lx\"", (unsigned long)GetWindowLongPtrA(window, GWLP_ID));
    else
        printf("null");
}

static void PrintText(const char* field, HRESULT(STDMETHODCALLTYPE* get)(IAccessible*, VARIANT, BSTR*),
                      IAccessible* object) {
    BSTR text = NULL;
    HRESULT result = get(object, Self(), &text);
    printf(",\"%s\":", field);
    if (result == S_OK && text)
        PrintString(text);
    else
        printf("null");
    SysFreeString(text);
}

static void PrintNumber(const char* field, HRESULT(STDMETHODCALLTYPE* get)(IAccessible*, VARIANT, VARIANT*),
                        IAccessible* object) {
    VARIANT value;
    VariantInit(&value);
    HRESULT result = get(object, Self(), &value);
    printf(",\"%s\":", field);
    if (result == S_OK && value.vt == VT_I4)
        printf("%ld", value.lVal);
    else
        printf("null");
    VariantClear(&value);
}

static void PrintElement(HWND window, HWND top) {
    HRESULT result;
    IAccessible* object = ClientObject(window, &result);
    printf("{\"id\":\"0x%08lx\",\"hr\":\"0x%08lx\"", (unsigned long)GetWindowLongPtrA(window, GWLP_ID),
           (unsigned long)result);
    if (!object) {
        printf("}");
        return;
    }
    PrintText("name", object->lpVtbl->get_accName, object);
    PrintNumber("role", object->lpVtbl->get_accRole, object);
    PrintNumber("state", object->lpVtbl->get_accState, object);
    PrintText("action", object->lpVtbl->get_accDefaultAction, object);
    LONG left = 0, top_ = 0, width = 0, height = 0;
    result = IAccessible_accLocation(object, &left, &top_, &width, &height, Self());
    if (SUCCEEDED(result)) printf(",\"location\":[%ld,%ld,%ld,%ld]", left, top_, width, height);
    IDispatch* parent = NULL;
    IAccessible_get_accParent(object, &parent);
    printf(",\"parent\":");
    PrintWindowOf((IUnknown*)parent, top);
    if (parent) IDispatch_Release(parent);
    if (window == top) {
        IAccessible* frame = NULL;
        result = AccessibleObjectFromWindow(window, OBJID_WINDOW, &IID_IAccessible, (void**)&frame);
        printf(",\"frame\":{\"hr\":\"0x%08lx\"", (unsigned long)result);
        if (frame) {
            PrintText("name", frame->lpVtbl->get_accName, frame);
            PrintNumber("role", frame->lpVtbl->get_accRole, frame);
            IAccessible_Release(frame);
        }
        printf("}");
        VARIANT children[64];
        LONG count = 0;
        result = AccessibleChildren(object, 0, 64, children, &count);
        printf(",\"listed\":[");
        for (LONG i = 0; SUCCEEDED(result) && i < count; i++) {
            if (i) printf(",");
            if (children[i].vt == VT_DISPATCH)
                PrintWindowOf((IUnknown*)children[i].pdispVal, top);
            else
                printf("null");
            VariantClear(&children[i]);
        }
        printf("]");
    }
    IAccessible_Release(object);
    printf("}");
}

static int Accessible(HWND window) {
    printf("{\"window\":");
    PrintElement(window, window);
    printf(",\"children\":[");
    for (HWND child = GetWindow(window, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        PrintElement(child, window);
        if (GetWindow(child, GW_HWNDNEXT)) printf(",");
    }
    printf("]}\n");
    return 0;
}

static int DefaultAction(HWND window, const char* id) {
    HWND target = ChildNamed(window, id);
    if (!target) {
        printf("{\"error\":\"no child %s\"}\n", id);
        return 1;
    }
    HRESULT result;
    IAccessible* object = ClientObject(target, &result);
    if (object) {
        result = IAccessible_accDoDefaultAction(object, Self());
        IAccessible_Release(object);
    }
    printf("{\"hr\":\"0x%08lx\"}\n", (unsigned long)result);
    return 0;
}

static int HitTest(HWND window, int x, int y) {
    POINT point = {x, y};
    ClientToScreen(window, &point);
    HRESULT result;
    IAccessible* object = ClientObject(window, &result);
    VARIANT hit;
    VariantInit(&hit);
    if (object) result = IAccessible_accHitTest(object, point.x, point.y, &hit);
    printf("{\"hr\":\"0x%08lx\",\"hit\":", (unsigned long)result);
    if (hit.vt == VT_DISPATCH)
        PrintWindowOf((IUnknown*)hit.pdispVal, window);
    else if (hit.vt == VT_I4 && hit.lVal == CHILDID_SELF)
        printf("\"window\"");
    else
        printf("null");
    printf("}\n");
    VariantClear(&hit);
    if (object) IAccessible_Release(object);
    return 0;
}

static int Ping(HWND window, double seconds) {
    DWORD start = GetTickCount(), longest = 0;
    BOOL hung = FALSE, answered = TRUE;
    while (answered && GetTickCount() - start < seconds * 1000) {
        DWORD sent = GetTickCount();
        DWORD_PTR result;
        answered = SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_NORMAL, 10000, &result) != 0;
        if (GetTickCount() - sent > longest) longest = GetTickCount() - sent;
        hung |= IsHungAppWindow(window);
        Sleep(20);
    }
    printf("{\"answered\":%s,\"longest_ms\":%lu,\"hung\":%s}\n", answered ? "true" : "false", longest,
           hung ? "true" : "false");
    return 0;
}

/* Events are noted as they come and told from the loop: fetching an object
 * from another process pumps messages, which brings the next events. */
struct Event {
    DWORD event;
    HWND window;
    LONG object, child;
};
static struct Event events[256];
static int eventCount;

static void CALLBACK NoteEvent(HWINEVENTHOOK hook, DWORD event, HWND window, LONG object, LONG child,
                               DWORD thread, DWORD time) {
    (void)hook, (void)thread, (void)time;
    if (eventCount < 256) events[eventCount++] = (struct Event){event, window, object, child};
}

static void PrintEvent(const struct Event* e, HWND top) {
    char className[256] = "";
    GetClassNameA(e->window, className, sizeof className);
    printf("{\"event\":\"0x%04lx\",\"class\":\"%s\",\"id\":", e->event, className);
    if (e->window == top)
        printf("\"window\"");
    else
        printf("\"0x%08lx\"", (unsigned long)(e->window ? GetWindowLongPtrA(e->window, GWLP_ID) : 0));
    printf(",\"object\":%ld,\"child\":%ld", e->object, e->child);
    IAccessible* accessible = NULL;
    VARIANT which;
    VariantInit(&which);
    if (e->window &&
        SUCCEEDED(AccessibleObjectFromEvent(e->window, e->object, e->child, &accessible, &which))) {
        BSTR name = NULL;
        VARIANT role;
        VariantInit(&role);
        printf(",\"name\":");
        if (IAccessible_get_accName(accessible, which, &name) == S_OK && name)
            PrintString(name);
        else
            printf("null");
        printf(",\"role\":");
        if (IAccessible_get_accRole(accessible, which, &role) == S_OK && role.vt == VT_I4)
            printf("%ld", role.lVal);
        else
            printf("null");
        SysFreeString(name);
        VariantClear(&role);
        IAccessible_Release(accessible);
    }
    printf("}\n");
    fflush(stdout);
}

static int Events(HWND window, double seconds) {
    DWORD pid;
    GetWindowThreadProcessId(window, &pid);
    HWINEVENTHOOK hook =
        SetWinEventHook(EVENT_MIN, EVENT_MAX, NULL, NoteEvent, pid, 0, WINEVENT_OUTOFCONTEXT);
    if (!hook) {
        printf("{\"error\":\"cannot hook the events of process %lu: error %lu\"}\n", pid, GetLastError());
        return 1;
    }
    printf("{\"hooked\":true}\n");
    fflush(stdout);
    DWORD start = GetTickCount();
    for (int told = 0; GetTickCount() - start < seconds * 1000;) {
        MsgWaitForMultipleObjects(0, NULL, FALSE, 50, QS_ALLINPUT);
        MSG m;
        while (PeekMessageW(&m, NULL, 0, 0, PM_REMOVE)) DispatchMessageW(&m);
        while (told < eventCount) PrintEvent(&events[told++], window);
    }
    UnhookWinEvent(hook);
    return 0;
}

static int Missing(const char* className) {
    printf("{\"error\":\"no window of class %s\"}\n", className);
    return 1;
}

int main(int argc, char** argv) {
    if (argc < 3) goto usage;
    const char* command = argv[1];
    int wideCount;
    WCHAR** wide = CommandLineToArgvW(GetCommandLineW(), &wideCount);
    if (strcmp(command, "run") == 0) {
        for (int i = 2; i < wideCount; i++)
            if (!wcschr(wide[i], '=')) return Run(wideCount - 2, wide + 2);
        goto usage;
    }
    if (strcmp(command, "msgbox") == 0 && argc == 4) return MessageBoxShown(wide[2], atof(argv[3]));
    if (strcmp(command, "open") == 0 && argc == 3 && SUCCEEDED(CoInitialize(NULL))) return Open(wide[2]);
    if (strcmp(command, "message") == 0 && argc == 3) return SystemMessage(strtoul(argv[2], NULL, 10));
    if (strcmp(command, "syscolor") == 0 && argc == 3) return SystemColour(atoi(argv[2]));
    if (strcmp(command, "ok") == 0 && argc == 3) return PressOk(wide[2]);
    if (strcmp(command, "kill") == 0 && argc == 4)
        return Kill(strtoul(argv[2], NULL, 10), (UINT)strtoul(argv[3], NULL, 0));
    const char* className = argv[2];
    if (strcmp(command, "dump") == 0 && argc == 3) return Dump(className);
    if (strcmp(command, "wait") == 0 && argc == 4) return Wait(className, atof(argv[3]));

    HWND window = FindWindowA(className, NULL);
    if (strcmp(command, "hit") == 0 && argc == 5)
        return window ? Hit(window, atoi(argv[3]), atoi(argv[4])) : Missing(className);
    if (strcmp(command, "close") == 0 && argc == 3)
        return window ? Posted(PostMessageA(window, WM_CLOSE, 0, 0)) : Missing(className);
    if (strcmp(command, "quit") == 0 && argc == 4)
        return window ? Posted(PostThreadMessageA(GetWindowThreadProcessId(window, NULL), WM_QUIT,
                                                  (WPARAM)atoi(argv[3]), 0))
                      : Missing(className);
    if (strcmp(command, "cwd") == 0 && argc == 3)
        return window ? CurrentDirectory(window) : Missing(className);
    if (strcmp(command, "errormode") == 0 && argc == 3)
        return window ? ErrorMode(window) : Missing(className);
    if (strcmp(command, "acc") == 0 && argc == 3 && window && SUCCEEDED(CoInitialize(NULL)))
        return Accessible(window);
    if (strcmp(command, "act") == 0 && argc == 4 && window && SUCCEEDED(CoInitialize(NULL)))
        return DefaultAction(window, argv[3]);
    if (strcmp(command, "acchit") == 0 && argc == 5 && window && SUCCEEDED(CoInitialize(NULL)))
        return HitTest(window, atoi(argv[3]), atoi(argv[4]));
    if (strcmp(command, "send") == 0 && (argc == 4 || argc == 5))
        return window ? Send(window, argv[3], argc == 5 ? argv[4] : NULL, NULL) : Missing(className);
    if (strcmp(command, "sendduring") == 0 && argc == 6)
        return window ? SendDuring(window, argv[3], argv[4], argv[5]) : Missing(className);
    if (strcmp(command, "ping") == 0 && argc == 4)
        return window ? Ping(window, atof(argv[3])) : Missing(className);
    if (strcmp(command, "events") == 0 && argc == 4 && window && SUCCEEDED(CoInitialize(NULL)))
        return Events(window, atof(argv[3]));
    if (strcmp(command, "post") == 0 && (argc == 4 || argc == 5))
        return window ? Post(window, argv[3], argc == 5 ? argv[4] : NULL) : Missing(className);
    if (strcmp(command, "restore") == 0 && argc == 3)
        return window ? Posted(PostMessageA(window, WM_SYSCOMMAND, SC_RESTORE, 0)) : Missing(className);
usage:
    fprintf(
        stderr,
        "usage: probe dump|close|restore|cwd|errormode|acc CLASS | hit|acchit CLASS X Y | quit CLASS N"
        " | act CLASS ID | send CLASS close|sysclose|release [CHILD] | sendduring CLASS WHAT SHOWN DONE"
        " | post CLASS WHAT [CHILD] | kill PID CODE | ping|events CLASS SECONDS"
        " | wait CLASS SECONDS | msgbox TITLE SECONDS | ok TITLE | open FILE | message CODE | syscolor INDEX"
        " | run [NAME=VALUE...] EXE [ARG...]\n");
    return 2;
}

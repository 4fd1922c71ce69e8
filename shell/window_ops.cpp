#include "shell/window_ops.h"

#include "shell/error_text.h"
#include "shell/process.h"
#include "shell/program_window.h"
#include "shell/scope.h"

#include <shellapi.h>

namespace {

void Restore(HWND window) {
    if (IsIconic(window) || IsZoomed(window)) ShowWindow(window, SW_RESTORE);
}

// Moves without resizing, restacking or activating, unless already there.
void PlaceWindow(HWND window, int left, int top, int width, int height) {
    RECT r;
    GetWindowRect(window, &r);
    if (r.left == left && r.top == top && r.right - r.left == width && r.bottom - r.top == height) return;
    SetWindowPos(window, nullptr, left, top, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

// The system does not always alert a screen reader to a message box it
// shows: the program alerts it as the box is first activated.
HHOOK boxHook;

LRESULT CALLBACK AlertAtBox(int code, WPARAM wParam, LPARAM lParam) {
    if (code == HCBT_ACTIVATE) {
        NotifyWinEvent(EVENT_SYSTEM_ALERT, (HWND)wParam, OBJID_CLIENT, CHILDID_SELF);
        UnhookWindowsHookEx(boxHook);
        boxHook = nullptr;
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

}  // namespace

void SetControlVisible(ControlRef ref, int32_t visible) {
    Control* c = FindControl(ref);
    if (!c) ReportRuntimeError(MissingTarget, 0);
    c->visible = visible != 0;
    bool was = ShowWindow(c->window, c->visible ? SW_SHOW : SW_HIDE) != 0;
    // A screen reader hears of it as a person sees it; the system tells of
    // the window, not of the element's own object.
    if (was != c->visible)
        NotifyWinEvent(c->visible ? EVENT_OBJECT_SHOW : EVENT_OBJECT_HIDE, c->window, OBJID_CLIENT,
                       CHILDID_SELF);
}

void AlertReader(ControlRef ref) {
    Control* c = FindControl(ref);
    if (!c) ReportRuntimeError(MissingTarget, 0);
    c->alerted = true;
    NotifyWinEvent(EVENT_SYSTEM_ALERT, c->window, OBJID_CLIENT, CHILDID_SELF);
}

void CloseMainWindow(ControlRef ref, bool atOnce) {
    ProgramWindow* w = FindProgramWindow(ref.window);
    if (!w || !IsWindowId(ref.control)) ReportRuntimeError(MissingTarget, 0);
    w->destroyRequested = true;
    if (atOnce)
        SendMessageA(w->window, DestroyRequestMessage, 0, 0);
    else
        PostMessageA(w->window, DestroyRequestMessage, 0, 0);
}

void PaintControlNow(ControlRef ref) {
    Control* c = FindControl(ref);
    if (!c) ReportRuntimeError(MissingTarget, 0);
    UpdateWindow(c->window);
    // Wine shows a window's drawing when its thread waits for messages, and
    // the steps that follow the paint may take long: a wait that returns at once.
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 0, QS_ALLINPUT);
}

void ShowErrorBox(ControlRef ref, const char* title, const wchar_t* text) {
    ProgramWindow* w = FindProgramWindow(ref.window);
    if (!w) ReportRuntimeError(MissingTarget, 0);
    MSG key;
    while (PeekMessageW(&key, nullptr, WM_KEYFIRST, WM_KEYLAST, PM_REMOVE)) {
    }
    HeapBlock wideTitle(WidenText(title, ProgramCodePage));
    boxHook = SetWindowsHookExW(WH_CBT, AlertAtBox, nullptr, GetCurrentThreadId());
    MessageBoxW(w->window, text, wideTitle, MB_OK | MB_ICONERROR);
    if (boxHook) UnhookWindowsHookEx(boxHook);
    boxHook = nullptr;
}

void SetWindowState(ControlRef ref, int32_t state) {
    ProgramWindow* w = FindProgramWindow(ref.window);
    if (!w) ReportRuntimeError(MissingTarget, 0);
    w->state = state < WindowNormal      ? WindowNormal
               : state > WindowMaximised ? WindowMaximised
                                         : (WindowState)state;
    HWND window = w->window;
    if (!IsWindowVisible(window)) return;
    int screenWidth = GetSystemMetrics(SM_CXSCREEN), screenHeight = GetSystemMetrics(SM_CYSCREEN);
    switch (w->state) {
    case WindowNormal: ShowWindow(window, SW_SHOWNORMAL); break;
    case WindowCentred: {
        Restore(window);
        RECT r;
        GetWindowRect(window, &r);
        PlaceWindow(window, (screenWidth - (r.right - r.left)) / 2, (screenHeight - (r.bottom - r.top)) / 2,
                    r.right - r.left, r.bottom - r.top);
        break;
    }
    case WindowMinimised: ShowWindow(window, SW_MINIMIZE); break;
    case WindowMaximised:
        if (GetWindowLongA(window, GWL_STYLE) & WS_THICKFRAME) {
            ShowWindow(window, SW_MAXIMIZE);
            break;
        }
        Restore(window);
        PlaceWindow(window, 0, 0, screenWidth, screenHeight);
        ShowWindow(window, SW_SHOW);
        break;
    }
}

void OpenWebAddress(const char* address) {
    // Only an owner for whatever the shell shows, as the browser's window.
    HWND owner = FindWindowExA(nullptr, nullptr, nullptr, "Microsoft Internet Explorer");
    auto open = (decltype(&ShellExecuteA))ShellFunction("ShellExecuteA");
    if (open) open(owner, "open", address, nullptr, nullptr, SW_SHOWNORMAL);
}

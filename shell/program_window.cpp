#include "shell/program_window.h"

#include "shell/kinds/accessible.h"
#include "shell/kinds/picture.h"
#include "shell/scope.h"
#include "shell/stamp.h"

namespace {

ProgramWindow liveWindows[MaxWindows];
bool loopEntered;
bool handlerRunning;
HWND closeDeferred;  // the window a close request came to while a handler ran
bool (*idleWork)();  // what the loop still does between messages; nullptr once done

// Input, and a handler however it is reached (a message sent from another
// program included), finds the idle work done, as if done before the loop.
// It waits for it with the window answering: the pieces left are done one
// at a time, what must not wait answered between them.
void FinishIdleWork() {
    while (idleWork && idleWork()) AnswerMeanwhile(InputKept);
    idleWork = nullptr;
}

bool AnyWindowAlive() {
    for (const ProgramWindow& w : liveWindows)
        if (w.window) return true;
    return false;
}

void DecodeBackground(ProgramWindow* w) {
    if (w->backgroundDecoded) return;
    w->background = DecodePicture(w->settings.picture);
    w->backgroundDecoded = true;
}

void PaintWindow(ProgramWindow* w) {
    Paint dc(w->window);
    const RECT& area = dc.area();
    DecodeBackground(w);
    BITMAP size;
    if (w->background && GetObjectA(w->background, sizeof size, &size)) {
        // Tiles from the one holding the paint area's top-left corner on.
        for (int y = area.top / size.bmHeight * size.bmHeight; y < area.bottom; y += size.bmHeight)
            for (int x = area.left / size.bmWidth * size.bmWidth; x < area.right; x += size.bmWidth)
                DrawPicture(dc, w->background, x, y);
    } else {
        FillWithColour(dc, &area, w->settings.backColour);
    }
}

Control* ControlOfWindow(ProgramWindow* w, HWND hwnd) {
    for (uint32_t i = 0; i < w->controlCount; i++)
        if (w->controls[i].window == hwnd) return &w->controls[i];
    return nullptr;
}

ProgramWindow* ProgramWindowHolding(HWND target) {
    for (ProgramWindow& w : liveWindows)
        if (w.window && target && (w.window == target || IsChild(w.window, target))) return &w;
    return nullptr;
}

struct MessageRange {
    UINT first, last;
};

// Input, and a reader's press, which acts as a click does; in message order.
constexpr UINT PointerLast = 0x0253;  // WM_POINTERROUTEDRELEASED
constexpr MessageRange InputMessages[] = {
    {WM_NCMOUSEMOVE, WM_NCXBUTTONDBLCLK},
    {WM_KEYFIRST, WM_KEYLAST},
    {WM_MOUSEFIRST, WM_MOUSELAST},
    // A touch or a pen, and from Windows 8 on its pointer messages, which the
    // system turns into mouse input only once they are dispatched.
    {WM_TOUCH, PointerLast},
    {WM_NCMOUSEHOVER, WM_MOUSELEAVE},
    {DefaultActionMessage, DefaultActionMessage},
};

bool IsInput(UINT message) {
    for (const MessageRange& range : InputMessages)
        if (message >= range.first && message <= range.last) return true;
    return false;
}

int32_t KeyState() {
    return (GetKeyState(VK_CONTROL) < 0 ? KeyCtrl : 0) | (GetKeyState(VK_SHIFT) < 0 ? KeyShift : 0) |
           (GetKeyState(VK_MENU) < 0 ? KeyAlt : 0);
}

}  // namespace

LRESULT CALLBACK ProgramWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* w = (ProgramWindow*)WindowData(hwnd, message, lParam);
    switch (message) {
    case WM_NCCREATE: w->window = hwnd; break;
    case WM_GETOBJECT: return AnswerGetObject(hwnd, &w->layout->entries[0], nullptr, wParam, lParam);
    case WM_ERASEBKGND: return 1;  // the paint covers the whole area
    case WM_PAINT: PaintWindow(w); return 0;
    // A window not painted before (shown minimised) is not painted from bytes given back.
    case ReadyMessage: DecodeBackground(w); return 0;
    case WM_QUERYENDSESSION: return TRUE;  // no close-query handler, so log-off is never blocked
    case WM_CLOSE:
        if (!handlerRunning) break;
        closeDeferred = hwnd;
        return 0;
    case DestroyRequestMessage:
        if (w->destroyRequested) {
            w->destroyRequested = false;
            DestroyWindow(hwnd);
        }
        return 0;
    case WM_NCDESTROY:
        if (w->background) DeleteObject(w->background);
        w->background = nullptr;
        w->window = nullptr;
        // The loop ends with the last window, once it has begun.
        if (!AnyWindowAlive() && loopEntered) PostQuitMessage(0);
        break;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

bool ShowProgramWindow(const WindowTemplate* layout) {
    ProgramWindow* w = nullptr;
    for (ProgramWindow& slot : liveWindows)
        if (!slot.window) w = &slot;
    KindSettings own;
    if (!w || !RegisterKindClasses() || !ReadKindSettings(&layout->entries[0], layout->files, &own))
        return false;
    *w = ProgramWindow{};
    w->layout = layout;
    w->settings = own.window;
    const LayoutEntry& self = layout->entries[0];
    w->state = w->settings.state;

    int x = self.rect.left, y = self.rect.top;
    if (w->state == WindowCentred) {
        x = (GetSystemMetrics(SM_CXSCREEN) - self.rect.width) / 2;
        y = (GetSystemMetrics(SM_CYSCREEN) - self.rect.height) / 2;
    }
    // No caption, border or system menu; the minimise box shows nowhere, but
    // lets a click on the taskbar button minimise the window.
    const KindClass& k = KindClassOf(KindWindow);
    HWND window = CreateWindowExW(k.extendedStyle, k.name,
                                  HeapBlock(WidenText((const char*)w->settings.title.data, ProgramCodePage)),
                                  WS_POPUP | WS_CLIPCHILDREN | WS_MINIMIZEBOX, x, y, self.rect.width,
                                  self.rect.height, nullptr, nullptr, GetModuleHandleA(nullptr), w);
    if (!window) return false;
    STAMP('w');

    w->controlCount = layout->entryCount - 1;
    for (uint32_t i = 0; i < w->controlCount; i++) {
        w->controls[i].entry = &layout->entries[i + 1];
        w->controls[i].visible = layout->entries[i + 1].visible;
        BindEvents(&w->controls[i]);
    }
    for (uint32_t i = w->controlCount; i-- > 0;) {
        Control* c = &w->controls[i];
        if (!ReadKindSettings(c->entry, layout->files, &c->settings) ||
            !(c->window = CreateControlWindow(c, window))) {
            DestroyWindow(window);
            return false;
        }
    }
    STAMP('b');
    // Layout order is stacking order, top first.
    for (uint32_t i = 0; i < w->controlCount; i++)
        SetWindowPos(w->controls[i].window, i == 0 ? HWND_TOP : w->controls[i - 1].window, 0, 0, 0, 0,
                     SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    for (uint32_t i = 0; i < w->controlCount; i++)
        if (w->controls[i].visible) ShowWindow(w->controls[i].window, SW_SHOWNA);

    ShowWindow(window, SW_SHOWNORMAL);
    STAMP('v');
    return true;
}

bool ReadyNextElement() {
    for (ProgramWindow& w : liveWindows)
        if (w.window && w.elementsReady <= w.controlCount) {
            uint32_t next = w.elementsReady++;
            SendMessageA(next ? w.controls[next - 1].window : w.window, ReadyMessage, 0, 0);
            return true;
        }
    return false;
}

void DestroyProgramWindows() {
    // The process ends with the box that follows, not with the loop.
    loopEntered = false;
    for (ProgramWindow& w : liveWindows)
        if (w.window) DestroyWindow(w.window);
}

ProgramWindow* FindProgramWindow(uint32_t windowId) {
    for (ProgramWindow& w : liveWindows)
        if (w.window && w.layout->id == windowId) return &w;
    return nullptr;
}

Control* FindControl(ControlRef ref) {
    ProgramWindow* w = FindProgramWindow(ref.window);
    if (!w || IsWindowId(ref.control)) return nullptr;
    for (uint32_t i = 0; i < w->controlCount; i++)
        if (w->controls[i].entry->id == ref.control) return &w->controls[i];
    return nullptr;
}

bool ClickHandlerRunning() { return handlerRunning; }

void RunClickHandler(ClickHandler handler) {
    if (handlerRunning) return;
    // Running from here: a click sent while the idle work is finished is refused.
    handlerRunning = true;
    FinishIdleWork();
    handler();
    handlerRunning = false;
    if (closeDeferred) PostMessageA(closeDeferred, WM_CLOSE, 0, 0);
    closeDeferred = nullptr;
}

void AnswerMeanwhile(MeanwhileInput input) {
    // A quit is the loop's to end on, and Wine hands it to a peek of any
    // kind: taken here, it is posted again once the rest is answered.
    bool quit = false;
    int quitCode = 0;
    MSG m;
    auto take = [&](UINT first, UINT last, UINT kind) {
        if (!PeekMessageW(&m, nullptr, first, last, PM_REMOVE | kind)) return false;
        if (m.message != WM_QUIT) return true;
        quit = true;
        quitCode = (int)m.wParam;
        return false;
    };
    if (input == InputDropped)
        for (const MessageRange& range : InputMessages)
            while (take(range.first, range.last, 0)) {
            }
    while (take(0, 0, PM_QS_PAINT)) DispatchMessageW(&m);
    // The posted messages between the input's ranges, and past the last.
    UINT first = 0;
    for (const MessageRange& range : InputMessages) {
        while (take(first, range.first - 1, 0)) DispatchMessageW(&m);
        first = range.last + 1;
    }
    while (take(first, ~0u, 0)) DispatchMessageW(&m);
    if (quit) PostQuitMessage(quitCode);
}

bool WaitAnswering(HANDLE object, DWORD milliseconds, MeanwhileInput input) {
    constexpr DWORD Slice = 100;
    DWORD wake =
        QS_PAINT | QS_SENDMESSAGE | QS_POSTMESSAGE | QS_TIMER | (input == InputDropped ? QS_INPUT : 0);
    DWORD start = GetTickCount();
    for (;;) {
        AnswerMeanwhile(input);
        DWORD waited = GetTickCount() - start, slice = Slice;
        if (milliseconds != INFINITE) {
            if (waited >= milliseconds) return false;
            if (milliseconds - waited < slice) slice = milliseconds - waited;
        }
        if (MsgWaitForMultipleObjects(object ? 1 : 0, &object, FALSE, slice, wake) == WAIT_OBJECT_0 &&
            object) {
            AnswerMeanwhile(input);
            return true;
        }
    }
}

bool FilterMessage(const MSG* m) {
    ProgramWindow* w = ProgramWindowHolding(m->hwnd);
    if (!w) return false;
    const WindowSettings& settings = w->settings;
    if (m->message == DefaultActionMessage) {
        if (const Control* c = ControlOfWindow(w, m->hwnd)) RunDefaultAction(c);
        return true;
    }
    if (m->message == WM_KEYDOWN && m->wParam == VK_ESCAPE && settings.closeOnEscape) {
        SendMessageA(w->window, WM_CLOSE, 0, 0);
        return true;
    }
    if (m->message != WM_LBUTTONDOWN) return false;

    Control* c = ControlOfWindow(w, m->hwnd);
    // A picture box is dragged through: the press moves the window and
    // reaches neither the box nor its handler.
    if (c && c->entry->kind == KindPicBox && settings.dragByClient) {
        PostMessageA(w->window, WM_NCLBUTTONDOWN, HTCAPTION, MAKELPARAM(m->pt.x, m->pt.y));
        return true;
    }
    // The event's position is the message's two 16-bit halves taken unsigned,
    // not the signed coordinates that geometry reads.
    if (c && c->onPress) {
        PressResult result = c->onPress(LOWORD(m->lParam), HIWORD(m->lParam), KeyState());
        if (result == PressFalse || !IsWindow(m->hwnd)) return true;
    }
    // As if the press were on a title bar; the press itself goes on as usual.
    if (m->hwnd == w->window && settings.dragByClient)
        PostMessageA(w->window, WM_NCLBUTTONDOWN, HTCAPTION, MAKELPARAM(m->pt.x, m->pt.y));
    return false;
}

int32_t RunMessageLoop(bool (*work)()) {
    loopEntered = true;
    if (!AnyWindowAlive()) return 0;
    idleWork = work;
    MSG message;
    for (;;) {
        while (idleWork && !PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE))
            if (!idleWork()) idleWork = nullptr;
        if (GetMessageW(&message, nullptr, 0, 0) <= 0) break;
        if (IsInput(message.message)) FinishIdleWork();
        if (FilterMessage(&message)) continue;
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return (int32_t)message.wParam;
}

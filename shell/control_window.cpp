#include "shell/controls.h"

HWND CreateControlWindow(Control* c, HWND parent, const char* className, WNDPROC procedure,
                         DWORD extendedStyle, const char* text) {
    HINSTANCE instance = GetModuleHandleA(nullptr);
    WNDCLASSA wc;
    if (!GetClassInfoA(instance, className, &wc)) {
        wc = WNDCLASSA{};
        wc.style = CS_DBLCLKS;
        wc.lpfnWndProc = procedure;
        wc.hInstance = instance;
        wc.hCursor = LoadCursorA(nullptr, (LPCSTR)IDC_ARROW);
        wc.lpszClassName = className;
        if (!RegisterClassA(&wc)) return nullptr;
    }
    const LayoutRect& r = c->entry->rect;
    return CreateWindowExA(extendedStyle, className, text, WS_CHILD | WS_CLIPSIBLINGS, r.left, r.top, r.width,
                           r.height, parent, (HMENU)(UINT_PTR)c->entry->id, instance, c);
}

Control* ControlOf(HWND window, UINT message, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        Control* c = (Control*)((const CREATESTRUCTA*)lParam)->lpCreateParams;
        SetWindowLongPtrA(window, GWLP_USERDATA, (LONG_PTR)c);
        return c;
    }
    return (Control*)GetWindowLongPtrA(window, GWLP_USERDATA);
}

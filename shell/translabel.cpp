#include "shell/controls.h"

namespace {

LRESULT CALLBACK TransLabelProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    ControlOf(hwnd, message, lParam);
    switch (message) {
    case WM_ERASEBKGND:
        return 1;  // transparent: no background of its own
    case WM_PAINT: {
        PAINTSTRUCT ps;
        BeginPaint(hwnd, &ps);
        EndPaint(hwnd, &ps);
        return 0;
    }
    }
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

}  // namespace

HWND CreateTransLabel(Control* c, HWND parent) {
    return CreateControlWindow(c, parent, TransLabelClassName, TransLabelProc, WS_EX_TRANSPARENT,
                               (const char*)c->entry->label.text.data);
}

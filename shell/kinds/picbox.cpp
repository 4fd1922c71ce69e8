/*
 * Runs a picture box's window: the picture is decoded once, painted over a plain fill and freed
 * when the window goes. The Control that WindowData returns carries the bitmap from one message to
 * the next.
 */
#include "shell/kinds/accessible.h"
#include "shell/kinds/controls.h"
#include "shell/kinds/picture.h"
#include "shell/scope.h"

LRESULT CALLBACK PicBoxProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* c = (Control*)WindowData(hwnd, message, lParam);
    switch (message) {
    // A hidden box's picture waits for ReadyMessage, after the first frame.
    case WM_CREATE:
        if (c->visible) c->picBox.picture = DecodePicture(c->settings.picBox.picture);
        return 0;
    case ReadyMessage:
        // A box visible from the start has its picture by now; decoding again would leak that
        // bitmap.
        if (!c->picBox.picture) c->picBox.picture = DecodePicture(c->settings.picBox.picture);
        return 0;
    case WM_GETOBJECT: return AnswerGetObject(hwnd, c->entry, c, wParam, lParam);
    // WM_PAINT fills the whole client area itself, so a separate erase would only flicker.
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: {
        Paint dc(hwnd);
        RECT client;
        GetClientRect(hwnd, &client);
        FillWithColour(dc, &client, c->settings.picBox.backColour);
        DrawPicture(dc, c->picBox.picture, 0, 0);
        return 0;
    }
    case WM_NCDESTROY:
        if (c->picBox.picture) DeleteObject(c->picBox.picture);
        c->picBox.picture = nullptr;
        break;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

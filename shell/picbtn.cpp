#include "shell/controls.h"

namespace {

HBITMAP ChosenPicture(const PicBtnState* b) {
    HBITMAP picture = b->visualState == 1 ? b->pictures[PictureOver]
                      : b->visualState == 2 ? b->pictures[PicturePressed]
                                            : nullptr;
    if (!b->enabled && b->pictures[PictureDisabled]) picture = b->pictures[PictureDisabled];
    return picture ? picture : b->pictures[PictureNormal];
}

// Composed off screen so the black fill never shows by itself.
void PaintButton(HWND hwnd, Control* c) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    RECT client;
    GetClientRect(hwnd, &client);
    HDC memory = CreateCompatibleDC(dc);
    HBITMAP canvas = CreateCompatibleBitmap(dc, client.right, client.bottom);
    HGDIOBJ previous = SelectObject(memory, canvas);
    FillRect(memory, &client, (HBRUSH)GetStockObject(BLACK_BRUSH));
    DrawPicture(memory, ChosenPicture(&c->picBtn), 0, 0);
    BitBlt(dc, 0, 0, client.right, client.bottom, memory, 0, 0, SRCCOPY);
    SelectObject(memory, previous);
    DeleteObject(canvas);
    DeleteDC(memory);
    EndPaint(hwnd, &ps);
}

LRESULT CALLBACK PicBtnProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    Control* c = ControlOf(hwnd, message, lParam);
    switch (message) {
    case WM_CREATE:
        for (int i = 0; i < PictureCount; i++) c->picBtn.pictures[i] = DecodePicture(c->entry->picBtn.pictures[i]);
        c->picBtn.enabled = !c->entry->disabled;
        return 0;
    case WM_ERASEBKGND:
        return 1;
    case WM_PAINT:
        PaintButton(hwnd, c);
        return 0;
    case WM_NCDESTROY:
        for (HBITMAP& picture : c->picBtn.pictures) {
            if (picture) DeleteObject(picture);
            picture = nullptr;
        }
        break;
    }
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

}  // namespace

HWND CreatePicBtn(Control* c, HWND parent) {
    return CreateControlWindow(c, parent, PicBtnClassName, PicBtnProc, 0, "");
}

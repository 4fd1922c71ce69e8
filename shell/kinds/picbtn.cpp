#include <windowsx.h>

#include "shell/kinds/accessible.h"
#include "shell/kinds/controls.h"
#include "shell/kinds/picture.h"
#include "shell/program_window.h"
#include "shell/scope.h"
#include "shell/stamp.h"

namespace {

constexpr unsigned EverySlot = (1u << PictureCount) - 1;

// The slots' pictures not decoded yet; one that cannot be decoded counts as
// absent, whenever it is tried.
void DecodeSlots(Control* c, unsigned slots) {
    for (int i = 0; i < PictureCount; i++)
        if (slots >> i & 1 && !c->picBtn.pictures[i])
            c->picBtn.pictures[i] = DecodePicture(c->settings.picBtn.pictures[i]);
}

HBITMAP ChosenPicture(const PicBtnState* b) {
    unsigned present = 0;
    for (int i = 0; i < PictureCount; i++)
        if (b->pictures[i]) present |= 1u << i;
    return b->pictures[ButtonPictureSlot(b->state, present)];
}

// The union of the picture's runs of pixels other than the key colour, or
// nullptr for the whole rectangle.
HRGN KeyedRegion(HBITMAP picture, uint32_t keyColour) {
    BITMAP size;
    if (!picture || !GetObjectA(picture, sizeof size, &size)) return nullptr;
    int width = size.bmWidth, height = size.bmHeight;
    HeapBlock<uint32_t> pixels((uint32_t*)HeapAlloc(GetProcessHeap(), 0, (SIZE_T)width * height * 4));
    if (!pixels) return nullptr;
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;  // top row first
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    WindowDC screen(nullptr);
    // Compared as the display renders it; a DIB's pixel is 0x00RRGGBB.
    COLORREF key = GetNearestColor(screen, keyColour);
    uint32_t dibKey = GetRValue(key) << 16 | GetGValue(key) << 8 | GetBValue(key);
    if (GetDIBits(screen, picture, 0, height, pixels, &info, DIB_RGB_COLORS) != height) return nullptr;
    HRGN region = CreateRectRgn(0, 0, 0, 0);
    for (int y = 0; y < height; y++) {
        const uint32_t* row = pixels + (size_t)y * width;
        for (PixelRun r = NextKeptRun(row, width, 0, dibKey); r.start < width;
             r = NextKeptRun(row, width, r.end, dibKey)) {
            GdiObject<HRGN> run(CreateRectRgn(r.start, y, r.end, y + 1));
            CombineRgn(region, region, run, RGN_OR);
        }
    }
    return region;
}

// Without a key colour the button never has a region, so there is none to drop.
void Reshape(HWND hwnd, Control* c) {
    uint32_t key = c->settings.picBtn.keyColour;
    if (key != NoColour) SetWindowRgn(hwnd, KeyedRegion(ChosenPicture(&c->picBtn), key), FALSE);
}

// A new state or enabled flag shows before anything else happens.
void Refresh(HWND hwnd, Control* c) {
    Reshape(hwnd, c);
    RedrawWindow(hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
}

// A picture that covers the button whole goes straight to the screen; any
// other is composed off screen with the black fill, so that the fill never
// shows by itself, and so is one cut by a key colour.
void PaintButton(HWND hwnd, Control* c) {
    Paint dc(hwnd);
    RECT client;
    GetClientRect(hwnd, &client);
    HBITMAP picture = ChosenPicture(&c->picBtn);
    if (c->settings.picBtn.keyColour == NoColour && PictureCovers(picture, client.right, client.bottom)) {
        DrawPicture(dc, picture, 0, 0);
    } else {
        STAMP('K');
        MemoryDC memory(dc);
        GdiObject<HBITMAP> canvas(CreateCompatibleBitmap(dc, client.right, client.bottom));
        Selection drawing(memory, canvas);
        FillRect(memory, &client, (HBRUSH)GetStockObject(BLACK_BRUSH));
        DrawPicture(memory, picture, 0, 0);
        BitBlt(dc, 0, 0, client.right, client.bottom, memory, 0, 0, SRCCOPY);
        STAMP('k');
    }
}

bool Inside(HWND hwnd, LPARAM lParam) {
    RECT client;
    GetClientRect(hwnd, &client);
    POINT p = {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    return PtInRect(&client, p);
}

bool PointerOver(HWND hwnd, LPARAM lParam) {
    POINT p = {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    POINT screen = p;
    ClientToScreen(hwnd, &screen);
    HWND under = WindowFromPoint(screen);
    return under == hwnd || (!under && Inside(hwnd, lParam));
}

// The leave notice goes with every capture taken: without a button held, the
// capture brings no moves from over another program's window.
void TakeCapture(HWND hwnd) {
    SetCapture(hwnd);
    TRACKMOUSEEVENT leave = {sizeof leave, TME_LEAVE, hwnd, 0};
    TrackMouseEvent(&leave);
}

void React(HWND hwnd, Control* c, ButtonReaction r) {
    if (r.capture == CaptureTake) TakeCapture(hwnd);
    if (r.capture == CaptureRelease) {
        c->picBtn.releasing = true;
        ReleaseCapture();
        c->picBtn.releasing = false;
    }
    if (r.changed) Refresh(hwnd, c);
    if (r.click && c->onClick) RunClickHandler(c->onClick);
}

}  // namespace

LRESULT CALLBACK PicBtnProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* c = (Control*)WindowData(hwnd, message, lParam);
    switch (message) {
    case WM_CREATE: {
        const PicBtnSettings& s = c->settings.picBtn;
        c->picBtn.state = NewButtonState(s.mode == ButtonToggle, s.down == 1, !c->entry->disabled);
        // The first frame shows a visible button's first picture, or the
        // normal one in its place; the others wait for ReadyMessage.
        if (c->visible)
            DecodeSlots(c, 1u << PictureNormal | 1u << ButtonPictureSlot(c->picBtn.state, EverySlot));
        Reshape(hwnd, c);
        return 0;
    }
    case ReadyMessage:
        DecodeSlots(c, EverySlot);
        Reshape(hwnd, c);
        return 0;
    case WM_MOUSEMOVE:
        React(hwnd, c,
              ButtonPointerMoved(&c->picBtn.state, PointerOver(hwnd, lParam), wParam & MK_LBUTTON,
                                 GetCapture() == hwnd));
        return 0;
    case WM_LBUTTONDOWN:
        React(hwnd, c, ButtonLeftPressed(&c->picBtn.state, Inside(hwnd, lParam), GetCapture() == hwnd));
        return 0;
    case WM_LBUTTONUP:
        React(hwnd, c, ButtonLeftReleased(&c->picBtn.state, Inside(hwnd, lParam), GetCapture() == hwnd));
        return 0;
    case WM_MOUSELEAVE:
        React(hwnd, c,
              ButtonPointerLeft(&c->picBtn.state, GetKeyState(VK_LBUTTON) < 0, GetCapture() == hwnd));
        return 0;
    case WM_CAPTURECHANGED:
        if (!c->picBtn.releasing) React(hwnd, c, ButtonCaptureLost(&c->picBtn.state));
        return 0;
    case WM_ENABLE:
        c->picBtn.state.enabled = wParam != 0;
        Refresh(hwnd, c);
        return 0;
    case WM_GETOBJECT: return AnswerGetObject(hwnd, c->entry, c, wParam, lParam);
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: PaintButton(hwnd, c); return 0;
    case WM_NCDESTROY:
        for (HBITMAP& picture : c->picBtn.pictures) {
            if (picture) DeleteObject(picture);
            picture = nullptr;
        }
        break;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

/* The floor for the first paint: the least a Win32 program does to put the
 * installer's first frame on screen the way the installer does. The same
 * frameless, centred window with its child windows at their rectangles and
 * stacking, every picture decoded from its file into a device bitmap before
 * the windows are made, and the label's text drawn in the default GUI font;
 * with no runtime, layout or expansion. bench/floor_frame.py takes the frame
 * from the layout. Its timing build (-DTIMING_STAMPS) stamps its phases as
 * the installer's does, and writes them once its paints are done. */
#include <windows.h>

#include "shell/stamp.h"

enum ChildKind {
    ChildPicture,
    ChildLabel
};

struct Child {
    enum ChildKind kind;
    int id, left, top, width, height, visible;
    int picture, pictures; /* the first of its pictures, the one shown, and how many */
};

#include "floor_frame.h"

static HBITMAP decoded[FramePictures + 1];

/* As the installer decodes a picture: the file's own header and pixels into a
 * bitmap compatible with the screen. */
static HBITMAP Decode(int resource) {
    STAMP('D');
    HRSRC found = FindResourceA(NULL, MAKEINTRESOURCEA(resource), (LPCSTR)RT_RCDATA);
    const BYTE* file = LockResource(LoadResource(NULL, found));
    const BITMAPINFOHEADER* info = (const BITMAPINFOHEADER*)(file + sizeof(BITMAPFILEHEADER));
    HDC screen = GetDC(NULL);
    HBITMAP bitmap = CreateDIBitmap(screen, info, CBM_INIT, file + ((const BITMAPFILEHEADER*)file)->bfOffBits,
                                    (const BITMAPINFO*)info, DIB_RGB_COLORS);
    ReleaseDC(NULL, screen);
    STAMP('d');
    return bitmap;
}

static void Blit(HDC dc, HBITMAP picture, int width, int height) {
    HDC source = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(source, picture);
    BitBlt(dc, 0, 0, width, height, source, 0, 0, SRCCOPY);
    SelectObject(source, old);
    DeleteDC(source);
}

/* The window and the picture controls: a picture that covers the window. */
static LRESULT CALLBACK PictureProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    if (m == WM_PAINT) {
        PAINTSTRUCT ps;
        RECT r;
        HDC dc = BeginPaint(w, &ps);
        GetClientRect(w, &r);
        Blit(dc, (HBITMAP)GetWindowLongPtrA(w, GWLP_USERDATA), r.right, r.bottom);
        EndPaint(w, &ps);
        STAMP('p');
        return 0;
    }
#ifdef TIMING_STAMPS
    /* Timers come after every paint. */
    if (m == WM_TIMER) {
        KillTimer(w, 1);
        STAMP_FLUSH();
        return 0;
    }
#endif
    if (m == WM_DESTROY && !GetParent(w)) PostQuitMessage(0);
    return DefWindowProcA(w, m, wp, lp);
}

static LRESULT CALLBACK LabelProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    if (m == WM_PAINT) {
        PAINTSTRUCT ps;
        RECT r;
        HDC dc = BeginPaint(w, &ps);
        HGDIOBJ old = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
        SetBkMode(dc, TRANSPARENT);
        GetClientRect(w, &r);
        DrawTextW(dc, frameLabelText, -1, &r, DT_LEFT | DT_SINGLELINE | DT_VCENTER);
        SelectObject(dc, old);
        EndPaint(w, &ps);
        STAMP('p');
        return 0;
    }
    return DefWindowProcA(w, m, wp, lp);
}

void Start(void) {
    STAMP('e');
    HINSTANCE self = GetModuleHandleA(NULL);
    WNDCLASSA c = {.style = CS_DBLCLKS,
                   .lpfnWndProc = PictureProc,
                   .hInstance = self,
                   .hCursor = LoadCursorA(NULL, (LPCSTR)IDC_ARROW),
                   .lpszClassName = "FloorPicture"};
    RegisterClassA(&c);
    c.lpfnWndProc = LabelProc;
    c.lpszClassName = "FloorLabel";
    RegisterClassA(&c);
    for (int i = 1; i <= FramePictures; i++) decoded[i] = Decode(i);
    HWND w = CreateWindowExA(WS_EX_APPWINDOW, "FloorPicture", "", WS_POPUP | WS_CLIPCHILDREN | WS_MINIMIZEBOX,
                             (GetSystemMetrics(SM_CXSCREEN) - FrameWidth) / 2,
                             (GetSystemMetrics(SM_CYSCREEN) - FrameHeight) / 2, FrameWidth, FrameHeight, NULL,
                             NULL, self, NULL);
    STAMP('w');
    SetWindowLongPtrA(w, GWLP_USERDATA, (LONG_PTR)decoded[1]);
    HWND children[FrameControls];
    for (int i = FrameControls; i-- > 0;) {
        const struct Child* k = &frameChildren[i];
        children[i] = CreateWindowExA(k->kind == ChildLabel ? WS_EX_TRANSPARENT : 0,
                                      k->kind == ChildLabel ? "FloorLabel" : "FloorPicture", "",
                                      WS_CHILD | WS_CLIPSIBLINGS, k->left, k->top, k->width, k->height, w,
                                      (HMENU)(UINT_PTR)k->id, self, NULL);
        if (k->pictures) SetWindowLongPtrA(children[i], GWLP_USERDATA, (LONG_PTR)decoded[k->picture]);
    }
    STAMP('b');
    for (int i = 0; i < FrameControls; i++)
        SetWindowPos(children[i], i ? children[i - 1] : HWND_TOP, 0, 0, 0, 0,
                     SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    for (int i = 0; i < FrameControls; i++)
        if (frameChildren[i].visible) ShowWindow(children[i], SW_SHOWNA);
    ShowWindow(w, SW_SHOWNORMAL);
    STAMP('v');
#ifdef TIMING_STAMPS
    SetTimer(w, 1, USER_TIMER_MINIMUM, NULL);
#endif
    MSG msg;
    while (GetMessageA(&msg, NULL, 0, 0) > 0) DispatchMessageA(&msg);
    ExitProcess(0);
}

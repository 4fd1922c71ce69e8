/* The floor for the window: the least a Win32 program does to show a
 * frameless, centred 500 x 364 window with one picture. */
#include <windows.h>

static HBITMAP picture;

static LRESULT CALLBACK Proc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    if (m == WM_PAINT) {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(w, &ps), source = CreateCompatibleDC(dc);
        HGDIOBJ old = SelectObject(source, picture);
        BitBlt(dc, 0, 0, 500, 364, source, 0, 0, SRCCOPY);
        SelectObject(source, old);
        DeleteDC(source);
        EndPaint(w, &ps);
        return 0;
    }
    if (m == WM_DESTROY) PostQuitMessage(0);
    return DefWindowProcA(w, m, wp, lp);
}

void Start(void) {
    HINSTANCE self = GetModuleHandleA(NULL);
    WNDCLASSA c = {0, Proc, 0, 0, self, NULL, LoadCursorA(NULL, (LPCSTR)IDC_ARROW), NULL, NULL, "Floor"};
    RegisterClassA(&c);
    picture = LoadBitmapA(self, "PICTURE");
    HWND w =
        CreateWindowExA(WS_EX_APPWINDOW, "Floor", "", WS_POPUP, (GetSystemMetrics(SM_CXSCREEN) - 500) / 2,
                        (GetSystemMetrics(SM_CYSCREEN) - 364) / 2, 500, 364, NULL, NULL, self, NULL);
    ShowWindow(w, SW_SHOWNORMAL);
    MSG msg;
    while (GetMessageA(&msg, NULL, 0, 0) > 0) DispatchMessageA(&msg);
    ExitProcess(0);
}

#include "shell/bmp.h"
#include "shell/controls.h"

HBITMAP DecodePicture(Bytes file) {
    BmpImage image;
    if (!ReadBmp(file, &image)) return nullptr;
    HDC screen = GetDC(nullptr);
    HBITMAP bitmap = CreateDIBitmap(screen, (const BITMAPINFOHEADER*)image.info, CBM_INIT, image.bits,
                                    (const BITMAPINFO*)image.info, DIB_RGB_COLORS);
    ReleaseDC(nullptr, screen);
    return bitmap;
}

void DrawPicture(HDC dc, HBITMAP picture, int x, int y) {
    BITMAP size;
    if (!picture || !GetObjectA(picture, sizeof size, &size)) return;
    HDC source = CreateCompatibleDC(dc);
    HGDIOBJ previous = SelectObject(source, picture);
    BitBlt(dc, x, y, size.bmWidth, size.bmHeight, source, 0, 0, SRCCOPY);
    SelectObject(source, previous);
    DeleteDC(source);
}

void FillWithColour(HDC dc, const RECT* area, uint32_t colour) {
    if (colour == NoColour) {
        FillRect(dc, area, GetSysColorBrush(COLOR_BTNFACE));
        return;
    }
    HBRUSH brush = CreateSolidBrush(colour);
    FillRect(dc, area, brush);
    DeleteObject(brush);
}

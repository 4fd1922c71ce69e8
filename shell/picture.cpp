#include "shell/bmp.h"
#include "shell/controls.h"
#include "shell/scope.h"

HBITMAP DecodePicture(Bytes file) {
    BmpImage image;
    if (!ReadBmp(file, &image)) return nullptr;
    WindowDC screen(nullptr);
    return CreateDIBitmap(screen, (const BITMAPINFOHEADER*)image.info, CBM_INIT, image.bits,
                          (const BITMAPINFO*)image.info, DIB_RGB_COLORS);
}

void DrawPicture(HDC dc, HBITMAP picture, int x, int y) {
    BITMAP size;
    if (!picture || !GetObjectA(picture, sizeof size, &size)) return;
    MemoryDC source(dc);
    Selection shown(source, picture);
    BitBlt(dc, x, y, size.bmWidth, size.bmHeight, source, 0, 0, SRCCOPY);
}

void FillWithColour(HDC dc, const RECT* area, uint32_t colour) {
    if (colour == NoColour) {
        FillRect(dc, area, GetSysColorBrush(COLOR_BTNFACE));
        return;
    }
    GdiObject<HBRUSH> brush(CreateSolidBrush(colour));
    FillRect(dc, area, brush);
}

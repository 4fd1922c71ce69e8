/*
 * Turns picture files into device bitmaps and draws them unscaled. Callers keep only the handle,
 * since drawing and covering both ask GDI for the bitmap's size, and both take nullptr as no
 * picture.
 */
#include "shell/kinds/picture.h"

#include "shell/carried/blocks.h"
#include "shell/kinds/bmp.h"
#include "shell/scope.h"
#include "shell/stamp.h"

HBITMAP DecodePicture(Bytes file) {
    // Expansion must reach the end of this file before ReadBmp looks at its bytes.
    ExpandCarriedThrough(file.data + file.size);
    STAMP('D');
    BmpImage image;
    HBITMAP bitmap = nullptr;
    // A file that ReadBmp refuses leaves the result nullptr.
    if (ReadBmp(file, &image)) {
        WindowDC screen(nullptr);
        bitmap = CreateDIBitmap(screen, (const BITMAPINFOHEADER*)image.info, CBM_INIT, image.bits,
                                (const BITMAPINFO*)image.info, DIB_RGB_COLORS);
    }
    STAMP('d');
    return bitmap;
}

void DrawPicture(HDC dc, HBITMAP picture, int x, int y) {
    BITMAP size;
    if (!picture || !GetObjectA(picture, sizeof size, &size)) return;
    MemoryDC source(dc);
    Selection shown(source, picture);
    BitBlt(dc, x, y, size.bmWidth, size.bmHeight, source, 0, 0, SRCCOPY);
}

bool PictureCovers(HBITMAP picture, int width, int height) {
    BITMAP size;
    return picture && GetObjectA(picture, sizeof size, &size) && size.bmWidth >= width &&
           size.bmHeight >= height;
}

void FillWithColour(HDC dc, const RECT* area, uint32_t colour) {
    if (colour == NoColour) {
        // The system owns this brush, so it is not wrapped for deletion as the solid one below is.
        FillRect(dc, area, GetSysColorBrush(COLOR_BTNFACE));
        return;
    }
    GdiObject<HBRUSH> brush(CreateSolidBrush(colour));
    FillRect(dc, area, brush);
}

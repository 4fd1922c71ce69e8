// The pictures of the window and its controls: a picture file of the layout
// made a device bitmap once and kept, drawn unscaled.
#pragma once
#include <windows.h>

#include "shell/layout.h"

// Draws a picture file unscaled with its top-left corner at (x, y); the
// bitmap is made once by DecodePicture, which expands the file first if it
// is carried, and kept.
HBITMAP DecodePicture(Bytes file);
void DrawPicture(HDC dc, HBITMAP picture, int x, int y);
// Whether the picture covers a client area of width x height whole.
bool PictureCovers(HBITMAP picture, int width, int height);
// Fills with a 0x00BBGGRR colour, or the button face when none is set.
void FillWithColour(HDC dc, const RECT* area, uint32_t colour);

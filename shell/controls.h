// What the program window keeps of each of its controls, and the control
// kinds' entry points.
#pragma once
#include <windows.h>

#include "shell/events.h"
#include "shell/layout.h"

struct Control {
    const LayoutEntry* entry;
    HWND window;
    bool visible;
    ClickHandler onClick;
    PressHandler onPress;
};

// Each kind creates its control's window hidden, with sibling clipping, at
// its rectangle, the full control identifier as the child window identifier;
// the window answers nullptr when its settings are rejected.
HWND CreatePicBox(Control* control, HWND parent);
HWND CreatePicBtn(Control* control, HWND parent);
HWND CreateTransLabel(Control* control, HWND parent);

// Draws a picture file unscaled with its top-left corner at (x, y); the
// bitmap is made once by DecodePicture and kept.
HBITMAP DecodePicture(Bytes file);
void DrawPicture(HDC dc, HBITMAP picture, int x, int y);

// Raises a picture button's click event; safe when nothing is bound.
void RaiseClick(Control* control);

// Class names of the kinds, for probes and tests that look for them.
#define WindowClassName "Velkorin.Window"
#define PicBoxClassName "Velkorin.PicBox"
#define PicBtnClassName "Velkorin.PicBtn"
#define TransLabelClassName "Velkorin.TransLabel"

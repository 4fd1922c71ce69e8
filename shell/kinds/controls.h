// What the program window keeps of each of its controls, and the control
// kinds' entry points.
#pragma once
#include <windows.h>

#include "shell/events.h"
#include "shell/kinds/picbtn_state.h"
#include "shell/layout.h"

struct PicBoxState {
    HBITMAP picture;
};

struct PicBtnState {
    HBITMAP pictures[PictureCount];  // decoded once; nullptr when absent
    ButtonState state;
    bool releasing;  // inside its own ReleaseCapture, whose WM_CAPTURECHANGED is no loss
};

struct TransLabelState {
    HFONT font;     // made once from the settings; nullptr: the default GUI font
    wchar_t* text;  // the text setting in UTF-16, drawn right under any code page
};

struct Control {
    const LayoutEntry* entry;
    KindSettings settings;  // read from the entry when the control is made
    HWND window;
    bool visible;
    ClickHandler onClick;
    PressHandler onPress;
    union {
        PicBoxState picBox;
        PicBtnState picBtn;
        TransLabelState label;
    };
};

// Sent to the window and each control once the first frame is on screen:
// each decodes what that frame did not show.
constexpr UINT ReadyMessage = 0x8066;

// Each kind's window procedure.
LRESULT CALLBACK ProgramWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK PicBoxProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK PicBtnProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK TransLabelProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// What each kind's windows are: their class, registered with the others on
// the first call of RegisterKindClasses, and their extended style.
struct KindClass {
    ControlKind kind;
    const wchar_t* name;
    WNDPROC procedure;
    UINT style;
    DWORD extendedStyle;
};
const KindClass& KindClassOf(ControlKind kind);
bool RegisterKindClasses();

// Windows of the kinds are Unicode windows, so a window's text holds any
// character under any code page.
// The control's window, of its kind's class: hidden, with sibling clipping,
// at its rectangle, the full control identifier as the child window
// identifier; nullptr when the window cannot be made.
HWND CreateControlWindow(Control* control, HWND parent);
// The object a window of a kind was created for (a ProgramWindow, a
// Control): stored on WM_NCCREATE; nullptr before, when a top-level window
// is asked its size limits.
void* WindowData(HWND window, UINT message, LPARAM lParam);

// Draws a picture file unscaled with its top-left corner at (x, y); the
// bitmap is made once by DecodePicture, which expands the file first if it
// is carried, and kept.
HBITMAP DecodePicture(Bytes file);
void DrawPicture(HDC dc, HBITMAP picture, int x, int y);
// Whether the picture covers a client area of width x height whole.
bool PictureCovers(HBITMAP picture, int width, int height);
// Fills with a 0x00BBGGRR colour, or the button face when none is set.
void FillWithColour(HDC dc, const RECT* area, uint32_t colour);

// Class names of the kinds, for probes and tests that look for them.
constexpr wchar_t WindowClassName[] = L"Velkorin.Window";
constexpr wchar_t PicBoxClassName[] = L"Velkorin.PicBox";
constexpr wchar_t PicBtnClassName[] = L"Velkorin.PicBtn";
constexpr wchar_t TransLabelClassName[] = L"Velkorin.TransLabel";

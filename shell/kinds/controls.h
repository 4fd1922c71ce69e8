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
    bool alerted;  // a screen reader was told to look at it (AlertReader): its state says so
    ClickHandler onClick;
    PressHandler onPress;
    union {
        PicBoxState picBox;
        PicBtnState picBtn;
        TransLabelState label;
    };
};

// The shell's private window messages, in the range WM_APP begins.
// Posted by CloseMainWindow to a program window: destroy it, if its destroy
// request still stands.
constexpr UINT DestroyRequestMessage = 0x8065;
// Sent to the window and each control once the first frame is on screen:
// each decodes what that frame did not show.
constexpr UINT ReadyMessage = 0x8066;
// A reader's press of a control, posted to the control's window so that the
// message loop runs it, as a click of the pointer would run, after the
// reader's call has returned.
constexpr UINT DefaultActionMessage = 0x8067;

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

// Class names of the kinds, for probes and tests that look for them.
inline constexpr wchar_t WindowClassName[] = L"Velkorin.Window";
inline constexpr wchar_t PicBoxClassName[] = L"Velkorin.PicBox";
inline constexpr wchar_t PicBtnClassName[] = L"Velkorin.PicBtn";
inline constexpr wchar_t TransLabelClassName[] = L"Velkorin.TransLabel";

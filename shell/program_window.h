// The program's windows: built from their templates, painted, and the
// message filter that raises the events of their controls.
#pragma once
#include "shell/controls.h"
#include "shell/runtime.h"

struct ProgramWindow {
    const WindowTemplate* layout;
    WindowSettings settings;  // read from its own entry when it is built
    HWND window;              // nullptr until built and after destruction
    bool destroyRequested;
    WindowState state;  // the window state setting
    Control controls[MaxEntries - 1];
    uint32_t controlCount;
    HBITMAP background;  // decoded at the first paint
    bool backgroundDecoded;
};

constexpr UINT DestroyRequestMessage = 0x8065;

// Builds the window and its controls and shows it; false if anything could
// not be created, a settings record that its kind rejects among them, and
// then nothing is left on screen.
bool ShowProgramWindow(const WindowTemplate* layout);

ProgramWindow* FindProgramWindow(uint32_t windowId);
// A control of a live window, or nullptr; the window itself is not a control.
Control* FindControl(ControlRef ref);

// Runs a click handler, unless one runs already: the install waits for its
// elevated run handling the messages other programs send, and one of them
// must not start it again. A close request that comes meanwhile takes
// effect once the handler has returned.
void RunClickHandler(ClickHandler handler);

// Offers a message to the program window that holds its target; true when
// the message is consumed and must not be dispatched.
bool FilterMessage(const MSG* message);

// Dispatches the program's messages, each offered to FilterMessage first,
// until the last program window is gone; returns the quit code. With no
// window alive it returns 0 at once.
int32_t RunMessageLoop();

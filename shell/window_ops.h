// The window operations that handlers use.
#pragma once
#include "shell/runtime.h"

// Shows or hides the control, and tells a screen reader so.
void SetControlVisible(ControlRef control, int32_t visible);
void SetWindowState(ControlRef window, int32_t state);
void OpenWebAddress(const char* address);
// Asks the window to destroy itself once the message loop comes to the
// request, or at once: destroyed before the call returns.
void CloseMainWindow(ControlRef window, bool atOnce = false);
// Alerts a screen reader to the control, which has come to say what a
// person sees at once (the install is done), without taking the keyboard
// focus from the window.
void AlertReader(ControlRef control);

// Paints the control, and shows it on screen, at once rather than at the
// message loop's next paint, for a handler that keeps the loop waiting.
void PaintControlNow(ControlRef control);
// An error box owned by the window, with only an OK button, titled with a
// text of the program's; returns when the user has dismissed it. Keys typed
// before it showed are dropped: only a key pressed while it is up answers it.
void ShowErrorBox(ControlRef window, const char* title, const wchar_t* text);

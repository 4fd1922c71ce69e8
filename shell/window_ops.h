// The window operations that handlers use.
#pragma once
#include "shell/runtime.h"

void SetControlVisible(ControlRef control, int32_t visible);
void SetWindowState(ControlRef window, int32_t state);
void OpenWebAddress(const char* address);

// Paints the control, and shows it on screen, at once rather than at the
// message loop's next paint, for a handler that keeps the loop waiting.
void PaintControlNow(ControlRef control);
// An error box owned by the window, with only an OK button; returns when
// the user has dismissed it.
void ShowErrorBox(ControlRef window, const char* title, const char* text);

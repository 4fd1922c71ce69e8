// What a screen reader finds of the program's windows, through Microsoft
// Active Accessibility: each window answers with an object of its own, which
// names it as its layout entry does and gives its kind's role, its state and
// its default action; the program window's frame is named so too. A
// control lies where it shows, clipped to the window. Its parent, its
// neighbours and what lies under a point are the system's standard object's.
#pragma once
#include "shell/kinds/controls.h"

// The answer to WM_GETOBJECT of an element's window (control: nullptr for
// the window itself). The client area, and the program window's frame, have
// an object of the element's; any other request, or an object that cannot
// be made, is the system's.
LRESULT AnswerGetObject(HWND window, const LayoutEntry* entry, const Control* control, WPARAM wParam,
                        LPARAM lParam);

// Runs a reader's press of a control (DefaultActionMessage): its click or
// its press handler, as the pointer would, if it may still act.
void RunDefaultAction(const Control* control);

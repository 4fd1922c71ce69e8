// A picture button's visual state and what each mouse report does to it.
// The window procedure reports what happened and carries out the answer:
// capture first, then the repaint, then the click, so a click handler
// always runs with the button back in its normal state on screen.
#pragma once
#include <stdint.h>

#include "shell/layout.h"

enum ButtonVisual : int32_t {
    VisualNormal = 0,
    VisualOver = 1,
    VisualPressed = 2,
};

struct ButtonState {
    ButtonVisual visual;
    bool toggle;  // toggle mode: no hover, presses ignored, releases flip down
    bool down;
    bool enabled;
};

enum CaptureAction : int32_t {
    CaptureKeep,
    CaptureTake,
    CaptureRelease,
};

struct ButtonReaction {
    CaptureAction capture;
    bool changed;  // a new visual state: reshape and repaint at once
    bool click;
};

ButtonState NewButtonState(bool toggle, bool down, bool enabled);

// over: the window under the pointer is the button, or no window is there
// and the point is inside it. captured: the button holds the mouse capture.
ButtonReaction ButtonPointerMoved(ButtonState* button, bool over, bool leftHeld, bool captured);
ButtonReaction ButtonLeftPressed(ButtonState* button, bool inside, bool captured);
ButtonReaction ButtonLeftReleased(ButtonState* button, bool inside, bool captured);
// The system's notice that the pointer left the button's window: a capture
// taken without a button held sees no moves over other programs' windows, so
// this may be the only word that the pointer has gone.
ButtonReaction ButtonPointerLeft(ButtonState* button, bool leftHeld, bool captured);
// Another window took the capture, or the system ended it: no move or release
// will come to say where the pointer is.
ButtonReaction ButtonCaptureLost(ButtonState* button);

// The picture slot to show; present has a bit per slot (1 << PictureNormal...).
// PictureNormal may itself be absent: the button is then black.
PictureSlot ButtonPictureSlot(const ButtonState& button, unsigned present);

// A horizontal run [start, end) of pixels differing from the key colour.
struct PixelRun {
    int start, end;
};
// The first such run of row at or after from; start == width when none.
PixelRun NextKeptRun(const uint32_t* row, int width, int from, uint32_t key);

/*
 * Decides how a picture button answers the mouse, without calling the window system. Each mouse
 * function takes facts the caller has gathered, updates the ButtonState and returns the capture,
 * repaint and click to carry out. The picture is chosen separately from that state, and
 * NextKeptRun scans pixel rows independently of it.
 */
#include "shell/kinds/picbtn_state.h"

namespace {

// The old visual is compared before it is overwritten, so repeated moves over the button ask for
// no repaint.
ButtonReaction SetVisual(ButtonState* b, ButtonVisual visual, CaptureAction capture, bool click) {
    bool changed = b->visual != visual;
    b->visual = visual;
    return ButtonReaction{capture, changed, click};
}

CaptureAction Release(bool captured) { return captured ? CaptureRelease : CaptureKeep; }

}  // namespace

ButtonState NewButtonState(bool toggle, bool down, bool enabled) {
    // A down setting counts only in toggle mode; a push button starts up.
    bool isDown = toggle && down;
    return ButtonState{isDown ? VisualPressed : VisualNormal, toggle, isDown, enabled};
}

ButtonReaction ButtonPointerMoved(ButtonState* b, bool over, bool leftHeld, bool captured) {
    if (b->toggle || !b->enabled) return ButtonReaction{Release(captured), false, false};
    if (over)
        return SetVisual(b, leftHeld ? VisualPressed : VisualOver, captured ? CaptureKeep : CaptureTake,
                         false);
    // Holding the capture while the button is held is what lets a release
    // outside arrive here, and a return inside show the press again.
    return SetVisual(b, VisualNormal, leftHeld ? CaptureKeep : Release(captured), false);
}

ButtonReaction ButtonLeftPressed(ButtonState* b, bool inside, bool captured) {
    if (b->toggle || !b->enabled || !inside) return ButtonReaction{CaptureKeep, false, false};
    return SetVisual(b, VisualPressed, captured ? CaptureKeep : CaptureTake, false);
}

ButtonReaction ButtonLeftReleased(ButtonState* b, bool inside, bool captured) {
    // The capture is given back even when the release is outside or the button is disabled.
    CaptureAction capture = Release(captured);
    if (!inside || !b->enabled) return ButtonReaction{capture, false, false};
    if (!b->toggle) return SetVisual(b, VisualNormal, capture, true);
    b->down = !b->down;
    return SetVisual(b, b->down ? VisualPressed : VisualNormal, capture, true);
}

ButtonReaction ButtonPointerLeft(ButtonState* b, bool leftHeld, bool captured) {
    // Leaving is a move to somewhere not over the button, so a held left button still keeps the
    // capture.
    return ButtonPointerMoved(b, false, leftHeld, captured);
}

ButtonReaction ButtonCaptureLost(ButtonState* b) {
    // A toggle button's visual mirrors down, so losing the capture must not reset it.
    if (b->toggle) return ButtonReaction{CaptureKeep, false, false};
    return SetVisual(b, VisualNormal, CaptureKeep, false);
}

PictureSlot ButtonPictureSlot(const ButtonState& b, unsigned present) {
    PictureSlot slot = b.visual == VisualOver      ? PictureOver
                       : b.visual == VisualPressed ? PicturePressed
                                                   : PictureNormal;
    // With only the normal and over pictures, present is 3: a disabled, pressed button skips
    // PictureDisabled, finds no pressed picture and ends at PictureNormal.
    if (!b.enabled && (present & (1u << PictureDisabled))) slot = PictureDisabled;
    return (present & (1u << slot)) ? slot : PictureNormal;
}

PixelRun NextKeptRun(const uint32_t* row, int width, int from, uint32_t key) {
    // For a row of key, key, A, B, key, a scan from 0 gives [2, 4) and the next, from 4, gives [5,
    // 5), which ends the caller's loop.
    int start = from;
    while (start < width && row[start] == key) start++;
    int end = start;
    while (end < width && row[end] != key) end++;
    return PixelRun{start, end};
}

// Event handlers of the program, bound by name from the layout description.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include "shell/layout.h"

typedef void (*ClickHandler)();

// A press handler may answer a logical value: false consumes the press.
enum PressResult : int32_t {
    PressNoValue,
    PressFalse,
    PressTrue,
};
typedef PressResult (*PressHandler)(int32_t x, int32_t y, int32_t keys);

enum KeyFlag : int32_t {
    KeyCtrl = 1,
    KeyShift = 2,
    KeyAlt = 4,
};

struct ProgramHandler {
    const char* name;
    ControlEvent event;
    ClickHandler click;  // set for the click event
    PressHandler press;  // set for the left-button-pressed event
};

// The program's handlers, for the events the layout's windows bind to them
// by name, kept for BindEvents; false when a bound name is not among them
// for its event.
bool UseProgramHandlers(const WindowTable* table, const ProgramHandler* handlers, size_t count);
// Stores the handlers that a control's bindings name as its onClick and
// onPress; a name bound to no handler of its event binds nothing.
struct Control;
void BindEvents(Control* control);

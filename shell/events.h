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

// The handler of that name for that event among those StartProgram was
// given, or nullptr.
const ProgramHandler* FindProgramHandler(Bytes name, ControlEvent event);

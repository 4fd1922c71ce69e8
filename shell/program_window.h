// The program's windows: built from their templates, painted, and the
// message filter that raises the events of their controls.
#pragma once
#include "shell/kinds/controls.h"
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
    uint32_t elementsReady;  // made ready after the first frame: itself, then its controls
};

// Builds the window and its controls and shows it; false if anything could
// not be created, a settings record that its kind rejects among them, and
// then nothing is left on screen. Only what the first frame shows is
// decoded: ReadyNextElement decodes the rest.
bool ShowProgramWindow(const WindowTemplate* layout);
// Makes the next element of the live windows (a window, then its controls)
// ready for what the first frame did not show: the pictures of other states
// and of hidden controls. False once all are.
bool ReadyNextElement();
// Destroys every program window, for a fatal box that ends the process.
void DestroyProgramWindows();

ProgramWindow* FindProgramWindow(uint32_t windowId);
// A control of a live window, or nullptr; the window itself is not a control.
Control* FindControl(ControlRef ref);

// Runs a click handler, unless one runs already: the install waits for its
// elevated run handling the messages other programs send, and one of them
// must not start it again. A close request that comes meanwhile takes
// effect once the handler has returned.
void RunClickHandler(ClickHandler handler);
// Whether a click handler runs: a reader's press made meanwhile is refused.
bool ClickHandlerRunning();

// What a click handler that works long does with the input that comes
// meanwhile: keeps it for once the handler has returned, in the order it
// came, or drops it, because it was aimed at what the handler changes.
enum MeanwhileInput : uint8_t {
    InputKept,
    InputDropped,
};

// Answers, from inside a click handler, what must not wait for it: paints,
// the messages other threads send, and the posted messages that are neither
// input nor a reader's press (COM brings a reader's calls that way). The
// system takes a window whose thread has not looked for messages for 5 s
// for hung, and offers the user to end it.
void AnswerMeanwhile(MeanwhileInput input);
// Waits until the object is signalled (nullptr: none) or the milliseconds
// have passed (INFINITE: no end), answering as AnswerMeanwhile does when a
// message comes and at least every 100 ms; true when it was signalled.
bool WaitAnswering(HANDLE object, DWORD milliseconds, MeanwhileInput input);

// Offers a message to the program window that holds its target; true when
// the message is consumed and must not be dispatched.
bool FilterMessage(const MSG* message);

// Dispatches the program's messages, each offered to FilterMessage first,
// until the last program window is gone; returns the quit code. With no
// window alive it returns 0 at once. While no message is waiting it does
// idle work, a piece a call, until it says none is left (nullptr: no idle
// work); input, a reader's press and any click handler wait until it is all
// done.
int32_t RunMessageLoop(bool (*idleWork)());

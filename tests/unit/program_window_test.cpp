// The program window's message filter and loop on MainWindow: what a press
// hands its handler, the idle work before input, and what a long handler
// answers meanwhile.
#include "tests/unit/main_window.h"

namespace {

// The press event's position is the press message's, its two 16-bit halves
// taken unsigned: the bits a signed reading would make negative stay large.
TEST_F(MainWindowTest, PressEventTakesThePositionUnsigned) {
    Control* label = FindControl(NoteLabel);
    ASSERT_NE(nullptr, label);
    static int32_t x, y;
    label->onPress = [](int32_t pressX, int32_t pressY, int32_t) {
        x = pressX;
        y = pressY;
        return PressNoValue;
    };
    const struct {
        WORD x, y;
        int32_t expectedX, expectedY;
    } cases[] = {
        {0, 0, 0, 0},
        {375, 31, 375, 31},
        {0xFFFF, 0x8000, 65535, 32768},
        {0x8001, 0xFFFE, 32769, 65534},
    };
    for (const auto& c : cases) {
        x = y = -7;
        MSG press = {label->window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(c.x, c.y), 0, {0, 0}};
        EXPECT_FALSE(FilterMessage(&press)) << "the press goes on to the label";
        EXPECT_EQ(c.expectedX, x) << "x of the position 0x" << std::hex << c.x << ", 0x" << c.y;
        EXPECT_EQ(c.expectedY, y) << "y of the position 0x" << std::hex << c.x << ", 0x" << c.y;
    }
}

// A window of a class of its own that notes the messages it is handed.
HWND MessageWindow(const char* className, WNDPROC procedure) {
    WNDCLASSA c = {};
    c.lpfnWndProc = procedure;
    c.lpszClassName = className;
    RegisterClassA(&c);
    return CreateWindowA(className, "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
}

// The loop's idle work waits for an empty queue, and input waits for all of
// it, but not all at once: the pieces left are done one at a time, and what
// is not input is answered between them. A message posted before the loop is
// handled first, one posted after the second piece before the third, a
// mouse move after the last piece, and a key posted meanwhile after the
// move. Windows sends a window that appears under a resting pointer a move,
// which Wine does not: this is where that move is.
HWND idleTarget;
int piecesDone, doneAtNotice, doneAtLater, doneAtMove, doneAtKey;

LRESULT CALLBACK NoteWhenHandled(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_APP) doneAtNotice = piecesDone;
    if (message == WM_APP + 1) doneAtLater = piecesDone;
    if (message == WM_MOUSEMOVE) doneAtMove = piecesDone;
    if (message == WM_KEYDOWN) {
        doneAtKey = doneAtMove;
        PostQuitMessage(0);
    }
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

TEST_F(MainWindowTest, InputWaitsForTheIdleWorkWhichLetsTheRestBeAnswered) {
    piecesDone = 0;
    doneAtNotice = doneAtLater = doneAtMove = doneAtKey = -1;
    idleTarget = MessageWindow("Velkorin.IdleWorkTest", NoteWhenHandled);
    ASSERT_NE(nullptr, idleTarget);
    PostMessageA(idleTarget, WM_APP, 0, 0);
    PostMessageA(idleTarget, WM_MOUSEMOVE, 0, 0);
    EXPECT_EQ(0, RunMessageLoop([] {
                  if (++piecesDone == 2) {
                      PostMessageA(idleTarget, WM_APP + 1, 0, 0);
                      PostMessageA(idleTarget, WM_KEYDOWN, 0, 0);
                  }
                  return piecesDone < 4;
              }));
    EXPECT_EQ(0, doneAtNotice) << "a message other than input comes before the idle work";
    EXPECT_EQ(2, doneAtLater) << "one posted meanwhile is answered between the pieces";
    EXPECT_EQ(4, doneAtMove) << "input comes after all of them";
    EXPECT_EQ(4, doneAtKey) << "input posted meanwhile comes after it";
    EXPECT_EQ(4, piecesDone) << "no piece after the last";
    DestroyWindow(idleTarget);
}

// A click handler reached while idle work is left (here by a message other
// than input, as another program's sent release reaches a button) runs once
// it is all done, the window answering meanwhile; a second click that comes
// meanwhile is refused, as one during the handler is.
int handlerRuns, doneAtHandler;

void NoteClick() {
    handlerRuns++;
    doneAtHandler = piecesDone;
    PostQuitMessage(0);
}

LRESULT CALLBACK ClickWhenHandled(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_APP || message == WM_APP + 1) RunClickHandler(NoteClick);
    if (message == WM_APP + 1) doneAtNotice = piecesDone;
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

TEST_F(MainWindowTest, AClickWaitsForTheIdleWorkAnsweringAndASecondIsRefused) {
    piecesDone = handlerRuns = 0;
    doneAtNotice = doneAtHandler = -1;
    idleTarget = MessageWindow("Velkorin.IdleClickTest", ClickWhenHandled);
    ASSERT_NE(nullptr, idleTarget);
    PostMessageA(idleTarget, WM_APP, 0, 0);
    EXPECT_EQ(0, RunMessageLoop([] {
                  if (++piecesDone == 1) PostMessageA(idleTarget, WM_APP + 1, 0, 0);
                  return piecesDone < 3;
              }));
    EXPECT_EQ(1, doneAtNotice) << "the second click's message is answered between the pieces";
    EXPECT_EQ(3, doneAtHandler) << "the handler runs once the idle work is done";
    EXPECT_EQ(1, handlerRuns) << "the second click is refused";
    DestroyWindow(idleTarget);
}

// What a long handler answers meanwhile: every posted message that is not
// input is handled; input, a reader's press among it, is left in its place
// or dropped; a quit stays posted for the loop.
UINT handled[8];
size_t handledCount;
constexpr UINT PointerDown = 0x0246;  // WM_POINTERDOWN: a touch, from Windows 8 on

LRESULT CALLBACK NoteHandled(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message >= WM_APP || message == WM_LBUTTONDOWN || message == WM_KEYDOWN ||
        message == WM_NCMOUSEMOVE || message == WM_MOUSELEAVE || message == PointerDown)
        if (handledCount < sizeof handled / sizeof handled[0]) handled[handledCount++] = message;
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

TEST(AnswerMeanwhileTest, HandlesAllButInputWhichItKeepsOrDrops) {
    HWND target = MessageWindow("Velkorin.MeanwhileTest", NoteHandled);
    ASSERT_NE(nullptr, target);
    const UINT input[] = {WM_LBUTTONDOWN, WM_KEYDOWN,           WM_NCMOUSEMOVE,
                          WM_MOUSELEAVE,  DefaultActionMessage, PointerDown};
    for (MeanwhileInput mode : {InputKept, InputDropped}) {
        handledCount = 0;
        PostMessageA(target, WM_APP, 0, 0);
        for (UINT message : input) PostMessageA(target, message, 0, 0);
        PostMessageA(target, WM_APP + 1, 0, 0);
        PostQuitMessage(7);
        AnswerMeanwhile(mode);
        ASSERT_EQ(2u, handledCount) << "mode " << (int)mode;
        EXPECT_EQ((UINT)WM_APP, handled[0]);
        EXPECT_EQ((UINT)WM_APP + 1, handled[1]);
        // First: Wine hands a quit to a peek of any range.
        MSG m;
        ASSERT_TRUE(PeekMessageA(&m, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) << "mode " << (int)mode;
        EXPECT_EQ(7u, m.wParam);
        for (UINT message : input) {
            bool left = PeekMessageA(&m, target, message, message, PM_REMOVE);
            EXPECT_EQ(mode == InputKept, left)
                << "message 0x" << std::hex << message << ", mode " << (int)mode;
        }
    }
    DestroyWindow(target);
}
}  // namespace

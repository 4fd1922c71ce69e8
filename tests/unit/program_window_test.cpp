// The program window's message filter and loop on MainWindow: what a press
// hands its handler, and the idle work before input.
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

// The loop's idle work waits for an empty queue, and input waits for all of
// it: a message that is not input is handled first, a mouse move after the
// last piece. Windows sends a window that appears under a resting pointer a
// move, which Wine does not: this is where that move is.
int piecesDone, doneAtNotice, doneAtMove;

LRESULT CALLBACK NoteWhenHandled(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_APP) doneAtNotice = piecesDone;
    if (message == WM_MOUSEMOVE) {
        doneAtMove = piecesDone;
        PostQuitMessage(0);
    }
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

TEST_F(MainWindowTest, InputWaitsForTheIdleWork) {
    piecesDone = 0;
    doneAtNotice = doneAtMove = -1;
    WNDCLASSA c = {};
    c.lpfnWndProc = NoteWhenHandled;
    c.lpszClassName = "Velkorin.IdleWorkTest";
    RegisterClassA(&c);
    HWND target =
        CreateWindowA(c.lpszClassName, "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(nullptr, target);
    PostMessageA(target, WM_APP, 0, 0);
    PostMessageA(target, WM_MOUSEMOVE, 0, 0);
    EXPECT_EQ(0, RunMessageLoop([] { return ++piecesDone < 3; }));
    EXPECT_EQ(0, doneAtNotice) << "a message other than input comes before the idle work";
    EXPECT_EQ(3, doneAtMove) << "input comes after all of it";
    EXPECT_EQ(3, piecesDone) << "no piece after the last";
    DestroyWindow(target);
}
}  // namespace

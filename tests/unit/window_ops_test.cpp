// The window operations on MainWindow: its state, its controls' visibility,
// closing it.
#include "shell/window_ops.h"

#include "tests/unit/main_window.h"

namespace {

// The rectangle is in screen coordinates with exclusive right and bottom edges, so right minus
// left is the full width.
RECT WindowRect(HWND window) {
    RECT r;
    GetWindowRect(window, &r);
    return r;
}

::testing::AssertionResult RectIs(HWND window, int left, int top, int width, int height) {
    RECT r = WindowRect(window);
    if (r.left == left && r.top == top && r.right - r.left == width && r.bottom - r.top == height)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "expected (" << left << ", " << top << ") " << width << " x " << height << ", got (" << r.left
           << ", " << r.top << ") " << r.right - r.left << " x " << r.bottom - r.top;
}

// The steps share one window and build on each other: each call starts from the state and position
// the previous one left, so reordering them changes what is tested.
TEST_F(MainWindowTest, SetWindowStateClampsAndActs) {
    const int screenWidth = GetSystemMetrics(SM_CXSCREEN), screenHeight = GetSystemMetrics(SM_CYSCREEN);
    // On a 1024 x 768 screen this gives (262, 202), the place the last check expects for a 500 x
    // 364 window.
    const int centredLeft = (screenWidth - 500) / 2, centredTop = (screenHeight - 364) / 2;
    HWND window = w->window;

    SetWindowState(MainWindow, 5);
    EXPECT_EQ(3, w->state) << "above 3 acts as 3";
    EXPECT_FALSE(IsZoomed(window)) << "without a sizing border the window covers the screen instead";
    EXPECT_TRUE(RectIs(window, 0, 0, screenWidth, screenHeight));

    // Off centre and at a size used nowhere else here, so the next check shows both that the
    // window moved and that its size was kept.
    SetWindowPos(window, nullptr, 5, 5, 600, 400, SWP_NOZORDER | SWP_NOACTIVATE);
    SetWindowState(MainWindow, 1);
    EXPECT_EQ(1, w->state);
    EXPECT_TRUE(RectIs(window, (screenWidth - 600) / 2, (screenHeight - 400) / 2, 600, 400))
        << "centring keeps the size it had";

    // This becomes the normal position Windows remembers while the window is minimised, and the
    // restore below must bring it back.
    SetWindowPos(window, nullptr, 10, 20, 500, 364, SWP_NOZORDER | SWP_NOACTIVATE);
    SetWindowState(MainWindow, 2);
    EXPECT_EQ(2, w->state);
    EXPECT_TRUE(IsIconic(window));

    SetWindowState(MainWindow, -1);
    EXPECT_EQ(0, w->state) << "a negative state acts as 0";
    EXPECT_FALSE(IsIconic(window)) << "state 0 shows the minimised window normally";
    EXPECT_TRUE(RectIs(window, 10, 20, 500, 364)) << "where it was before it was minimised";

    SetWindowState(MainWindow, 2);
    SetWindowState(MainWindow, 1);
    EXPECT_FALSE(IsIconic(window)) << "state 1 restores a minimised window";
    EXPECT_TRUE(RectIs(window, centredLeft, centredTop, 500, 364));
}

TEST_F(MainWindowTest, SetWindowStateOnAHiddenWindowOnlyStores) {
    ShowWindow(w->window, SW_HIDE);
    RECT before = WindowRect(w->window);
    // One value in range, one above and one below, stored as 2, 3 and 0; the check after the loop
    // relies on -3 coming last.
    for (int state : {2, 7, -3}) {
        SetWindowState(MainWindow, state);
        EXPECT_FALSE(IsWindowVisible(w->window)) << "state " << state;
        EXPECT_FALSE(IsIconic(w->window)) << "state " << state;
        RECT after = WindowRect(w->window);
        EXPECT_TRUE(EqualRect(&before, &after)) << "state " << state;
    }
    EXPECT_EQ(0, w->state) << "the last value, clamped";
}

TEST_F(MainWindowTest, SetControlVisible) {
    struct {
        ControlRef control;
        int32_t visible;
        bool expected;
    } const steps[] = {
        {FinishButton, 1, true}, {FinishButton, 1, true}, {FinishButton, 0, false}, {FinishButton, 0, false},
        {BannerBox, -7, true},   {BannerBox, 0, false},   {NoteLabel, 0, false},    {NoteLabel, 2, true},
    };
    for (const auto& s : steps) {
        SetControlVisible(s.control, s.visible);
        Control* c = FindControl(s.control);
        ASSERT_NE(nullptr, c);
        EXPECT_EQ(s.expected, c->visible)
            << "flag of 0x" << std::hex << s.control.control << " after " << std::dec << s.visible;
        EXPECT_EQ(s.expected, IsWindowVisible(c->window) != 0)
            << "window of 0x" << std::hex << s.control.control << " after " << std::dec << s.visible;
    }
}
// Closing destroys the window once the loop dispatches the request, or at
// once, before the call returns; a request without the window's flag set
// does nothing.
TEST_F(MainWindowTest, CloseMainWindowThroughTheQueueOrAtOnce) {
    HWND window = w->window;
    PostMessageA(window, DestroyRequestMessage, 0, 0);
    Pump();
    EXPECT_TRUE(IsWindow(window)) << "a request without the flag";
    CloseMainWindow(MainWindow);
    EXPECT_TRUE(IsWindow(window)) << "alive when the call returns";
    Pump();
    EXPECT_FALSE(IsWindow(window)) << "destroyed at the next dispatch";

    ASSERT_TRUE(ShowProgramWindow(FindWindowTemplate(&table, MainWindowId)));
    w = FindProgramWindow(MainWindowId);
    ASSERT_NE(nullptr, w);
    window = w->window;
    CloseMainWindow(MainWindow, true);
    EXPECT_FALSE(IsWindow(window)) << "at once, destroyed before the call returns";
    EXPECT_EQ(nullptr, w->window);
}
}  // namespace

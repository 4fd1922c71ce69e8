// The window operations and the picture buttons' drawing, on MainWindow as
// the runtime builds it from the embedded layout, and on small windows of
// the test's own. Needs a display: the end-to-end tests run it on theirs.
#include <windows.h>

#include <gtest/gtest.h>

#include <vector>

#include "layout_ids.h"
#include "shell/carried.h"
#include "shell/program_window.h"
#include "shell/window_ops.h"

namespace {

void Pump() {
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&m);
        DispatchMessageA(&m);
    }
}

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

class MainWindowTest : public ::testing::Test {
protected:
    static WindowTable table;

    static void SetUpTestSuite() {
        OpenCarried();
        ExpandCarried();
        ExpandedBlock layout = CarriedBytes(CarriedLayout);
        ASSERT_TRUE(ReadLayout(layout.data, layout.size, &table));
    }

    void SetUp() override {
        ASSERT_TRUE(ShowProgramWindow(FindWindowTemplate(&table, MainWindowId)));
        w = FindProgramWindow(MainWindowId);
        ASSERT_NE(nullptr, w);
        Pump();
    }
    void TearDown() override {
        if (w && w->window) DestroyWindow(w->window);
        Pump();
    }

    ProgramWindow* w = nullptr;
};

WindowTable MainWindowTest::table;

TEST_F(MainWindowTest, SetWindowStateClampsAndActs) {
    const int screenWidth = GetSystemMetrics(SM_CXSCREEN), screenHeight = GetSystemMetrics(SM_CYSCREEN);
    const int centredLeft = (screenWidth - 500) / 2, centredTop = (screenHeight - 364) / 2;
    HWND window = w->window;

    SetWindowState(MainWindow, 5);
    EXPECT_EQ(3, w->state) << "above 3 acts as 3";
    EXPECT_FALSE(IsZoomed(window)) << "without a sizing border the window covers the screen instead";
    EXPECT_TRUE(RectIs(window, 0, 0, screenWidth, screenHeight));

    SetWindowPos(window, nullptr, 5, 5, 600, 400, SWP_NOZORDER | SWP_NOACTIVATE);
    SetWindowState(MainWindow, 1);
    EXPECT_EQ(1, w->state);
    EXPECT_TRUE(RectIs(window, (screenWidth - 600) / 2, (screenHeight - 400) / 2, 600, 400))
        << "centring keeps the size it had";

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

// A 24-bit BMP file of width x height in one colour, with one pixel of another.
std::vector<uint8_t> Bmp(int width, int height, COLORREF colour, POINT odd, COLORREF oddColour) {
    const int stride = (width * 3 + 3) & ~3;
    std::vector<uint8_t> file(54 + stride * height);
    auto put32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; i++) file[at + i] = (uint8_t)(v >> (8 * i));
    };
    file[0] = 'B';
    file[1] = 'M';
    put32(2, (uint32_t)file.size());
    put32(10, 54);
    put32(14, 40);
    put32(18, (uint32_t)width);
    put32(22, (uint32_t)height);
    file[26] = 1;
    file[28] = 24;
    put32(34, (uint32_t)(stride * height));
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++) {
            COLORREF c = (x == odd.x && y == odd.y) ? oddColour : colour;
            uint8_t* p = &file[54 + (height - 1 - y) * stride + x * 3];  // bottom-up
            p[0] = GetBValue(c);
            p[1] = GetGValue(c);
            p[2] = GetRValue(c);
        }
    return file;
}

// The files of the test's own buttons, where their records place them.
std::vector<uint8_t> ownFiles;

class PicBtnDrawingTest : public MainWindowTest {
protected:
    void SetUp() override { ownFiles.clear(); }
    void TearDown() override {
        if (w && w->window) DestroyWindow(w->window);
        Pump();
    }

    // A window of the test's own: MainWindow's entry with the default
    // settings, then buttons with the settings records given.
    bool Build(const std::vector<std::vector<uint8_t>>& buttons) {
        records = buttons;
        const WindowTemplate* main = FindWindowTemplate(&table, MainWindowId);
        own = WindowTemplate{};
        own.id = 0x52010077;
        own.entries[0] = main->entries[0];
        own.entries[0].settings = Bytes{nullptr, 0};  // its picture lies among the layout's files, not these
        const LayoutEntry& model = main->entries[6];  // a push button of the real layout
        for (size_t i = 0; i < buttons.size(); i++) {
            LayoutEntry& e = own.entries[i + 1];
            e = model;
            e.id = 0x16010050 + (uint32_t)i;
            e.rect = LayoutRect{10 + 40 * (int)i, 10, 20, 10};
            e.bindingCount = 0;
            e.settings = Bytes{records[i].data(), (uint32_t)records[i].size()};
        }
        own.entryCount = (uint32_t)buttons.size() + 1;
        own.files = Bytes{ownFiles.data(), (uint32_t)ownFiles.size()};
        return ShowProgramWindow(&own);
    }

    void Show(const std::vector<std::vector<uint8_t>>& buttons) {
        ASSERT_TRUE(Build(buttons));
        w = FindProgramWindow(own.id);
        ASSERT_NE(nullptr, w);
        Pump();
        UpdateWindow(w->window);
        for (uint32_t i = 0; i < w->controlCount; i++) UpdateWindow(w->controls[i].window);
    }

    COLORREF Pixel(int button, int x, int y) {
        HDC dc = GetDC(w->controls[button].window);
        COLORREF c = GetPixel(dc, x, y);
        ReleaseDC(w->controls[button].window, dc);
        return c;
    }

    WindowTemplate own;
    std::vector<std::vector<uint8_t>> records;
};

// A push button's record: mode, down, key colour and the normal picture,
// placed at the end of the test's own files.
std::vector<uint8_t> Button(const std::vector<uint8_t>* normal, uint32_t key) {
    std::vector<uint8_t> record;
    auto put32 = [&](uint32_t v) {
        for (int i = 0; i < 4; i++) record.push_back((uint8_t)(v >> (8 * i)));
    };
    put32(0);
    put32(0);
    put32(key);
    put32((uint32_t)ownFiles.size());
    put32(normal ? (uint32_t)normal->size() : 0);
    if (normal) ownFiles.insert(ownFiles.end(), normal->begin(), normal->end());
    return record;
}

TEST_F(PicBtnDrawingTest, BlackWhereNoPictureCovers) {
    const COLORREF Teal = RGB(0, 128, 128), Black = RGB(0, 0, 0);
    std::vector<uint8_t> small = Bmp(12, 6, Teal, POINT{-1, -1}, Teal);
    std::vector<uint8_t> broken(small.begin(), small.begin() + 40);
    Show({Button(&small, NoColour), Button(nullptr, NoColour), Button(&broken, NoColour)});
    struct {
        int button, x, y;
        COLORREF colour;
        const char* where;
    } const cases[] = {
        {0, 0, 0, Teal, "the picture's top-left corner"},
        {0, 11, 5, Teal, "the picture's bottom-right corner"},
        {0, 12, 0, Black, "right of a smaller picture"},
        {0, 0, 6, Black, "below a smaller picture"},
        {0, 19, 9, Black, "the button's bottom-right corner"},
        {1, 5, 5, Black, "a button with no picture"},
        {2, 5, 5, Black, "a button whose picture cannot be decoded"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.colour, Pixel(c.button, c.x, c.y)) << c.where << ": expected 0x" << std::hex << c.colour
                                                       << " at (" << std::dec << c.x << ", " << c.y << ")";
}

TEST_F(PicBtnDrawingTest, KeyColourCutsTheShape) {
    const COLORREF Magenta = RGB(255, 0, 255), Olive = RGB(128, 128, 0);
    std::vector<uint8_t> picture = Bmp(20, 10, Olive, POINT{3, 2}, Magenta);
    std::vector<uint8_t> keyed = Bmp(20, 10, Magenta, POINT{5, 5}, Olive);
    Show({Button(&picture, Magenta), Button(&picture, NoColour), Button(&keyed, Magenta)});
    struct {
        int button, x, y;
        bool inside;
    } const cases[] = {
        {0, 3, 2, false}, {0, 4, 2, true}, {0, 2, 2, true},  {0, 0, 0, true},
        {0, 19, 9, true}, {2, 5, 5, true}, {2, 4, 5, false}, {2, 0, 0, false},
    };
    for (const auto& c : cases) {
        HRGN region = CreateRectRgn(0, 0, 0, 0);
        ASSERT_NE(ERROR, GetWindowRgn(w->controls[c.button].window, region))
            << "button " << c.button << " has a region";
        EXPECT_EQ(c.inside, PtInRegion(region, c.x, c.y) != 0)
            << "button " << c.button << " at (" << c.x << ", " << c.y << ")";
        DeleteObject(region);
    }
    HRGN none = CreateRectRgn(0, 0, 0, 0);
    EXPECT_EQ(ERROR, GetWindowRgn(w->controls[1].window, none)) << "no key colour, no region";
    DeleteObject(none);
}

// A record that its kind rejects is found when the button is made, and the
// build leaves nothing behind.
TEST_F(PicBtnDrawingTest, ARecordTheButtonRejectsFailsTheBuild) {
    std::vector<uint8_t> cut = Button(nullptr, NoColour);
    cut.pop_back();
    EXPECT_FALSE(Build({Button(nullptr, NoColour), cut}));
    EXPECT_EQ(nullptr, FindProgramWindow(own.id));
    EXPECT_EQ(nullptr, FindWindowW(WindowClassName, nullptr)) << "a window left on screen";
}

// A button of the test's own, with no handler, hovered: a move at its
// centre, with the button the window under that point.
class CaptureTest : public PicBtnDrawingTest {
protected:
    void SetUp() override {
        Show({Button(nullptr, NoColour)});
        ASSERT_NE(nullptr, w);
        c = &w->controls[0];
        SendMessageA(c->window, WM_MOUSEMOVE, 0, MAKELPARAM(10, 5));
        ASSERT_EQ(VisualOver, c->picBtn.state.visual);
        ASSERT_EQ(c->window, GetCapture());
    }

    Control* c = nullptr;
};

TEST_F(CaptureTest, AnotherWindowTakingTheCaptureEndsTheHover) {
    HWND other = CreateWindowA("STATIC", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    SetCapture(other);
    EXPECT_EQ(VisualNormal, c->picBtn.state.visual);
    ReleaseCapture();
    DestroyWindow(other);
}

// Disabling a window ends its capture.
TEST_F(CaptureTest, DisablingAHoveredButtonEndsTheHover) {
    EnableWindow(c->window, FALSE);
    EXPECT_EQ(nullptr, GetCapture());
    EXPECT_EQ(VisualNormal, c->picBtn.state.visual);
}

// A release outside gives the capture up and leaves the state as it is;
// that release is the button's own, not a loss.
TEST_F(CaptureTest, TheButtonsOwnReleaseIsNoLoss) {
    SendMessageA(c->window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 5));
    ASSERT_EQ(VisualPressed, c->picBtn.state.visual);
    SendMessageA(c->window, WM_LBUTTONUP, 0, MAKELPARAM(-5, -5));
    EXPECT_EQ(nullptr, GetCapture());
    EXPECT_EQ(VisualPressed, c->picBtn.state.visual);
}

}  // namespace

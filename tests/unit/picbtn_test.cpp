// The picture buttons' drawing and hover, on small windows of the test's own.
#include <vector>

#include "tests/unit/main_window.h"

namespace {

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

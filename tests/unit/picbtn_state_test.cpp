#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/kinds/picbtn_state.h"
#include "shell/layout.h"

namespace {

// The values index InputNames, so a new input needs its name at the same position there, as well
// as a branch in Feed.
enum Input {
    MoveOver,
    MoveOverHeld,
    MoveOut,
    MoveOutHeld,
    PressIn,
    PressOut,
    ReleaseIn,
    ReleaseOut,
    Leave,
    LeaveHeld,
    CaptureLost
};

const char* const InputNames[] = {"move over",    "move over held", "move out",       "move out held",
                                  "press inside", "press outside",  "release inside", "release outside",
                                  "leave",        "leave held",     "capture lost"};

// One input and what must hold once its reaction has been applied. The visual numbers are those of
// ButtonVisual: 0 normal, 1 over, 2 pressed.
struct Step {
    Input input;
    int visual;     // expected after the step
    bool captured;  // expected capture after the step
    bool click;
};

// A row's steps share one button, so a step's expectations depend on the steps before it. The
// three flags go to NewButtonState in this order.
struct Case {
    const char* name;
    bool toggle, down, enabled;
    std::vector<Step> steps;
};

// A window's capture as the reactions leave it; a repaint only comes with a
// change of state.
struct Button {
    ButtonState state;
    // Changed only in Feed, and handed to the state functions as an argument; they ask for a
    // change through the reaction's capture field.
    bool captured = false;

    // Runs one input through its state function, checks the reaction against the state before it,
    // and only then carries out the capture request. The caller sees the capture as it stands
    // after the step.
    ButtonReaction Feed(Input input) {
        // Kept because the state function changes the state in place, and the repaint check below
        // needs the old value.
        int before = state.visual;
        ButtonReaction r{};
        switch (input) {
        case MoveOver: r = ButtonPointerMoved(&state, true, false, captured); break;
        // The flags are inside, then held. With the capture taken by a press, moving back inside
        // while held gives pressed (2) again, where a move without the button gives over (1).
        case MoveOverHeld: r = ButtonPointerMoved(&state, true, true, captured); break;
        case MoveOut: r = ButtonPointerMoved(&state, false, false, captured); break;
        case MoveOutHeld: r = ButtonPointerMoved(&state, false, true, captured); break;
        case PressIn: r = ButtonLeftPressed(&state, true, captured); break;
        case PressOut: r = ButtonLeftPressed(&state, false, captured); break;
        // On an enabled button a release inside clicks even without the capture: in the double
        // click row the second release comes with captured false and still expects a click.
        case ReleaseIn: r = ButtonLeftReleased(&state, true, captured); break;
        case ReleaseOut: r = ButtonLeftReleased(&state, false, captured); break;
        case Leave: r = ButtonPointerLeft(&state, false, captured); break;
        // Held is the difference from Leave: the visual state drops to 0 in both, but here a
        // captured button keeps its capture.
        case LeaveHeld: r = ButtonPointerLeft(&state, true, captured); break;
        case CaptureLost:
            captured = false;  // the system has already taken it
            r = ButtonCaptureLost(&state);
            break;
        }
        // This works in both directions. In the first row the second move over leaves the state at
        // 1, so a reaction that still reported a change would fail here.
        EXPECT_EQ(before != state.visual, r.changed) << "a repaint exactly when the state changes";
        // Both capture checks must come before the two lines that apply the request, as they
        // compare it with the capture held until now. After CaptureLost that is already false, so
        // a release asked for in reply fails.
        EXPECT_FALSE(r.capture == CaptureTake && captured) << "takes a capture it already holds";
        EXPECT_FALSE(r.capture == CaptureRelease && !captured) << "releases a capture it does not hold";
        if (r.capture == CaptureTake) captured = true;
        if (r.capture == CaptureRelease) captured = false;
        return r;
    }
};

// One case a row: name, toggle, down, enabled, then the steps, each an input and the
// visual state, capture and click expected after it.
// clang-format off
const Case Cases[] = {
    {"hover then leave", false, false, true,
     {{MoveOver, 1, true, false}, {MoveOver, 1, true, false}, {MoveOut, 0, false, false}}},
    {"press and release inside", false, false, true,
     {{MoveOver, 1, true, false}, {PressIn, 2, true, false}, {ReleaseIn, 0, false, true},
      {MoveOver, 1, true, false}}},
    {"press, out and back held, release inside", false, false, true,
     {{MoveOver, 1, true, false}, {PressIn, 2, true, false}, {MoveOutHeld, 0, true, false},
      {MoveOverHeld, 2, true, false}, {ReleaseIn, 0, false, true}}},
    {"press, out held, release outside", false, false, true,
     {{MoveOver, 1, true, false}, {PressIn, 2, true, false}, {MoveOutHeld, 0, true, false},
      {ReleaseOut, 0, false, false}, {MoveOut, 0, false, false}}},
    // The second press arrives as a double click, which the button ignores.
    {"double click", false, false, true,
     {{MoveOver, 1, true, false}, {PressIn, 2, true, false}, {ReleaseIn, 0, false, true},
      {ReleaseIn, 0, false, true}}},
    {"press without a move first", false, false, true,
     {{PressIn, 2, true, false}, {ReleaseIn, 0, false, true}}},
    {"press outside", false, false, true, {{PressOut, 0, false, false}, {ReleaseOut, 0, false, false}}},
    {"disabled", false, false, false,
     {{MoveOver, 0, false, false}, {PressIn, 0, false, false}, {ReleaseIn, 0, false, false}}},
    {"toggle flips on each release inside", true, false, true,
     {{MoveOver, 0, false, false}, {PressIn, 0, false, false}, {ReleaseIn, 2, false, true},
      {MoveOut, 2, false, false}, {ReleaseIn, 0, false, true}, {ReleaseOut, 0, false, false}}},
    {"toggle starting down", true, true, true, {{ReleaseIn, 0, false, true}, {ReleaseIn, 2, false, true}}},
    {"disabled toggle", true, false, false, {{ReleaseIn, 0, false, false}}},
    // Straight out of the window: the leave notice is the only report.
    {"hover then leave the window", false, false, true,
     {{MoveOver, 1, true, false}, {Leave, 0, false, false}}},
    {"leave notice after a move out", false, false, true,
     {{MoveOver, 1, true, false}, {MoveOut, 0, false, false}, {Leave, 0, false, false}}},
    // A held button keeps the capture, which then sees every move and the release.
    {"press, leave held, release outside", false, false, true,
     {{MoveOver, 1, true, false}, {PressIn, 2, true, false}, {LeaveHeld, 0, true, false},
      {ReleaseOut, 0, false, false}}},
    {"press, leave held, back held, release inside", false, false, true,
     {{PressIn, 2, true, false}, {LeaveHeld, 0, true, false}, {MoveOverHeld, 2, true, false},
      {ReleaseIn, 0, false, true}}},
    {"disabled, leave", false, false, false, {{MoveOver, 0, false, false}, {Leave, 0, false, false}}},
    {"capture lost while hovered, then hovered again", false, false, true,
     {{MoveOver, 1, true, false}, {CaptureLost, 0, false, false}, {MoveOver, 1, true, false}}},
    {"capture lost while pressed", false, false, true,
     {{MoveOver, 1, true, false}, {PressIn, 2, true, false}, {CaptureLost, 0, false, false}}},
    {"toggle keeps its down state when the capture goes", true, true, true,
     {{CaptureLost, 2, false, false}, {Leave, 2, false, false}}},
};
// clang-format on

TEST(PicBtnState, Sequences) {
    for (const Case& c : Cases) {
        // Each row gets a fresh button, with captured false from its default, so no state carries
        // over between rows.
        Button b{NewButtonState(c.toggle, c.down, c.enabled)};
        std::string trail = c.name;
        for (const Step& s : c.steps) {
            // The trail grows by a step at a time, so a failure shows the row's name and the
            // inputs up to the failing one, such as "double click / move over / press inside".
            trail += std::string(" / ") + InputNames[s.input];
            SCOPED_TRACE(trail);
            // Fed after the trace is set, so that the checks inside Feed report the trail too.
            ButtonReaction r = b.Feed(s.input);
            EXPECT_EQ(s.visual, b.state.visual);
            EXPECT_EQ(s.captured, b.captured);
            EXPECT_EQ(s.click, r.click);
        }
    }
}

TEST(PicBtnState, StartsNormalUnlessAToggleIsDown) {
    EXPECT_EQ(VisualNormal, NewButtonState(false, true, true).visual) << "down is ignored in push mode";
    EXPECT_EQ(VisualPressed, NewButtonState(true, true, true).visual);
    EXPECT_EQ(VisualNormal, NewButtonState(true, false, true).visual);
}

// A move while disabled gives up a capture taken before, and keeps the state.
TEST(PicBtnState, DisablingWhileHoveredReleasesOnTheNextMove) {
    Button b{NewButtonState(false, false, true)};
    b.Feed(MoveOver);
    // Set directly, so no reaction runs at this point and the capture from the hover is still
    // held. The next move has to ask for its release, while the visual state stays over and no
    // repaint is reported.
    b.state.enabled = false;
    b.Feed(MoveOver);
    EXPECT_FALSE(b.captured);
    EXPECT_EQ(VisualOver, b.state.visual);
}

TEST(PicBtnState, PictureChoice) {
    // The set of pictures present is a mask with one bit per slot, the bit number being the slot's
    // own value.
    const unsigned normal = 1u << PictureNormal, over = 1u << PictureOver, pressed = 1u << PicturePressed,
                   disabled = 1u << PictureDisabled, all = normal | over | pressed | disabled;
    struct {
        int visual;
        bool enabled;
        unsigned present;
        int slot;
    } const cases[] = {
        {0, true, all, PictureNormal},
        {1, true, all, PictureOver},
        {2, true, all, PicturePressed},
        {1, false, all, PictureDisabled},
        {0, false, all, PictureDisabled},
        {2, true, normal | over, PictureNormal},  // this program's buttons, pressed
        {1, true, normal | over, PictureOver},
        {1, false, normal | over, PictureOver},  // disabled without its picture
        {1, true, 0, PictureNormal},             // nothing at all: drawn black
        {1, true, over, PictureOver},
        {2, true, over, PictureNormal},
    };
    for (const auto& c : cases) {
        // The visual state is set directly, which allows pairs such as over and disabled without
        // playing inputs to reach them.
        ButtonState b{(ButtonVisual)c.visual, false, false, c.enabled};
        EXPECT_EQ(c.slot, ButtonPictureSlot(b, c.present))
            << "state " << c.visual << (c.enabled ? " enabled" : " disabled") << ", pictures 0x" << std::hex
            << c.present;
    }
}

// Runs are half-open: start is the first kept pixel and end is one past the last. K, P, P, K, P
// gives {1, 3} and {4, 5}.
TEST(PicBtnState, KeptRuns) {
    const uint32_t K = 0x00FF00FF, P = 0x00102030;
    struct {
        std::vector<uint32_t> row;
        std::vector<PixelRun> runs;
    } const cases[] = {
        {{P, P, P}, {{0, 3}}},
        {{K, K, K}, {}},
        {{K, P, P, K, P}, {{1, 3}, {4, 5}}},
        {{P, K, K, P}, {{0, 1}, {3, 4}}},
        {{}, {}},
    };
    for (const auto& c : cases) {
        std::vector<PixelRun> got;
        int width = (int)c.row.size();
        // Each search resumes at the end of the last run, and a start at or past the width means
        // that none is left. A row wholly of the key colour and an empty row therefore never enter
        // the body.
        for (PixelRun r = NextKeptRun(c.row.data(), width, 0, K); r.start < width;
             r = NextKeptRun(c.row.data(), width, r.end, K))
            got.push_back(r);
        // An assertion rather than an expectation, because the loop below indexes both lists by
        // the same number.
        ASSERT_EQ(c.runs.size(), got.size()) << "runs of a row of " << width;
        for (size_t i = 0; i < got.size(); i++) {
            EXPECT_EQ(c.runs[i].start, got[i].start) << "run " << i;
            EXPECT_EQ(c.runs[i].end, got[i].end) << "run " << i;
        }
    }
}

}  // namespace

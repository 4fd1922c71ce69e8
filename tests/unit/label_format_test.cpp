#include <gtest/gtest.h>

#include "shell/kinds/label_format.h"

namespace {

// DrawText's documented values, written out so that the header's are checked.
enum : uint32_t {
    DtLeft = 0x00,
    DtCenter = 0x01,
    DtRight = 0x02,
    DtTop = 0x00,
    DtVCenter = 0x04,
    DtBottom = 0x08,
    DtWordBreak = 0x10,
    DtSingleLine = 0x20,
};

TransLabelSettings Settings(uint32_t effect, uint32_t colour, uint32_t h, uint32_t v, uint32_t multiLine) {
    TransLabelSettings s{};
    s.effect = (LabelEffect)effect;
    s.textColour = colour;
    s.horizontalAlign = (LabelAlign)h;
    s.verticalAlign = (LabelAlign)v;
    s.multiLine = multiLine;
    return s;
}

TEST(LabelFormat, AlignmentsAndLines) {
    struct {
        uint32_t h, v, multiLine, format;
    } const cases[] = {
        {0, 0, 0, DtLeft | DtTop | DtSingleLine},
        {0, 1, 0, DtLeft | DtVCenter | DtSingleLine},  // the defaults
        {0, 2, 0, DtLeft | DtBottom | DtSingleLine},
        {1, 0, 0, DtCenter | DtTop | DtSingleLine},
        {1, 1, 0, DtCenter | DtVCenter | DtSingleLine},
        {1, 2, 0, DtCenter | DtBottom | DtSingleLine},
        {2, 0, 0, DtRight | DtTop | DtSingleLine},
        {2, 1, 0, DtRight | DtVCenter | DtSingleLine},
        {2, 2, 0, DtRight | DtBottom | DtSingleLine},
        // Several lines start at the top whatever the vertical alignment.
        {0, 1, 1, DtLeft | DtTop | DtWordBreak},
        {1, 2, 1, DtCenter | DtTop | DtWordBreak},
        {2, 0, 1, DtRight | DtTop | DtWordBreak},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.format, LabelTextFormat(Settings(0, 0, c.h, c.v, c.multiLine)))
            << "horizontal " << c.h << ", vertical " << c.v << ", multi-line " << c.multiLine;
    }
}

TEST(LabelFormat, EffectPasses) {
    const uint32_t Red = 0x000000FF, White = 0x00FFFFFF, Black = 0;
    struct {
        uint32_t effect;
        int count;
        TextPass passes[2];
    } const cases[] = {
        {0, 1, {{0, 0, Red}}},
        {1, 2, {{1, 1, White}, {0, 0, Red}}},  // engraved
        {2, 2, {{0, 0, White}, {1, 1, Red}}},  // raised
        {3, 2, {{2, 2, Black}, {0, 0, Red}}},  // shadow
    };
    for (const auto& c : cases) {
        TextPass got[MaxTextPasses];
        ASSERT_EQ(c.count, LabelTextPasses(Settings(c.effect, Red, 0, 1, 0), got)) << "effect " << c.effect;
        for (int i = 0; i < c.count; i++) {
            EXPECT_EQ(c.passes[i].dx, got[i].dx) << "effect " << c.effect << ", pass " << i;
            EXPECT_EQ(c.passes[i].dy, got[i].dy) << "effect " << c.effect << ", pass " << i;
            EXPECT_EQ(c.passes[i].colour, got[i].colour) << "effect " << c.effect << ", pass " << i;
        }
    }
}

}  // namespace

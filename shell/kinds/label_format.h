// How a transparent label lays out and draws its text, from its settings.
#pragma once
#include <stdint.h>

#include "shell/layout.h"

// DrawText's own format values, so the format passes straight through.
enum TextFormat : uint32_t {
    TextLeft = 0x00,
    TextCentre = 0x01,
    TextRight = 0x02,
    TextTop = 0x00,
    TextVCentre = 0x04,
    TextBottom = 0x08,
    TextWordBreak = 0x10,
    TextSingleLine = 0x20,
};

uint32_t LabelTextFormat(const TransLabelSettings& settings);

constexpr uint32_t White = 0x00FFFFFF, Black = 0x00000000;

// One drawing of the text, offset from the client rectangle, in a colour.
struct TextPass {
    int dx, dy;
    uint32_t colour;
};
constexpr int MaxTextPasses = 2;

// The passes in drawing order: the effect's first, the text itself last.
int LabelTextPasses(const TransLabelSettings& settings, TextPass passes[MaxTextPasses]);

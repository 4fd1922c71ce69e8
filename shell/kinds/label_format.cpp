/*
 * Turns a label's settings into what painting needs: one DrawText format value, and the one or two
 * offset drawings of the text that make up its effect.
 */
#include "shell/kinds/label_format.h"

uint32_t LabelTextFormat(const TransLabelSettings& s) {
    static const uint32_t horizontal[] = {TextLeft, TextCentre, TextRight};
    static const uint32_t vertical[] = {TextTop, TextVCentre, TextBottom};
    // The alignments index these tables unchecked, so they must lie in 0 to 2;
    // ReadTransLabelSettings clamps them to that.
    uint32_t format = horizontal[s.horizontalAlign];
    // DrawText centres or bottoms text vertically only on a single line, so wrapped text starts at
    // the top.
    if (s.multiLine == 1) return format | TextWordBreak | TextTop;
    return format | TextSingleLine | vertical[s.verticalAlign];
}

int LabelTextPasses(const TransLabelSettings& s, TextPass passes[MaxTextPasses]) {
    TextPass text = {0, 0, s.textColour};
    switch (s.effect) {
    case EffectEngraved: passes[0] = TextPass{1, 1, White}; break;
    case EffectRaised:  // the highlight stays put and the text sinks by one
        passes[0] = TextPass{0, 0, White};
        text = TextPass{1, 1, s.textColour};
        break;
    case EffectShadow: passes[0] = TextPass{2, 2, Black}; break;
    default: passes[0] = text; return 1;
    }
    passes[1] = text;
    return 2;
}

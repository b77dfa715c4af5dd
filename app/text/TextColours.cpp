// Labels on coloured areas: the theme's base colour that stays readable on
// a background, the darker shades of a selected item, and a label cut to
// fit a width. None of them keeps state or changes anything.
#include <algorithm>
#include <cstdint>

#include "app/core/Calls.h"
#include "app/core/Contrast.h"
#include "app/core/Scripts.h"

using namespace tovarin::rt;

namespace {

struct Rgb {
    double r, g, b;
};
Rgb Channels(const ZVRValue& colour) {
    const ZVRValue whole{double(int64_t(Number(colour)))};
    return {Number(Call(g_Func_colour_get_red, {whole})), Number(Call(g_Func_colour_get_green, {whole})),
            Number(Call(g_Func_colour_get_blue, {whole}))};
}

}  // namespace

// Of the theme's two base colours the one that contrasts more with the
// background; white or black (whichever contrasts more) where neither
// reads at 4.5:1. A brightness threshold of 150 chose by how bright the
// background looks, not by how the text reads on it: the dark theme's
// dark grey on its red (2.1:1) and on its accent (3.0:1), black-on-green
// choices turned white, and so on. The dark theme's base colours (grey 34
// and grey 223) leave mid colours under 4.5:1 with either of them.
TOVARIN_SCRIPT_SIGNATURE(ktl_Script_sc_text_color) {
    (void)self, (void)other;
    using tovarin::core::ColourBits;
    using tovarin::core::ContrastRatio;
    const uint32_t background = ColourBits(Number(Argument(argc, args, 0), 0));
    const ZVRValue primary = Global("primary"_held), inverse = Global("primary_inverse"_held);
    const double onPrimary = ContrastRatio(ColourBits(Number(primary, 0)), background);
    const double onInverse = ContrastRatio(ColourBits(Number(inverse, 0)), background);
    if (std::max(onPrimary, onInverse) >= tovarin::core::kReadableContrast)
        return Return(result, onPrimary > onInverse ? primary : inverse);
    constexpr double kWhite = 0xFFFFFF, kBlack = 0;
    const bool white = ContrastRatio(uint32_t(kWhite), background) >= ContrastRatio(uint32_t(kBlack), background);
    return Return(result, Num(white ? kWhite : kBlack));
}
TOVARIN_GLOBAL_SCRIPT(sc_text_color)

namespace {

// A shade of the same hue and saturation: the value drops by `share` of how
// far the colour's perceived brightness lies below full, so bright colours
// change little and dark ones go towards black.
ZVRValue SelectedShade(const ZVRValue& colour, double share) {
    const Rgb c = Channels(colour);
    const double perceived =
        Number(Call(g_Func_sqrt, {ZVRValue{c.r * c.r * 0.299 + c.g * c.g * 0.587 + c.b * c.b * 0.114}}));
    const double value = Number(Call(g_Func_colour_get_value, {colour})) - (255 - perceived) * share;
    return Call(g_Func_make_color_hsv,
                {Call(g_Func_colour_get_hue, {colour}), Call(g_Func_colour_get_saturation, {colour}), ZVRValue{value}});
}

constexpr double kSelectedShare = 0.3;
constexpr double kSelectedDarkerShare = 0.6;

}  // namespace

// Dark colours lose up to 76.5 of their value.
TOVARIN_SCRIPT_SIGNATURE(ktl_Script_sc_color_selected) {
    (void)self, (void)other;
    return Return(result, SelectedShade(Argument(argc, args, 0), kSelectedShare));
}
TOVARIN_GLOBAL_SCRIPT(sc_color_selected)

// Dark colours lose up to 153 of their value.
TOVARIN_SCRIPT_SIGNATURE(ktl_Script_sc_color_selected_darker) {
    (void)self, (void)other;
    return Return(result, SelectedShade(Argument(argc, args, 0), kSelectedDarkerShare));
}
TOVARIN_GLOBAL_SCRIPT(sc_color_selected_darker)

// The longest start of the text that fits the width in the current font,
// found by dropping its last character until it fits: no ellipsis, and ""
// when not even the first character fits (or the width is negative).
TOVARIN_SCRIPT_SIGNATURE(ktl_Script_sc_text_clip) {
    (void)other;
    ZVRValue text = Argument(argc, args, 0);
    const ZVRValue& width = Argument(argc, args, 1);
    while (Call(g_Func_string_width, {text}, self) > width) {
        const double length = Number(Call(g_Func_string_length, {text}, self));
        if (length <= 0) break;
        text = Call(g_Func_string_copy, {text, Num(1), Num(length - 1)}, self);
    }
    return Return(result, text);
}
TOVARIN_GLOBAL_SCRIPT(sc_text_clip)

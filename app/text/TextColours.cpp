// Colours for labels on coloured areas: the theme's base colour that stays
// readable on a background, and the darker shade of a selected item.
#include "app/core/Calls.h"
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

// Above a luminance of 150 the darker base colour, else the lighter one.
TOVARIN_SCRIPT_SIGNATURE(ktl_Script_sc_text_color) {
    (void)self, (void)other;
    const Rgb c = Channels(Argument(argc, args, 0));
    const double luminance = c.r * 0.299 + c.g * 0.587 + c.b * 0.114;
    const bool dark = Truthy(Global("dark_mode"));
    const bool primary = dark ? luminance > 150 : luminance <= 150;
    return Return(result, Global(primary ? "primary" : "primary_inverse"));
}
TOVARIN_GLOBAL_SCRIPT(sc_text_color)

// Dark colours lose up to 153 of their value, bright ones little.
TOVARIN_SCRIPT_SIGNATURE(ktl_Script_sc_color_selected_darker) {
    (void)self, (void)other;
    const ZVRValue& colour = Argument(argc, args, 0);
    const Rgb c = Channels(colour);
    const double perceived =
        Number(Call(g_Func_sqrt, {ZVRValue{c.r * c.r * 0.299 + c.g * c.g * 0.587 + c.b * c.b * 0.114}}));
    const double value = Number(Call(g_Func_colour_get_value, {colour})) - (255 - perceived) * 0.6;
    return Return(result, Call(g_Func_make_color_hsv, {Call(g_Func_colour_get_hue, {colour}),
                                                       Call(g_Func_colour_get_saturation, {colour}), ZVRValue{value}}));
}
TOVARIN_GLOBAL_SCRIPT(sc_color_selected_darker)

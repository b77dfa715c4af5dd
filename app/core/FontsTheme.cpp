// The text size and the colour theme turned into the globals every screen
// draws with.
#include <cmath>

#include "app/core/AppIndices.h"
#include "app/core/Calls.h"
#include "app/core/Contrast.h"
#include "app/core/DirectDrawState.h"
#include "app/core/Scripts.h"

using namespace tovarin::rt;

namespace {

// The row of `fonts` for a text size. The preferences page offers 10 to 16;
// a stored size outside that (or not a number) must still pick real fonts,
// so it takes the nearest row, and the default size when it is no number.
int FontRow(const ZVRValue& fontSize) {
    double size = 0;
    if (!NumberOf(fontSize, &size) || std::isnan(size)) size = kDefaultFontSize;
    size = std::round(size);
    if (size < kSmallestFontSize) size = kSmallestFontSize;
    if (size > kLargestFontSize) size = kLargestFontSize;
    return int(size) - kSmallestFontSize;
}

constexpr double kDarkPrimary = 2236962, kLightPrimary = 16777215;
constexpr double kAccentSaturation = 150, kDarkAccentValue = 130, kLightAccentValue = 95;
constexpr double kChannelTop = 255;

ZVRValue Hsv(double hue, double saturation, double value) {
    return Call(g_Func_make_color_hsv, {Num(hue), Num(saturation), Num(value)});
}

double RatioOn(const ZVRValue& colour, double page) {
    return tovarin::core::ContrastRatio(tovarin::core::ColourBits(Number(colour, 0)), tovarin::core::ColourBits(page));
}

// The accent's saturation and value for its hue: the theme's (150 and 130
// dark, 150 and 95 light), moved as little as it takes for the accent to
// read at 4.5:1 on the page colour, as the titles, labels and links drawn
// in it must. The dark theme's 130 left most hues near 3:1 on its grey
// page: its value rises, then (hues too dark at full value, as blue) its
// saturation falls; the light theme's value falls. Only the hue is the
// user's, so nothing stored changes.
void ReadableAccent(double hue, bool dark, double* saturation, double* value) {
    const double page = dark ? kDarkPrimary : kLightPrimary;
    double s = kAccentSaturation, v = dark ? kDarkAccentValue : kLightAccentValue;
    while (RatioOn(Hsv(hue, s, v), page) < tovarin::core::kReadableContrast) {
        if (dark && v < kChannelTop)
            ++v;
        else if (dark && s > 0)
            --s;
        else if (!dark && v > 0)
            --v;
        else
            break;
    }
    *saturation = s, *value = v;
}

}  // namespace

TOVARIN_SCRIPT_SIGNATURE(ktl_Script_sc_fonts_set) {
    (void)other, (void)argc, (void)args;
    const ZVRValue row = Element(Global("fonts"_held), FontRow(Global("font_size"_held)));
    SetGlobal("font_main", Element(row, 0));
    SetGlobal("font_main_bold", Element(row, 1));
    SetGlobal("font_button", Element(row, 2));
    SetGlobal("font_button_bold", Element(row, 3));
    SetDrawFont(Global("font_main"_held), self);
    const double m = Number(Call(g_Func_string_height, {Text("M")}, self));

    const double heightMax = std::floor(m);
    const double heightMin = std::floor(heightMax / 2);
    const double heightMid = std::floor(heightMax * 4 / 3);
    SetGlobal("event_height_max", Num(heightMax));
    SetGlobal("event_height_min", Num(heightMin));
    SetGlobal("height_mid", Num(heightMid));
    SetGlobal("default_button_width", Num(heightMax * 4));
    SetGlobal("ob_calendar_course_selector_width", Num(heightMid * 10));
    SetGlobal("calendar_course_selector_show_room_width", Num(heightMax * 43));
    SetGlobal("calendar_view_picker_show_year_room_width", Num(heightMax * 33));
    SetGlobal("calendar_view_picker_show_room_width", Num(heightMax * 31));
    SetGlobal("general_header_height", Num(heightMid));

    // The records' bars follow the new line height. A record shown as bars
    // only keeps a bar's height: given the two-line height, its chips would
    // open a second line until the room laid itself out again.
    const ZVRValue bar = Global("event_height_min"_held);
    const double barHeight = Number(bar);
    auto resize = [&](const ZVRValue& record) {
        SetInstanceVariable(record, "event_height_bar", bar);
        SetInstanceVariable(record, "event_height_original", Num(barHeight * 2 + 2));
        const bool barsOnly = Truthy(InstanceVariable(record, "bars_only"));
        SetInstanceVariable(record, "event_height", barsOnly ? bar : Num(barHeight * 2 + 2));
    };
    ForEachInstance(kObjectCourse, resize);
    ForEachInstance(kObjectCalendar, resize);

    // The dashboard lays itself out once, on entry; the other rooms pick
    // the sizes up at their next layout.
    if (Number(BuiltinVariable("room"_held, self), -1) == kRoomDashboard) Call(g_Func_room_restart, {}, self);
    return result;
}
TOVARIN_GLOBAL_SCRIPT(sc_fonts_set)

TOVARIN_SCRIPT_SIGNATURE(ktl_Script_sc_dark_mode) {
    (void)other, (void)argc, (void)args;
    const bool dark = Truthy(Global("dark_mode"_held));
    if (dark) {
        SetGlobal("primary", Num(kDarkPrimary));
        SetGlobal("primary_inverse", Call(g_Func_merge_colour, {Num(16777215), Num(8421504), Num(0.25)}));
    } else {
        SetGlobal("primary", Num(kLightPrimary));
        SetGlobal("primary_inverse", Num(0));
    }
    // The user's accent keeps its hue; the theme gives saturation and value,
    // as far as the accent still reads on the page.
    const double hue = Number(Call(g_Func_colour_get_hue, {Global("accent"_held)}), 0);
    double saturation = kAccentSaturation, value = kLightAccentValue;
    ReadableAccent(hue, dark, &saturation, &value);
    SetGlobal("accent_saturation", Num(saturation));
    SetGlobal("accent_value", Num(value));
    SetGlobal("accent", Hsv(hue, saturation, value));
    if (dark) {
        SetGlobal("blue", Call(g_Func_merge_colour, {Num(16711680), Num(16777215), Num(0.4)}));
        SetGlobal("alpha_highlight", Num(0.2));
        const ZVRValue background = Call(g_Func_layer_background_get_id, {Text("Background")}, self);
        Call(g_Func_layer_background_blend, {background, Global("primary"_held)}, self);
    } else {
        // The room keeps its tint until the next room start repaints it.
        SetGlobal("blue", Num(16711680));
        SetGlobal("alpha_highlight", Num(0.1));
    }
    return result;
}
TOVARIN_GLOBAL_SCRIPT(sc_dark_mode)

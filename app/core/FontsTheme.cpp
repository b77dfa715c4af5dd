// The text size and the colour theme turned into the globals every screen
// draws with.
#include <cmath>

#include "app/core/AppIndices.h"
#include "app/core/Calls.h"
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

}  // namespace

TOVARIN_SCRIPT_SIGNATURE(ktl_Script_sc_fonts_set) {
    (void)other, (void)argc, (void)args;
    const ZVRValue row = Element(Global("fonts"), FontRow(Global("font_size")));
    SetGlobal("font_main", Element(row, 0));
    SetGlobal("font_main_bold", Element(row, 1));
    SetGlobal("font_button", Element(row, 2));
    SetGlobal("font_button_bold", Element(row, 3));
    Call(g_Func_draw_set_font, {Global("font_main")}, self);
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
    const ZVRValue bar = Global("event_height_min");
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
    if (Number(BuiltinVariable("room", self), -1) == kRoomDashboard) Call(g_Func_room_restart, {}, self);
    return result;
}
TOVARIN_GLOBAL_SCRIPT(sc_fonts_set)

TOVARIN_SCRIPT_SIGNATURE(ktl_Script_sc_dark_mode) {
    (void)other, (void)argc, (void)args;
    const bool dark = Truthy(Global("dark_mode"));
    if (dark) {
        SetGlobal("primary", Num(2236962));
        SetGlobal("primary_inverse", Call(g_Func_merge_colour, {Num(16777215), Num(8421504), Num(0.25)}));
        SetGlobal("accent_saturation", Num(150));
        SetGlobal("accent_value", Num(130));
    } else {
        SetGlobal("primary", Num(16777215));
        SetGlobal("primary_inverse", Num(0));
        SetGlobal("accent_saturation", Num(150));
        SetGlobal("accent_value", Num(95));
    }
    // The user's accent keeps its hue; the theme gives saturation and value.
    SetGlobal("accent", Call(g_Func_make_color_hsv, {Call(g_Func_colour_get_hue, {Global("accent")}),
                                                     Global("accent_saturation"), Global("accent_value")}));
    if (dark) {
        SetGlobal("blue", Call(g_Func_merge_colour, {Num(16711680), Num(16777215), Num(0.4)}));
        SetGlobal("alpha_highlight", Num(0.2));
        const ZVRValue background = Call(g_Func_layer_background_get_id, {Text("Background")}, self);
        Call(g_Func_layer_background_blend, {background, Global("primary")}, self);
    } else {
        // The room keeps its tint until the next room start repaints it.
        SetGlobal("blue", Num(16711680));
        SetGlobal("alpha_highlight", Num(0.1));
    }
    return result;
}
TOVARIN_GLOBAL_SCRIPT(sc_dark_mode)

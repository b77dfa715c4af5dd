// What the month span tests share: a live surface for the month view (the
// one its own draw begin makes), spans made straight from their fields and
// segments, and pixel reads of a surface.
#pragma once

#include <cstdint>
#include <string>

#include "tests/app/month/MonthScene.h"

namespace spanscene {

using namespace monthscene;

constexpr double kColour = 0xC08040;
constexpr double kHeight = 16;
constexpr uint32_t kGrey = 0x808080;

// The month view's surface, live and cleared to the page colour.
inline ZVRValue MonthSurface() {
    const ZVRValue month = First(kMonth);
    ZVRValue surface = Get(month, "surface");
    if (!Number(apptest::Builtin("surface_exists", {surface}))) {
        surface = apptest::Builtin("surface_create",
                                   {N(Num(month, "w") + 2), N(Num(month, "h") + Num(month, "header_h") + 2)});
        Set(month, "surface", surface);
    }
    apptest::Builtin("surface_set_target", {surface});
    apptest::Builtin("draw_clear", {Global("primary")});
    apptest::Builtin("surface_reset_target", {});
    return surface;
}

inline uint32_t Pixel(const ZVRValue& surface, double x, double y) {
    return uint32_t(Number(apptest::Builtin("surface_getpixel", {surface, N(x), N(y)})));
}

// A shown calendar of the test colour and one-row height.
inline ZVRValue PaintCalendar(bool barsOnly = false) {
    const ZVRValue calendar = Calendar("c1");
    Set(calendar, "color", N(kColour));
    Set(calendar, "event_height", N(kHeight));
    Set(calendar, "bars_only", B(barsOnly));
    return calendar;
}

// A segment row: x, y, width, continued before / after, row, first and last cell.
inline ZVRValue Segment(double x, double y, double w, bool before = false, bool after = false, double row = 0,
                        double first = 10, double last = 10) {
    return Array({N(x), N(y), N(w), B(before), B(after), N(row), N(first), N(last)});
}

// A grid span of the calendar with the given segments, ending in the future.
inline ZVRValue SpanWith(const ZVRValue& calendar, const ZVRValue& segments, double startTime = 600,
                         double endTime = 660, const char* title = "") {
    const ZVRValue span = Make(kSpan);
    const double today = Number(Global("today"));
    Set(span, "calendar", calendar);
    Set(span, "start_date", N(today));
    Set(span, "end_date", N(today + 5));
    Set(span, "start_time", N(startTime));
    Set(span, "end_time", N(endTime));
    Set(span, "title", Text(title));
    Set(span, "draw_array", segments);
    return span;
}

}  // namespace spanscene

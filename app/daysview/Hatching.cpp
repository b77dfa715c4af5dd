// The hatch band and the day-off test shared by the days view's strips.
#include "app/daysview/Hatching.h"

#include <algorithm>

#include "app/core/CalendarUnits.h"
#include "app/core/Calls.h"
#include "app/core/LocalDate.h"
#include "app/daysview/HeaderControls.h"

using namespace tovarin::rt;

namespace tovarin::daysview {

namespace {
// Draws the slanted shading line by line and works out which minutes and weekdays count as time
// off. The functions keep no state between calls, so a changed global shows at the next call.
constexpr double kHighlightTimes = 5;
}

void HatchBand(double xl, double bw, double height) {
    if (!(bw > 0)) return;
    // g is where a line, extended, meets the left edge. With bw 30 and height 100, g = 10 runs
    // from (xl + 10, 0) to (xl, 10), g = 50 from (xl + 30, 20) to (xl, 50), and g = 120 from (xl +
    // 30, 90) to (xl + 20, 100).
    for (double g = 0; g < height + bw; g += kHatchGap) {
        if (g < bw)
            Call(g_Func_draw_line, {Num(xl + g), Num(0), Num(xl), Num(g)});
        else if (g <= height)
            Call(g_Func_draw_line, {Num(xl + bw), Num(g - bw), Num(xl), Num(g)});
        else
            Call(g_Func_draw_line, {Num(xl + bw), Num(g - bw), Num(xl + g - height), Num(height)});
    }
}

std::vector<double> OutsideSchool(double schoolStart, double schoolEnd, const std::vector<double>& breaks) {
    std::vector<double> list{schoolStart, schoolEnd};
    // The k + 1 bound skips a last start that has no end.
    for (size_t k = 0; k + 1 < breaks.size(); k += 2) {
        const double bs = breaks[k], be = breaks[k + 1];
        if (bs > list.front()) {
            if (be < schoolEnd)
                list.insert(list.end() - 1, {bs, be});
            else
                list.back() = std::min(bs, list.back());
        } else {
            // The max keeps a break that ended before school from pulling the start back: with a
            // start of 480, a break 470-500 gives 500 and 400-450 leaves 480.
            list.front() = std::max(be, list.front());
        }
    }
    // Until here the pairs are the stretches in school; adding the day's two ends shifts the
    // pairing to the gaps. School 480-900 with a break 600-620 goes from 480, 600, 620, 900 to (0,
    // 480), (600, 620), (900, 1440).
    list.insert(list.begin(), 0);
    list.push_back(kMinutesPerDay);
    return list;
}

double HatchAlpha() { return std::clamp(GlobalNumber("alpha_highlight") * kHighlightTimes, 0.0, 1.0); }

bool DayOff(double date) {
    const ZVRValue week = Global("weekday_off_default"_held);
    const int weekday = core::WeekdayOf(date);
    // The kind and range tests come before the element read, so a global that is no array, or one
    // too short for the weekday, means the day is not off.
    return KIND_OF(&week) == KIND_ARRAY && weekday >= 0 && weekday < Length(week) && Truthy(Element(week, weekday));
}

}  // namespace tovarin::daysview

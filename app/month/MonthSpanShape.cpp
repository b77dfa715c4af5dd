// The month span's segments and rectangles, the day window's rectangle and
// the day cell under a point.
#include "app/month/MonthSpanShape.h"

#include <algorithm>
#include <cmath>

#include "app/core/AppIndices.h"
#include "app/core/Calls.h"
#include "app/core/InstanceFields.h"
#include "app/month/MonthGrid.h"

using namespace tovarin::rt;

namespace tovarin::month {

namespace {
// A laid-out row carries eight values in the order of the `Segment` fields, from `left` to
// `lastCell`.
constexpr int kSegmentValues = 8;
}

// Reads the rows in order and copies each into a `Segment`, so callers hold plain values and not
// the live array.
std::vector<Segment> SegmentsOf(CInstance* span) {
    std::vector<Segment> out;
    const ZVRValue rows = FieldOf(span, "draw_array"_held);
    for (int i = 0; i < Length(rows); ++i) {
        const ZVRValue r = Element(rows, i);
        // Both conditions matter: a short row starting with -1 marks a span that is not laid out,
        // while a full row whose left happens to be -1 is still a segment. The marker ends the
        // list, so rows after it are not read.
        if (Number(Element(r, 0), -1) == -1 && Length(r) < kSegmentValues) break;
        out.push_back({Number(Element(r, 0)), Number(Element(r, 1)), Number(Element(r, 2)), Truthy(Element(r, 3)),
                       Truthy(Element(r, 4)), Number(Element(r, 5)), Number(Element(r, 6)), Number(Element(r, 7))});
    }
    return out;
}

bool IsCopy(CInstance* span) { return ObjectOf(span) == kObjectMonthEventDayWindow; }

// With the values Create sets for a row height of 20, `y` is 70 and `header_h` 50, so a grid
// span's origin lies at y = 20.
Origin OriginOf(CInstance* span, CInstance* month) {
    if (IsCopy(span) || !month) return {};
    return {NumberField(month, "x"_held), NumberField(month, "y"_held) - NumberField(month, "header_h"_held)};
}

double SpanHeight(CInstance* span) { return NumberField(InstanceOf(FieldOf(span, "calendar"_held)), "event_height"); }

// Painting writes `indent`, so this test follows the bar as last painted. With left 100, width 200
// and indent 10, the right edge is 290 when the event ends here and 300 when it goes on.
bool InSegment(CInstance* span, const Segment& s, Origin o, double dy, double px, double py) {
    const double right = o.x + s.left + s.width - (s.after ? 0 : NumberField(span, "indent"_held));
    const double top = o.y + s.top + dy;
    return px >= o.x + s.left && px <= right && py >= top && py <= top + SpanHeight(span);
}

// Must stay the exact opposite of the row test in the span's painting, or invisible bars would
// take clicks. With `items_max_shown` at 4, rows 0 to 2 show, and row 3 only for a bars-only
// calendar.
bool Hidden(CInstance* span, const Segment& s, CInstance* month) {
    const double k = FlagField(InstanceOf(FieldOf(span, "calendar"_held)), "bars_only") ? 0 : 1;
    return s.row + k >= NumberField(month, "items_max_shown"_held);
}

bool WindowVisible(CInstance* window) { return window && FlagField(window, "visible"_held); }

bool InWindow(CInstance* window, double px, double py) {
    if (!WindowVisible(window)) return false;
    const double x = NumberField(window, "x"_held), y = NumberField(window, "y"_held);
    return px >= x && px <= x + NumberField(window, "w"_held) && py >= y && py <= y + NumberField(window, "h"_held);
}

// The rectangle starts at `y`, so the `header_h` strip above it, where the segments' origin lies,
// is outside.
bool InMonth(CInstance* month, double px, double py) {
    if (!month) return false;
    const double x = NumberField(month, "x"_held), y = NumberField(month, "y"_held);
    return px >= x && px <= x + NumberField(month, "w"_held) && py >= y && py <= y + NumberField(month, "h"_held);
}

// The caps are needed because `InMonth` accepts the right and bottom edges, where the division
// gives column 7 or row 6. On the bottom edge in column 2 the sum is 2 + 42 = 44, which becomes
// 41.
double ClickCell(CInstance* month, double px, double py) {
    const double c =
        std::min(std::floor((px - NumberField(month, "x"_held)) / (NumberField(month, "w"_held) / kColumns)),
                 double(kColumns - 1));
    const double r = std::floor((py - NumberField(month, "y"_held)) / (NumberField(month, "h"_held) / kWeekRows));
    return std::min(c + kColumns * r, double(kCells - 1));
}

// Column and row are clamped separately, so a point outside keeps its other coordinate: just left
// of the third row gives cell 14, where `ClickCell` gives 13.
double NearestCell(CInstance* month, double px, double py) {
    const double c = std::floor((px - NumberField(month, "x"_held)) / (NumberField(month, "w"_held) / kColumns));
    const double r = std::floor((py - NumberField(month, "y"_held)) / (NumberField(month, "h"_held) / kWeekRows));
    // A grid of no size gives no number: the first cell.
    const double cc = std::isnan(c) ? 0 : std::clamp(c, 0.0, double(kColumns - 1));
    // The NaN test comes first because `std::clamp` would pass NaN through. Only 0 / 0 gives NaN;
    // another offset over a zero size is infinite and clamps to an edge.
    const double rr = std::isnan(r) ? 0 : std::clamp(r, 0.0, double(kWeekRows - 1));
    return kColumns * rr + cc;
}

}  // namespace tovarin::month

// The shape of a month span and the day window as the span's events, the
// month view's clicks and the span painting read them: a span's week-row
// segments, their rectangles, which of them the grid hides, the open day
// window's rectangle and the day cell under a point.
//
// Invariants: a span that is not laid out (first segment value -1) has no
// segments; a grid span's segments are relative to the month view's origin
// (its `x`, its `y` less `header_h`), a copy's in room coordinates; every
// rectangle test includes its edges.
#pragma once

#include <vector>

#include "runtime/core/values/ZVRValue.h"

class CInstance;

namespace tovarin::month {

// One week-row segment of a span's `draw_array`.
struct Segment {
    double left = 0, top = 0, width = 0;
    bool before = false, after = false;  // the event goes on before / after it
    double row = 0, firstCell = 0, lastCell = 0;
};

std::vector<Segment> SegmentsOf(CInstance* span);
bool IsCopy(CInstance* span);

struct Origin {
    double x = 0, y = 0;
};
// A grid span's segments hang from the month view's origin; a copy's from 0.
Origin OriginOf(CInstance* span, CInstance* month);
// The span's calendar's bar height.
double SpanHeight(CInstance* span);
// Whether the point lies in the segment's rectangle, `dy` being the day
// window's slide; the segment that ends the span stops `indent` short.
bool InSegment(CInstance* span, const Segment& s, Origin o, double dy, double px, double py);
// A grid segment whose row lies below the rows its cells show.
bool Hidden(CInstance* span, const Segment& s, CInstance* month);

bool WindowVisible(CInstance* window);
bool InWindow(CInstance* window, double px, double py);
bool InMonth(CInstance* month, double px, double py);

// The cell under a point with the clicks' rule: the column capped at 6, the
// cell at 41, no lower bound (left of or above the grid is negative).
double ClickCell(CInstance* month, double px, double py);
// The cell under a point counted as the nearest one: column 0-6, row 0-5.
double NearestCell(CInstance* month, double px, double py);

}  // namespace tovarin::month

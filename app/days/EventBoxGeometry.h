// Where a calendar event box of the days view lies on screen: its pieces
// (one bar per shown day column, written by the day layout pass into its
// `draw_array`), their rectangles on the calendar event strip, the grab zones
// a drag starts in, and the snapped minutes and day columns a drag moves to.
// Shared by the box's hover, click, drag and drawing events.
//
// Invariants: every rectangle includes both of its edges; a box whose first
// piece starts at −1 (not laid out) has no pieces; only points inside the
// strip's rectangle ever lie on a piece for input; nothing here changes an
// instance.
#pragma once

#include <vector>

#include "app/core/AppIndices.h"
#include "runtime/core/values/ZVRValue.h"

class CInstance;

namespace tovarin::days {

constexpr double kNotDragged = -1;
// Width of the zones at a piece's ends that grab the event's start or end.
constexpr double kGrabZone = 10;
constexpr double kLastMinute = 1439;

// The strip's rectangle on screen and its vertical scroll.
struct StripFrame {
    double x = 0, y = 0, w = 0, h = 0, offset = 0;
    bool Holds(double px, double py) const { return x <= px && px <= x + w && y <= py && py <= y + h; }
};

// One piece of `draw_array`: [0] left x, [1] top y (content), [2] width,
// [3] continues before, [4] continues after.
struct Piece {
    double x = 0, y = 0, w = 0;
    bool before = false, after = false;
};

struct Rect {
    double left = 0, top = 0, right = 0, bottom = 0;
    bool Holds(double px, double py) const { return left <= px && px <= right && top <= py && py <= bottom; }
};

// The strip `ob_days_top` as the boxes read it (all zero without one).
StripFrame ReadStrip();

// The box's pieces; none when it is not laid out or `draw_array` is no list of pieces.
std::vector<Piece> PiecesOf(const ZVRValue& drawArray);
std::vector<Piece> PiecesOf(CInstance* box);
// Whether PiecesOf(drawArray) would give any piece, told from the first
// entry alone (a damaged later entry only ends the list after it).
bool HasPieces(const ZVRValue& drawArray);
// What every box's step and draw ask first: whether it has pieces
// (HasPieces of its `draw_array`), whether it is hovered (`mouse_hover`) and
// whether it asks to be painted (`update`), as Truthy reads them. Kept with
// what it was read from (the box's variables, the list and its first entry)
// and read again only after one of them changed: a resting strip's boxes
// then read none of their own fields.
struct BoxState {
    bool pieces = false, hover = false, update = false;
    // `mouse_hover` holds exactly the plain flag `hover` (a write of it would
    // change nothing).
    bool hoverPlain = false;
};
BoxState RestingBoxState(CInstance* box);

// A piece's rectangle on screen; `cut` is taken off the right end (the hover
// test's `indent` on a piece that holds the event's end).
Rect PieceRect(const StripFrame& strip, const Piece& piece, double height, double cut = 0);

// The height of the box's pieces: its calendar's `event_height`.
double PieceHeight(CInstance* box);

// What a press at (px, py) grabs of the box's pieces, taken in order: a
// start zone or an end zone (both on a narrow piece that holds both ends),
// else the whole event on a piece the press lies on. Flags set by earlier
// pieces stay; the move reads them in the order start, middle, end.
struct Grab {
    bool start = false, end = false, middle = false;
    bool Any() const { return start || end || middle; }
};
Grab GrabAt(const StripFrame& strip, const std::vector<Piece>& pieces, double height, double px, double py);

// The minute under the pointer on the one-day axis, snapped down to `snap`
// toward zero: whole minutes from the strip's left edge, then the step.
double SnappedMinute(double minutes, double snap);

// The index of the day column under x (may lie outside the shown days).
double ColumnAt(double x, double stripX, double dayWidth);

}  // namespace tovarin::days

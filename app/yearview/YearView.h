// The year view's shared pieces: where a month block lies on the screen, the
// shown year and the change of the shown year that the buttons and the wheel
// share.
//
// Invariants: month i (0 = January) lies in column i mod 4 and row i div 4;
// its day grid's cell k is the day YearGridStart(year, i + 1) + k; the four
// columns with three gaps fill `w` and the three rows of blocks with their
// title bands and two gaps fill `h`.
#pragma once

class CInstance;

namespace tovarin::yearview {

constexpr int kMonths = 12;
constexpr int kBlockColumns = 4;
constexpr int kDayColumns = 7;
constexpr int kDayRows = 6;
constexpr int kLastCell = kDayColumns * kDayRows - 1;
constexpr int kAlarmSelection = 9;

// The top-left corner of month i's day grid, relative to the view's `x` and
// `y` (so the drawing's surface and the screen share it).
struct BlockOrigin {
    double left = 0, top = 0;
};
BlockOrigin BlockOf(CInstance* year, int month);

// The year of the shared view date.
int ShownYear();
// Day 0 of the view's arrays for the shown year.
double ViewStartDate();
// Moves the shown year by n: the view date, `view_start_date`, a redraw, one
// re-plan and the view file.
void ChangeYear(CInstance* self, int n);

}  // namespace tovarin::yearview

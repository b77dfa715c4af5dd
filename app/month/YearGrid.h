// The year view's day slots and month grids, shared by the year view, its
// drawing and its fill pass so that all three agree on which day a cell is.
//
// Invariants: a month grid's cell 0 is the Sunday on or before the 1st of the
// month in every local zone (the month view's own rule); slot k of the year
// view is the day `view_start_date` + k, k from 0 to kYearSlots - 1.
#pragma once

namespace tovarin::month {

// The day slots the fill arrays hold: the January grid's first day and the
// 371 days after it, enough for every cell of the twelve grids.
constexpr int kYearSlots = 372;

// The day number of cell 0 of the grid of a month (1-12) of a year.
double YearGridStart(int year, int month);

}  // namespace tovarin::month

// The days view controller's date rule, shared by its Create and by every
// change of the shown dates, and the redraw request its strips share.
#pragma once

class CInstance;

namespace tovarin::daysview {

// The first day shown for the date the user navigates to (with or without a
// time part): the Monday of its week in the week view, the day itself in the
// day view, and the following Monday for a Sunday in both. The result is a
// local day number (the date built-ins break it down to that date in every
// zone), so the first day never depends on the zone's offset.
double FirstShownDay(double viewDate, int days);

// Moves the shown days one page (`days` days) back (-1) or on (+1): the
// day-selection mark ends, both strips scroll to the top, the strip rebuilds
// its boxes (with the one re-plan of the change) and the view file is saved.
// The dates are not clamped.
void PageDays(CInstance* controller, double direction);

// What an armed redraw alarm does: with `only_redraw` set, the boxes are
// drawn again; else the plan is made again (which redraws). Whoever arms the
// alarm sets `only_redraw` first; several requests in one step meet in one
// run, governed by the last value written.
void RedrawOrReplan(CInstance* self);

}  // namespace tovarin::daysview

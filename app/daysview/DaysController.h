// The days view controller's date rule, shared by its Create and by every
// change of the shown dates.
#pragma once

namespace tovarin::daysview {

// The first day shown for the date the user navigates to (with or without a
// time part): the Monday of its week in the week view, the day itself in the
// day view, and the following Monday for a Sunday in both. The result is a
// local day number (the date built-ins break it down to that date in every
// zone), so the first day never depends on the zone's offset.
double FirstShownDay(double viewDate, int days);

}  // namespace tovarin::daysview

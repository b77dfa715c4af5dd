// The shared calendar's published text: the events of every shared calendar
// and the planned items of every shared course, as one iCalendar text.
// Invariants: lines end with a single line feed, none is folded, no value
// holds a raw line break, and the text ends with "END:VCALENDAR" and no line
// feed.
#pragma once

#include <string>

namespace tovarin::sync {

// The text built from the shared data as it is now; false (text unusable)
// when no account data is loaded or an event's calendar record is gone.
bool BuildPublishedCalendar(std::string* text);

}  // namespace tovarin::sync

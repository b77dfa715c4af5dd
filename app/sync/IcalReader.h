// The one reader of ".ics" calendar text, shared by the calendar import and
// the dashboard's day view.
//
// It hands out, in file order, the calendar's display name as each
// "X-WR-CALNAME" line is met and every event block as it ends, with its
// start and end as local day numbers and minutes of the day (0-1439).
// Invariants kept:
// - folded lines (a line starting with a blank or a tab) are joined to the
//   line before them before anything is read;
// - a property is matched by its whole name, up to ";" or ":", so values
//   with parameters are read; text values are unescaped ("\n", "\,", "\;",
//   "\\");
// - "Z" values are UTC; TZID values are in their zone, found in this order:
//   the system's zone database (read from the zone's file), the file's own
//   VTIMEZONE of that TZID, a Windows zone name's zone of the database, the
//   fixed zone table; a TZID none of them knows is read as written; floating
//   values are in the calendar's X-WR-TIMEZONE when it has one (database or
//   table), else as written; every value ends in the machine's local time;
// - an event with DURATION and no DTEND ends that long after its start: its
//   days and weeks on the start zone's calendar, its hours, minutes and
//   seconds as elapsed time ("P1D" on a date is that one whole day);
// - a zoned time skipped when clocks spring forward is read with the offset
//   before the jump, one that happens twice as its first occurrence;
// - reading never writes the process environment (other threads read it).
// - an event whose DTSTART, DTEND or DURATION does not parse (a negative
//   duration included) is handed to `badValue` and not to `event`; the
//   others are read on;
// - recurrence rules are not expanded and nested blocks (alarms) are skipped;
// - an end at midnight after the start day ends at 23:59 of the day before.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace tovarin::sync {

struct IcalEvent {
    double startDate = 0, endDate = 0;  // local day numbers; 0 when absent
    int startMinute = 0, endMinute = 0;
    std::string summary, description;
};

struct IcalVisitor {
    std::function<void(const std::string& name)> calendarName;
    std::function<void(const IcalEvent& event)> event;
    std::function<void(const std::string& line)> badValue;
};

void ReadIcal(std::string_view text, const IcalVisitor& visitor);

// A wall-clock time in a named zone as local day number and minute; false
// when the zone is known neither to the zone database nor to the table.
bool ZonedToLocal(const std::string& zone, int year, int month, int day, int hour, int minute, double* date,
                  int* minuteOfDay);

}  // namespace tovarin::sync

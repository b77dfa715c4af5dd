// The one reader of ".ics" calendar text, shared by the calendar import and
// the dashboard's day view.
//
// It hands out the calendar's display name as each "X-WR-CALNAME" line is
// met, every event that does not repeat as its block ends (in file order),
// and after the file every occurrence of each repeating event that reaches
// into the span (series in file order, each one's occurrences earliest
// first), with start and end as local day numbers and minutes of the day
// (0-1439).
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
// - an event whose DTSTART, DTEND, DURATION, RDATE, EXDATE or RECURRENCE-ID
//   does not parse (a negative duration included) is handed to `badValue`
//   and not to `event`; the others are read on;
// - a series (an event with RRULE or RDATE) is laid out over the span:
//   DTSTART, each RRULE's occurrences (walked by libical's recurrence
//   iterator in the start's own wall time, so a weekly 09:00 lecture stays
//   at 09:00 of its zone across summer time) and each RDATE, each once, less
//   its EXDATEs and the occurrences an event of its UID with a RECURRENCE-ID
//   replaces; the replacing event is a row of its own, wherever it moved;
//   an endless series ends with the span; a series walked beyond a file's
//   fixed budget of steps keeps its first occurrence only;
// - an event, a series or a replacing occurrence with STATUS:CANCELLED is
//   no row (a cancelled replacement takes its occurrence away);
// - without an end or a length (RFC 5545 3.6.1) a date lasts that day and a
//   date and time ends when it starts; an end not after the start (an
//   all-day event whose end repeats its day) is taken as no end;
// - a date that does not exist (30 February) is a value that does not parse;
// - nested blocks (alarms) are skipped; END:VEVENT ends the event even
//   inside a block left open, and a BEGIN:VEVENT inside an event (one whose
//   END is missing) opens nothing, so the event runs on to the next END;
// - an end at midnight after the start day ends at 23:59 of the day before.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace tovarin::sync {

struct IcalEvent {
    double startDate = 0, endDate = 0;  // local day numbers; 0 when absent
    int startMinute = 0, endMinute = 0;
    std::string summary, description;
};

// Instants, seconds since 1970 UTC: a series' occurrence is laid out when it
// ends at or after `from` and starts before `to`.
struct IcalSpan {
    int64_t from = 0, to = 0;
};

// The span the planner shows and plans: a year back to a year ahead of
// `now` (each a day more). Every import lays it out afresh from the clock,
// so it moves on with the days at the next account load or download.
IcalSpan PlanningSpan(int64_t now);

struct IcalVisitor {
    std::function<void(const std::string& name)> calendarName;
    std::function<void(const IcalEvent& event)> event;
    // A refused event: its first line that did not read, and that line's
    // number in the file (from 1).
    std::function<void(const std::string& line, size_t lineNumber)> badValue;
    // The series' span; the planning span around the runtime's clock when
    // absent.
    std::optional<IcalSpan> span;
};

void ReadIcal(std::string_view text, const IcalVisitor& visitor);

// A wall-clock time in a named zone as local day number and minute; false
// when the zone is known neither to the zone database nor to the table.
bool ZonedToLocal(const std::string& zone, int year, int month, int day, int hour, int minute, double* date,
                  int* minuteOfDay);

}  // namespace tovarin::sync

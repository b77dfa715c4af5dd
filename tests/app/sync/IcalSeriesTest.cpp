// Repeating calendar events as the import lays them out: every occurrence
// in the span around the clock (a year back and ahead) is a row at its own
// time in its own zone; exceptions, cancelled and moved occurrences take
// theirs away; events without an end still show; impossible dates are
// refused with their line. Each case is read on a machine in UTC and one
// in Berlin, with the clock at 1 March 2024, 12:00 UTC.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app/core/Calls.h"
#include "app/core/LocalDate.h"
#include "app/core/Scripts.h"
#include "tests/app/harness/Harness.h"
#include "tests/app/harness/SaveArea.h"
#include "tests/app/storage/AccountFixture.h"

namespace {
namespace IcalSeriesTestLocal {

using namespace accountfixture;
using apptest::Script;
using tovarin::rt::Array;

constexpr int kHolder = 53, kCalendar = 8;
constexpr const char* kIcs = "ann@x.org/g_series.ics";
constexpr const char* kClock = R"("clock": 1709294400000000)";  // 2024-03-01 12:00 UTC

std::string Calendar(const std::string& body) { return "BEGIN:VCALENDAR\nVERSION:2.0\n" + body + "END:VCALENDAR\n"; }
std::string Event(const std::string& title, const std::string& lines) {
    return "BEGIN:VEVENT\nSUMMARY:" + title + "\n" + lines + "END:VEVENT\n";
}
// A lesson in Berlin, 09:00-10:30 from the given day, with more lines.
std::string Lesson(const std::string& title, const std::string& day, const std::string& more) {
    return Event(title, "UID:" + title + "@school.example\nDTSTART;TZID=Europe/Berlin:" + day +
                            "T090000\nDTEND;TZID=Europe/Berlin:" + day + "T103000\n" + more);
}

// "Title|2024-01-08 09:00|10:30": one row starting and ending that day;
// "Title|2024-01-08 09:00|2024-01-09 10:30" one ending on another.
json RowOf(const std::string& shown) {
    const size_t bar = shown.find('|'), second = shown.find('|', bar + 1);
    const std::string title = shown.substr(0, bar), start = shown.substr(bar + 1, second - bar - 1),
                      end = shown.substr(second + 1);
    int y = 0, m = 0, d = 0, h = 0, min = 0;
    std::sscanf(start.c_str(), "%d-%d-%d %d:%d", &y, &m, &d, &h, &min);
    const double startDay = tovarin::core::LocalDayNumber({y, m, d});
    const int startMinute = h * 60 + min;
    double endDay = startDay;
    if (end.size() > 5) {
        std::sscanf(end.c_str(), "%d-%d-%d %d:%d", &y, &m, &d, &h, &min);
        endDay = tovarin::core::LocalDayNumber({y, m, d});
    } else {
        std::sscanf(end.c_str(), "%d:%d", &h, &min);
    }
    return {startDay, endDay, startMinute, h * 60 + min, title, "", 0, false, false};
}

struct SeriesCase {
    const char* name;
    std::string file;
    std::vector<std::string> utc, berlin;  // the rows each machine shows, in order
};

struct Imported {
    json rows, messages;
};

// Imports each case's file into an empty store on a machine in `tz`.
// A debug run, which shows the messages of refused lines.
std::vector<Imported> ImportAll(const char* tz, const std::vector<SeriesCase>& cases, std::vector<json>* want) {
    SaveArea area;
    std::vector<Imported> got(cases.size());
    want->assign(cases.size(), json::array());
    Harness_Run(std::string(R"({"debug": true, "tz": ")") + tz + R"(", )" + kClock + "}", [&](const HarnessFrames&) {
        SignIn(false);
        const ZVRValue calendar = Create(kCalendar);
        const ZVRValue holder = Create(kHolder, "la_9");
        const bool berlin = std::string(tz) != "UTC0";
        for (size_t i = 0; i < cases.size(); ++i) {
            area.Write(kIcs, cases[i].file);
            Set(holder, "calendar_event", Array({}));
            const size_t before = Harness_Messages().size();
            Script(ktl_Script_sc_ical_load, {Text(kIcs), calendar});
            got[i].rows = ToJson(Get(holder, "calendar_event"));
            got[i].messages = json::array();
            for (size_t m = before; m < Harness_Messages().size(); ++m)
                got[i].messages.push_back(Harness_Messages()[m]);
            for (const std::string& shown : berlin ? cases[i].berlin : cases[i].utc) {
                json row = RowOf(shown);
                row[6] = tovarin::rt::Number(calendar);
                (*want)[i].push_back(row);
            }
        }
    });
    return got;
}

void ExpectRows(const std::vector<SeriesCase>& cases) {
    for (const char* tz : {"UTC0", "Europe/Berlin"}) {
        std::vector<json> want;
        const std::vector<Imported> got = ImportAll(tz, cases, &want);
        for (size_t i = 0; i < cases.size(); ++i) EXPECT_EQ(got[i].rows, want[i]) << cases[i].name << " on " << tz;
    }
}

TEST(IcalSeries, EachOccurrenceIsARowAtItsOwnTime) {
    ExpectRows({
        {"a weekly series of three (COUNT)",
         Calendar(Lesson("Count", "20240108", "RRULE:FREQ=WEEKLY;COUNT=3\n")),
         {"Count|2024-01-08 08:00|09:30", "Count|2024-01-15 08:00|09:30", "Count|2024-01-22 08:00|09:30"},
         {"Count|2024-01-08 09:00|10:30", "Count|2024-01-15 09:00|10:30", "Count|2024-01-22 09:00|10:30"}},
        // UNTIL in UTC at the last lesson's very instant keeps that lesson.
        {"a weekly series to a UTC UNTIL",
         Calendar(Lesson("Until", "20240108", "RRULE:FREQ=WEEKLY;UNTIL=20240122T080000Z\n")),
         {"Until|2024-01-08 08:00|09:30", "Until|2024-01-15 08:00|09:30", "Until|2024-01-22 08:00|09:30"},
         {"Until|2024-01-08 09:00|10:30", "Until|2024-01-15 09:00|10:30", "Until|2024-01-22 09:00|10:30"}},
        {"Mondays and Wednesdays",
         Calendar(Lesson("Twice", "20240108", "RRULE:FREQ=WEEKLY;BYDAY=MO,WE;COUNT=4\n")),
         {"Twice|2024-01-08 08:00|09:30", "Twice|2024-01-10 08:00|09:30", "Twice|2024-01-15 08:00|09:30",
          "Twice|2024-01-17 08:00|09:30"},
         {"Twice|2024-01-08 09:00|10:30", "Twice|2024-01-10 09:00|10:30", "Twice|2024-01-15 09:00|10:30",
          "Twice|2024-01-17 09:00|10:30"}},
        // Months without a 31st have no occurrence (RFC 5545 3.3.10).
        {"monthly on the 31st",
         Calendar(Lesson("Monthly", "20240131", "RRULE:FREQ=MONTHLY;BYMONTHDAY=31;COUNT=3\n")),
         {"Monthly|2024-01-31 08:00|09:30", "Monthly|2024-03-31 07:00|08:30", "Monthly|2024-05-31 07:00|08:30"},
         {"Monthly|2024-01-31 09:00|10:30", "Monthly|2024-03-31 09:00|10:30", "Monthly|2024-05-31 09:00|10:30"}},
        // Berlin's clocks go forward on 31 March: the lesson stays at 09:00
        // there, an hour earlier in UTC.
        {"a series across the change to summer time",
         Calendar(Lesson("Spring", "20240318", "RRULE:FREQ=WEEKLY;COUNT=3\n")),
         {"Spring|2024-03-18 08:00|09:30", "Spring|2024-03-25 08:00|09:30", "Spring|2024-04-01 07:00|08:30"},
         {"Spring|2024-03-18 09:00|10:30", "Spring|2024-03-25 09:00|10:30", "Spring|2024-04-01 09:00|10:30"}},
        {"an excluded date",
         Calendar(
             Lesson("Except", "20240108", "RRULE:FREQ=WEEKLY;COUNT=4\nEXDATE;TZID=Europe/Berlin:20240115T090000\n")),
         {"Except|2024-01-08 08:00|09:30", "Except|2024-01-22 08:00|09:30", "Except|2024-01-29 08:00|09:30"},
         {"Except|2024-01-08 09:00|10:30", "Except|2024-01-22 09:00|10:30", "Except|2024-01-29 09:00|10:30"}},
        {"the first occurrence excluded",
         Calendar(
             Lesson("First out", "20240108", "RRULE:FREQ=WEEKLY;COUNT=3\nEXDATE;TZID=Europe/Berlin:20240108T090000\n")),
         {"First out|2024-01-15 08:00|09:30", "First out|2024-01-22 08:00|09:30"},
         {"First out|2024-01-15 09:00|10:30", "First out|2024-01-22 09:00|10:30"}},
        {"an added date (RDATE), in UTC",
         Calendar(Lesson("Extra", "20240108", "RRULE:FREQ=WEEKLY;COUNT=2\nRDATE:20240118T130000Z\n")),
         {"Extra|2024-01-08 08:00|09:30", "Extra|2024-01-15 08:00|09:30", "Extra|2024-01-18 13:00|14:30"},
         {"Extra|2024-01-08 09:00|10:30", "Extra|2024-01-15 09:00|10:30", "Extra|2024-01-18 14:00|15:30"}},
    });
}

// The replacing events stand before their series in the file, as some
// programs write them; a replacement is a row of its own wherever it went.
TEST(IcalSeries, MovedAndCancelledOccurrencesReplaceTheirOwn) {
    const std::string moved =
        Event("Moved",
              "UID:Series@school.example\nRECURRENCE-ID;TZID=Europe/Berlin:20240108T090000\n"
              "DTSTART;TZID=Europe/Berlin:20240109T140000\nDTEND;TZID=Europe/Berlin:20240109T150000\n");
    const std::string cancelled = Event("Series",
                                        "UID:Series@school.example\nRECURRENCE-ID;TZID=Europe/Berlin:20240122T090000\n"
                                        "DTSTART;TZID=Europe/Berlin:20240122T090000\nSTATUS:CANCELLED\n");
    const std::string sameTime = Event("Renamed",
                                       "UID:Same@school.example\nRECURRENCE-ID:20240108T080000Z\n"
                                       "DTSTART;TZID=Europe/Berlin:20240108T090000\n"
                                       "DTEND;TZID=Europe/Berlin:20240108T103000\n");
    ExpectRows({
        {"the first occurrence moved, the third cancelled",
         Calendar(moved + cancelled + Lesson("Series", "20240108", "RRULE:FREQ=WEEKLY;COUNT=4\n")),
         {"Moved|2024-01-09 13:00|14:00", "Series|2024-01-15 08:00|09:30", "Series|2024-01-29 08:00|09:30"},
         {"Moved|2024-01-09 14:00|15:00", "Series|2024-01-15 09:00|10:30", "Series|2024-01-29 09:00|10:30"}},
        // Named by its instant in UTC: the first occurrence shows once, as
        // the replacement.
        {"the first occurrence changed at its own time",
         Calendar(Lesson("Same", "20240108", "RRULE:FREQ=WEEKLY;COUNT=2\n") + sameTime),
         {"Renamed|2024-01-08 08:00|09:30", "Same|2024-01-15 08:00|09:30"},
         {"Renamed|2024-01-08 09:00|10:30", "Same|2024-01-15 09:00|10:30"}},
        // Of a daily series of three with the second cancelled, the first
        // and the third show.
        {"a daily series with its second day cancelled",
         Calendar(Event("Daily",
                        "UID:Daily@x\nDTSTART:20240110T100000Z\nDTEND:20240110T110000Z\n"
                        "RRULE:FREQ=DAILY;COUNT=3\n") +
                  Event("Daily",
                        "UID:Daily@x\nRECURRENCE-ID:20240111T100000Z\nDTSTART:20240111T100000Z\n"
                        "STATUS:CANCELLED\n")),
         {"Daily|2024-01-10 10:00|11:00", "Daily|2024-01-12 10:00|11:00"},
         {"Daily|2024-01-10 11:00|12:00", "Daily|2024-01-12 11:00|12:00"}},
        {"a cancelled event and a cancelled series",
         Calendar(Event("Off", "DTSTART:20240110T100000Z\nSTATUS:CANCELLED\n") +
                  Lesson("Gone", "20240108", "RRULE:FREQ=WEEKLY;COUNT=2\nSTATUS:CANCELLED\n") +
                  Event("On", "DTSTART:20240110T100000Z\nSTATUS:CONFIRMED\n")),
         {"On|2024-01-10 10:00|10:00"},
         {"On|2024-01-10 11:00|11:00"}},
    });
}

// The span runs from 29 February 2023 to 2 March 2025 (366 days each way).
TEST(IcalSeries, AnEndlessSeriesIsBoundedByTheSpan) {
    ExpectRows({
        {"an endless series ends with the span",
         Calendar(Lesson("Endless", "20250210", "RRULE:FREQ=WEEKLY\n")),
         {"Endless|2025-02-10 08:00|09:30", "Endless|2025-02-17 08:00|09:30", "Endless|2025-02-24 08:00|09:30"},
         {"Endless|2025-02-10 09:00|10:30", "Endless|2025-02-17 09:00|10:30", "Endless|2025-02-24 09:00|10:30"}},
        {"a series wholly before the span is no row",
         Calendar(Lesson("Old", "20200106", "RRULE:FREQ=WEEKLY;COUNT=10\n")),
         {},
         {}},
    });
    // Begun years before the span: its lessons from the span's first Monday
    // (6 March 2023) to its last (24 February 2025), 104 of them.
    std::vector<json> want;
    const std::vector<Imported> got = ImportAll(
        "Europe/Berlin", {{"long", Calendar(Lesson("Long", "20200106", "RRULE:FREQ=WEEKLY\n")), {}, {}}}, &want);
    ASSERT_EQ(got[0].rows.size(), 104u);
    EXPECT_EQ(got[0].rows.front()[0], tovarin::core::LocalDayNumber({2023, 3, 6}));
    EXPECT_EQ(got[0].rows.back()[0], tovarin::core::LocalDayNumber({2025, 2, 24}));
}

// RFC 5545 3.6.1: without DTEND or DURATION a date lasts its day and a date
// and time ends when it starts; an all-day end equal to its start is that
// day; an end before the start is taken as none.
TEST(IcalSeries, EventsWithoutAnEndStillShow) {
    ExpectRows({
        {"a date without an end is that whole day",
         Calendar(Event("Day", "DTSTART;VALUE=DATE:20240110\n")),
         {"Day|2024-01-10 00:00|23:59"},
         {"Day|2024-01-10 00:00|23:59"}},
        {"a date and time without an end is an instant",
         Calendar(Event("Instant", "DTSTART:20240110T100000Z\n")),
         {"Instant|2024-01-10 10:00|10:00"},
         {"Instant|2024-01-10 11:00|11:00"}},
        {"an all-day end equal to its start is that day",
         Calendar(Event("Holiday", "DTSTART;VALUE=DATE:20240110\nDTEND;VALUE=DATE:20240110\n")),
         {"Holiday|2024-01-10 00:00|23:59"},
         {"Holiday|2024-01-10 00:00|23:59"}},
        {"an end before its start is no end",
         Calendar(Event("Backwards", "DTSTART:20240110T100000Z\nDTEND:20240110T090000Z\n")),
         {"Backwards|2024-01-10 10:00|10:00"},
         {"Backwards|2024-01-10 11:00|11:00"}},
        {"a weekly all-day series without an end",
         Calendar(Event("Days", "UID:d@x\nDTSTART;VALUE=DATE:20240110\nRRULE:FREQ=WEEKLY;COUNT=2\n")),
         {"Days|2024-01-10 00:00|23:59", "Days|2024-01-17 00:00|23:59"},
         {"Days|2024-01-10 00:00|23:59", "Days|2024-01-17 00:00|23:59"}},
    });
}

// 30 February is not read as 1 March: the event is refused, and the line
// that holds the date, with its number, reaches the message (and the log).
TEST(IcalSeries, AnImpossibleDateIsRefusedWithItsLine) {
    const SeriesCase c{"30 February",
                       Calendar(Event("Lost", "DTSTART:20240230T100000Z\n") +
                                Event("Kept", "DTSTART:20240301T100000Z\nDTEND:20240301T110000Z\n")),
                       {"Kept|2024-03-01 10:00|11:00"},
                       {"Kept|2024-03-01 11:00|12:00"}};
    for (const char* tz : {"UTC0", "Europe/Berlin"}) {
        std::vector<json> want;
        const std::vector<Imported> got = ImportAll(tz, {c}, &want);
        EXPECT_EQ(got[0].rows, want[0]) << tz;
        ASSERT_EQ(got[0].messages.size(), 1u) << got[0].messages.dump();
        EXPECT_NE(got[0].messages[0].dump().find("line 5: DTSTART:20240230T100000Z"), std::string::npos)
            << got[0].messages.dump();
    }
}

}  // namespace IcalSeriesTestLocal
}  // namespace

// Calendars as other programs export them: zones named by Windows names,
// custom ids and the file's own zone definitions (VTIMEZONE), and events
// given by a length (DURATION) instead of an end. Each file is imported on a
// machine in UTC and on one in Berlin, and every event's day and minute is
// checked against the local times written out for that machine.
#include <gtest/gtest.h>

#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "app/core/Calls.h"
#include "app/core/LocalDate.h"
#include "app/core/Scripts.h"
#include "app/sync/IcalReader.h"
#include "tests/app/harness/Harness.h"
#include "tests/app/harness/SaveArea.h"
#include "tests/app/storage/AccountFixture.h"
#include "tests/support/core/TestEnvironment.h"

namespace {

using namespace accountfixture;
using apptest::Script;

// Object numbers handed to Create. The holder is the instance whose calendar_event is emptied
// before each import and read back after it; the calendar is the one the imported rows must point
// to.
constexpr int kZonesHolder = 53, kZonesCalendar = 8;
// One path in the save area serves all cases: each case's file replaces the one before it. The
// load script is given this same text, so the writing and the loading cannot drift apart.
constexpr const char* kZonesIcs = "ann@x.org/g_zones.ics";

// The zone definitions as the exporters write them.
// A mail program's: rules from 1601, the zone named by its Windows name.
std::string OutlookEastern(const std::string& id) {
    // The id is put in bare, though the events that refer to it may quote it, so the reader has to
    // match the two forms. TZOFFSETTO is the offset that holds after an onset: November leads to
    // -0500 and March to -0400. So 17:00 on 1 January 2023 is 22:00 in UTC, and 17:00 on 15 July
    // is 21:00.
    return "BEGIN:VTIMEZONE\nTZID:" + id +
           "\nBEGIN:STANDARD\nDTSTART:16010101T020000\nTZOFFSETFROM:-0400\nTZOFFSETTO:-0500\n"
           "RRULE:FREQ=YEARLY;INTERVAL=1;BYDAY=1SU;BYMONTH=11\nEND:STANDARD\n"
           "BEGIN:DAYLIGHT\nDTSTART:16010101T020000\nTZOFFSETFROM:-0500\nTZOFFSETTO:-0400\n"
           "RRULE:FREQ=YEARLY;INTERVAL=1;BYDAY=2SU;BYMONTH=3\nEND:DAYLIGHT\nEND:VTIMEZONE\n";
}

// A groupware program's: each onset's 02:00 or 03:00 repeated by BYHOUR
// and BYMINUTE in its rules.
std::string GroupwareZone(const std::string& id, const char* standard, const char* daylight, const char* fall,
                          const char* spring, const char* fallHour, const char* springHour) {
    // The hours must be a single digit, since "T0" stands before them: "2" gives T020000 and
    // BYHOUR=2, while "10" would give a time one digit too long. The fall and spring parts come
    // without a semicolon at either end, because the text around them supplies both. The two
    // offsets swap places between the blocks: what one changes from, the other changes to.
    return "BEGIN:VTIMEZONE\nTZID:" + id + "\nBEGIN:STANDARD\nDTSTART:16010101T0" + fallHour +
           "0000\nTZOFFSETFROM:" + daylight + "\nTZOFFSETTO:" + standard + "\nRRULE:FREQ=YEARLY;" + fall +
           ";BYHOUR=" + fallHour + ";BYMINUTE=0\nEND:STANDARD\nBEGIN:DAYLIGHT\nDTSTART:16010101T0" + springHour +
           "0000\nTZOFFSETFROM:" + standard + "\nTZOFFSETTO:" + daylight + "\nRRULE:FREQ=YEARLY;" + spring +
           ";BYHOUR=" + springHour + ";BYMINUTE=0\nEND:DAYLIGHT\nEND:VTIMEZONE\n";
}

// The southern half: summer time from October to April.
const std::string kSydney =
    "BEGIN:VTIMEZONE\nTZID:Canberra, Melbourne, Sydney\n"
    "BEGIN:STANDARD\nDTSTART:16010101T030000\nTZOFFSETFROM:+1100\nTZOFFSETTO:+1000\n"
    "RRULE:FREQ=YEARLY;INTERVAL=1;BYDAY=1SU;BYMONTH=4\nEND:STANDARD\n"
    "BEGIN:DAYLIGHT\nDTSTART:16010101T020000\nTZOFFSETFROM:+1000\nTZOFFSETTO:+1100\n"
    "RRULE:FREQ=YEARLY;INTERVAL=1;BYDAY=1SU;BYMONTH=10\nEND:DAYLIGHT\nEND:VTIMEZONE\n";

// A calendar service's: rules from 1970, the last Sunday as "-1SU".
const std::string kCustomNewYork =
    "BEGIN:VTIMEZONE\nTZID:custom_America/New_York\nX-LIC-LOCATION:America/New_York\n"
    "BEGIN:DAYLIGHT\nTZOFFSETFROM:-0500\nTZOFFSETTO:-0400\nTZNAME:EDT\nDTSTART:19700308T020000\n"
    "RRULE:FREQ=YEARLY;BYMONTH=3;BYDAY=2SU\nEND:DAYLIGHT\n"
    "BEGIN:STANDARD\nTZOFFSETFROM:-0400\nTZOFFSETTO:-0500\nTZNAME:EST\nDTSTART:19701101T020000\n"
    "RRULE:FREQ=YEARLY;BYMONTH=11;BYDAY=1SU\nEND:STANDARD\nEND:VTIMEZONE\n";

// An older calendar program's: the rules of each period, the old ones
// closed by UNTIL (before 2007 summer time ran from April to October).
const std::string kOldChicago =
    "BEGIN:VTIMEZONE\nTZID:/softwarestudio.org/Tzfile/America/Chicago\nX-LIC-LOCATION:America/Chicago\n"
    "BEGIN:DAYLIGHT\nTZNAME:CDT\nTZOFFSETFROM:-0600\nTZOFFSETTO:-0500\nDTSTART:19870405T020000\n"
    "RRULE:FREQ=YEARLY;BYMONTH=4;BYDAY=1SU;UNTIL=20060402T080000Z\nEND:DAYLIGHT\n"
    "BEGIN:STANDARD\nTZNAME:CST\nTZOFFSETFROM:-0500\nTZOFFSETTO:-0600\nDTSTART:19671029T020000\n"
    "RRULE:FREQ=YEARLY;BYMONTH=10;BYDAY=-1SU;UNTIL=20061029T070000Z\nEND:STANDARD\n"
    "BEGIN:DAYLIGHT\nTZNAME:CDT\nTZOFFSETFROM:-0600\nTZOFFSETTO:-0500\nDTSTART:20070311T020000\n"
    "RRULE:FREQ=YEARLY;BYMONTH=3;BYDAY=2SU\nEND:DAYLIGHT\n"
    "BEGIN:STANDARD\nTZNAME:CST\nTZOFFSETFROM:-0500\nTZOFFSETTO:-0600\nDTSTART:20071104T020000\n"
    "RRULE:FREQ=YEARLY;BYMONTH=11;BYDAY=1SU\nEND:STANDARD\nEND:VTIMEZONE\n";

// One offset all year: a STANDARD block and no DAYLIGHT.
std::string Fixed(const std::string& id, const std::string& offset) {
    // Both offsets are equal and there is no RRULE, so the single onset in 1601 changes nothing
    // and the offset holds for any date. Fixed("My Tokyo", "+0900") makes 09:00 on 15 July 00:00
    // in UTC.
    return "BEGIN:VTIMEZONE\nTZID:" + id + "\nBEGIN:STANDARD\nDTSTART:16010101T000000\nTZOFFSETFROM:" + offset +
           "\nTZOFFSETTO:" + offset + "\nEND:STANDARD\nEND:VTIMEZONE\n";
}

// Summer time on listed dates alone (RDATE), +0300 the rest of the year.
const std::string kListedDates =
    "BEGIN:VTIMEZONE\nTZID:Listed\n"
    "BEGIN:STANDARD\nDTSTART:20000101T000000\nTZOFFSETFROM:+0300\nTZOFFSETTO:+0300\nEND:STANDARD\n"
    "BEGIN:DAYLIGHT\nDTSTART:20240601T020000\nRDATE:20240601T020000,20250601T020000\n"
    "TZOFFSETFROM:+0300\nTZOFFSETTO:+0400\nEND:DAYLIGHT\n"
    "BEGIN:STANDARD\nDTSTART:20240901T030000\nRDATE:20240901T030000,20250901T030000\n"
    "TZOFFSETFROM:+0400\nTZOFFSETTO:+0300\nEND:STANDARD\nEND:VTIMEZONE\n";

// The body must end in a line break, or END:VCALENDAR would run on from its last line. The frame
// ends its lines with CR LF and the bodies built here use LF alone, so the reader meets both in
// one file.
std::string File(const std::string& body) { return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\n" + body + "END:VCALENDAR\r\n"; }

// The lines are whole property lines, each with its own line break. No end is added here, so an
// event given only DTSTART reaches the import with neither an end nor a length.
std::string Vevent(const std::string& title, const std::string& lines) {
    return "BEGIN:VEVENT\nSUMMARY:" + title + "\n" + lines + "END:VEVENT\n";
}

// One event as a machine shows it: start and end as "YYYY-MM-DD HH:MM",
// "" for an end the event does not have.
struct Shown {
    // Read by DayOf and MinuteOf, which need all five numbers: a date without a time would give -1
    // from both.
    const char* start;
    // WantedRows puts the start in place of an empty end. Parsed as it stands, "" would give -1
    // for the day and the minute.
    const char* end;
};

// Both machines' times are written out instead of one being worked out from the other, because the
// gap between them varies: one hour in winter, two in summer, and none for a time that is read as
// written.
struct Expected {
    const char* title;
    Shown utc, berlin;
};

// An event the import has to leave out is simply missing from the expected events. The whole list
// is compared in order, so one row too many fails just as one too few does.
struct ZoneCase {
    const char* name;
    std::string file;
    std::vector<Expected> events;  // the events imported, in file order
};

// The hour and minute are read only to insist on the full form; the result depends on the date
// alone. Text of any other form gives -1, so a slip in the table shows up as a mismatch and not as
// some other valid day.
double DayOf(const char* shown) {
    int y = 0, m = 0, d = 0, h = 0, min = 0;
    if (std::sscanf(shown, "%d-%d-%d %d:%d", &y, &m, &d, &h, &min) != 5) return -1;
    return tovarin::core::LocalDayNumber({y, m, d});
}

// Minutes since midnight: "23:59" gives 23 * 60 + 59 = 1439 and "00:30" gives 30. An end after
// midnight can therefore be smaller than its start, and only the day column tells that it lies on
// the next day.
int MinuteOf(const char* shown) {
    int y = 0, m = 0, d = 0, h = 0, min = 0;
    if (std::sscanf(shown, "%d-%d-%d %d:%d", &y, &m, &d, &h, &min) != 5) return -1;
    return h * 60 + min;
}

// The rows the machine's zone should get, computed inside its run.
json WantedRows(const ZoneCase& c, bool berlin) {
    json rows = json::array();
    for (const Expected& e : c.events) {
        const Shown& s = berlin ? e.berlin : e.utc;
        // Without an end a date and time ends when it starts.
        const char* end = s.end[0] != '\0' ? s.end : s.start;
        // The columns must stand in the order of the imported row: start day, end day, start
        // minute, end minute, title, then fixed values. "Winter" in Berlin gives the days of 1 and
        // 2 January with minutes 1380 and 30. The 0 in column 6 only keeps the place of the
        // calendar's number, which the caller fills in.
        rows.push_back({DayOf(s.start), DayOf(end), MinuteOf(s.start), MinuteOf(end), e.title, "", 0, false, false});
    }
    return rows;
}

// Makes one run for each machine zone and imports all cases in it, one after another. Each case
// goes through the real path: file on disk, load script, the holder's variable. The results are
// compared only after the run has ended.
void ImportInBothZones(const std::vector<ZoneCase>& cases) {
    // "UTC0" is a POSIX zone string without summer time, "Europe/Berlin" a name from the zone
    // database. An import that confused local time with UTC could pass on the first, where the two
    // are the same, but not on the second.
    for (const char* tz : {"UTC0", "Europe/Berlin"}) {
        const bool berlin = std::string(tz) != "UTC0";
        SaveArea area;
        // Declared outside the run so that the results outlive it, and given their full size first
        // because the run fills them by index.
        std::vector<json> got(cases.size()), want(cases.size());
        // The three pieces join to {"tz": "UTC0"} or {"tz": "Europe/Berlin"}, the settings the run
        // starts with.
        Harness_Run(std::string(R"({"tz": ")") + tz + R"("})", [&](const HarnessFrames&) {
            SignIn(false);
            const ZVRValue calendar = Create(kZonesCalendar);
            const ZVRValue holder = Create(kZonesHolder, "la_9");
            for (size_t i = 0; i < cases.size(); ++i) {
                area.Write(kZonesIcs, cases[i].file);
                // Emptied before each import, so that what is read back belongs to this case and
                // holds nothing from the one before.
                Set(holder, "calendar_event", tovarin::rt::Array({}));
                Script(ktl_Script_sc_ical_load, {Text(kZonesIcs), calendar});
                // Turned into JSON at once, since the next round empties the variable again.
                got[i] = ToJson(Get(holder, "calendar_event"));
                want[i] = WantedRows(cases[i], berlin);
                // The calendar's number is known only after Create in this run, so column 6 is set
                // here and not in WantedRows.
                for (json& row : want[i]) row[6] = tovarin::rt::Number(calendar);
            }
        });
        // EXPECT lets the remaining cases report too; the case's name and the zone are the only
        // clue to which import failed, as the rows themselves name neither.
        for (size_t i = 0; i < cases.size(); ++i) EXPECT_EQ(got[i], want[i]) << cases[i].name << " on " << tz;
    }
}

// For an event whose zone is known, the written time goes to UTC by that zone and from there to
// the machine's. January in Sydney is summer at +1100, so 09:30 on the 15th is 22:30 UTC on the
// 14th, and 23:30 in Berlin. Many cases pair a winter date with a summer one, since a zone read
// with a single offset would get one of the two right by chance.
TEST(IcalZones, ExportedZonesAndLengthsImportAtTheirRealTimes) {
    // At a change the offset in force before it decides. 02:30 on 10 March 2024 is skipped in New
    // York and read at -0500, 07:30 UTC; 01:30 on 3 November comes twice and is read at -0400,
    // 05:30 UTC. Days of a length are added to the clock time, hours to the real time: from 12:00
    // in Berlin on 30 March, P1D ends at 12:00 (10:00 UTC) and PT24H at 13:00 (11:00 UTC).
    const std::vector<ZoneCase> cases = {
        {"a Windows zone name with its definition, winter and summer",
         File(OutlookEastern("Eastern Standard Time") +
              Vevent("Winter",
                     "DTSTART;TZID=\"Eastern Standard Time\":20230101T170000\n"
                     "DTEND;TZID=\"Eastern Standard Time\":20230101T183000\n") +
              Vevent("Summer",
                     "DTSTART;TZID=\"Eastern Standard Time\":20230715T170000\n"
                     "DTEND;TZID=\"Eastern Standard Time\":20230715T180000\n")),
         {{"Winter", {"2023-01-01 22:00", "2023-01-01 23:30"}, {"2023-01-01 23:00", "2023-01-02 00:30"}},
          // In Berlin it ends at midnight: the last minute of the day before.
          {"Summer", {"2023-07-15 21:00", "2023-07-15 22:00"}, {"2023-07-15 23:00", "2023-07-15 23:59"}}}},
        // BYHOUR and BYMINUTE only repeat the onset's own time: the zones
        // are whole, so their times are not read as written.
        {"a groupware program's zones whose rules carry BYHOUR and BYMINUTE",
         File(GroupwareZone("Eastern", "-0500", "-0400", "BYMONTH=11;BYDAY=1SU", "BYMONTH=3;BYDAY=2SU", "2", "2") +
              GroupwareZone("Western/Central Europe", "+0100", "+0200", "BYMONTH=10;BYDAY=-1SU", "BYMONTH=3;BYDAY=-1SU",
                            "3", "2") +
              Vevent("New York winter", "DTSTART;TZID=Eastern:20240115T090000\nDTEND;TZID=Eastern:20240115T100000\n") +
              Vevent("New York summer", "DTSTART;TZID=Eastern:20240715T090000\n") +
              Vevent("Berlin summer", "DTSTART;TZID=\"Western/Central Europe\":20240715T090000\n")),
         {{"New York winter", {"2024-01-15 14:00", "2024-01-15 15:00"}, {"2024-01-15 15:00", "2024-01-15 16:00"}},
          {"New York summer", {"2024-07-15 13:00", ""}, {"2024-07-15 15:00", ""}},
          {"Berlin summer", {"2024-07-15 07:00", ""}, {"2024-07-15 09:00", ""}}}},
        {"a database zone written with a leading slash",
         File(Vevent("Stockholm", "DTSTART;TZID=/Europe/Stockholm:20240715T090000\n")),
         {{"Stockholm", {"2024-07-15 07:00", ""}, {"2024-07-15 09:00", ""}}}},
        {"the southern half's definition, its summer in January",
         File(kSydney + Vevent("January", "DTSTART;TZID=\"Canberra, Melbourne, Sydney\":20240115T093000\n") +
              Vevent("July", "DTSTART;TZID=\"Canberra, Melbourne, Sydney\":20240715T093000\n")),
         {{"January", {"2024-01-14 22:30", ""}, {"2024-01-14 23:30", ""}},
          {"July", {"2024-07-14 23:30", ""}, {"2024-07-15 01:30", ""}}}},
        {"a quoted id holding a colon, as the mail program's server writes it",
         File(OutlookEastern("(UTC-05:00) Eastern Time (US & Canada)") +
              Vevent("Call", "DTSTART;TZID=\"(UTC-05:00) Eastern Time (US & Canada)\":20240715T090000\n")),
         {{"Call", {"2024-07-15 13:00", ""}, {"2024-07-15 15:00", ""}}}},
        {"Windows names without a definition take the standard mapping",
         File(Vevent("Dubai", "DTSTART;TZID=Arabian Standard Time:20240115T130000\n") +
              Vevent("Berlin", "DTSTART;TZID=\"W. Europe Standard Time\":20240715T090000\n")),
         {{"Dubai", {"2024-01-15 09:00", ""}, {"2024-01-15 10:00", ""}},
          {"Berlin", {"2024-07-15 07:00", ""}, {"2024-07-15 09:00", ""}}}},
        {"the file's own definition wins over the mapping of its name",
         File(Fixed("Arabian Standard Time", "+0300") +
              Vevent("Own", "DTSTART;TZID=Arabian Standard Time:20240115T130000\n")),
         {{"Own", {"2024-01-15 10:00", ""}, {"2024-01-15 11:00", ""}}}},
        {"a custom id defined with summer time",
         File(kCustomNewYork + Vevent("Summer", "DTSTART;TZID=custom_America/New_York:20240715T090000\n") +
              Vevent("Winter", "DTSTART;TZID=custom_America/New_York:20240115T090000\n")),
         {{"Summer", {"2024-07-15 13:00", ""}, {"2024-07-15 15:00", ""}},
          {"Winter", {"2024-01-15 14:00", ""}, {"2024-01-15 15:00", ""}}}},
        {"a custom id defined without summer time, in July",
         File(Fixed("My Tokyo", "+0900") + Vevent("Tokyo", "DTSTART;TZID=My Tokyo:20240715T090000\n")),
         {{"Tokyo", {"2024-07-15 00:00", ""}, {"2024-07-15 02:00", ""}}}},
        {"an older program's id, its rules of each period closed by UNTIL",
         File(kOldChicago +
              Vevent("March 2006", "DTSTART;TZID=/softwarestudio.org/Tzfile/America/Chicago:20060320T100000\n") +
              Vevent("October 2006", "DTSTART;TZID=/softwarestudio.org/Tzfile/America/Chicago:20061030T100000\n") +
              Vevent("March 2024", "DTSTART;TZID=/softwarestudio.org/Tzfile/America/Chicago:20240320T100000\n") +
              Vevent("October 2024", "DTSTART;TZID=/softwarestudio.org/Tzfile/America/Chicago:20241030T100000\n")),
         {{"March 2006", {"2006-03-20 16:00", ""}, {"2006-03-20 17:00", ""}},
          {"October 2006", {"2006-10-30 16:00", ""}, {"2006-10-30 17:00", ""}},
          {"March 2024", {"2024-03-20 15:00", ""}, {"2024-03-20 16:00", ""}},
          // Still summer time: the old rule's end in October is past its UNTIL.
          {"October 2024", {"2024-10-30 15:00", ""}, {"2024-10-30 16:00", ""}}}},
        {"a non-ASCII id, defined after the event that uses it",
         File(Vevent("Wien", "DTSTART;TZID=Österreich:20240115T090000\n") + Fixed("Österreich", "+0100")),
         {{"Wien", {"2024-01-15 08:00", ""}, {"2024-01-15 09:00", ""}}}},
        {"summer time on listed dates",
         File(kListedDates + Vevent("July", "DTSTART;TZID=Listed:20240701T120000\n") +
              Vevent("October", "DTSTART;TZID=Listed:20241001T120000\n")),
         {{"July", {"2024-07-01 08:00", ""}, {"2024-07-01 10:00", ""}},
          {"October", {"2024-10-01 09:00", ""}, {"2024-10-01 11:00", ""}}}},
        {"times skipped and repeated at the changes of a defined zone",
         File(kCustomNewYork + Vevent("Skipped", "DTSTART;TZID=custom_America/New_York:20240310T023000\n") +
              Vevent("Twice", "DTSTART;TZID=custom_America/New_York:20241103T013000\n")),
         {{"Skipped", {"2024-03-10 07:30", ""}, {"2024-03-10 08:30", ""}},
          {"Twice", {"2024-11-03 05:30", ""}, {"2024-11-03 06:30", ""}}}},
        {"a TZID defined nowhere and known nowhere stays as written",
         File("X-WR-TIMEZONE:Asia/Tokyo\n" + Vevent("Mars", "DTSTART;TZID=Mars Standard Time:20240115T093000\n")),
         {{"Mars", {"2024-01-15 09:30", ""}, {"2024-01-15 09:30", ""}}}},
        {"a damaged definition defines nothing: as written",
         File("BEGIN:VTIMEZONE\nTZID:Broken\nBEGIN:STANDARD\nDTSTART:16010101T000000\nTZOFFSETFROM:+0500\n"
              "END:STANDARD\nEND:VTIMEZONE\n" +
              Vevent("Broken", "DTSTART;TZID=Broken:20240115T093000\n")),
         {{"Broken", {"2024-01-15 09:30", ""}, {"2024-01-15 09:30", ""}}}},
        {"DURATION in hours and minutes",
         File(Vevent("Hour", "DTSTART:20240115T090000Z\nDURATION:PT1H\n") +
              Vevent("Longer", "DURATION:PT1H30M\nDTSTART;TZID=Europe/Berlin:20240115T090000\n")),
         {{"Hour", {"2024-01-15 09:00", "2024-01-15 10:00"}, {"2024-01-15 10:00", "2024-01-15 11:00"}},
          {"Longer", {"2024-01-15 08:00", "2024-01-15 09:30"}, {"2024-01-15 09:00", "2024-01-15 10:30"}}}},
        {"DURATION of one day on a date: that whole day",
         File(Vevent("Holiday", "DTSTART;VALUE=DATE:20090222\nDURATION:P1D\n")),
         {{"Holiday", {"2009-02-22 00:00", "2009-02-22 23:59"}, {"2009-02-22 00:00", "2009-02-22 23:59"}}}},
        {"DURATION in weeks",
         File(Vevent("Week", "DTSTART;VALUE=DATE:20240101\nDURATION:P1W\n") +
              Vevent("Fortnight", "DTSTART:20240101T090000Z\nDURATION:P2W\n")),
         {{"Week", {"2024-01-01 00:00", "2024-01-07 23:59"}, {"2024-01-01 00:00", "2024-01-07 23:59"}},
          {"Fortnight", {"2024-01-01 09:00", "2024-01-15 09:00"}, {"2024-01-01 10:00", "2024-01-15 10:00"}}}},
        {"over the change to summer time a day keeps the clock time, 24 hours do not",
         File(Vevent("Day", "DTSTART;TZID=Europe/Berlin:20240330T120000\nDURATION:P1D\n") +
              Vevent("Hours", "DTSTART;TZID=Europe/Berlin:20240330T120000\nDURATION:PT24H\n")),
         {{"Day", {"2024-03-30 11:00", "2024-03-31 10:00"}, {"2024-03-30 12:00", "2024-03-31 12:00"}},
          {"Hours", {"2024-03-30 11:00", "2024-03-31 11:00"}, {"2024-03-30 12:00", "2024-03-31 13:00"}}}},
        {"an end written out wins over a length",
         File(Vevent("Both", "DTSTART:20240115T090000Z\nDURATION:PT5H\nDTEND:20240115T100000Z\n")),
         {{"Both", {"2024-01-15 09:00", "2024-01-15 10:00"}, {"2024-01-15 10:00", "2024-01-15 11:00"}}}},
        {"a negative or damaged length leaves its event out, the others stay",
         File(Vevent("Negative", "DTSTART:20240115T090000Z\nDURATION:-PT1H\n") +
              Vevent("No unit", "DTSTART:20240115T090000Z\nDURATION:P1\n") +
              Vevent("Empty time", "DTSTART:20240115T090000Z\nDURATION:P1DT\n") +
              Vevent("Kept", "DTSTART:20240115T090000Z\nDURATION:P1DT2H\n")),
         {{"Kept", {"2024-01-15 09:00", "2024-01-16 11:00"}, {"2024-01-15 10:00", "2024-01-16 12:00"}}}},
    };
    // The cases read as written need both machines: "Mars" must be 09:30 in UTC and in Berlin
    // alike, which no fixed offset could give. The file's X-WR-TIMEZONE must not step in for the
    // unknown id either, for 09:30 in Tokyo would be 00:30 UTC.
    ImportInBothZones(cases);
}

// Zone rules written to take long to work out (every month, every day of the
// month, every weekday, from year 1, in many zones used across the years)
// cost the import a bounded amount of work: the first events are read in
// their zone, and once the work is spent the rest are read as written, as
// for a zone the file does not define.
TEST(IcalZones, ZoneRulesWrittenToBeSlowImportAsWritten) {
    std::string months, monthDays, days;
    for (int m = 1; m <= 12; ++m) months += (m > 1 ? "," : "") + std::to_string(m);
    // Each day is counted from both ends of the month, "1,-1,2,-2" up to "31,-31". That makes 62
    // entries, and many of them name the same day: in a month of 31 days, 1 and -31 are one.
    for (int d = 1; d <= 31; ++d) monthDays += (d > 1 ? "," : "") + std::to_string(d) + ",-" + std::to_string(d);
    // An ordinal of 0 is written without a number, which in BYDAY means each such weekday. Eleven
    // ordinals times seven weekdays make 77 entries, from "-5SU" to "5SA".
    for (int ordinal = -5; ordinal <= 5; ++ordinal)
        for (const char* weekday : {"SU", "MO", "TU", "WE", "TH", "FR", "SA"})
            days += (days.empty() ? "" : ",") + (ordinal ? std::to_string(ordinal) : "") + weekday;
    // 50 zones of 20 rules make 1000 rule blocks, and 3000 events use each zone 60 times.
    constexpr int kZones = 50, kRulesPerZone = 20, kEvents = 3000;
    std::string text = "BEGIN:VCALENDAR\n";
    for (int z = 0; z < kZones; ++z) {
        // The zone gets no STANDARD block, so its onsets all lead to +0200, and +0100 is only the
        // offset before the first of them.
        text += "BEGIN:VTIMEZONE\nTZID:Z" + std::to_string(z) + "\n";
        // Summer time (+0200) starts every day at 02:00: noon is always +0200.
        for (int r = 0; r < kRulesPerZone; ++r)
            text +=
                "BEGIN:DAYLIGHT\nDTSTART:00010101T020000\nTZOFFSETFROM:+0100\nTZOFFSETTO:+0200\n"
                "RRULE:FREQ=YEARLY;BYMONTH=" +
                months + ";BYMONTHDAY=" + monthDays + ";BYDAY=" + days + "\nEND:DAYLIGHT\n";
        text += "END:VTIMEZONE\n";
    }
    for (int e = 0; e < kEvents; ++e) {
        // The text takes 15 characters and a closing zero. The year fits its four digits, as it
        // runs from 2 to 9996.
        char start[32];
        // The first in year 2, cheap to work out; the rest across the years.
        std::snprintf(start, sizeof start, "%04d0615T120000", e == 0 ? 2 : 9999 - (e * 3) % 9000);
        // Neighbouring events differ in zone and lie three years apart: event 1 uses Z1 in 9996,
        // the last one, 2999, uses Z49 in 1002. Two events of the same zone are 150 years apart,
        // so what was worked out for one is of little use to the next.
        text += "BEGIN:VEVENT\nDTSTART;TZID=Z" + std::to_string(e % kZones) + ":" + start + "\nEND:VEVENT\n";
    }
    text += "END:VCALENDAR\n";

    std::vector<int> minutes;
    {
        // The reader is called directly here, with no harness run to set the zone, so the test
        // sets TZ for its own process and calls tzset to make the C library take it up. On a UTC
        // machine the start minute shows the offset that was applied.
        const test_env::Scoped zone("TZ", std::string("UTC0"));
        tzset();
        tovarin::sync::IcalVisitor visitor;
        // The callback runs while ReadIcal works, so minutes must outlive the call; the order of
        // the list is what the checks on its first and last entry rely on.
        visitor.event = [&](const tovarin::sync::IcalEvent& e) { minutes.push_back(e.startMinute); };
        tovarin::sync::ReadIcal(text, visitor);
    }
    // Called again after the scope has closed, or the C library could go on with UTC0 in the tests
    // that follow.
    tzset();
    // ASSERT, because front and back of an empty vector are undefined. The full count also shows
    // that no event is dropped once the work is spent.
    ASSERT_EQ(minutes.size(), size_t(kEvents));
    // Noon at +0200 is 10:00 in UTC, minute 600.
    EXPECT_EQ(minutes.front(), 10 * 60) << "read in its zone";
    EXPECT_EQ(minutes.back(), 12 * 60) << "read as written";
    // Where the change from one reading to the other falls is left open, but nothing else may
    // appear: 660 would mean noon read at +0100, a zone worked out only in part.
    for (int m : minutes) EXPECT_TRUE(m == 10 * 60 || m == 12 * 60) << m;
}

}  // namespace

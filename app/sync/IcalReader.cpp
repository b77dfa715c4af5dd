#include "app/sync/IcalReader.h"

#include <libical/ical.h>

#include <algorithm>
#include <ctime>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <unordered_map>
#include <vector>

#include "app/core/CalendarUnits.h"
#include "app/core/LocalDate.h"
#include "app/sync/FileZones.h"
#include "app/sync/IcalLines.h"
#include "app/sync/TimeZones.h"
#include "app/sync/WindowsZones.h"
#include "app/sync/ZoneRules.h"
#include "runtime/core/support/Timing.h"

namespace tovarin::sync {
namespace {

constexpr int kLastMinute = 1439;
constexpr int kMaxHour = 23, kMaxMinute = 59, kMaxSecond = 59;
constexpr int kMinutesPerHour = 60;
constexpr int64_t kDaysPerWeek = 7;
// No event lasts this many days (some 270 years); a longer duration is taken
// for a damaged value. It also keeps the sums far inside 64 bits.
constexpr int64_t kMaxDurationDays = 100000;
constexpr size_t kMaxDurationDigits = 9;
constexpr const char* kZoneFolder = "/usr/share/zoneinfo/";
// The span a series is laid out over: a year back and a year ahead of now
// (a day more each way, so the same date a year off is inside).
constexpr int64_t kSpanDays = 366;
// Walking a rule from where it must start to the span's end is paid in its
// frequency's steps (hours, days, weeks, ...), and each occurrence it gives
// is a step too. One file's series may take this many in all: a two-year
// weekly timetable of 30 series takes some 3,200, a hundred daily series
// 73,000; a step costs the library some microseconds. Past it a series gets
// only its written first occurrence, so that a file written to be slow
// imports within a second or two all the same.
constexpr int64_t kRecurrenceSteps = 400000;
// Zones are at most a day off UTC: a wall time within this of an instant's
// span is all a walk in wall time has to cover beyond it.
constexpr int64_t kZoneMargin = 2 * kSecondsPerDay;

// How the wall times of one value become instants (seconds since 1970 UTC);
// empty, or giving no instant, when the time is read as written, in no zone.
using Clock = std::function<std::optional<int64_t>(int64_t wallSeconds)>;

// A DTSTART or DTEND value as read, before it is placed in local time.
struct Reading {
    int64_t wall = 0;  // its date and time as CivilSeconds, seconds included
    bool hasTime = false;
    Clock clock;  // empty for a date, or for a time in no zone known
};

struct Moment {
    double date = 0;
    int minute = 0;
};

// A DURATION: whole days (weeks as seven) go on the calendar, the hours,
// minutes and seconds on the clock.
struct Duration {
    int64_t days = 0;
    int64_t seconds = 0;
};

Moment LocalOf(int64_t instant) {
    const std::time_t t = std::time_t(instant);
    std::tm local{};
    localtime_r(&t, &local);
    return {core::LocalDayNumber({local.tm_year + 1900, local.tm_mon + 1, local.tm_mday}),
            local.tm_hour * kMinutesPerHour + local.tm_min};
}

Moment AsWritten(int64_t wall) {
    const CivilDate c = CivilDateOf(wall);
    return {core::LocalDayNumber({int(c.year), c.month, c.day}), int(c.secondOfDay / kSecondsPerMinute)};
}

Moment Place(const Reading& r) {
    if (!r.hasTime || !r.clock) return AsWritten(r.wall);
    const std::optional<int64_t> instant = r.clock(r.wall);
    return instant ? LocalOf(*instant) : AsWritten(r.wall);
}

// The end of an event that gives its length: the start's days on in its
// own zone's calendar (the same clock time on a day that changes to summer
// time), then the clock's part as elapsed time.
Moment EndAfter(const Reading& start, const Duration& d) {
    const int64_t wall = start.wall + d.days * kSecondsPerDay;
    const std::optional<int64_t> instant = start.hasTime && start.clock ? start.clock(wall) : std::nullopt;
    return instant ? LocalOf(*instant + d.seconds) : AsWritten(wall + d.seconds);
}

// "P1D", "PT1H30M", "P2W", "+P1DT12H": nullopt for a negative or damaged one.
std::optional<Duration> ReadDuration(const std::string& v) {
    size_t at = v.size() > 0 && v[0] == '+' ? 1 : 0;
    if (at >= v.size() || v[at] != 'P') return std::nullopt;
    ++at;
    static constexpr char kUnits[] = {'W', 'D', 'H', 'M', 'S'};
    constexpr int kFirstTimeUnit = 2;
    int next = 0;  // units stand in this order, each once
    bool inTime = false, any = false, timeAny = false;
    Duration d;
    while (at < v.size()) {
        if (v[at] == 'T') {
            if (inTime) return std::nullopt;
            inTime = true;
            next = std::max(next, kFirstTimeUnit);
            ++at;
            continue;
        }
        const size_t from = at;
        while (at < v.size() && v[at] >= '0' && v[at] <= '9') ++at;
        if (at == from || at - from > kMaxDurationDigits || at == v.size()) return std::nullopt;
        const int64_t n = Field(v, from, at - from);
        int unit = next;
        while (unit < int(sizeof kUnits) && kUnits[unit] != v[at]) ++unit;
        if (unit == int(sizeof kUnits) || (unit >= kFirstTimeUnit) != inTime) return std::nullopt;
        switch (kUnits[unit]) {
            case 'W':
                d.days += n * kDaysPerWeek;
                break;
            case 'D':
                d.days += n;
                break;
            case 'H':
                d.seconds += n * kSecondsPerHour;
                break;
            case 'M':
                d.seconds += n * kSecondsPerMinute;
                break;
            default:
                d.seconds += n;
                break;
        }
        any = true;
        timeAny = timeAny || inTime;
        next = unit + 1;
        ++at;
    }
    if (!any || (inTime && !timeAny)) return std::nullopt;
    if (d.days + d.seconds / kSecondsPerDay > kMaxDurationDays) return std::nullopt;
    return d;
}

Clock DatabaseClock(const std::string& name) {
    // Read from the zone's own file: switching the process zone would write
    // the environment, which other threads (audio) read meanwhile.
    std::shared_ptr<const ZoneRules> rules = LoadZone(kZoneFolder, name);
    if (!rules) return {};
    return [rules](int64_t wall) -> std::optional<int64_t> { return rules->InstantOf(wall); };
}

// The table's one fixed offset, for a zone the machine's database lacks.
Clock TableClock(const std::string& name) {
    for (const ZoneRow& row : ZoneRows())
        if (row.name == name) {
            const int64_t offset = int64_t(row.minutes) * kSecondsPerMinute;
            return [offset](int64_t wall) -> std::optional<int64_t> { return wall - offset; };
        }
    return {};
}

// The clocks of one file's zones, each found once.
class Clocks {
public:
    explicit Clocks(const std::map<std::string, FileZone>& fileZones) : fileZones_(fileZones) {}

    // A TZID names, first found first: a zone of the zone database; the
    // file's own definition (VTIMEZONE); the database's zone written with a
    // leading "/"; a Windows zone name, mapped to the database's zone; a name
    // of the fixed table. Empty when none knows it.
    const Clock& OfTzid(const std::string& tzid) {
        const auto found = tzids_.find(tzid);
        if (found != tzids_.end()) return found->second;
        Clock clock = DatabaseClock(tzid);
        if (!clock) {
            const auto own = fileZones_.find(tzid);
            if (own != fileZones_.end()) {
                const FileZone* zone = &own->second;
                clock = [zone](int64_t wall) { return zone->InstantOf(wall); };
            }
        }
        // Some exporters write the database's name with a leading "/"
        // ("/Europe/Stockholm").
        if (!clock && tzid.size() > 1 && tzid[0] == '/') clock = DatabaseClock(tzid.substr(1));
        if (!clock) {
            const std::string mapped = ZoneOfWindowsName(tzid);
            if (!mapped.empty()) clock = DatabaseClock(mapped);
        }
        if (!clock) clock = TableClock(tzid);
        return tzids_.emplace(tzid, std::move(clock)).first->second;
    }

    // The calendar's zone (X-WR-TIMEZONE), for floating times: the zone
    // database's zone, else the table's offset.
    const Clock& OfCalendar(const std::string& name) {
        const auto found = calendar_.find(name);
        if (found != calendar_.end()) return found->second;
        Clock clock = name.empty() ? Clock() : DatabaseClock(name);
        if (!clock && !name.empty()) clock = TableClock(name);
        return calendar_.emplace(name, std::move(clock)).first->second;
    }

private:
    const std::map<std::string, FileZone>& fileZones_;
    std::map<std::string, Clock> tzids_, calendar_;
};

int DaysInMonth(int year, int month) {
    const int64_t next =
        month == kMonthsPerYear ? CivilSeconds(year + 1, 1, 1, 0, 0) : CivilSeconds(year, month + 1, 1, 0, 0);
    return int((next - CivilSeconds(year, month, 1, 0, 0)) / kSecondsPerDay);
}

int64_t FloorDiv(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

// The instant of a reading: none for a date or a time in no zone known.
std::optional<int64_t> InstantOf(const Reading& r) {
    if (!r.hasTime || !r.clock) return std::nullopt;
    return r.clock(r.wall);
}

// Where a reading stands for the span and for ordering: its instant, else
// its wall time read as if in UTC (a day off at most).
int64_t RoughInstant(const Reading& r) { return InstantOf(r).value_or(r.wall); }

// A DTSTART, DTEND, RDATE, EXDATE or RECURRENCE-ID value: a date, or a date
// and time "Z" (UTC), in its TZID zone, or floating (in the calendar's zone
// when it names one). nullopt for a value that is no date: one with other
// characters, or an impossible date (30 February), which is refused rather
// than read as the day it would run over to.
//
// Each time is converted from its own zone, with that zone's rules for the
// date (summer time included), to the machine's local time. This replaces
// the older reading, which took every value as the clock time written
// (dropping "Z" and TZID alike) and then moved every timed value after an
// X-WR-TIMEZONE line by that zone's one fixed offset, its summer offset all
// year. In a calendar marked Europe/Paris, read on a machine in UTC, that
// put a lecture at 14:00Z at 4-5 PM and a Paris seminar at 09:30-11:00 in
// January at 11:30 AM-1 PM; a person expects, and gets here, 2-3 PM and
// 8:30-10:00. A TZID no zone database knows is looked up in the file's own
// zone definitions and among the Windows zone names before the fixed
// offsets; a time in a zone none of them knows is read as written.
std::optional<Reading> ReadTime(const std::string& v, const std::string& params, const std::string& calendarZone,
                                Clocks* clocks) {
    if (!Digits(v, 0, 8)) return std::nullopt;
    const int year = Field(v, 0, 4), month = Field(v, 4, 2), day = Field(v, 6, 2);
    if (month < 1 || month > kMonthsPerYear || day < 1 || day > DaysInMonth(year, month)) return std::nullopt;
    Reading r;
    if (v.size() == 8) {
        r.wall = CivilSeconds(year, month, day, 0, 0);
        return r;
    }
    if (v[8] != 'T' || !Digits(v, 9, 4)) return std::nullopt;
    const int hour = Field(v, 9, 2), minute = Field(v, 11, 2);
    if (hour > kMaxHour || minute > kMaxMinute) return std::nullopt;
    const int second = Digits(v, 13, 2) && Field(v, 13, 2) <= kMaxSecond ? Field(v, 13, 2) : 0;
    r.wall = CivilSeconds(year, month, day, hour, minute, second);
    r.hasTime = true;
    if (v.back() == 'Z') {
        r.clock = [](int64_t wall) -> std::optional<int64_t> { return wall; };
        return r;
    }
    const std::string tzid = IcalParam(params, "TZID");
    r.clock = tzid.empty() ? clocks->OfCalendar(calendarZone) : clocks->OfTzid(tzid);
    return r;
}

// The same reading at another wall time (an occurrence of a series).
Reading At(const Reading& r, int64_t wall) {
    Reading moved = r;
    moved.wall = wall;
    return moved;
}

// The times an occurrence is picked out by (EXDATE, RECURRENCE-ID): by its
// instant when both have one, else by its wall time; a date picks out every
// occurrence on that day.
class TimeSet {
public:
    void Add(const Reading& r) {
        if (!r.hasTime)
            days_.insert(FloorDiv(r.wall, kSecondsPerDay));
        else if (const std::optional<int64_t> instant = InstantOf(r))
            instants_.insert(*instant);
        else
            walls_.insert(r.wall);
    }
    bool Holds(const Reading& r) const {
        if (!days_.empty() && days_.count(FloorDiv(r.wall, kSecondsPerDay))) return true;
        if (!instants_.empty()) {
            const std::optional<int64_t> instant = InstantOf(r);
            if (instant && instants_.count(*instant)) return true;
        }
        return !walls_.empty() && walls_.count(r.wall) > 0;
    }

private:
    std::set<int64_t> instants_, walls_, days_;
};

// An extra occurrence of a series (RDATE): its start, and its own end or
// length when written as a period.
struct ExtraDate {
    Reading start;
    std::optional<Reading> end;
    std::optional<Duration> length;
};

// One event block as read.
struct Component {
    IcalEvent event;  // its title and description
    std::optional<Reading> start, end, recurrenceId;
    std::optional<Duration> duration;
    std::vector<std::string> rules;  // RRULE values
    std::vector<ExtraDate> extras;   // RDATE values
    TimeSet excluded;                // EXDATE values
    std::string uid;
    bool cancelled = false;

    bool Series() const { return start && (!rules.empty() || !extras.empty()); }
    // DTEND counts only when later than DTSTART: one equal to it (an all-day
    // event whose end repeats its day) or before it is taken as no end.
    bool EndAfterStart() const {
        if (!start || !end) return bool(end);
        const std::optional<int64_t> s = InstantOf(*start), e = InstantOf(*end);
        return s && e ? *e > *s : end->wall > start->wall;
    }
};

// A row's day and minute pair, with the all-day rule: an end at midnight
// after the start day ends at 23:59 of the day before.
IcalEvent RowOf(const Component& c, const Moment& start, const Moment& end) {
    IcalEvent event = c.event;
    event.startDate = start.date;
    event.startMinute = start.minute;
    event.endDate = end.date;
    event.endMinute = end.minute;
    if (event.endMinute == 0 && event.endDate > event.startDate) {
        event.endDate -= 1;
        event.endMinute = kLastMinute;
    }
    return event;
}

// The end of an occurrence that starts at `occurrence`, the event's first
// (`first`) or a later one. A written end gives every occurrence the first
// one's exact length (RFC 5545 3.8.5.3), a DURATION is laid on each
// occurrence's own calendar; with neither (RFC 5545 3.6.1), a date lasts
// that one day and a date and time ends when it starts.
Moment EndOf(const Component& c, const Reading& occurrence, bool first) {
    if (c.end && c.EndAfterStart()) {
        if (first) return Place(*c.end);
        const std::optional<int64_t> s = InstantOf(*c.start), e = InstantOf(*c.end), o = InstantOf(occurrence);
        if (s && e && o) return LocalOf(*o + (*e - *s));
        return AsWritten(occurrence.wall + (c.end->wall - c.start->wall));
    }
    if (c.duration) return EndAfter(occurrence, *c.duration);
    if (!occurrence.hasTime) return AsWritten(occurrence.wall + kSecondsPerDay);
    return Place(occurrence);
}

// "19970101T180000Z/19970102T070000Z" or "19970101T180000Z/PT5H30M".
std::optional<ExtraDate> ReadExtraDate(const std::string& item, const IcalProperty& p, const std::string& zone,
                                       Clocks* clocks) {
    const size_t slash = item.find('/');
    std::optional<Reading> start = ReadTime(item.substr(0, slash), p.params, zone, clocks);
    if (!start) return std::nullopt;
    ExtraDate extra{std::move(*start), std::nullopt, std::nullopt};
    if (slash == std::string::npos) return extra;
    const std::string rest = item.substr(slash + 1);
    if (!rest.empty() && (rest[0] == 'P' || rest[0] == '+')) {
        extra.length = ReadDuration(rest);
        if (!extra.length) return std::nullopt;
    } else {
        extra.end = ReadTime(rest, p.params, zone, clocks);
        if (!extra.end) return std::nullopt;
    }
    return extra;
}

std::vector<std::string> CommaItems(const std::string& text) {
    std::vector<std::string> items;
    size_t at = 0;
    while (at <= text.size()) {
        const size_t comma = text.find(',', at);
        items.push_back(text.substr(at, comma == std::string::npos ? std::string::npos : comma - at));
        if (comma == std::string::npos) break;
        at = comma + 1;
    }
    return items;
}

std::string Upper(std::string text) {
    for (char& ch : text)
        if (ch >= 'a' && ch <= 'z') ch = char(ch - 'a' + 'A');
    return text;
}

// Reads the block from after its BEGIN line to its END line (or the end);
// false, with the first line that did not read, when a date, time or length
// of it is no value.
bool ReadComponent(IcalLineReader* lines, const std::string& zone, Clocks* clocks, Component* c, std::string* badLine,
                   size_t* badNumber) {
    bool bad = false;
    const auto fail = [&](const std::string& line) {
        if (!bad) {
            *badLine = line;
            *badNumber = lines->LineNumber();
        }
        bad = true;
    };
    int nested = 0;
    std::string line;
    while (lines->Next(&line)) {
        // An event never holds an event: its END ends it even inside a
        // block left open, so one damaged block costs no later event.
        if (line == "END:VEVENT") break;
        const std::optional<IcalProperty> p = SplitIcalLine(line);
        if (!p) continue;
        if (p->name == "BEGIN") {
            if (p->value != "VEVENT") ++nested;
            continue;
        }
        if (p->name == "END") {
            if (nested > 0) --nested;
            continue;
        }
        if (nested > 0) continue;
        if (p->name == "DTSTART" || p->name == "DTEND" || p->name == "RECURRENCE-ID") {
            std::optional<Reading> r = ReadTime(p->value, p->params, zone, clocks);
            if (!r) {
                fail(line);
                continue;
            }
            (p->name == "DTSTART" ? c->start : p->name == "DTEND" ? c->end : c->recurrenceId) = std::move(r);
        } else if (p->name == "DURATION") {
            c->duration = ReadDuration(p->value);
            if (!c->duration) fail(line);
        } else if (p->name == "RRULE") {
            c->rules.push_back(p->value);
        } else if (p->name == "RDATE" || p->name == "EXDATE") {
            for (const std::string& item : CommaItems(p->value)) {
                if (p->name == "RDATE") {
                    std::optional<ExtraDate> extra = ReadExtraDate(item, *p, zone, clocks);
                    if (extra)
                        c->extras.push_back(std::move(*extra));
                    else
                        fail(line);
                } else if (const std::optional<Reading> r = ReadTime(item, p->params, zone, clocks)) {
                    c->excluded.Add(*r);
                } else {
                    fail(line);
                }
            }
        } else if (p->name == "UID") {
            c->uid = p->value;
        } else if (p->name == "STATUS") {
            c->cancelled = Upper(p->value) == "CANCELLED";
        } else if (p->name == "SUMMARY") {
            c->event.summary = UnescapeIcalText(p->value);
        } else if (p->name == "DESCRIPTION") {
            c->event.description = UnescapeIcalText(p->value);
        }
    }
    return !bad;
}

// The row of an event that is no series: as written, whatever the span.
IcalEvent SingleRow(const Component& c) {
    Moment start, end;
    if (c.start) start = Place(*c.start);
    if (c.start)
        end = EndOf(c, *c.start, true);
    else if (c.end)
        end = Place(*c.end);
    return RowOf(c, start, end);
}

icaltimetype IcalTimeOf(int64_t wall, bool isDate) {
    const CivilDate d = CivilDateOf(wall);
    icaltimetype t = icaltime_null_time();
    t.year = int(d.year);
    t.month = d.month;
    t.day = d.day;
    if (isDate) {
        t.is_date = 1;
    } else {
        t.hour = int(d.secondOfDay / kSecondsPerHour);
        t.minute = int(d.secondOfDay % kSecondsPerHour / kSecondsPerMinute);
        t.second = int(d.secondOfDay % kSecondsPerMinute);
    }
    return t;
}

// The seconds one step of a rule's frequency walks over; 0 for the
// frequencies left unexpanded.
int64_t StepSeconds(icalrecurrencetype_frequency frequency) {
    constexpr int64_t kMonthSeconds = 28 * kSecondsPerDay, kYearSeconds = 365 * kSecondsPerDay;
    switch (frequency) {
        case ICAL_HOURLY_RECURRENCE:
            return kSecondsPerHour;
        case ICAL_DAILY_RECURRENCE:
            return kSecondsPerDay;
        case ICAL_WEEKLY_RECURRENCE:
            return kDaysPerWeek * kSecondsPerDay;
        case ICAL_MONTHLY_RECURRENCE:
            return kMonthSeconds;
        case ICAL_YEARLY_RECURRENCE:
            return kYearSeconds;
        default:
            return 0;
    }
}

// The occurrences of one RRULE of a series, in the start's own wall time (a
// weekly 09:00 lecture in Berlin stays at 09:00 there across summer time),
// from where they can reach the span to its end. The library walks up to a
// wall time just past the span (or the rule's own end, if earlier) and no
// further, whatever the rule: its COUNT and UNTIL are kept here. A UTC
// UNTIL is compared with each occurrence's instant, which the library,
// walking zone-less wall times, cannot do; DTSTART counts as the first of
// COUNT even where the rule would not give it (RFC 5545 3.3.10). A rule
// the library does not read, or one every second or minute (no calendar of
// lessons has one; walking one across two years takes seconds), gives
// nothing: its series keeps its first occurrence.
void RuleOccurrences(const std::string& text, const Reading& start, int64_t length, const IcalSpan& span,
                     int64_t* steps, const std::function<void(int64_t wall)>& each) {
    icalrecurrencetype rule = icalrecurrencetype_from_string(text.c_str());
    const int64_t stepSeconds = StepSeconds(rule.freq);
    if (stepSeconds == 0) return;
    const bool isDate = !start.hasTime;
    std::optional<int64_t> untilInstant, untilWall;
    if (!icaltime_is_null_time(rule.until)) {
        const icaltimetype u = rule.until;
        const int64_t wall = CivilSeconds(u.year, u.month, u.day, u.is_date ? 0 : u.hour, u.is_date ? 0 : u.minute,
                                          u.is_date ? 0 : u.second);
        if (u.is_date)
            untilWall = wall + kSecondsPerDay - 1;  // a date ends with its day
        else if (icaltime_is_utc(u) && InstantOf(start))
            untilInstant = wall;
        else
            untilWall = wall;
    }
    const int64_t count = rule.count;
    int64_t walkEnd = span.to + kZoneMargin;
    if (untilWall) walkEnd = std::min(walkEnd, *untilWall);
    if (untilInstant) walkEnd = std::min(walkEnd, *untilInstant + kZoneMargin);
    if (walkEnd < start.wall) return;
    rule.count = 0;
    rule.until = IcalTimeOf(walkEnd, false);
    icalrecur_iterator* it = icalrecur_iterator_new(rule, IcalTimeOf(start.wall, isDate));
    if (!it) return;
    int64_t walkStart = start.wall;
    // With COUNT the rule is walked from its start, to count.
    const int64_t reach = span.from - length - kZoneMargin;
    if (count == 0 && reach > start.wall && icalrecur_iterator_set_start(it, IcalTimeOf(reach, isDate)))
        walkStart = reach;
    const int64_t walk = (walkEnd - walkStart) / stepSeconds / std::max<int64_t>(1, rule.interval) + 1;
    if (walk > *steps) {
        *steps = 0;
        icalrecur_iterator_free(it);
        return;
    }
    *steps -= walk;
    int64_t taken = 0;
    for (icaltimetype t = icalrecur_iterator_next(it); !icaltime_is_null_time(t) && *steps > 0;
         t = icalrecur_iterator_next(it)) {
        --*steps;
        const int64_t wall = CivilSeconds(t.year, t.month, t.day, t.hour, t.minute, t.second);
        if (taken == 0 && wall != start.wall) taken = 1;  // DTSTART, which the rule skipped
        if (count > 0 && ++taken > count) break;
        if (wall > walkEnd) break;
        if (untilInstant && RoughInstant(At(start, wall)) > *untilInstant) break;
        each(wall);
    }
    icalrecur_iterator_free(it);
}

// Reads one file: the series are laid out once every override of theirs is
// known (an override may stand before its series in the file).
class IcalFileReader {
public:
    IcalFileReader(const IcalVisitor& visitor, const IcalSpan& span, Clocks* clocks)
        : visitor_(visitor), span_(span), clocks_(clocks) {}

    void Read(std::string_view text) {
        IcalLineReader lines(text);
        std::string line, zone;
        while (lines.Next(&line)) {
            if (line == "BEGIN:VEVENT") {
                Component c;
                std::string badLine;
                size_t badNumber = 0;
                if (!ReadComponent(&lines, zone, clocks_, &c, &badLine, &badNumber)) {
                    if (visitor_.badValue) visitor_.badValue(badLine, badNumber);
                    continue;
                }
                Take(std::move(c));
                continue;
            }
            const std::optional<IcalProperty> p = SplitIcalLine(line);
            if (!p) continue;
            if (p->name == "X-WR-CALNAME") {
                if (visitor_.calendarName) visitor_.calendarName(UnescapeIcalText(p->value));
            } else if (p->name == "X-WR-TIMEZONE") {
                zone = p->value;
            }
        }
        for (const Component& series : series_) LayOut(series);
    }

private:
    void Emit(const IcalEvent& event) {
        if (visitor_.event) visitor_.event(event);
    }

    void Take(Component c) {
        if (c.recurrenceId) {
            // One occurrence of a series, moved, changed or cancelled: it
            // takes the place of the series' own occurrence at that time.
            overridden_[c.uid].Add(*c.recurrenceId);
            if (!c.cancelled && c.start) Emit(SingleRow(c));
            return;
        }
        if (c.cancelled) return;
        if (c.Series()) {
            series_.push_back(std::move(c));
            return;
        }
        Emit(SingleRow(c));
    }

    // Every occurrence of a series that reaches into the span, earliest
    // first, each once: DTSTART (the first, whether or not the rule gives
    // it), the rules' occurrences and the RDATEs, less the EXDATEs and the
    // overridden ones.
    void LayOut(const Component& c) {
        const auto found = overridden_.find(c.uid);
        const TimeSet* overrides = found == overridden_.end() ? nullptr : &found->second;
        const Reading& start = *c.start;
        const Moment firstEnd = EndOf(c, start, true);
        const int64_t length = std::max<int64_t>(0, (firstEnd.date - Place(start).date) * kSecondsPerDay +
                                                        (firstEnd.minute - Place(start).minute) * kSecondsPerMinute);
        struct Planned {
            int64_t order;
            int64_t wall;
            const ExtraDate* extra;
        };
        std::vector<Planned> planned;
        std::set<int64_t> seen;
        const auto plan = [&](const Reading& occurrence, const ExtraDate* extra) {
            if (!seen.insert(occurrence.wall).second) return;
            if (c.excluded.Holds(occurrence) || (overrides && overrides->Holds(occurrence))) return;
            const int64_t at = RoughInstant(occurrence);
            if (at >= span_.to || at + length < span_.from) return;
            planned.push_back({at, occurrence.wall, extra});
        };
        plan(start, nullptr);
        for (const std::string& rule : c.rules)
            RuleOccurrences(rule, start, length, span_, &steps_, [&](int64_t wall) { plan(At(start, wall), nullptr); });
        for (const ExtraDate& extra : c.extras) plan(extra.start, &extra);
        std::sort(planned.begin(), planned.end(), [](const Planned& a, const Planned& b) { return a.order < b.order; });
        for (const Planned& p : planned) {
            if (p.extra) {
                const Reading& s = p.extra->start;
                const Moment end = p.extra->end      ? Place(*p.extra->end)
                                   : p.extra->length ? EndAfter(s, *p.extra->length)
                                                     : EndOf(c, s, false);
                Emit(RowOf(c, Place(s), end));
                continue;
            }
            const Reading occurrence = At(start, p.wall);
            const bool first = p.wall == start.wall;
            Emit(RowOf(c, Place(occurrence), first ? firstEnd : EndOf(c, occurrence, false)));
        }
    }

    const IcalVisitor& visitor_;
    const IcalSpan span_;
    Clocks* clocks_;
    std::vector<Component> series_;
    std::unordered_map<std::string, TimeSet> overridden_;
    int64_t steps_ = kRecurrenceSteps;
};

// The lines of the file's zone definitions, for ReadFileZones: each block
// is found by its BEGIN line, so the events are not read a second time.
std::vector<std::string> ZoneLines(std::string_view text) {
    constexpr std::string_view kBegin = "BEGIN:VTIMEZONE";
    std::vector<std::string> kept;
    size_t at = 0;
    while ((at = text.find(kBegin, at)) != std::string_view::npos) {
        if (at > 0 && text[at - 1] != '\n' && text[at - 1] != '\r') {
            at += kBegin.size();
            continue;
        }
        IcalLineReader lines(text.substr(at));
        std::string line;
        while (lines.Next(&line)) {
            kept.push_back(line);
            if (line == "END:VTIMEZONE") break;
        }
        at += std::max<size_t>(lines.Offset(), kBegin.size());
    }
    return kept;
}

}  // namespace

IcalSpan PlanningSpan(int64_t now) { return {now - kSpanDays * kSecondsPerDay, now + kSpanDays * kSecondsPerDay}; }

bool ZonedToLocal(const std::string& zone, int year, int month, int day, int hour, int minute, double* date,
                  int* minuteOfDay) {
    if (zone.empty()) return false;
    Clock clock = DatabaseClock(zone);
    if (!clock) clock = TableClock(zone);
    if (!clock) return false;
    const Moment m = LocalOf(*clock(CivilSeconds(year, month, day, hour, minute)));
    *date = m.date;
    *minuteOfDay = m.minute;
    return true;
}

void ReadIcal(std::string_view text, const IcalVisitor& visitor) {
    // A file may define its zones after the events that use them.
    const std::map<std::string, FileZone> fileZones = ReadFileZones(ZoneLines(text));
    Clocks clocks(fileZones);
    const IcalSpan span = visitor.span ? *visitor.span : PlanningSpan(Timing_WallSeconds());
    IcalFileReader(visitor, span, &clocks).Read(text);
}

}  // namespace tovarin::sync

#include "app/sync/IcalReader.h"

#include <algorithm>
#include <ctime>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "app/core/LocalDate.h"
#include "app/sync/FileZones.h"
#include "app/sync/IcalLines.h"
#include "app/sync/TimeZones.h"
#include "app/sync/WindowsZones.h"
#include "app/sync/ZoneRules.h"

namespace tovarin::sync {
namespace {

constexpr int kLastMinute = 1439;
constexpr int kMaxHour = 23, kMaxMinute = 59, kMaxSecond = 59;
constexpr int64_t kSecondsPerMinute = 60;
constexpr int kMinutesPerHour = 60;
constexpr int64_t kSecondsPerHour = 3600;
constexpr int64_t kSecondsPerDay = 86400;
constexpr int64_t kDaysPerWeek = 7;
// No event lasts this many days (some 270 years); a longer duration is taken
// for a damaged value. It also keeps the sums far inside 64 bits.
constexpr int64_t kMaxDurationDays = 100000;
constexpr size_t kMaxDurationDigits = 9;
constexpr const char* kZoneFolder = "/usr/share/zoneinfo/";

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

bool Digits(const std::string& text, size_t from, size_t count) {
    if (text.size() < from + count) return false;
    for (size_t i = from; i < from + count; ++i)
        if (text[i] < '0' || text[i] > '9') return false;
    return true;
}

int Field(const std::string& text, size_t from, size_t count) {
    int v = 0;
    for (size_t i = from; i < from + count; ++i) v = v * 10 + (text[i] - '0');
    return v;
}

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
    // file's own definition (VTIMEZONE); a Windows zone name, mapped to the
    // database's zone; a name of the fixed table. Empty when none knows it.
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

// A DTSTART or DTEND value: a date, or a date and time "Z" (UTC), in its
// TZID zone, or floating (in the calendar's zone when it names one).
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
std::optional<Reading> ReadValue(const IcalProperty& p, const std::string& calendarZone, Clocks* clocks) {
    const std::string& v = p.value;
    if (!Digits(v, 0, 8)) return std::nullopt;
    const int year = Field(v, 0, 4), month = Field(v, 4, 2), day = Field(v, 6, 2);
    if (month < 1 || month > 12 || day < 1 || day > 31) return std::nullopt;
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
    const std::string tzid = IcalParam(p.params, "TZID");
    r.clock = tzid.empty() ? clocks->OfCalendar(calendarZone) : clocks->OfTzid(tzid);
    return r;
}

// Reads the block from after its BEGIN line to its END line (or the end).
void ReadEvent(const std::vector<std::string>& lines, size_t* at, const std::string& zone, Clocks* clocks,
               const IcalVisitor& visitor) {
    IcalEvent event;
    std::optional<Reading> start, end;
    std::optional<Duration> duration;
    bool bad = false;
    std::string badLine;
    const auto fail = [&](const std::string& line) {
        if (!bad) badLine = line;
        bad = true;
    };
    int nested = 0;
    for (++*at; *at < lines.size(); ++*at) {
        const std::string& line = lines[*at];
        if (line == "END:VEVENT" && nested == 0) break;
        const std::optional<IcalProperty> p = SplitIcalLine(line);
        if (!p) continue;
        if (p->name == "BEGIN") {
            ++nested;
            continue;
        }
        if (p->name == "END") {
            if (nested > 0) --nested;
            continue;
        }
        if (nested > 0) continue;
        if (p->name == "DTSTART" || p->name == "DTEND") {
            std::optional<Reading> r = ReadValue(*p, zone, clocks);
            if (!r) {
                fail(line);
                continue;
            }
            (p->name == "DTSTART" ? start : end) = std::move(r);
        } else if (p->name == "DURATION") {
            duration = ReadDuration(p->value);
            if (!duration) fail(line);
        } else if (p->name == "SUMMARY") {
            event.summary = UnescapeIcalText(p->value);
        } else if (p->name == "DESCRIPTION") {
            event.description = UnescapeIcalText(p->value);
        }
        // "RRULE" and the rest: a repeating event stays one event.
    }
    if (bad) {
        if (visitor.badValue) visitor.badValue(badLine);
        return;
    }
    if (start) {
        const Moment m = Place(*start);
        event.startDate = m.date;
        event.startMinute = m.minute;
    }
    // An end written out wins over a length.
    if (end || (start && duration)) {
        const Moment m = end ? Place(*end) : EndAfter(*start, *duration);
        event.endDate = m.date;
        event.endMinute = m.minute;
    }
    if (event.endMinute == 0 && event.endDate > event.startDate) {
        event.endDate -= 1;
        event.endMinute = kLastMinute;
    }
    if (visitor.event) visitor.event(event);
}

}  // namespace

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
    const std::vector<std::string> lines = UnfoldedIcalLines(text);
    // A file may define its zones after the events that use them.
    const std::map<std::string, FileZone> fileZones = ReadFileZones(lines);
    Clocks clocks(fileZones);
    std::string zone;
    for (size_t at = 0; at < lines.size(); ++at) {
        const std::string& line = lines[at];
        if (line == "BEGIN:VEVENT") {
            ReadEvent(lines, &at, zone, &clocks, visitor);
            continue;
        }
        const std::optional<IcalProperty> p = SplitIcalLine(line);
        if (!p) continue;
        if (p->name == "X-WR-CALNAME") {
            if (visitor.calendarName) visitor.calendarName(UnescapeIcalText(p->value));
        } else if (p->name == "X-WR-TIMEZONE") {
            zone = p->value;
        }
    }
}

}  // namespace tovarin::sync

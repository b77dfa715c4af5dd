#include "app/sync/IcalReader.h"

#include <cstdlib>
#include <ctime>
#include <memory>
#include <optional>
#include <vector>

#include "app/core/LocalDate.h"
#include "app/sync/TimeZones.h"
#include "app/sync/ZoneRules.h"

namespace tovarin::sync {
namespace {

constexpr int kLastMinute = 1439;
constexpr int kMinutesPerHour = 60;
constexpr int kSecondsPerMinute = 60;
constexpr const char* kZoneFolder = "/usr/share/zoneinfo/";

struct Property {
    std::string name;
    std::string params;  // ";A=B;C=D" as written, without the name
    std::string value;
};

// Lines without their ends, folded lines joined to the line before.
std::vector<std::string> UnfoldedLines(std::string_view text) {
    std::vector<std::string> lines;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string_view::npos) end = text.size();
        std::string line(text.substr(at, end - at));
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty() && (line[0] == ' ' || line[0] == '\t') && !lines.empty())
            lines.back() += line.substr(1);
        else
            lines.push_back(std::move(line));
        at = end + 1;
    }
    return lines;
}

// The name, parameters and value of a content line; the value starts after
// the first ":" outside a quoted parameter value.
std::optional<Property> Split(const std::string& line) {
    bool quoted = false;
    size_t colon = std::string::npos;
    for (size_t i = 0; i < line.size(); ++i) {
        if (line[i] == '"') quoted = !quoted;
        if (line[i] == ':' && !quoted) {
            colon = i;
            break;
        }
    }
    if (colon == std::string::npos) return std::nullopt;
    const size_t semi = line.find(';');
    const size_t nameEnd = semi < colon ? semi : colon;
    return Property{line.substr(0, nameEnd), line.substr(nameEnd, colon - nameEnd), line.substr(colon + 1)};
}

// A parameter's value ("" when absent), quotes taken off.
std::string Param(const std::string& params, const std::string& name) {
    const std::string key = ";" + name + "=";
    const size_t at = params.find(key);
    if (at == std::string::npos) return "";
    std::string value = params.substr(at + key.size());
    const size_t end = value.find(';');
    if (end != std::string::npos) value.resize(end);
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
    return value;
}

std::string Unescape(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size()) {
            const char next = text[i + 1];
            if (next == 'n' || next == 'N') {
                out += '\n';
                ++i;
                continue;
            }
            if (next == ',' || next == ';' || next == '\\') {
                out += next;
                ++i;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

bool Digits(const std::string& text, size_t from, size_t count) {
    if (text.size() < from + count) return false;
    for (size_t i = from; i < from + count; ++i)
        if (text[i] < '0' || text[i] > '9') return false;
    return true;
}

int Field(const std::string& text, size_t from, size_t count) { return std::atoi(text.substr(from, count).c_str()); }

void LocalOf(std::time_t instant, double* date, int* minute) {
    std::tm local{};
    localtime_r(&instant, &local);
    *date = core::LocalDayNumber({local.tm_year + 1900, local.tm_mon + 1, local.tm_mday});
    *minute = local.tm_hour * kMinutesPerHour + local.tm_min;
}

std::tm WallClock(int year, int month, int day, int hour, int minute) {
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_isdst = -1;
    return t;
}

struct Moment {
    double date = 0;
    int minute = 0;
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
// 8:30-10:00. The fixed offsets now serve only a zone the system's zone
// database lacks (ZonedToLocal).
std::optional<Moment> ReadMoment(const Property& p, const std::string& calendarZone) {
    const std::string& v = p.value;
    if (!Digits(v, 0, 8)) return std::nullopt;
    const int year = Field(v, 0, 4), month = Field(v, 4, 2), day = Field(v, 6, 2);
    if (month < 1 || month > 12 || day < 1 || day > 31) return std::nullopt;
    Moment m;
    if (v.size() == 8) {
        m.date = core::LocalDayNumber({year, month, day});
        return m;
    }
    if (v[8] != 'T' || !Digits(v, 9, 4)) return std::nullopt;
    const int hour = Field(v, 9, 2), minute = Field(v, 11, 2);
    if (hour > 23 || minute > 59) return std::nullopt;
    if (v.back() == 'Z') {
        std::tm wall = WallClock(year, month, day, hour, minute);
        LocalOf(timegm(&wall), &m.date, &m.minute);
        return m;
    }
    const std::string zone = Param(p.params, "TZID");
    if (ZonedToLocal(zone.empty() ? calendarZone : zone, year, month, day, hour, minute, &m.date, &m.minute)) return m;
    m.date = core::LocalDayNumber({year, month, day});
    m.minute = hour * kMinutesPerHour + minute;
    return m;
}

// Reads the block from after its BEGIN line to its END line (or the end).
void ReadEvent(const std::vector<std::string>& lines, size_t* at, const std::string& zone, const IcalVisitor& visitor) {
    IcalEvent event;
    bool bad = false;
    std::string badLine;
    int nested = 0;
    for (++*at; *at < lines.size(); ++*at) {
        const std::string& line = lines[*at];
        if (line == "END:VEVENT" && nested == 0) break;
        const std::optional<Property> p = Split(line);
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
            const std::optional<Moment> m = ReadMoment(*p, zone);
            if (!m) {
                if (!bad) badLine = line;
                bad = true;
                continue;
            }
            if (p->name == "DTSTART") {
                event.startDate = m->date;
                event.startMinute = m->minute;
            } else {
                event.endDate = m->date;
                event.endMinute = m->minute;
            }
        } else if (p->name == "SUMMARY") {
            event.summary = Unescape(p->value);
        } else if (p->name == "DESCRIPTION") {
            event.description = Unescape(p->value);
        }
        // "RRULE" and the rest: a repeating event stays one event.
    }
    if (bad) {
        if (visitor.badValue) visitor.badValue(badLine);
        return;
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
    // Read from the zone's own file: switching the process zone would write
    // the environment, which other threads (audio) read meanwhile.
    if (const std::shared_ptr<const ZoneRules> rules = LoadZone(kZoneFolder, zone)) {
        const int64_t instant = rules->InstantOf(CivilSeconds(year, month, day, hour, minute));
        LocalOf(std::time_t(instant), date, minuteOfDay);
        return true;
    }
    std::tm wall = WallClock(year, month, day, hour, minute);
    bool known = false;
    for (const ZoneRow& row : ZoneRows())
        if (row.name == zone) known = true;
    if (!known) return false;
    wall.tm_isdst = 0;
    const std::time_t instant = timegm(&wall) - std::time_t(ZoneOffsetMinutes(zone)) * kSecondsPerMinute;
    LocalOf(instant, date, minuteOfDay);
    return true;
}

void ReadIcal(std::string_view text, const IcalVisitor& visitor) {
    const std::vector<std::string> lines = UnfoldedLines(text);
    std::string zone;
    for (size_t at = 0; at < lines.size(); ++at) {
        const std::string& line = lines[at];
        if (line == "BEGIN:VEVENT") {
            ReadEvent(lines, &at, zone, visitor);
            continue;
        }
        const std::optional<Property> p = Split(line);
        if (!p) continue;
        if (p->name == "X-WR-CALNAME") {
            if (visitor.calendarName) visitor.calendarName(Unescape(p->value));
        } else if (p->name == "X-WR-TIMEZONE") {
            zone = p->value;
        }
    }
}

}  // namespace tovarin::sync

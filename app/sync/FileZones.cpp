/*
 * Turns the VTIMEZONE blocks of an iCalendar file into zones that convert wall times to UTC
 * instants. Reading only checks and stores each observance's start, offsets, extra dates and
 * yearly rules; no onsets are worked out until a wall time is asked for. A lookup then expands the
 * years around that time, finds the offset in force before them, hands both to ZoneRules and
 * caches the result by year. Wall times are seconds since 1970 on the local clock, and subtracting
 * an observance's offsetFrom makes them instants. Zones from one read share a work budget, and
 * when it is spent, lookups of uncached years give nullopt.
 */
#include "app/sync/FileZones.h"

#include <algorithm>
#include <limits>

#include "app/core/CalendarUnits.h"
#include "app/sync/IcalLines.h"

namespace tovarin::sync {
namespace {

using Change = ZoneRules::Change;

// These limits bound the digits without their sign, so 31 lets BYMONTHDAY run from -31 to 31.
// Whether a negative value is allowed at all is decided by ReadList's signedValues.
constexpr int kMaxDayOfMonth = 31;
constexpr int kMaxSetPosition = 366;
constexpr int kMaxHour = 23, kMaxMinute = 59, kMaxSecond = 59;
// 1970-01-01 was a Thursday (Sunday is 0).
constexpr int64_t kWeekdayOfEpoch = 4;
// The steps one file's zones may take (see the header): a few hundred
// milliseconds of work at most.
constexpr int64_t kZoneWorkSteps = 16000000;
// Numbers in a rule beyond this are no real zone's.
constexpr int64_t kMaxRuleNumber = 100000;

// Rounds toward minus infinity, where plain division rounds toward zero. FloorDiv(-1, 7) is -1,
// not 0, which keeps weekdays right for dates before 1970.
int64_t FloorDiv(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

// The year on the local clock, not in UTC. Onsets are grouped by this year throughout, so an onset
// just after local midnight on 1 January belongs to the new year even if its instant is still in
// the old one.
int64_t YearOf(int64_t wall) { return CivilDateOf(wall).year; }

int64_t DayStart(int64_t year, int month, int day) { return CivilSeconds(int(year), month, day, 0, 0); }

// Measures from the first of this month to the first of the next, so leap years need no case of
// their own. December has to step into January of the next year.
int DaysInMonth(int64_t year, int month) {
    const int64_t next = month == kMonthsPerYear ? DayStart(year + 1, 1, 1) : DayStart(year, month + 1, 1);
    return int((next - DayStart(year, month, 1)) / kSecondsPerDay);
}

// Sunday is 0, the same numbering as WeekdayNamed. 1970-01-01 is day 0 and gives 4; 1969-12-27 is
// day -5, where -5 + 4 = -1 and the floored remainder by 7 is 6, a Saturday.
int WeekdayOf(int64_t year, int month, int day) {
    const int64_t days = FloorDiv(DayStart(year, month, day), kSecondsPerDay);
    return int(days + kWeekdayOfEpoch - FloorDiv(days + kWeekdayOfEpoch, kDaysPerWeek) * kDaysPerWeek);
}

// A date ("20240115") or date and time ("20240115T020000", seconds optional,
// a "Z" ignored) as wall seconds.
std::optional<int64_t> ReadWall(const std::string& v, bool* utc = nullptr) {
    if (!Digits(v, 0, 8)) return std::nullopt;
    const int year = Field(v, 0, 4), month = Field(v, 4, 2), day = Field(v, 6, 2);
    // The month has to be checked first, since DaysInMonth is only meaningful for 1 to 12. The
    // order of the || operands guarantees it.
    if (month < 1 || month > kMonthsPerYear || day < 1 || day > DaysInMonth(year, month)) return std::nullopt;
    std::string rest = v.substr(8);
    if (utc) *utc = false;
    if (rest.empty()) return DayStart(year, month, day);
    if (rest.back() == 'Z') {
        rest.pop_back();
        if (utc) *utc = true;
    }
    // With any Z removed, the rest must be T and four digits (size 5) or T and six digits (size
    // 7). A date followed by a bare Z leaves an empty rest here and is refused.
    if (rest.empty() || rest[0] != 'T' || (rest.size() != 5 && rest.size() != 7) || !Digits(rest, 1, rest.size() - 1))
        return std::nullopt;
    const int hour = Field(rest, 1, 2), minute = Field(rest, 3, 2), second = rest.size() == 7 ? Field(rest, 5, 2) : 0;
    if (hour > kMaxHour || minute > kMaxMinute || second > kMaxSecond) return std::nullopt;
    return CivilSeconds(year, month, day, hour, minute, second);
}

// "+0100", "-0530", "+013045": seconds east of UTC, less than a day.
std::optional<int64_t> ReadOffset(const std::string& v) {
    // Guards the v[0] reads below. A missing sign counts as plus, and "-0530" gives -(5 * 3600 +
    // 30 * 60) = -19800.
    if (v.empty()) return std::nullopt;
    const bool negative = v[0] == '-';
    const size_t at = (v[0] == '-' || v[0] == '+') ? 1 : 0;
    const size_t length = v.size() - at;
    if ((length != 4 && length != 6) || !Digits(v, at, length)) return std::nullopt;
    const int hours = Field(v, at, 2), minutes = Field(v, at + 2, 2), seconds = length == 6 ? Field(v, at + 4, 2) : 0;
    if (hours > kMaxHour || minutes > kMaxMinute || seconds > kMaxSecond) return std::nullopt;
    const int64_t total = hours * kSecondsPerHour + minutes * kSecondsPerMinute + seconds;
    return negative ? -total : total;
}

// Gives at least one item: empty text yields one empty string, and a trailing separator yields an
// empty last item. The list and rule readers refuse empty items, so "3," or a rule ending in ";"
// fails as a whole.
std::vector<std::string> Items(const std::string& text, char separator) {
    std::vector<std::string> items;
    size_t at = 0;
    while (true) {
        const size_t end = text.find(separator, at);
        items.push_back(text.substr(at, end == std::string::npos ? std::string::npos : end - at));
        if (end == std::string::npos) break;
        at = end + 1;
    }
    return items;
}

// A signed whole number within [-max, max]; `allowZero` for counts.
std::optional<int> ReadNumber(const std::string& v, int max, bool allowZero = false) {
    if (v.empty()) return std::nullopt;
    const bool negative = v[0] == '-';
    const size_t at = (v[0] == '-' || v[0] == '+') ? 1 : 0;
    // A sign with no digits is refused, and six digits at most keep the value well inside int
    // before it is compared with max.
    if (at == v.size() || v.size() - at > 6 || !Digits(v, at, v.size() - at)) return std::nullopt;
    const int n = Field(v, at, v.size() - at);
    if (n > max || (n == 0 && !allowZero)) return std::nullopt;
    return negative ? -n : n;
}

// Appends to the list, so a key that appears twice in a rule adds up its values. On failure the
// list may be partly filled; ReadRule then drops the whole rule.
bool ReadList(const std::string& v, int max, bool signedValues, std::vector<int>* out, bool allowZero = false) {
    for (const std::string& item : Items(v, ',')) {
        const std::optional<int> n = ReadNumber(item, max, allowZero);
        if (!n || (!signedValues && *n < 0)) return false;
        out->push_back(*n);
    }
    return true;
}

std::optional<int> WeekdayNamed(const std::string& name) {
    static constexpr const char* kNames[kDaysPerWeek] = {"SU", "MO", "TU", "WE", "TH", "FR", "SA"};
    for (int i = 0; i < kDaysPerWeek; ++i)
        if (name == kNames[i]) return i;
    return std::nullopt;
}

// "1SU", "-1SU", "+2MO", "SU".
bool ReadDays(const std::string& v, std::vector<FileZone::DayPick>* out) {
    for (const std::string& item : Items(v, ',')) {
        if (item.size() < 2) return false;
        // The weekday is the last two characters and whatever precedes them is the ordinal, so
        // "-1SU" splits into "-1" and "SU".
        const std::optional<int> weekday = WeekdayNamed(item.substr(item.size() - 2));
        if (!weekday) return false;
        // Ordinal 0 stands for every such weekday of the month. It cannot come from the text,
        // because ReadNumber refuses a written zero.
        FileZone::DayPick pick{0, *weekday};
        const std::string ordinal = item.substr(0, item.size() - 2);
        if (!ordinal.empty()) {
            // The limit is 5, as no weekday falls more than five times in a month.
            const std::optional<int> n = ReadNumber(ordinal, kDaysPerWeek - 2);
            if (!n) return false;
            pick.ordinal = *n;
        }
        out->push_back(pick);
    }
    return true;
}

// A yearly RRULE value; nullopt for any other rule, or one with a part this
// reader does not know.
std::optional<FileZone::YearlyRule> ReadRule(const std::string& value, int64_t offsetFrom) {
    FileZone::YearlyRule rule;
    bool yearly = false;
    for (const std::string& part : Items(value, ';')) {
        const size_t equals = part.find('=');
        if (equals == std::string::npos) return std::nullopt;
        const std::string key = part.substr(0, equals), v = part.substr(equals + 1);
        bool ok = true;
        if (key == "FREQ") {
            yearly = v == "YEARLY";
            ok = yearly;
        } else if (key == "INTERVAL") {
            // ReadNumber refuses zero and the next line refuses negatives. RuleWallsOf takes a
            // remainder by the interval, so a zero getting through would be a division by zero.
            const std::optional<int> n = ReadNumber(v, int(kMaxRuleNumber));
            ok = n && *n > 0;
            if (ok) rule.interval = *n;
        } else if (key == "COUNT") {
            const std::optional<int> n = ReadNumber(v, int(kMaxRuleNumber));
            ok = n && *n > 0;
            if (ok) rule.count = *n;
        } else if (key == "UNTIL") {
            // UNTIL is stored as an instant because RuleWallsOf compares it with wall -
            // offsetFrom. For example, 20241027T030000 without a Z and an offsetFrom of 7200
            // becomes 01:00 UTC.
            bool utc = false;
            const std::optional<int64_t> wall = ReadWall(v, &utc);
            ok = bool(wall);
            // A date alone ends with its day; a local time is in the
            // observance's offset before the change.
            if (ok) rule.until = v.size() == 8 ? *wall + kSecondsPerDay - 1 : utc ? *wall : *wall - offsetFrom;
        } else if (key == "BYMONTH") {
            ok = ReadList(v, kMonthsPerYear, false, &rule.months);
        } else if (key == "BYMONTHDAY") {
            ok = ReadList(v, kMaxDayOfMonth, true, &rule.monthDays);
        } else if (key == "BYSETPOS") {
            ok = ReadList(v, kMaxSetPosition, true, &rule.setPositions);
        } else if (key == "BYDAY") {
            ok = ReadDays(v, &rule.days);
        } else if (key == "BYHOUR") {
            ok = ReadList(v, kMaxHour, false, &rule.hours, true);
        } else if (key == "BYMINUTE") {
            ok = ReadList(v, kMaxMinute, false, &rule.minutes, true);
        } else if (key == "BYSECOND") {
            ok = ReadList(v, kMaxSecond, false, &rule.seconds, true);
        } else if (key != "WKST") {
            // An unknown part refuses the rule instead of being skipped, since ignoring it would
            // yield wrong onsets. WKST is let through unused: it sets where a week begins, which
            // matters to weekly rules and week numbers, and neither is read here.
            ok = false;
        }
        if (!ok) return std::nullopt;
    }
    if (!yearly) return std::nullopt;
    // Repeats change nothing; without them every list is short (12 months,
    // 62 days of the month, 77 weekdays), whatever the file holds.
    for (std::vector<int>* list :
         {&rule.months, &rule.monthDays, &rule.setPositions, &rule.hours, &rule.minutes, &rule.seconds}) {
        // The sort must come first, as std::unique drops only neighbouring repeats. StepsOf also
        // relies on this cleanup, because it multiplies the list sizes.
        std::sort(list->begin(), list->end());
        list->erase(std::unique(list->begin(), list->end()), list->end());
    }
    const auto byPick = [](const FileZone::DayPick& a, const FileZone::DayPick& b) {
        return a.ordinal != b.ordinal ? a.ordinal < b.ordinal : a.weekday < b.weekday;
    };
    std::sort(rule.days.begin(), rule.days.end(), byPick);
    rule.days.erase(std::unique(rule.days.begin(), rule.days.end(),
                                [](const FileZone::DayPick& a, const FileZone::DayPick& b) {
                                    return a.ordinal == b.ordinal && a.weekday == b.weekday;
                                }),
                    rule.days.end());
    return rule;
}

// Counts weeks from the start or the end of the month. Day 10 is in the second group, (10 - 1) / 7
// + 1 = 2, so it fits ordinal 2. In a 31-day month days 25 to 31 give (31 - day) / 7 + 1 = 1 and
// fit -1, while day 24 gives 2.
bool MatchesDay(const FileZone::DayPick& pick, int64_t year, int month, int day, int daysInMonth) {
    if (WeekdayOf(year, month, day) != pick.weekday) return false;
    if (pick.ordinal > 0) return (day - 1) / kDaysPerWeek + 1 == pick.ordinal;
    if (pick.ordinal < 0) return (daysInMonth - day) / kDaysPerWeek + 1 == -pick.ordinal;
    return true;
}

// The days of a month a rule's BYMONTHDAY and BYDAY (or, with neither, the
// start's day of the month) take in, ascending, each once.
std::vector<int> DaysOf(const FileZone::YearlyRule& rule, int64_t year, int month, int startDay) {
    const int daysInMonth = DaysInMonth(year, month);
    std::vector<int> days;
    if (!rule.monthDays.empty()) {
        for (int d : rule.monthDays) {
            // Negative days count back from the month's end: in a 30-day month -1 is 30 + 1 - 1 =
            // 30. There -31 gives 0 and 31 is too large, and both are skipped, not moved to a
            // nearby day.
            const int day = d > 0 ? d : daysInMonth + 1 + d;
            if (day < 1 || day > daysInMonth) continue;
            // With both parts given a day must satisfy both. BYMONTHDAY=8,9,10,11,12,13,14 with
            // BYDAY=SU therefore picks the second Sunday.
            if (rule.days.empty() || std::any_of(rule.days.begin(), rule.days.end(), [&](const FileZone::DayPick& p) {
                    return MatchesDay(p, year, month, day, daysInMonth);
                }))
                days.push_back(day);
        }
    } else if (!rule.days.empty()) {
        // Lets the loop start at the first matching weekday and go on by weeks. In March 2024 the
        // 1st is a Friday (5), so Sunday (0) starts at 1 + (0 - 5 + 7) % 7 = 3. Adding 7 keeps the
        // remainder from going negative.
        const int firstWeekday = WeekdayOf(year, month, 1);
        for (const FileZone::DayPick& p : rule.days)
            for (int day = 1 + (p.weekday - firstWeekday + kDaysPerWeek) % kDaysPerWeek; day <= daysInMonth;
                 day += kDaysPerWeek)
                if (MatchesDay(p, year, month, day, daysInMonth)) days.push_back(day);
    } else if (startDay <= daysInMonth) {
        // A start on the 31st adds nothing in a shorter month.
        days.push_back(startDay);
    }
    // Different picks can name the same day, as "SU" and "1SU" do. BYSETPOS counts places in this
    // list, so it has to be in order and without repeats.
    std::sort(days.begin(), days.end());
    days.erase(std::unique(days.begin(), days.end()), days.end());
    return days;
}

// The seconds of the day a rule's onsets fall at: its BYHOUR, BYMINUTE and
// BYSECOND, each in place of the start's own hour, minute or second when
// given. Exporters write "BYHOUR=2;BYMINUTE=0" to repeat an onset's 02:00.
std::vector<int64_t> TimesOfDay(const FileZone::YearlyRule& rule, int64_t startSecond) {
    // A start at 02:30:00 is second 9000: hour 9000 / 3600 = 2, minute 9000 % 3600 / 60 = 30,
    // second 0. These fill in whichever lists the rule leaves empty, so no list is empty in the
    // loops below.
    const std::vector<int> hours =
        rule.hours.empty() ? std::vector<int>{int(startSecond / kSecondsPerHour)} : rule.hours;
    const std::vector<int> minutes =
        rule.minutes.empty() ? std::vector<int>{int(startSecond % kSecondsPerHour / kSecondsPerMinute)} : rule.minutes;
    const std::vector<int> seconds =
        rule.seconds.empty() ? std::vector<int>{int(startSecond % kSecondsPerMinute)} : rule.seconds;
    std::vector<int64_t> times;
    for (int h : hours)
        for (int m : minutes)
            for (int sec : seconds) times.push_back(h * kSecondsPerHour + m * kSecondsPerMinute + sec);
    return times;
}

// The wall times at which a rule's observance starts in one year.
void RuleWallsOf(const FileZone::Observance& o, const FileZone::YearlyRule& rule, int64_t year,
                 std::vector<int64_t>* walls) {
    const CivilDate start = CivilDateOf(o.start);
    // Years before the start have to be refused first so that the difference is not negative. With
    // a start in 1996 and an interval of 2, the rule visits 1996 and 1998 but not 1997.
    if (year < start.year || (year - start.year) % rule.interval != 0) return;
    if (rule.count && (year - start.year) / rule.interval >= *rule.count) return;
    const std::vector<int> months = rule.months.empty() ? std::vector<int>{start.month} : rule.months;
    for (int month : months) {
        std::vector<int> picked = DaysOf(rule, year, month, start.day);
        if (!rule.setPositions.empty()) {
            std::vector<int> kept;
            const int n = int(picked.size());
            for (int position : rule.setPositions) {
                // Positions are 1-based from the front, or count back from the end when negative.
                // With four picked days 1 gives index 0 and -1 gives index 3; 5 and -5 fall
                // outside and are dropped.
                const int index = position > 0 ? position - 1 : n + position;
                if (index >= 0 && index < n) kept.push_back(picked[size_t(index)]);
            }
            picked = kept;
        }
        for (int day : picked)
            for (const int64_t second : TimesOfDay(rule, start.secondOfDay)) {
                const int64_t wall = DayStart(year, month, day) + second;
                // In the start year a rule can name days or times that come before the start
                // itself. The start is not skipped, so OnsetsOf may list it twice.
                if (wall < o.start) continue;
                // Both sides are instants here, and an onset exactly at UNTIL still counts.
                if (rule.until && wall - o.offsetFrom > *rule.until) continue;
                walls->push_back(wall);
            }
    }
}

// Every onset of an observance whose wall time falls in the year.
void OnsetsOf(const FileZone::Observance& o, int64_t year, std::vector<Change>* out) {
    std::vector<int64_t> walls;
    // The start is an onset in its own right, whether or not a rule or date also yields it.
    if (YearOf(o.start) == year) walls.push_back(o.start);
    // The binary search needs the dates sorted, which ReadObservance sees to. The range takes in 1
    // January 00:00 and stops short of the next one, so a date belongs to exactly one year.
    const auto from = std::lower_bound(o.dates.begin(), o.dates.end(), DayStart(year, 1, 1));
    const auto to = std::lower_bound(from, o.dates.end(), DayStart(year + 1, 1, 1));
    walls.insert(walls.end(), from, to);
    for (const FileZone::YearlyRule& rule : o.rules) RuleWallsOf(o, rule, year, &walls);
    // An onset is written in the clock time in force before it, hence offsetFrom. A change at
    // 02:00 from +0100 to +0200 happens at 02:00 - 01:00 = 01:00 UTC, and offsetTo applies from
    // then on. The changes are in no particular time order.
    for (int64_t wall : walls) out->push_back({wall - o.offsetFrom, o.offsetTo});
}

// What looking at one year of an observance costs: a step for its start and
// dates, and one for each day each rule may look at.
int64_t StepsOf(const FileZone::Observance& o) {
    // A weekday without BYMONTHDAY is tried on up to five days a month. A rule for "-1SU" in one
    // month at one time costs 1 * 5 * 1, so its observance costs 6 steps a year.
    constexpr int64_t kWeekdaysInMonth = 5;
    int64_t steps = 1;
    for (const FileZone::YearlyRule& rule : o.rules) {
        const int64_t months = std::max<int64_t>(1, int64_t(rule.months.size()));
        const int64_t picks = std::max<int64_t>(1, int64_t(rule.days.size()));
        const int64_t days = rule.monthDays.empty() ? (rule.days.empty() ? 1 : picks * kWeekdaysInMonth)
                                                    : int64_t(rule.monthDays.size()) * picks;
        // The product needs 64 bits: full lists give 12 * 62 * 77 * 86400, nearly five billion.
        // ChangesOfYear compares this estimate with the budget before expanding anything, so such
        // a rule is refused without being run.
        const int64_t times = std::max<int64_t>(1, int64_t(rule.hours.size())) *
                              std::max<int64_t>(1, int64_t(rule.minutes.size())) *
                              std::max<int64_t>(1, int64_t(rule.seconds.size()));
        steps += months * days * times;
    }
    return steps;
}

// One STANDARD or DAYLIGHT sub-block, from after its BEGIN line; nullopt when
// it is not whole.
std::optional<FileZone::Observance> ReadObservance(const std::vector<std::string>& lines, size_t* at,
                                                   const std::string& endLine) {
    std::optional<int64_t> start, from, to;
    std::vector<std::string> rules, dates;
    bool sound = true;
    // On entry *at is on the BEGIN line and on return it is on the end line, which the caller's
    // own loop steps past.
    for (++*at; *at < lines.size() && lines[*at] != endLine; ++*at) {
        const std::optional<IcalProperty> p = SplitIcalLine(lines[*at]);
        if (!p) continue;
        if (p->name == "DTSTART") {
            start = ReadWall(p->value);
            // One unreadable value spoils the block for good, even if a later line of the same
            // name can be read. Among readable ones the last wins.
            sound = sound && start;
        } else if (p->name == "TZOFFSETFROM") {
            from = ReadOffset(p->value);
            sound = sound && from;
        } else if (p->name == "TZOFFSETTO") {
            to = ReadOffset(p->value);
            sound = sound && to;
        } else if (p->name == "RRULE") {
            // Rules stay as text until the block is read through, because a local UNTIL needs
            // TZOFFSETFROM and that line may come after the RRULE.
            rules.push_back(p->value);
        } else if (p->name == "RDATE") {
            // An RDATE may be a period, "start/end" or "start/duration", and only its start is an
            // onset.
            for (const std::string& item : Items(p->value, ',')) dates.push_back(item.substr(0, item.find('/')));
        }
    }
    if (!sound || !start || !to) return std::nullopt;
    FileZone::Observance o;
    o.start = *start;
    o.offsetTo = *to;
    // Without TZOFFSETFROM the observance is taken to change nothing at its start.
    o.offsetFrom = from.value_or(*to);
    for (const std::string& text : rules) {
        std::optional<FileZone::YearlyRule> rule = ReadRule(text, o.offsetFrom);
        if (!rule) return std::nullopt;
        o.rules.push_back(std::move(*rule));
    }
    for (const std::string& text : dates) {
        const std::optional<int64_t> wall = ReadWall(text);
        if (!wall) return std::nullopt;
        o.dates.push_back(*wall);
    }
    std::sort(o.dates.begin(), o.dates.end());
    return o;
}

std::string Unquoted(const std::string& text) {
    // The size check keeps a lone quote mark from being taken as both the opening and the closing
    // one.
    if (text.size() >= 2 && text.front() == '"' && text.back() == '"') return text.substr(1, text.size() - 2);
    return text;
}

}  // namespace

FileZone::FileZone(std::vector<Observance> observances, std::shared_ptr<int64_t> budget)
    : observances_(std::move(observances)), budget_(std::move(budget)) {
    firstYear_ = std::numeric_limits<int64_t>::max();
    int64_t earliest = std::numeric_limits<int64_t>::max();
    // Walks the member, as the parameter has been moved from. Dates may come before the start, so
    // both count toward firstYear_; front() is the earliest because the dates are sorted. steps_
    // stays parallel to observances_ by index.
    for (const Observance& o : observances_) {
        steps_.push_back(StepsOf(o));
        firstYear_ = std::min(firstYear_, YearOf(o.start));
        if (!o.dates.empty()) firstYear_ = std::min(firstYear_, YearOf(o.dates.front()));
        if (o.start - o.offsetFrom < earliest) {
            earliest = o.start - o.offsetFrom;
            offsetBeforeAll_ = o.offsetFrom;
        }
    }
}

// Spends the shared budget even though it is const, so zones from the same read must not be used
// from several threads without a lock. On false, out may hold the changes of some observances and
// has to be discarded.
bool FileZone::ChangesOfYear(int64_t year, std::vector<Change>* out) const {
    for (size_t i = 0; i < observances_.size(); ++i) {
        // Every observance costs at least one step, so once the budget is set to 0 this check
        // fails for all zones sharing it. Failure is lasting, not a matter of which zone asks
        // next.
        if (*budget_ < steps_[i]) {
            *budget_ = 0;
            return false;
        }
        *budget_ -= steps_[i];
        OnsetsOf(observances_[i], year, out);
    }
    return true;
}

bool FileZone::LastChangeUpTo(int64_t year, std::optional<Change>* last) const {
    *last = std::nullopt;
    // Nothing changes before the first year, so the answer is a valid "none" and costs no steps.
    if (year < firstYear_) return true;
    // Each year is looked at once: the last change up to it is its own last,
    // else the one up to the year before.
    const size_t index = size_t(year - firstYear_);
    // Entry i of lastUpTo_ belongs to firstYear_ + i, and the loop resumes at the first year not
    // yet stored. With firstYear_ 1980 and three entries, asking for 1985 works out 1983 to 1985
    // and reads index 5. If the budget runs out midway, the finished years stay.
    for (int64_t y = firstYear_ + int64_t(lastUpTo_.size()); y <= year; ++y) {
        std::optional<Change> latest = lastUpTo_.empty() ? std::nullopt : lastUpTo_.back();
        std::vector<Change> changes;
        if (!ChangesOfYear(y, &changes)) return false;
        // Changes come unsorted, so the latest is found by comparing instants. At equal instants
        // the one listed later wins.
        for (const Change& c : changes)
            if (!latest || c.at >= latest->at) latest = c;
        lastUpTo_.push_back(latest);
    }
    *last = lastUpTo_[index];
    return true;
}

// Returns a pointer to an entry held in byYear_, so it must not outlive this zone; nullptr means
// the budget ran out. Years already cached are still answered after that, as the lookup comes
// before any spending.
const ZoneRules* FileZone::RulesAround(int64_t year) const {
    const auto found = byYear_.find(year);
    if (found != byYear_.end()) return &found->second;
    std::vector<Change> changes;
    // The neighbouring years are included so that a wall time close to New Year also sees the
    // changes on the other side of it.
    for (int64_t y = year - 1; y <= year + 1; ++y)
        if (!ChangesOfYear(y, &changes)) return nullptr;
    std::optional<Change> before;
    // The three years supply their own changes, so the offset before them comes from the last
    // change up to year - 2. For 2024 that is the last one up to 2022, or offsetBeforeAll_ if
    // there is none.
    if (!LastChangeUpTo(year - 2, &before)) return nullptr;
    const int64_t first = before ? before->offset : offsetBeforeAll_;
    return &byYear_.emplace(year, ZoneRules::FromChanges(first, std::move(changes))).first->second;
}

std::optional<int64_t> FileZone::InstantOf(int64_t wallSeconds) const {
    const ZoneRules* rules = RulesAround(YearOf(wallSeconds));
    if (!rules) return std::nullopt;
    return rules->InstantOf(wallSeconds);
}

std::map<std::string, FileZone> ReadFileZones(const std::vector<std::string>& lines) {
    std::map<std::string, FileZone> zones;
    // Created once per call and held by shared_ptr, because the zones go on drawing on it after
    // this function returns.
    const auto budget = std::make_shared<int64_t>(kZoneWorkSteps);
    for (size_t at = 0; at < lines.size(); ++at) {
        if (lines[at] != "BEGIN:VTIMEZONE") continue;
        std::string id;
        std::vector<FileZone::Observance> observances;
        bool sound = true;
        for (++at; at < lines.size() && lines[at] != "END:VTIMEZONE"; ++at) {
            const std::string& line = lines[at];
            if (line == "BEGIN:STANDARD" || line == "BEGIN:DAYLIGHT") {
                const std::string end = line == "BEGIN:STANDARD" ? "END:STANDARD" : "END:DAYLIGHT";
                std::optional<FileZone::Observance> o = ReadObservance(lines, &at, end);
                if (o)
                    observances.push_back(std::move(*o));
                else
                    sound = false;
                continue;
            }
            const std::optional<IcalProperty> p = SplitIcalLine(line);
            // The first TZID that is not empty names the zone.
            if (p && p->name == "TZID" && id.empty()) id = Unquoted(p->value);
        }
        // emplace does not replace an existing entry, so when two blocks have the same id the
        // first accepted one stays.
        if (sound && !id.empty() && !observances.empty()) zones.emplace(id, FileZone(std::move(observances), budget));
    }
    return zones;
}

}  // namespace tovarin::sync

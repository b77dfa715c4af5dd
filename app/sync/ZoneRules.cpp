/*
 * Answers which UTC offset a zone has at an instant, and which instant a wall-clock time means.
 * LoadZone reads a compiled zone file and caches the result by path; ZoneRules::Parse turns the
 * bytes into rising change instants, the offset after each, and an optional footer rule for later
 * times. FromChanges builds the same tables from a plain list. OffsetAt searches the stored
 * changes and hands over to the footer from the last one on, ChangesIn lists changes from both
 * sources, and InstantOf uses these two to go from wall time back to an instant. Offsets are
 * seconds east of UTC outside the POSIX text, and the cache is shared between threads under a
 * mutex.
 */
#include "app/sync/ZoneRules.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <limits>
#include <map>
#include <mutex>

#include "app/core/CalendarUnits.h"
#include "app/core/LocalDate.h"

namespace tovarin::sync {
namespace {

// 1970-01-01 was a Thursday (Sunday is 0).
constexpr int kWeekdayOfEpoch = 4;

constexpr std::string_view kMagic = "TZif";
constexpr size_t kHeaderBytes = 44;  // magic, version, 15 reserved bytes, six counts
constexpr size_t kVersionAt = 4;
constexpr size_t kCountsAt = 20;
constexpr size_t kTypeBytes = 6;  // offset, daylight flag, name index
constexpr size_t kLeapCorrectionBytes = 4;
// Real zone files are a few kilobytes; anything far larger is not one.
constexpr size_t kMaxZoneFileBytes = size_t(1) << 20;
// The offsets a zone file may hold: just under 25 hours west to just under
// 26 east. Bounding them bounds the search of a wall-clock time.
constexpr int64_t kMinOffset = -89999;
// A footer offset of 24:59:59 east plus the default daylight hour, 89999 + 3600, still reaches
// exactly this bound.
constexpr int64_t kMaxOffset = 93599;
// A rule's change time: up to a week either side of the day's midnight.
constexpr int64_t kMaxRuleHours = 167;
constexpr int64_t kMaxOffsetHours = 24;
// A daylight name with no rule keeps the US rule, as the C library does.
constexpr int kDefaultStartMonth = 3, kDefaultStartWeek = 2;
constexpr int kDefaultEndMonth = 11, kDefaultEndWeek = 1;
constexpr int64_t kDefaultChangeTime = 2 * kSecondsPerHour;
constexpr int kLastWeek = 5;
constexpr int kLastDayOfNoLeapYear = 365;
constexpr int kLeapDayOfYear = 60;  // Jn counts of days on and after 1 March
constexpr size_t kMinPlainNameLength = 3;
constexpr size_t kMaxCachedZones = 64;

// Rounds towards minus infinity where C++ division truncates, so instants before 1970 land on the
// right day: -1 second is day -1, not day 0.
int64_t FloorDiv(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

using core::CivilFromDays;
using core::DaysFromCivil;

int64_t YearOfDays(int64_t days) {
    int64_t year = 0;
    int month = 0, day = 0;
    CivilFromDays(days, &year, &month, &day);
    return year;
}

bool IsLeap(int64_t year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int DaysInMonth(int64_t year, int month) {
    static constexpr int kDays[kMonthsPerYear] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return kDays[month - 1] + (month == 2 && IsLeap(year));
}

// Bounds-checked big-endian reads over the file's bytes.
class Bytes {
public:
    explicit Bytes(std::string_view data) : data_(data) {}
    // Compares by subtraction so that a huge count cannot overflow, which relies on at_ never
    // passing the end. Skip and the reads do not check for themselves: callers ask here first, for
    // a whole header or block at once.
    bool Has(uint64_t count) const { return count <= data_.size() - at_; }
    size_t at() const { return at_; }
    void Skip(size_t count) { at_ += count; }
    uint8_t U8() { return uint8_t(data_[at_++]); }
    uint32_t U32() {
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i) v = (v << 8) | U8();
        return v;
    }
    int64_t Signed(size_t width) {
        // The cast to int32_t makes the sign bit extend: bytes ff ff ff ff give -1, not
        // 4294967295.
        if (width == 4) return int32_t(U32());
        // The high word is read in a statement of its own, because the order of two reads within
        // one expression is not fixed.
        const uint64_t high = U32();
        return int64_t((high << 32) | U32());
    }
    std::string_view Rest() const { return data_.substr(at_); }

private:
    std::string_view data_;
    size_t at_ = 0;
};

// Listed in the order the header stores them, which ReadHeader's reads must keep.
struct Counts {
    uint32_t isUt, isStd, leap, time, type, chars;
};

// On success the reader stands just past the header: 20 bytes skipped, then six counts of 4 bytes
// make 44.
std::optional<Counts> ReadHeader(Bytes& in, char* version) {
    if (!in.Has(kHeaderBytes) || in.Rest().substr(0, kMagic.size()) != kMagic) return std::nullopt;
    *version = in.Rest()[kVersionAt];
    in.Skip(kCountsAt);
    Counts c{};
    c.isUt = in.U32();
    c.isStd = in.U32();
    c.leap = in.U32();
    c.time = in.U32();
    c.type = in.U32();
    c.chars = in.U32();
    // A transition names its type in one byte, so at most 256 types can be reached. At least one
    // is needed, since Parse takes the offset before the first transition from type 0.
    if (c.type == 0 || c.type > std::numeric_limits<uint8_t>::max() + 1u) return std::nullopt;
    // Each of these two arrays is either absent or holds one byte per type.
    if ((c.isUt != 0 && c.isUt != c.type) || (c.isStd != 0 && c.isStd != c.type)) return std::nullopt;
    return c;
}

// Size of the data after a header. The products are made in 64 bits, so that large counts cannot
// wrap and pass Has with a small sum. With 4-byte times, 2 transitions, 1 type and 4 name
// characters it is 2 * 5 + 6 + 4 = 20 bytes.
uint64_t BlockBytes(const Counts& c, size_t timeWidth) {
    return uint64_t(c.time) * (timeWidth + 1) + uint64_t(c.type) * kTypeBytes + c.chars +
           uint64_t(c.leap) * (timeWidth + kLeapCorrectionBytes) + c.isStd + c.isUt;
}

// A POSIX TZ string, read left to right.
class RuleText {
public:
    explicit RuleText(std::string_view text) : text_(text) {}
    bool Done() const { return at_ == text_.size(); }
    bool Take(char c) {
        if (at_ < text_.size() && text_[at_] == c) {
            ++at_;
            return true;
        }
        return false;
    }
    bool Peek(char c) const { return at_ < text_.size() && text_[at_] == c; }

    // Steps over a zone abbreviation without keeping it, since only the offsets are used. The
    // bracketed form admits digits and signs, as in "<+03>-3"; a plain name ends at the first
    // character that is no letter.
    bool Name() {
        if (Take('<')) {
            const size_t from = at_;
            while (at_ < text_.size() &&
                   (Alpha(text_[at_]) || Digit(text_[at_]) || text_[at_] == '+' || text_[at_] == '-'))
                ++at_;
            return at_ > from && Take('>');
        }
        const size_t from = at_;
        while (at_ < text_.size() && Alpha(text_[at_])) ++at_;
        return at_ - from >= kMinPlainNameLength;
    }

    std::optional<int64_t> Number(int64_t max) {
        int64_t v = 0;
        const size_t from = at_;
        while (at_ < text_.size() && Digit(text_[at_])) {
            v = v * 10 + (text_[at_++] - '0');
            // Checked after each digit, so a long run of digits stops before v can overflow.
            if (v > max) return std::nullopt;
        }
        if (at_ == from) return std::nullopt;
        return v;
    }

    // [+-]hh[:mm[:ss]] in seconds.
    std::optional<int64_t> Duration(int64_t maxHours) {
        const bool negative = Take('-');
        if (!negative) Take('+');
        const std::optional<int64_t> hours = Number(maxHours);
        if (!hours) return std::nullopt;
        int64_t seconds = *hours * kSecondsPerHour;
        if (Take(':')) {
            const std::optional<int64_t> minutes = Number(59);
            if (!minutes) return std::nullopt;
            seconds += *minutes * kSecondsPerMinute;
            if (Take(':')) {
                const std::optional<int64_t> secs = Number(59);
                if (!secs) return std::nullopt;
                seconds += *secs;
            }
        }
        // The sign covers the whole duration, so it is applied last: "-1:30" is 3600 + 1800, then
        // -5400. The caller's limit bounds the hours alone, so 24:59:59 passes a limit of 24.
        return negative ? -seconds : seconds;
    }

    // Reads one of three forms: Jn counts from 1 and never counts 29 February, Mm.w.d names a
    // weekday in a month with week 5 as the last, and a bare n counts from 0 with the leap day
    // included. "M3.2.0/3" is the second Sunday of March at 03:00.
    std::optional<ZoneRules::RuleDate> Date() {
        using Kind = ZoneRules::RuleDate::Kind;
        ZoneRules::RuleDate d;
        if (Take('J')) {
            const std::optional<int64_t> n = Number(kLastDayOfNoLeapYear);
            if (!n || *n < 1) return std::nullopt;
            d.kind = Kind::kJulianNoLeap;
            d.day = int(*n);
        } else if (Take('M')) {
            const std::optional<int64_t> m = Number(kMonthsPerYear);
            if (!m || *m < 1 || !Take('.')) return std::nullopt;
            const std::optional<int64_t> w = Number(kLastWeek);
            if (!w || *w < 1 || !Take('.')) return std::nullopt;
            const std::optional<int64_t> day = Number(kDaysPerWeek - 1);
            if (!day) return std::nullopt;
            d.kind = Kind::kMonthWeekDay;
            d.month = int(*m);
            d.week = int(*w);
            d.day = int(*day);
        } else {
            // The same limit fits here: counted from 0, day 365 is the last day of a leap year. In
            // other years it falls on 1 January of the next.
            const std::optional<int64_t> n = Number(kLastDayOfNoLeapYear);
            if (!n) return std::nullopt;
            d.kind = Kind::kZeroBasedDay;
            d.day = int(*n);
        }
        d.time = kDefaultChangeTime;
        if (Take('/')) {
            const std::optional<int64_t> time = Duration(kMaxRuleHours);
            if (!time) return std::nullopt;
            d.time = *time;
        }
        return d;
    }

private:
    static bool Alpha(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
    static bool Digit(char c) { return c >= '0' && c <= '9'; }
    std::string_view text_;
    size_t at_ = 0;
};

bool OffsetInRange(int64_t offset) { return offset >= kMinOffset && offset <= kMaxOffset; }

// The footer's TZ string; POSIX offsets count west, ours east.
std::optional<ZoneRules::Footer> ParseFooter(std::string_view text) {
    ZoneRules::Footer f;
    RuleText in(text);
    if (!in.Name()) return std::nullopt;
    const std::optional<int64_t> standard = in.Duration(kMaxOffsetHours);
    if (!standard) return std::nullopt;
    f.standardOffset = -*standard;
    if (!OffsetInRange(f.standardOffset)) return std::nullopt;
    if (in.Done()) return f;
    if (!in.Name()) return std::nullopt;
    f.hasDaylight = true;
    // Used when no offset follows the daylight name: "EST5EDT" gives -18000 for standard time and
    // -14400 for daylight time. A comma next means the rule begins and this default stands.
    f.daylightOffset = f.standardOffset + kSecondsPerHour;
    if (!in.Done() && !in.Peek(',')) {
        const std::optional<int64_t> daylight = in.Duration(kMaxOffsetHours);
        if (!daylight) return std::nullopt;
        f.daylightOffset = -*daylight;
    }
    if (!OffsetInRange(f.daylightOffset)) return std::nullopt;
    if (in.Done()) {
        f.start = {ZoneRules::RuleDate::Kind::kMonthWeekDay, 0, kDefaultStartMonth, kDefaultStartWeek,
                   kDefaultChangeTime};
        f.end = {ZoneRules::RuleDate::Kind::kMonthWeekDay, 0, kDefaultEndMonth, kDefaultEndWeek, kDefaultChangeTime};
        return f;
    }
    if (!in.Take(',')) return std::nullopt;
    const std::optional<ZoneRules::RuleDate> start = in.Date();
    if (!start || !in.Take(',')) return std::nullopt;
    const std::optional<ZoneRules::RuleDate> end = in.Date();
    // Text left over after the second date rejects the footer, and Parse then rejects the whole
    // file.
    if (!end || !in.Done()) return std::nullopt;
    f.start = *start;
    f.end = *end;
    return f;
}

// The local midnight (as days since the epoch) of a rule's day in a year.
int64_t RuleDay(const ZoneRules::RuleDate& d, int64_t year) {
    using Kind = ZoneRules::RuleDate::Kind;
    const int64_t newYear = DaysFromCivil(year, 1, 1);
    switch (d.kind) {
        case Kind::kJulianNoLeap:
            // J60 is 1 March in every year: newYear + 59 normally, and newYear + 60 when 29
            // February lies before it.
            return newYear + d.day - 1 + (IsLeap(year) && d.day >= kLeapDayOfYear);
        case Kind::kZeroBasedDay:
            return newYear + d.day;
        case Kind::kMonthWeekDay:
            break;
    }
    const int64_t first = DaysFromCivil(year, d.month, 1);
    // The floored remainder keeps the weekday within 0 to 6 for days before 1970 too.
    const int64_t weekdayOfFirst =
        first + kWeekdayOfEpoch - FloorDiv(first + kWeekdayOfEpoch, kDaysPerWeek) * kDaysPerWeek;
    // Finds the first wanted weekday of the month, then moves on by whole weeks; the loop below
    // steps back when week 5 runs past the month's end. 1 March 2024 is a Friday (5), so M3.2.0
    // gives 1 + 2 + 7 = 10 March. M11.5.0 that year gives 1 + 2 + 28 = 31, which steps back to 24
    // November.
    int dayOfMonth = 1 + int((d.day - weekdayOfFirst + kDaysPerWeek) % kDaysPerWeek) + (d.week - 1) * kDaysPerWeek;
    while (dayOfMonth > DaysInMonth(year, d.month)) dayOfMonth -= kDaysPerWeek;
    return first + dayOfMonth - 1;
}

std::mutex g_cacheMutex;
std::map<std::string, std::shared_ptr<const ZoneRules>> g_cache;

// The name is appended to a folder path, so a leading slash or ".." is refused to keep it from
// leading out of that folder. Slashes inside stay allowed, as in "Europe/Paris".
bool PlainZoneName(const std::string& name) {
    if (name.empty() || name[0] == '/' || name.find("..") != std::string::npos) return false;
    for (char c : name)
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '/' || c == '_' ||
              c == '-' || c == '+'))
            return false;
    return true;
}

std::optional<std::string> ReadZoneFile(const std::string& path) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    std::optional<std::string> out;
    struct stat info {};
    // Type and size come from the open descriptor, so they describe the file being read even if
    // the path is replaced meanwhile. The size is bounded before anything is allocated for it.
    if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && uint64_t(info.st_size) <= kMaxZoneFileBytes) {
        std::string bytes(size_t(info.st_size), '\0');
        size_t got = 0;
        while (got < bytes.size()) {
            const ssize_t n = read(fd, bytes.data() + got, bytes.size() - got);
            if (n <= 0) break;
            got += size_t(n);
        }
        // A read that fails or ends early gives nothing rather than a cut-off file.
        if (got == bytes.size()) out = std::move(bytes);
    }
    close(fd);
    return out;
}

}  // namespace

// Applies no offset, so the result is an instant for UTC fields and a wall time for local ones.
// The day is added to the month's first day, so one past the month's end carries over: 31 April
// counts as 1 May.
int64_t CivilSeconds(int year, int month, int day, int hour, int minute, int second) {
    return DaysFromCivil(year, month, 1) * kSecondsPerDay + int64_t(day - 1) * kSecondsPerDay +
           int64_t(hour) * kSecondsPerHour + int64_t(minute) * kSecondsPerMinute + second;
}

// Floors to the day, so secondOfDay is not negative before 1970: -1 gives 31 December 1969 and
// second 86399.
CivilDate CivilDateOf(int64_t seconds) {
    const int64_t days = FloorDiv(seconds, kSecondsPerDay);
    CivilDate date{};
    CivilFromDays(days, &date.year, &date.month, &date.day);
    date.secondOfDay = seconds - days * kSecondsPerDay;
    return date;
}

std::optional<ZoneRules> ZoneRules::Parse(std::string_view data) {
    Bytes in(data);
    char version = 0;
    std::optional<Counts> counts = ReadHeader(in, &version);
    if (!counts) return std::nullopt;
    // A zero version byte marks the first format, which has only the 32-bit block and no footer.
    const bool wide = version != '\0';
    if (wide && (version < '2' || version > '9')) return std::nullopt;
    size_t width = 4;
    if (wide) {
        // The 32-bit block is only for old readers: step over it to the
        // second header and the 64-bit block.
        const uint64_t skip = BlockBytes(*counts, width);
        if (!in.Has(skip)) return std::nullopt;
        in.Skip(size_t(skip));
        char again = 0;
        counts = ReadHeader(in, &again);
        if (!counts || again != version) return std::nullopt;
        width = 8;
    }
    const Counts c = *counts;
    // This one check covers every read up to the footer, so the loops below do not ask again. It
    // also ties the sizes of the vectors to the bytes really present.
    if (!in.Has(BlockBytes(c, width))) return std::nullopt;

    ZoneRules z;
    z.transitions_.resize(c.time);
    for (int64_t& t : z.transitions_) t = in.Signed(width);
    // OffsetAt and ChangesIn search by bisection, which needs strictly rising instants.
    for (size_t i = 1; i < z.transitions_.size(); ++i)
        if (z.transitions_[i] <= z.transitions_[i - 1]) return std::nullopt;
    std::vector<uint8_t> typeIndex(c.time);
    for (uint8_t& t : typeIndex) {
        t = in.U8();
        // Checked here because the value later indexes typeOffset.
        if (t >= c.type) return std::nullopt;
    }
    std::vector<int64_t> typeOffset(c.type);
    for (int64_t& offset : typeOffset) {
        offset = int32_t(in.U32());
        const uint8_t daylight = in.U8();
        const uint8_t nameIndex = in.U8();
        if (!OffsetInRange(offset) || daylight > 1 || nameIndex >= c.chars) return std::nullopt;
    }
    // Names, leap-second corrections and the per-type flags are not used, but the footer starts
    // right after them, so the step must match BlockBytes exactly.
    in.Skip(c.chars + size_t(c.leap) * (width + kLeapCorrectionBytes) + c.isStd + c.isUt);

    z.firstOffset_ = typeOffset[0];
    z.offsetAfter_.reserve(c.time);
    for (uint8_t t : typeIndex) z.offsetAfter_.push_back(typeOffset[t]);
    if (!wide) return z;

    // The footer: the rule after the last transition, between two newlines.
    const std::string_view rest = in.Rest();
    if (rest.empty() || rest[0] != '\n') return std::nullopt;
    const size_t close = rest.find('\n', 1);
    if (close == std::string_view::npos) return std::nullopt;
    const std::string_view rule = rest.substr(1, close - 1);
    // An empty rule is valid and leaves footer_ unset: the last transition's offset then holds for
    // good, or the first offset when there are no transitions.
    if (!rule.empty()) {
        z.footer_ = ParseFooter(rule);
        if (!z.footer_) return std::nullopt;
    }
    return z;
}

// The stable sort keeps changes of one instant in the caller's order, so the last one given wins
// and the instants come out strictly rising. With no changes, firstOffset holds at all times.
ZoneRules ZoneRules::FromChanges(int64_t firstOffset, std::vector<Change> changes) {
    std::stable_sort(changes.begin(), changes.end(), [](const Change& a, const Change& b) { return a.at < b.at; });
    ZoneRules z;
    z.firstOffset_ = firstOffset;
    for (const Change& change : changes) {
        if (!z.transitions_.empty() && z.transitions_.back() == change.at) {
            z.offsetAfter_.back() = change.offset;
            continue;
        }
        z.transitions_.push_back(change.at);
        z.offsetAfter_.push_back(change.offset);
    }
    return z;
}

// Needs a footer with daylight time. Each change is written in the wall time in force just before
// it, so the start subtracts the standard offset and the end the daylight one. For
// "EST5EDT,M3.2.0,M11.1.0" in 2024, 02:00 on 10 March is 07:00 UTC and 02:00 on 3 November is
// 06:00 UTC.
std::vector<ZoneRules::Change> ZoneRules::FooterChangesOf(int64_t year) const {
    const Footer& f = *footer_;
    std::vector<Change> changes = {
        {RuleDay(f.start, year) * kSecondsPerDay + f.start.time - f.standardOffset, f.daylightOffset},
        {RuleDay(f.end, year) * kSecondsPerDay + f.end.time - f.daylightOffset, f.standardOffset},
    };
    // In southern zones daylight time ends earlier in the year than it starts, so the pair may
    // come out of order.
    std::stable_sort(changes.begin(), changes.end(), [](const Change& a, const Change& b) { return a.at < b.at; });
    return changes;
}

int64_t ZoneRules::FooterOffsetAt(int64_t instant) const {
    const Footer& f = *footer_;
    if (!f.hasDaylight) return f.standardOffset;
    // A year's changes may fall up to a week into the next or last year, so
    // the ones of the years around decide, later years' winning ties.
    const int64_t year = YearOfDays(FloorDiv(instant, kSecondsPerDay));
    std::vector<Change> changes;
    // Starting two years back guarantees a change before the instant, even when last year's
    // changes were carried past New Year. The standard offset set below is therefore only a
    // starting value.
    for (int64_t y = year - 2; y <= year + 1; ++y) {
        const std::vector<Change> ofYear = FooterChangesOf(y);
        changes.insert(changes.end(), ofYear.begin(), ofYear.end());
    }
    // Years were appended in order, so the stable sort puts the later year last in a tie. With
    // "XXX3EDT4,0/0,J365/23" one year's end and the next year's start both fall at 03:00 UTC on 1
    // January; the start wins, and daylight time runs on without a break.
    std::stable_sort(changes.begin(), changes.end(), [](const Change& a, const Change& b) { return a.at < b.at; });
    int64_t offset = f.standardOffset;
    for (const Change& change : changes)
        if (change.at <= instant) offset = change.offset;
    return offset;
}

int64_t ZoneRules::OffsetAt(int64_t instant) const {
    if (transitions_.empty()) return footer_ ? FooterOffsetAt(instant) : firstOffset_;
    if (instant < transitions_.front()) return firstOffset_;
    // The footer governs from the last transition's own instant, so that transition's stored
    // offset counts only in a zone without a footer.
    if (instant >= transitions_.back() && footer_) return FooterOffsetAt(instant);
    // Finds the first transition after the instant and takes the one before it, so a change is in
    // force from its own second on. The check against the first transition keeps the index from
    // going below 0.
    const size_t at =
        size_t(std::upper_bound(transitions_.begin(), transitions_.end(), instant) - transitions_.begin()) - 1;
    return offsetAfter_[at];
}

// Gives the changes after `from`, up to and including `to`, rising and without duplicates. An
// entry need not alter the offset: two neighbouring types may share one.
std::vector<int64_t> ZoneRules::ChangesIn(int64_t from, int64_t to) const {
    std::vector<int64_t> out(std::upper_bound(transitions_.begin(), transitions_.end(), from),
                             std::upper_bound(transitions_.begin(), transitions_.end(), to));
    if (footer_ && footer_->hasDaylight && (transitions_.empty() || to > transitions_.back())) {
        // The rule adds changes only after the last stored transition, matching where OffsetAt
        // begins to use it.
        const int64_t ruleFrom = transitions_.empty() ? from : std::max(from, transitions_.back());
        // One more year on each side, because a rule's day, time and offset can carry a change
        // across New Year.
        const int64_t firstYear = YearOfDays(FloorDiv(ruleFrom, kSecondsPerDay)) - 1;
        const int64_t lastYear = YearOfDays(FloorDiv(to, kSecondsPerDay)) + 1;
        for (int64_t y = firstYear; y <= lastYear; ++y)
            for (const Change& change : FooterChangesOf(y))
                if (change.at > ruleFrom && change.at <= to) out.push_back(change.at);
        // Changes of neighbouring years can interleave or fall on the same instant, so the list is
        // sorted again before duplicates are dropped.
        std::sort(out.begin(), out.end());
        out.erase(std::unique(out.begin(), out.end()), out.end());
    }
    return out;
}

// Cuts the time around `wall` into stretches of one offset and looks for the stretch whose offset
// leads back into itself. For New York in 2024, 01:30 on 3 November occurs twice, and the earlier,
// 05:30 UTC, is returned. 02:30 on 10 March never occurs; read with -18000 it becomes 07:30 UTC,
// which clocks show as 03:30.
int64_t ZoneRules::InstantOf(int64_t wall) const {
    // Any instant showing `wall` lies within the largest offset of it.
    const int64_t from = wall - kMaxOffset - kSecondsPerDay;
    // An instant is the wall time minus its offset, so the largest offset gives the early end and
    // the smallest the late end, with a day to spare on both.
    const int64_t to = wall - kMinOffset + kSecondsPerDay;
    std::vector<int64_t> starts = {from};
    const std::vector<int64_t> changes = ChangesIn(from, to);
    starts.insert(starts.end(), changes.begin(), changes.end());
    std::vector<int64_t> offsets;
    offsets.reserve(starts.size());
    // Each stretch is asked for at its own start, where OffsetAt already gives the offset after
    // the change.
    for (int64_t start : starts) offsets.push_back(OffsetAt(start));

    // The first stretch of one offset that shows the wall time: the only one,
    // or the earlier of two when clocks fall back.
    for (size_t i = 0; i < starts.size(); ++i) {
        const int64_t instant = wall - offsets[i];
        const bool beforeNext = i + 1 == starts.size() || instant < starts[i + 1];
        // A stretch includes its start but not the next one's, so an instant exactly on a change
        // belongs to the new offset.
        if (instant >= starts[i] && beforeNext) return instant;
    }
    // Skipped: read with the offset in force before the jump.
    for (size_t i = 0; i + 1 < starts.size(); ++i)
        if (wall - offsets[i] >= starts[i + 1] && wall - offsets[i + 1] < starts[i + 1]) return wall - offsets[i];
    return wall - OffsetAt(wall);
}

std::shared_ptr<const ZoneRules> LoadZone(const std::string& folder, const std::string& name) {
    if (!PlainZoneName(name)) return nullptr;
    // The two are joined as they stand, so the folder must end with a separator.
    const std::string path = folder + name;
    // Held through the read and the parse, so threads asking for the same zone load it once, while
    // requests for other zones wait.
    const std::lock_guard<std::mutex> lock(g_cacheMutex);
    const auto found = g_cache.find(path);
    if (found != g_cache.end()) return found->second;
    std::shared_ptr<const ZoneRules> zone;
    if (const std::optional<std::string> bytes = ReadZoneFile(path)) {
        if (std::optional<ZoneRules> parsed = ZoneRules::Parse(*bytes))
            zone = std::make_shared<const ZoneRules>(std::move(*parsed));
    }
    // A calendar may name any number of zones; a bounded cache starts over.
    if (g_cache.size() >= kMaxCachedZones) g_cache.clear();
    // A zone that could not be read or parsed is stored as null, so it is not tried again until
    // the cache is cleared. Clearing does not harm zones in use, since callers share ownership of
    // them.
    g_cache.emplace(path, zone);
    return zone;
}

}  // namespace tovarin::sync

// The rules of one named time zone, read from a compiled zone file (TZif,
// versions 1 to 4) of the system's zone database, so that wall-clock times in
// any zone convert without switching the process's own zone: the process
// environment is never read or written here.
//
// Invariants kept:
// - a zone is either whole or unknown: a file that is damaged, truncated,
//   larger than any real zone file, of a wrong magic, with counts beyond its
//   data, unsorted transitions, type indexes out of range or a footer rule
//   that does not parse gives no zone at all; nothing is read out of bounds;
// - instants are seconds since 1970-01-01 UTC and offsets seconds east of
//   UTC, both 64-bit, for the whole range of a four-digit year;
// - before the first transition the file's first time type is in force;
//   after the last one (or always, in a file with no transitions) the
//   footer's rule is, or the last type when the footer is empty;
// - a wall-clock time happening once maps to its one instant; one skipped
//   when clocks spring forward is read with the offset in force before the
//   jump (02:30 on a night that jumps from 02:00 to 03:00 is 03:30 of the new
//   offset); one happening twice when clocks fall back is its first
//   occurrence. Leap-second records are read past and not applied.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tovarin::sync {

// Seconds from 1970-01-01 00:00 to the given date and time, read as if in
// UTC; out-of-range days, hours and minutes carry over as the calendar does.
int64_t CivilSeconds(int year, int month, int day, int hour, int minute, int second = 0);

// The date and the second of its day of such seconds (CivilSeconds' inverse).
struct CivilDate {
    int64_t year;
    int month, day;
    int64_t secondOfDay;  // 0 to 86399
};
CivilDate CivilDateOf(int64_t seconds);

class ZoneRules {
public:
    // The rules in a zone file's bytes; nullopt when the bytes are no whole,
    // sound zone file.
    static std::optional<ZoneRules> Parse(std::string_view bytes);

    // One change of offset: from the instant on, the offset (seconds east of
    // UTC) is in force.
    struct Change {
        int64_t at;
        int64_t offset;
    };
    // Rules made of the given changes alone (in any order; of two at one
    // instant the later given wins), `firstOffset` in force before the first.
    // Every offset must lie within a day of UTC.
    static ZoneRules FromChanges(int64_t firstOffset, std::vector<Change> changes);

    // Seconds east of UTC in force at the instant.
    int64_t OffsetAt(int64_t instant) const;

    // The instant of a wall-clock time in the zone; `wallSeconds` is the wall
    // time as CivilSeconds gives it.
    int64_t InstantOf(int64_t wallSeconds) const;

    // One change of offset in the footer's rule: when it starts in a year
    // and the offset in force from then on.
    struct RuleDate {
        enum class Kind { kJulianNoLeap, kZeroBasedDay, kMonthWeekDay } kind = Kind::kMonthWeekDay;
        int day = 0;  // Jn: 1-365; n: 0-365; Mm.w.d: d, 0 (Sunday) to 6
        int month = 0, week = 0;
        int64_t time = 0;  // seconds after the day's local midnight, may be negative or past 24 h
    };
    struct Footer {
        int64_t standardOffset = 0;
        bool hasDaylight = false;
        int64_t daylightOffset = 0;
        RuleDate start, end;  // daylight starts (in standard time), ends (in daylight time)
    };

private:
    // Every instant in (from, to] at which the offset may change, ascending.
    std::vector<int64_t> ChangesIn(int64_t from, int64_t to) const;
    // The footer rule's changes in one year, ascending.
    std::vector<Change> FooterChangesOf(int64_t year) const;
    int64_t FooterOffsetAt(int64_t instant) const;

    std::vector<int64_t> transitions_;  // ascending instants
    std::vector<int64_t> offsetAfter_;  // the offset from each transition on
    int64_t firstOffset_ = 0;           // before the first transition
    std::optional<Footer> footer_;      // empty: the last offset stays
};

// The zone `name` of the zone folder `folder` (ending in "/"), parsed once and
// kept; null when the name is no plain relative path of letters, digits and
// "/_-+", names no regular file there, or the file is no sound zone file.
// Safe to call from any thread (a mutex guards the cache); a zone handed out
// stays valid for as long as the caller holds it.
std::shared_ptr<const ZoneRules> LoadZone(const std::string& folder, const std::string& name);

}  // namespace tovarin::sync

// The time zones a calendar file defines for itself: its VTIMEZONE blocks,
// by their TZID, so that a time whose TZID no zone database knows ("Eastern
// Standard Time", "custom_America/New_York", "/example.org/Tzfile/Europe/Rome")
// converts as the file that wrote it means.
//
// Invariants kept:
// - a block's STANDARD and DAYLIGHT sub-blocks are its observances; each
//   takes effect at its DTSTART (a wall time in its TZOFFSETFROM), at every
//   occurrence of its yearly RRULE (BYMONTH, BYDAY with or without an
//   ordinal, BYMONTHDAY, BYSETPOS, BYHOUR, BYMINUTE, BYSECOND, INTERVAL,
//   UNTIL, COUNT) from DTSTART on, and
//   at each RDATE; from then on its TZOFFSETTO is in force;
// - before its earliest DTSTART a zone keeps that observance's TZOFFSETFROM
//   (its TZOFFSETTO when the file leaves TZOFFSETFROM out);
// - a block without a TZID or an observance, an observance without a
//   readable DTSTART or TZOFFSETTO, an offset of a day or more, or a rule
//   this reader does not know (another frequency, BYYEARDAY, BYWEEKNO, ...)
//   defines no zone at all, never a zone that is partly right; of two
//   blocks of one TZID the first counts;
// - COUNT counts the rule's years (one change a year, as zone rules have);
// - working out one file's zones takes at most a fixed number of steps (each
//   day a rule looks at in a year is one; a real file takes a few thousand,
//   the bound is millions): past it, a time whose zone changes are not yet
//   worked out gets no instant, so that a file written to be slow imports
//   promptly all the same, its times as written;
// - a wall time skipped or repeated at a change is read as the zone
//   database's are (ZoneRules::InstantOf: the offset before a jump forward,
//   the first of two times).
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/sync/ZoneRules.h"

namespace tovarin::sync {

class FileZone {
public:
    // One BYDAY entry: the weekday (0 Sunday to 6 Saturday) and its ordinal in
    // the month (2: the second; -1: the last; 0: every one).
    struct DayPick {
        int ordinal = 0;
        int weekday = 0;
    };
    struct YearlyRule {
        int interval = 1;
        std::optional<int64_t> until;  // the last instant an occurrence may have
        std::optional<int64_t> count;
        std::vector<int> months, monthDays, setPositions;
        std::vector<int> hours, minutes, seconds;  // BYHOUR, BYMINUTE, BYSECOND
        std::vector<DayPick> days;
    };
    struct Observance {
        int64_t start = 0;  // DTSTART as wall seconds (CivilSeconds)
        int64_t offsetFrom = 0, offsetTo = 0;
        std::vector<YearlyRule> rules;
        std::vector<int64_t> dates;  // RDATEs as wall seconds, ascending
    };

    // `budget`: the steps left to the file's zones, shared by them all.
    FileZone(std::vector<Observance> observances, std::shared_ptr<int64_t> budget);

    // The instant of a wall time (as CivilSeconds gives it) in this zone;
    // nullopt once the file's steps are spent before the changes around it
    // could be worked out.
    std::optional<int64_t> InstantOf(int64_t wallSeconds) const;

private:
    // The zone's changes from the year before `year` to the year after; null
    // when the steps ran out.
    const ZoneRules* RulesAround(int64_t year) const;
    // The latest change whose wall time falls in `year` or before; false
    // when the steps ran out.
    bool LastChangeUpTo(int64_t year, std::optional<ZoneRules::Change>* last) const;
    // Adds the observances' changes of one year, paying their steps.
    bool ChangesOfYear(int64_t year, std::vector<ZoneRules::Change>* out) const;

    std::vector<Observance> observances_;
    std::vector<int64_t> steps_;  // each observance's steps for one year
    std::shared_ptr<int64_t> budget_;
    int64_t firstYear_ = 0;        // of the earliest DTSTART or RDATE
    int64_t offsetBeforeAll_ = 0;  // before the earliest DTSTART
    // Filled as one file's read asks (one thread): the changes around a year,
    // and the last change up to each year from `firstYear_` on.
    mutable std::map<int64_t, ZoneRules> byYear_;
    mutable std::vector<std::optional<ZoneRules::Change>> lastUpTo_;
};

// The zones the VTIMEZONE blocks of a file's unfolded lines define, by TZID.
std::map<std::string, FileZone> ReadFileZones(const std::vector<std::string>& lines);

}  // namespace tovarin::sync

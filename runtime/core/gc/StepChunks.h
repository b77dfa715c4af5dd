// How much work a collector step does between two reads of its clock.
//
// Work is counted in units (an object marked, a slot filtered, an object
// freed, ...), but what a unit costs depends on the heap and the machine,
// so the units between reads follow what the last chunk measured. Two rules
// keep a step close to its deadline:
// - the steady size: a chunk that took longer than kChunkMicros makes the
//   next ones smaller in proportion, quick ones let them double back up to
//   the phase's most (never fewer than one unit);
// - the chunk that would run past the deadline is cut to the units that
//   fit in the time left at the rate just measured, so the read that finds
//   the step overdue comes about one unit after the deadline rather than
//   up to a whole chunk after it. Near the deadline this costs a few more
//   clock reads, never fewer units than one between two reads.
// Neither rule changes what a step does, only where it stops.
#pragma once

#include <algorithm>
#include <cstdint>

// How long one chunk between clock reads should take at most, microseconds.
constexpr int64_t kChunkMicros = 8;
// A phase's first chunks, before anything was measured.
constexpr int32_t kUnitsPerCheckAtStart = 2;

// The steady size of the next chunk after one of `perCheck` units took
// `took` µs, at most `most`.
inline int32_t NextUnitsPerCheck(int32_t perCheck, int64_t took, int32_t most) {
    if (took > kChunkMicros) return std::max<int32_t>(1, int32_t(int64_t(perCheck) * kChunkMicros / took));
    if (took <= kChunkMicros / 2) return int32_t(std::min<int64_t>(most, int64_t(perCheck) * 2));
    return perCheck;
}

// The units of the next chunk, of steady size `next`, when `done` units
// just took `took` µs and `left` µs remain until the deadline (the step is
// overdue once the clock reads past it, so the microsecond the deadline
// names is still usable). A clock of whole microseconds reads a quick chunk
// as 0: it is taken as 1.
inline int32_t UnitsBeforeDeadline(int32_t next, int32_t done, int64_t took, int64_t left) {
    if (left < 0 || done <= 0) return next;
    const int64_t span = std::max<int64_t>(took, 1);
    const int64_t room = left + 1;
    if (int64_t(next) * span <= room * int64_t(done)) return next;
    return int32_t(std::clamp<int64_t>(room * int64_t(done) / span, 1, next));
}

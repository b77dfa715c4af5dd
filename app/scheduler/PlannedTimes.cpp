// `sc_ai_set_times`: the clock times of planned work. Each day's pieces are
// laid end to end from midnight through the free time, in sidebar order of
// the courses and row order within a course; a day with more work than free
// time is compressed. A row's times are those of its last piece. A course
// whose inputs read the same as at the last re-plan, the cursors the courses
// before it left included, takes the times it was given then.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "app/core/AppIndices.h"
#include "app/core/Scripts.h"
#include "app/scheduler/KeptByCourse.h"
#include "app/scheduler/ReplanValues.h"
#include "runtime/core/values/Array.h"

using namespace tovarin::replan;

namespace {

constexpr double kLastMinute = 1439;

// Appends the busy spans around a day's free intervals, in ascending order.
void AddGaps(const double* free, size_t size, std::vector<std::pair<double, double>>* gaps) {
    if (size == 0) {
        gaps->emplace_back(0, kLastMinute);
        return;
    }
    gaps->emplace_back(0, free[0]);
    for (size_t k = 1; k + 1 < size; k += 2) gaps->emplace_back(free[k], free[k + 1]);
    gaps->emplace_back(free[size - 1], kLastMinute);
}

// Day d of an array of day lists, read in the sweep or, for a day it left
// unread, through the built-ins; `spare` holds what the built-ins read.
std::pair<const double*, size_t> DayOf(const tovarin::scheduler::DayLists& read, const ZVRValue& lists, int d,
                                       std::vector<double>* spare) {
    if (read.Plain(d)) return {read.Begin(d), size_t(read.End(d) - read.Begin(d))};
    *spare = ListNumbers(Element(lists, d));
    return {spare->data(), spare->size()};
}

double FreeMinutes(std::pair<const double*, size_t> day) {
    double sum = 0;
    for (size_t k = 0; k + 1 < day.second; k += 2) sum += day.first[k + 1] - day.first[k];
    return sum;
}

// The day offset of a date, or -1 when it is not a day of the arrays.
int DayOffset(double date, double earliest, int days) {
    const double offset = date - earliest;
    if (std::isnan(offset)) return -1;
    const double whole = std::round(offset);
    if (!Eq(offset, whole) || whole < 0 || whole >= days) return -1;
    return int(whole);
}

// An array of numbers into an instance's variable, the array it holds kept
// when it already holds them.
void PutNumbers(const ZVRValue& who, const char* name, const std::vector<double>& values) {
    if (!tovarin::rt::InstanceOf(who)) return;
    tovarin::scheduler::KeepOrSetNumbers(who, name, Get(who, name), values);
}

void WrongLength(CInstance* self, const char* what, const ZVRValue& course) {
    const std::string text = what + tovarin::rt::TextOf(Get(course, "course_name"));
    tovarin::rt::RunScript(ktl_Script_sc_show_message, self, {Text(text)});
}

// Row i's clock times into the course's rows; a row that already holds
// them is left as it is. True when the row was written.
bool PutRowTimes(ZVRValue& content, int i, double from, double to) {
    const ZVRValue& held = tovarin::scheduler::ElementIn(content, i);
    if (tovarin::scheduler::Holds(held, 12, from) && tovarin::scheduler::Holds(held, 13, to)) return false;
    ZVRValue row = Element(content, i);
    if (Length(row) <= 0) return false;
    tovarin::rt::SetElement(row, 12, Num(from));
    tovarin::rt::SetElement(row, 13, Num(to));
    tovarin::rt::SetElement(content, i, row);
    return true;
}

uint64_t Bits(double value) { return std::bit_cast<uint64_t>(value); }

// Whether array stamps may still be compared with the seal (see
// ArrayUnchangedSince): the clock's high half has not moved since.
bool SealStillComparable(uint64_t seal) {
    return (__atomic_load_n(&g_arrayStampClock, __ATOMIC_RELAXED) >> 32) == (seal >> 32);
}

// A course's pieces as read: by row, the number of pieces, and each piece's
// day and minutes bit for bit. Only rows of plain numbers are recorded.
// Each row's two array records are kept too (compared, never followed),
// with the seal of the arrays' clock taken before the first row was read:
// a row whose records are the same and unchanged since the seal holds what
// was read from it, and is not read again.
struct KeptPieces {
    std::vector<int> counts;
    std::vector<uint64_t> bits;
    std::vector<const RefDynamicArrayOfRValue*> dayRecords, timeRecords;
    uint64_t seal = 0;

    // Starts a recording: `seal` taken before any row is read.
    explicit KeptPieces(uint64_t seal = 0) : seal(seal) {}

    // Records a row; false when its pieces are not all plain numbers (the
    // times row at least as long as the days row).
    bool Add(const ZVRValue& dayRow, const ZVRValue& timeRow, int pieces) {
        if (KIND_OF(&dayRow) != KIND_ARRAY || !dayRow.pRefArray) return false;
        counts.push_back(pieces);
        dayRecords.push_back(dayRow.pRefArray);
        timeRecords.push_back(pieces > 0 && KIND_OF(&timeRow) == KIND_ARRAY ? timeRow.pRefArray : nullptr);
        if (pieces == 0) return true;
        if (KIND_OF(&timeRow) != KIND_ARRAY || !timeRow.pRefArray || timeRow.pRefArray->m_length < pieces) return false;
        const RValue* days = dayRow.pRefArray->m_items;
        const RValue* times = timeRow.pRefArray->m_items;
        for (int j = 0; j < pieces; ++j) {
            if (KIND_OF(&days[j]) != KIND_NUMBER || KIND_OF(&times[j]) != KIND_NUMBER) return false;
            bits.push_back(Bits(days[j].val));
            bits.push_back(Bits(times[j].val));
        }
        return true;
    }
    // Whether the course's `rows` rows of pieces read the same now.
    bool Same(const ZVRValue& percentDays, const ZVRValue& percentTimes, int rows) const {
        if (int(counts.size()) != rows || Length(percentDays) != rows) return false;
        // As ArrayUnchangedSince for each row, the clock's high half tested once.
        const bool sealHolds = SealStillComparable(seal);
        const uint32_t sealStamp = static_cast<uint32_t>(seal);
        size_t at = 0;
        for (int i = 0; i < rows; ++i) {
            const int count = counts[size_t(i)];
            const ZVRValue& dayRow = tovarin::scheduler::ElementIn(percentDays, i);
            if (KIND_OF(&dayRow) != KIND_ARRAY || !dayRow.pRefArray) return false;
            const ZVRValue& timeRow = count == 0 ? dayRow : tovarin::scheduler::ElementIn(percentTimes, i);
            if (sealHolds && dayRow.pRefArray == dayRecords[size_t(i)] && dayRow.pRefArray->m_stamp <= sealStamp &&
                (count == 0 || (KIND_OF(&timeRow) == KIND_ARRAY && timeRow.pRefArray == timeRecords[size_t(i)] &&
                                timeRow.pRefArray->m_stamp <= sealStamp))) {
                // Both rows hold what was read from them.
                at += 2 * size_t(count);
                continue;
            }
            if (dayRow.pRefArray->m_length != count) return false;
            if (count == 0) continue;
            if (KIND_OF(&timeRow) != KIND_ARRAY || !timeRow.pRefArray || timeRow.pRefArray->m_length < count)
                return false;
            const RValue* days = dayRow.pRefArray->m_items;
            const RValue* times = timeRow.pRefArray->m_items;
            for (int j = 0; j < count; ++j, at += 2)
                if (KIND_OF(&days[j]) != KIND_NUMBER || KIND_OF(&times[j]) != KIND_NUMBER ||
                    Bits(days[j].val) != bits[at] || Bits(times[j].val) != bits[at + 1])
                    return false;
        }
        return true;
    }
};

// A course's share of each day's work as the last re-plan measured it
// from its pieces, the first day and the number of days: the minutes
// added to each day, in order, and the first and last day its pieces fall
// on. A course whose pieces read the same adds the same minutes in the same
// order, so the sums come out the same bit for bit.
struct KeptWork {
    uint64_t earliest = 0;
    int days = 0;
    KeptPieces pieces;
    std::vector<std::pair<int, double>> added;
    int firstDay = 0, lastDay = -1;
};

// A course's clock times as the last re-plan laid them out, with all they
// were made from: the first day and the horizon, the pieces (every piece's
// day and minutes, plain numbers, by row), and for each day a piece falls
// on (in the order first met) the course's own day list (its stamp, the
// day-list array being the same record unchanged since `seal`), the day's
// speed-up multiple and the cursor the courses before it left there. The
// laying out is a function of these alone, so a course whose inputs all
// read the same bit for bit gets the same times and leaves the same
// cursors; its rows are then written only where they differ.
struct KeptTimes {
    struct Day {
        int d;
        double cursorIn, multiple, cursorOut;
    };
    uint64_t earliest = 0;
    int horizon = 0, rows = 0;
    KeptPieces pieces;
    const RefDynamicArrayOfRValue* ownFree = nullptr;
    uint64_t seal = 0;
    std::vector<Day> days;
    std::vector<int> dayIndexes;
    std::vector<uint64_t> stamps;
    // What the laying out gave: each row's times (0 for a row given none)
    // and which rows it gave times.
    std::vector<double> starts, ends;
    std::vector<uint8_t> timed;
};

// The kept times and work by course instance.
struct KeptTimesByCourse {
    static KeptTimesByCourse& Get() {
        static KeptTimesByCourse kept;
        return kept;
    }
    tovarin::scheduler::KeptByCourse<KeptTimes> times;
    tovarin::scheduler::KeptByCourse<KeptWork> work;
};

// Whether the kept times still hold for the course: every input reads the
// same bit for bit now, the cursors included.
bool StillHolds(const KeptTimes& kept, double earliest, int horizon, int rows, const ZVRValue& percentDays,
                const ZVRValue& percentTimes, const ZVRValue& ownFree, const std::vector<double>& cursor,
                const std::vector<double>& multiple) {
    if (kept.earliest != Bits(earliest) || kept.horizon != horizon || kept.rows != rows || Length(percentDays) != rows)
        return false;
    if (KIND_OF(&ownFree) != KIND_ARRAY || ownFree.pRefArray != kept.ownFree ||
        !ArrayUnchangedSince(kept.ownFree, kept.seal))
        return false;
    for (const KeptTimes::Day& day : kept.days)
        if (Bits(cursor[size_t(day.d)]) != Bits(day.cursorIn) || Bits(multiple[size_t(day.d)]) != Bits(day.multiple))
            return false;
    if (!kept.pieces.Same(percentDays, percentTimes, rows)) return false;
    return tovarin::scheduler::DayListStampsAre(ownFree, kept.dayIndexes, kept.stamps);
}

// The free minutes of each day of the lists all courses share, with what
// they were read from: the array (the same record unchanged since `seal`)
// and its lists' stamps. Kept only when every day read as plain numbers.
struct KeptFree {
    const RefDynamicArrayOfRValue* array = nullptr;
    uint64_t seal = 0;
    std::vector<uint64_t> stamps;
    std::vector<double> minutes;

    static KeptFree& Get() {
        static KeptFree kept;
        return kept;
    }
};

// Each day's free minutes of the shared lists, from the kept ones while
// the lists read the same.
std::vector<double> SharedFreeMinutes(const ZVRValue& combined, int days) {
    KeptFree& kept = KeptFree::Get();
    std::vector<uint64_t> stamps;
    const bool stamped = KIND_OF(&combined) == KIND_ARRAY && tovarin::scheduler::DayListStamps(combined, &stamps);
    if (stamped && combined.pRefArray == kept.array && ArrayUnchangedSince(kept.array, kept.seal) &&
        stamps == kept.stamps && int(kept.minutes.size()) == days)
        return kept.minutes;
    // Sealed before the lists are read: a change after it stamps the array above it.
    const uint64_t seal = ArrayStampSeal();
    std::vector<double> free(size_t(days), 0.0);
    const tovarin::scheduler::DayLists read(combined, days);
    std::vector<double> spare;
    bool plain = true;
    for (int d = 0; d < days; ++d) {
        plain = plain && read.Plain(d);
        free[size_t(d)] = FreeMinutes(DayOf(read, combined, d, &spare));
    }
    if (stamped && plain)
        kept = {combined.pRefArray, seal, std::move(stamps), free};
    else
        kept = {};
    return free;
}

}  // namespace

void tovarin::scheduler::ForgetKeptTimes() {
    KeptTimesByCourse::Get().times.ForgetAll();
    KeptTimesByCourse::Get().work.ForgetAll();
    KeptFree::Get() = {};
}

TOVARIN_SCRIPT_SIGNATURE(ktl_Script_sc_ai_set_times) {
    (void)other, (void)argc, (void)args;
    const ZVRValue events = First(kObjectPersistentEvents);
    if (!tovarin::rt::InstanceOf(events)) return result;
    const double earliest = Real(Get(events, names::kEarliestCourseDate));
    const double latest = Real(Get(events, names::kLatestCourseDate));
    const ZVRValue combined = Get(events, names::kTimeFreeArray);
    const int days = Length(combined);

    std::vector<ZVRValue> courses;
    tovarin::rt::ForEachInstance(kObjectCourse, [&](const ZVRValue& c) { courses.push_back(c); });

    // Measuring the days.
    const std::vector<double> free = SharedFreeMinutes(combined, days);
    std::vector<double> work(size_t(days), 0.0), multiple(size_t(days), 1.0);
    // The first and last day of the arrays each course's pieces fall on, by
    // its array of piece days, for the laying out below; kept only while no
    // script ran in between (a course told of a wrong length runs one).
    std::unordered_map<const void*, std::pair<int, int>> spans;
    bool scriptRan = false;
    KeptTimesByCourse& keptTimes = KeptTimesByCourse::Get();
    for (const ZVRValue& course : courses) {
        const ZVRValue percentDays = Get(course, names::kCourseAiPercentsDay);
        if (Length(percentDays) < 1) continue;
        if (Length(percentDays) != Length(Get(course, names::kCourseContent)))
            for (int d = 0; d < days; ++d) {
                WrongLength(self, "wrong length ", course);
                scriptRan = true;
            }
        const ZVRValue percentTimes = Get(course, names::kCourseAiPercentsTime);
        CInstance* instance = tovarin::rt::InstanceOf(course);
        const int rows = Length(percentDays);
        if (const KeptWork* kept = keptTimes.work.Find(instance); kept && kept->earliest == Bits(earliest) &&
                                                                  kept->days == days &&
                                                                  kept->pieces.Same(percentDays, percentTimes, rows)) {
            for (const auto& [d, minutes] : kept->added) work[size_t(d)] += minutes;
            spans[percentDays.pRefArray] = {kept->firstDay, kept->lastDay};
            continue;
        }
        KeptWork measured;
        // Sealed before the rows are read: a change after it stamps a row above it.
        measured.pieces = KeptPieces(ArrayStampSeal());
        measured.earliest = Bits(earliest);
        measured.days = days;
        bool keepable = true;
        int firstDay = days, lastDay = -1;
        for (int i = 0; i < Length(percentDays); ++i) {
            tovarin::scheduler::FetchRowsAhead(percentDays, i);
            tovarin::scheduler::FetchRowsAhead(percentTimes, i);
            const ZVRValue &dayRow = tovarin::scheduler::ElementIn(percentDays, i),
                           &timeRow = tovarin::scheduler::ElementIn(percentTimes, i);
            keepable = keepable && measured.pieces.Add(dayRow, timeRow, Length(dayRow));
            for (int j = 0; j < Length(dayRow); ++j) {
                const int d = DayOffset(At(dayRow, j), earliest, days);
                if (d < 0) continue;
                firstDay = std::min(firstDay, d);
                lastDay = std::max(lastDay, d);
                const double minutes = At(timeRow, j);
                if (!std::isnan(minutes)) {
                    work[size_t(d)] += minutes;
                    measured.added.emplace_back(d, minutes);
                }
            }
        }
        spans[percentDays.pRefArray] = {firstDay, lastDay};
        measured.firstDay = firstDay;
        measured.lastDay = lastDay;
        if (keepable && instance)
            keptTimes.work.Remember(instance, std::move(measured));
        else
            keptTimes.work.Forget(instance);
    }
    for (int d = 0; d < days; ++d)
        if (!Eq(work[size_t(d)], 0)) multiple[size_t(d)] = std::min(1.0, free[size_t(d)] / work[size_t(d)]);
    PutNumbers(events, "minutes_free", free);
    PutNumbers(events, "minutes_school_work", work);
    PutNumbers(events, "minutes_accelerate_multiple", multiple);

    // Laying the pieces out.
    const int span = std::isnan(latest - earliest) ? 0 : std::max(0, int(latest - earliest + 1));
    std::vector<double> cursor(size_t(span), 0.0);
    for (const ZVRValue& course : SidebarEntries()) {
        if (ObjectOf(course) != kObjectCourse) continue;
        CInstance* instance = tovarin::rt::InstanceOf(course);
        ZVRValue content = Get(course, names::kCourseContent);
        bool wrote = false;
        const int rows = Length(content);
        const ZVRValue percentDays = Get(course, names::kCourseAiPercentsDay);
        // A day's busy spans, read from its list once: several pieces
        // of a course fall on one day, and no list changes here.
        const int horizon = std::min(span, days);
        if (Length(percentDays) >= 1) {
            const ZVRValue percentTimes = Get(course, names::kCourseAiPercentsTime);
            const ZVRValue ownFree = Get(course, names::kTimeFreeArray);
            if (const KeptTimes* kept = keptTimes.times.Find(instance);
                kept &&
                StillHolds(*kept, earliest, horizon, rows, percentDays, percentTimes, ownFree, cursor, multiple)) {
                for (const KeptTimes::Day& day : kept->days) cursor[size_t(day.d)] = day.cursorOut;
                for (int i = 0; i < rows; ++i)
                    if (kept->timed[size_t(i)] &&
                        PutRowTimes(content, i, kept->starts[size_t(i)], kept->ends[size_t(i)]))
                        wrote = true;
                PutNumbers(course, "start_times", kept->starts);
                PutNumbers(course, "end_times", kept->ends);
                if (wrote) Put(course, names::kCourseContent, content);
                continue;
            }
        }
        // What this laying out reads and gives, kept for the next re-plan
        // while everything it read was a plain number or an unchanged list.
        KeptTimes times;
        bool keepable = Length(percentDays) >= 1 && Length(percentDays) == rows && KIND_OF(&content) == KIND_ARRAY;
        times.earliest = Bits(earliest);
        times.horizon = horizon;
        times.rows = rows;
        times.starts.assign(size_t(rows), 0.0);
        times.ends.assign(size_t(rows), 0.0);
        times.timed.assign(size_t(rows), 0);
        std::vector<double>& starts = times.starts;
        std::vector<double>& ends = times.ends;
        if (Length(percentDays) >= 1) {
            if (Length(percentDays) != rows) {
                WrongLength(self, "wrong length 2 ", course);
                // The message's script may store other rows: ours are stored back over them.
                wrote = true;
            }
            const ZVRValue percentTimes = Get(course, names::kCourseAiPercentsTime);
            const ZVRValue ownFree = Get(course, names::kTimeFreeArray);
            // Sealed before the lists are read: a change after it stamps the array above it.
            times.seal = ArrayStampSeal();
            times.pieces = KeptPieces(times.seal);
            times.ownFree = KIND_OF(&ownFree) == KIND_ARRAY ? ownFree.pRefArray : nullptr;
            keepable = keepable && times.ownFree;
            // The course's lists from its first to its last planned day,
            // read in one sweep: a course is planned over a part of the
            // horizon. The span measured above holds every piece day within
            // the horizon (the horizon is no longer than the arrays).
            int firstDay = horizon, lastDay = -1;
            if (auto known = spans.find(percentDays.pRefArray); !scriptRan && known != spans.end()) {
                firstDay = std::min(known->second.first, horizon);
                lastDay = std::min(known->second.second, horizon - 1);
            } else {
                for (int i = 0; i < Length(percentDays); ++i) {
                    const ZVRValue& dayRow = tovarin::scheduler::ElementIn(percentDays, i);
                    for (int j = 0; j < Length(dayRow); ++j) {
                        const int d = DayOffset(At(dayRow, j), earliest, horizon);
                        if (d < 0) continue;
                        firstDay = std::min(firstDay, d);
                        lastDay = std::max(lastDay, d);
                    }
                }
            }
            const tovarin::scheduler::DayLists ownRead(ownFree, std::min(firstDay, lastDay + 1),
                                                       lastDay + 1 - std::min(firstDay, lastDay + 1));
            std::vector<double> spare;
            // Day d's busy spans are gaps[gapsFrom[d], gapsFrom[d] + gapsCount[d]), made
            // when a piece first falls on the day.
            std::vector<int> gapsFrom(size_t(std::max(0, lastDay + 1)), -1), gapsCount(gapsFrom.size(), 0);
            std::vector<std::pair<double, double>> gaps;
            for (int i = 0; i < Length(percentDays); ++i) {
                tovarin::scheduler::FetchRowsAhead(percentDays, i);
                tovarin::scheduler::FetchRowsAhead(percentTimes, i);
                tovarin::scheduler::FetchRowsAhead(content, i, 12);
                // Read in place: only the rows of the content change below.
                const ZVRValue &dayRow = tovarin::scheduler::ElementIn(percentDays, i),
                               &timeRow = tovarin::scheduler::ElementIn(percentTimes, i);
                const int pieces = Length(dayRow);
                keepable = keepable && times.pieces.Add(dayRow, timeRow, pieces);
                for (int j = 0; j < pieces; ++j) {
                    // A piece on a day outside the arrays has no clock time.
                    const int d = DayOffset(At(dayRow, j), earliest, horizon);
                    if (d < 0) continue;
                    if (gapsFrom[size_t(d)] < 0) {
                        keepable = keepable && ownRead.Plain(d);
                        times.days.push_back({d, cursor[size_t(d)], multiple[size_t(d)], 0});
                        times.dayIndexes.push_back(d);
                        const auto [free, size] = DayOf(ownRead, ownFree, d, &spare);
                        gapsFrom[size_t(d)] = int(gaps.size());
                        AddGaps(free, size, &gaps);
                        gapsCount[size_t(d)] = int(gaps.size()) - gapsFrom[size_t(d)];
                    }
                    const std::pair<double, double>* dayGaps = gaps.data() + gapsFrom[size_t(d)];
                    const int gapCount = gapsCount[size_t(d)];
                    double start = cursor[size_t(d)];
                    double end = start + At(timeRow, j) * multiple[size_t(d)];
                    for (int g = 0; g < gapCount; ++g) {
                        const auto [a, b] = dayGaps[g];
                        if (Le(a, start) && Le(start, b)) {
                            end += b - start;
                            start = b;
                        }
                    }
                    for (int g = 0; g < gapCount; ++g) {
                        const auto [a, b] = dayGaps[g];
                        if (Lt(start, b) && Gt(end, a)) end += b - a;
                    }
                    if (j == pieces - 1 && i < rows) {
                        // Planned times are clock times of one day.
                        const double from = std::clamp(std::floor(start), 0.0, kLastMinute);
                        const double to = std::clamp(std::floor(end), 0.0, kLastMinute);
                        starts[size_t(i)] = from;
                        ends[size_t(i)] = to;
                        times.timed[size_t(i)] = 1;
                        if (PutRowTimes(content, i, from, to)) wrote = true;
                    }
                    if (!std::isnan(end)) cursor[size_t(d)] = std::floor(end);
                }
            }
            if (keepable) {
                for (KeptTimes::Day& day : times.days) day.cursorOut = cursor[size_t(day.d)];
                keepable = tovarin::scheduler::DayListStampsAt(ownFree, times.dayIndexes, &times.stamps);
            }
        }
        PutNumbers(course, "start_times", starts);
        PutNumbers(course, "end_times", ends);
        // Rows stored unchanged would be marked as changed (see CopyPlannedDays).
        if (wrote) Put(course, names::kCourseContent, content);
        if (keepable && instance)
            keptTimes.times.Remember(instance, std::move(times));
        else
            keptTimes.times.Forget(instance);
    }
    return result;
}
TOVARIN_GLOBAL_SCRIPT(sc_ai_set_times)

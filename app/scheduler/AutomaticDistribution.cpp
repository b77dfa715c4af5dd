// The automatic distribution: a course's rows cut into segments at every
// due or completion date, each segment's work spread over the weighted free
// time up to its end at one rate, row after row.
#include <algorithm>
#include <bit>
#include <cmath>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "app/core/AppIndices.h"
#include "app/core/Calls.h"
#include "app/core/Scripts.h"
#include "app/scheduler/KeptByCourse.h"
#include "app/scheduler/OwedRows.h"
#include "app/scheduler/PassNames.h"
#include "app/scheduler/SchedulerData.h"
#include "runtime/core/values/Array.h"
#include "runtime/data/containers/DsList.h"
#include "runtime/data/containers/DsTables.h"

using namespace tovarin::rt;
using namespace tovarin::scheduler;

namespace {

// Row r's entries, one per day worked on.
struct Progress {
    std::vector<double> fractions, days, minutes;
    void Clear() {
        fractions.clear();
        days.clear();
        minutes.clear();
    }
};

// The rows' entries by row, a row without entries holding none. The rows'
// storage is handed on from one course to the next (and one re-plan to the
// next), emptied but keeping its room: a large account plans thousands of
// rows, each growing three arrays piece by piece.
class RowProgress {
public:
    RowProgress() : m_store(Take()) {}
    ~RowProgress() { Spare().push_back(std::move(m_store)); }
    RowProgress(const RowProgress&) = delete;
    RowProgress& operator=(const RowProgress&) = delete;

    size_t size() const { return m_size; }
    // Grows to n rows, the new ones without entries.
    void Grow(size_t n) {
        if (n <= m_size) return;
        if (m_store->rows.size() < n) m_store->rows.resize(n);
        m_store->has.resize(n);
        std::fill(m_store->has.begin() + long(m_size), m_store->has.end(), 0);
        m_size = n;
    }
    // Row r's entries, or null for a row without entries.
    const Progress* Find(size_t r) const { return r < m_size && m_store->has[r] ? &m_store->rows[r] : nullptr; }
    Progress* Find(size_t r) { return r < m_size && m_store->has[r] ? &m_store->rows[r] : nullptr; }
    // Row r's entries, made empty (and the rows grown to it) when it had none.
    Progress& Make(size_t r) {
        Grow(r + 1);
        Progress& row = m_store->rows[r];
        if (!m_store->has[r]) {
            m_store->has[r] = 1;
            row.Clear();
        }
        return row;
    }

private:
    struct Store {
        std::vector<Progress> rows;
        std::vector<uint8_t> has;
    };
    static std::vector<std::unique_ptr<Store>>& Spare() {
        static std::vector<std::unique_ptr<Store>> spare;
        return spare;
    }
    // A spare store, or a new one: a pass that runs inside another takes its own.
    static std::unique_ptr<Store> Take() {
        std::vector<std::unique_ptr<Store>>& spare = Spare();
        if (spare.empty()) return std::make_unique<Store>();
        std::unique_ptr<Store> store = std::move(spare.back());
        spare.pop_back();
        store->has.clear();
        return store;
    }
    std::unique_ptr<Store> m_store;
    size_t m_size = 0;
};

// A result array by row that grows when written, its gaps the number 0.
struct ByRow {
    std::vector<std::optional<double>> values;
    void Put(int row, double value) {
        if (row >= int(values.size())) values.resize(size_t(row) + 1);
        values[size_t(row)] = value;
    }
    std::vector<double> Written() const {
        std::vector<double> numbers(values.size());
        for (size_t r = 0; r < values.size(); ++r) numbers[r] = values[r].value_or(0);
        return numbers;
    }
};

struct Anchor {
    int row;
    double code;
};

// Whole numbers below this are exact as doubles and their differences too.
constexpr double kWholeExact = 4503599627370496.0;

// The free time the course is planned over: its own, or, for a holder that
// has none (the course editor's copy), the free time all courses share.
// The lists are read in blocks of days, each block in one sweep when a day
// of it is first asked for: a course is planned over its own range of a
// horizon that may be many times longer, and segments that are planned
// again read the same days again.
class Days {
public:
    Days(const ZVRValue& course, const ZVRValue& shared, double first) : m_first(first) {
        m_lists = Get(course, names::kTimeFreeArray);
        m_weights = Get(course, names::kTimeFreeArraySkew);
        m_ownWeights = true;
        if (KIND_OF(&m_lists) != KIND_ARRAY) {
            m_lists = Get(shared, names::kTimeFreeArray);
            m_ownWeights = false;
        }
        // Nothing writes the arrays while the course is planned.
        m_count = Length(m_lists);
        m_wholeFirst = std::isfinite(first) && first == std::floor(first) && std::fabs(first) < kWholeExact;
    }
    // Day d's intervals (whole pairs) and weight; false for a day outside
    // the arrays. The intervals stay valid while the Days lives.
    bool Read(double day, std::span<const double>* intervals, double* weight) const {
        *intervals = {};
        const double offset = day - m_first;
        if (std::isnan(offset)) return false;
        return ReadAt(std::lround(offset), intervals, weight);
    }
    // Whether the offset of a whole day d is d - first exactly, so the day
    // at offset k from a whole day d0 is read by ReadAt(d0 - first + k).
    bool WholeFirst() const { return m_wholeFirst; }
    // Whether a day was read through the built-ins (no plain list of plain
    // numbers), which the lists' stamps cannot vouch for.
    bool ReadOthers() const { return m_readOthers; }
    long FirstWhole() const { return long(m_first); }
    // The day at offset `at` of the arrays, as Read.
    bool ReadAt(long at, std::span<const double>* intervals, double* weight) const {
        if (at < 0 || at >= m_count) return false;
        const size_t block = size_t(at) / kBlock;
        if (block >= m_blocks.size()) m_blocks.resize(block + 1);
        if (!m_blocks[block]) m_blocks[block] = Sweep(int(block * kBlock));
        Entry& entry = m_blocks[block]->entries[size_t(at) % kBlock];
        if (!entry.read) {
            auto known = m_others.find(at);
            // Read as the built-ins read it, when first asked for.
            if (known == m_others.end()) known = m_others.emplace(at, ListValues(Element(m_lists, int(at)))).first;
            m_readOthers = true;
            entry.begin = known->second.data();
            entry.size = known->second.size() & ~size_t(1);
            entry.read = true;
        }
        *intervals = {entry.begin, entry.size};
        *weight = entry.weight;
        return true;
    }

private:
    static constexpr size_t kBlock = 256;
    // A day of a block: its whole pairs of intervals once read, and its weight.
    struct Entry {
        const double* begin = nullptr;
        size_t size = 0;
        double weight = 0;
        bool read = false;
    };
    // A block's lists, and each of its days.
    struct Block {
        DayLists lists;
        std::vector<Entry> entries;
    };
    std::unique_ptr<Block> Sweep(int from) const {
        auto block = std::make_unique<Block>();
        block->lists = DayLists(m_lists, from, int(kBlock));
        const int to = std::min(m_count, from + int(kBlock));
        const int weights = Length(m_weights);
        block->entries.resize(size_t(std::max(0, to - from)));
        for (int at = from; at < to; ++at) {
            Entry& entry = block->entries[size_t(at - from)];
            entry.weight = m_ownWeights ? (at < weights ? Num(ElementIn(m_weights, at)) : 0) : 1;
            if (block->lists.Plain(at)) {
                entry.begin = block->lists.Begin(at);
                entry.size = size_t(block->lists.End(at) - entry.begin) & ~size_t(1);
                entry.read = true;
            }
        }
        return block;
    }

    double m_first;
    bool m_wholeFirst = false;
    ZVRValue m_lists, m_weights;
    bool m_ownWeights = true;
    int m_count = 0;
    mutable std::vector<std::unique_ptr<Block>> m_blocks;
    mutable std::map<long, std::vector<double>> m_others;
    mutable bool m_readOthers = false;
};

double DayOf(double code) { return std::floor(code / 10000); }
double MinuteOf(double code) { return std::floor(code - DayOf(code) * 10000); }

class Plan {
public:
    // Each row's estimate is read once: a segment planned again reads its
    // rows again, and the rows do not change while the course is planned.
    Plan(const ZVRValue& rows, const Days& days) : m_days(days), m_count(Length(rows)) {
        m_estimates.reserve(size_t(m_count));
        for (int r = 0; r < m_count; ++r) {
            FetchRowsAhead(rows, r, 2);
            m_estimates.push_back(Column(ElementIn(rows, r), 2));
        }
    }

    ByRow dates, wasDue;
    RowProgress progress;
    double dayCounter = 0;

    // A row past the end reads what a missing row reads.
    double Estimate(int row) const {
        return row >= 0 && row < m_count ? m_estimates[size_t(row)] : Column(ZVRValue{}, 2);
    }

    Progress& RowOf(int row) { return progress.Make(size_t(row)); }

    // Plans the segment of the anchor list; true when it reached its end.
    bool Segment(std::vector<Anchor>& anchors) {
        const double startDay = DayOf(anchors.front().code), startMinute = MinuteOf(anchors.front().code);
        const double endDay = DayOf(anchors.back().code), endMinute = MinuteOf(anchors.back().code);
        const int firstRow = anchors.front().row, lastRow = anchors.back().row;

        double capacity = 0;
        Walk(startDay, endDay, [&](std::span<const double> intervals, double weight, bool isStart, bool isEnd) {
            for (size_t j = 0; j + 1 < intervals.size(); j += 2) {
                const double a = intervals[j], b = intervals[j + 1];
                if (isStart && isEnd) {
                    if (Lt(a, endMinute) && Gt(b, startMinute))
                        capacity += (std::min(endMinute, b) - std::max(startMinute, a)) * weight;
                } else if (isStart) {
                    if (Gt(b, startMinute)) capacity += (b - std::max(startMinute, a)) * weight;
                } else if (isEnd) {
                    if (Lt(a, endMinute)) capacity += (std::min(endMinute, b) - a) * weight;
                } else {
                    capacity += (b - a) * weight;
                }
            }
            return false;
        });
        double sum = 0;
        for (int r = firstRow; r <= lastRow && r < m_count; ++r) sum += Estimate(r);
        const double rate = sum / capacity;

        int u = firstRow;
        double need = Estimate(u) / rate, accumulated = 0;
        return Walk(startDay, endDay, [&](std::span<const double> intervals, double weight, bool isStart, bool) {
            for (size_t j = 0; j + 1 < intervals.size();) {
                const double a = intervals[j], b = intervals[j + 1];
                double slotStart = a, slotEnd = b;
                if (isStart) {
                    if (Gt(b, startMinute)) {
                        slotStart = std::max(startMinute, a);
                    } else {
                        slotStart = 0, slotEnd = 0;
                    }
                }
                const double slot = (slotEnd - slotStart) * weight;
                accumulated += slot;
                if (Ge(accumulated, need)) {
                    dates.Put(u, dayCounter);
                    wasDue.Put(u, dayCounter);
                    Progress& row = RowOf(u);
                    const double previous = row.fractions.empty() ? 0 : row.fractions.back();
                    row.fractions.push_back(1);
                    row.days.push_back(dayCounter);
                    row.minutes.push_back((1 - previous) * Estimate(u));
                    u += 1;
                    if (u == m_count || u > lastRow) {
                        anchors = {{u, dayCounter * 10000 + slotEnd - (accumulated - need)}};
                        // The segment is planned to its end, and so is its
                        // day loop: the days left in it belong to no row of
                        // it. Walking on, a later day's slot (of no weight,
                        // say) would finish the next segment's rows whole,
                        // and then reach past the last row.
                        return true;
                    }
                    accumulated -= slot;
                    need += Estimate(u) / rate;
                    continue;
                }
                Progress& row = RowOf(u);
                const double previous = row.fractions.empty() ? 0 : row.fractions.back();
                const double fraction = 1 - (need - accumulated) / (Estimate(u) / rate);
                row.fractions.push_back(fraction);
                row.days.push_back(dayCounter);
                row.minutes.push_back((fraction - previous) * Estimate(u));
                j += 2;
            }
            return false;
        });
    }

    void MergeDays() {
        for (size_t r = 0; r < progress.size(); ++r) {
            Progress* entry = progress.Find(r);
            if (!entry) continue;
            Progress& row = *entry;
            for (size_t m = 1; m < row.days.size();) {
                if (Eq(row.days[m], row.days[m - 1])) {
                    row.fractions[m - 1] = row.fractions[m];
                    row.minutes[m - 1] += row.minutes[m];
                    row.fractions.erase(row.fractions.begin() + long(m));
                    row.days.erase(row.days.begin() + long(m));
                    row.minutes.erase(row.minutes.begin() + long(m));
                } else {
                    ++m;
                }
            }
        }
    }

private:
    // Walks dayCounter from startDay while it is at most endDay (as the
    // scripts compare), calling visit(intervals, weight, isStart, isEnd) for
    // each day of the arrays, until visit returns true (then true, with
    // dayCounter on that day). Whole days with a tolerance below a day are
    // told apart exactly, so the walk then counts whole offsets instead of
    // comparing and rounding each day: the segments walk every day of a
    // course's range twice.
    template <class Visit>
    bool Walk(double startDay, double endDay, Visit&& visit) {
        std::span<const double> intervals;
        double weight = 0;
        const double epsilon = g_KTLMathEpsilon;
        const bool whole = m_days.WholeFirst() && epsilon >= 0 && epsilon < 1 && std::isfinite(startDay) &&
                           std::isfinite(endDay) && std::fabs(startDay) < kWholeExact &&
                           std::fabs(endDay) < kWholeExact && startDay == std::floor(startDay) &&
                           endDay == std::floor(endDay);
        if (!whole) {
            for (dayCounter = startDay; Le(dayCounter, endDay); dayCounter += 1) {
                if (!m_days.Read(dayCounter, &intervals, &weight)) continue;
                if (visit(intervals, weight, Eq(dayCounter, startDay), Eq(dayCounter, endDay))) return true;
            }
            return false;
        }
        const long first = long(startDay), last = long(endDay), offset = m_days.FirstWhole();
        for (long day = first; day <= last; ++day) {
            dayCounter = double(day);
            if (!m_days.ReadAt(day - offset, &intervals, &weight)) continue;
            if (visit(intervals, weight, day == first, day == last)) return true;
        }
        dayCounter = double(std::max(first, last + 1));
        return false;
    }

    const Days& m_days;
    int m_count;
    std::vector<double> m_estimates;
};

// What a course's distribution reads, as it stood when read: the numbers
// bit for bit (each row's estimate, due and completion date among them: the
// passes after the distribution write the rows' other columns at every
// re-plan), the day-list and weights arrays by their records (compared, and
// their change stamps checked, only against the live records found again,
// never followed) and the lists by their stamps. Two readings that are the
// same, with no array changed since the earlier one's seal, give the same
// plan.
//
// The lists' stamps are read only for a course planned anew. While the
// day-list array is the record read then, unchanged since, it names the
// same lists in the same slots, and those are unchanged while no run of
// slots they sit in has changed since the stamps' clock then
// (DsListRunLatest); only the lists in runs that did change are told by
// their own stamps.
struct Inputs {
    // False when something read cannot be vouched for this way (a row or
    // weight that is no plain number, a day that is no list of its own).
    bool usable = true;
    const RefDynamicArrayOfRValue* lists = nullptr;
    // Read by ReadStamps: each day's list stamp and slot, the runs of slots
    // the lists sit in, and the stamps' clock before they were read.
    std::vector<uint64_t> listStamps;
    std::vector<int> listSlots, listRuns;
    uint64_t listClock = 0;
    bool ownLists = false;
    const RefDynamicArrayOfRValue* weights = nullptr;
    // The first day, the school day's start and end, the course's start and
    // end, the comparisons' tolerance, then columns 2, 3 and 6 of each row.
    std::vector<uint64_t> numbers;

    static constexpr int kRowColumns[] = {2, 3, 6};

    static const RefDynamicArrayOfRValue* RecordOf(const ZVRValue& value) {
        return KIND_OF(&value) == KIND_ARRAY ? value.pRefArray : nullptr;
    }
    // Whether every element is a plain number (an array holding arrays may
    // change inside them without its own stamp changing).
    static bool PlainNumbers(const RefDynamicArrayOfRValue* array) {
        if (!array) return false;
        for (int i = 0; i < array->m_length; ++i)
            if (KIND_OF(&array->m_items[i]) != KIND_NUMBER) return false;
        return true;
    }

    // All but the lists' stamps; `listsRead` receives the day-list array.
    static Inputs Read(const ZVRValue& course, const ZVRValue& shared, const ZVRValue& rows,
                       std::initializer_list<double> numbers, ZVRValue* listsRead) {
        Inputs in;
        const int n = Length(rows);
        in.numbers.reserve(numbers.size() + 3 * size_t(n));
        for (double number : numbers) in.numbers.push_back(std::bit_cast<uint64_t>(number));
        for (int r = 0; r < n; ++r) {
            const ZVRValue& row = ElementIn(rows, r);
            const RefDynamicArrayOfRValue* items = RecordOf(row);
            in.usable = in.usable && items != nullptr;
            for (int column : kRowColumns) {
                // A column the row is too short for reads a new row's value.
                if (items && column < items->m_length && KIND_OF(&items->m_items[column]) != KIND_NUMBER)
                    in.usable = false;
                in.numbers.push_back(std::bit_cast<uint64_t>(Column(row, column)));
            }
        }
        ZVRValue lists = Get(course, names::kTimeFreeArray);
        in.ownLists = KIND_OF(&lists) == KIND_ARRAY;
        if (in.ownLists) {
            const ZVRValue weights = Get(course, names::kTimeFreeArraySkew);
            in.weights = RecordOf(weights);
            in.usable = in.usable && PlainNumbers(in.weights);
        } else {
            lists = Get(shared, names::kTimeFreeArray);
        }
        in.lists = RecordOf(lists);
        in.usable = in.usable && in.lists;
        *listsRead = lists;
        return in;
    }

    // Reads the stamps of the lists `lists` (the array Read read) names.
    void ReadStamps(const ZVRValue& lists) {
        if (!usable) return;
        {
            // Taken first: a list changed from here on stamps above it.
            DS_AutoMutex lock;
            listClock = DsListStampClock();
        }
        usable = DayListStamps(lists, &listStamps);
        if (!usable) return;
        listSlots.resize(listStamps.size());
        for (size_t d = 0; d < listStamps.size(); ++d) {
            listSlots[d] = DayListSlot(static_cast<const ZVRValue&>(lists.pRefArray->m_items[d]));
            const int run = DsListRunOf(listSlots[d]);
            if (listRuns.empty() || listRuns.back() != run) listRuns.push_back(run);
        }
        std::sort(listRuns.begin(), listRuns.end());
        listRuns.erase(std::unique(listRuns.begin(), listRuns.end()), listRuns.end());
    }

    // Whether the lists this kept reading's stamps were read from still
    // hold what they held, their array being the same record unchanged.
    bool ListsUnchanged() const {
        DS_AutoMutex lock;
        std::vector<int> moved;
        for (int run : listRuns)
            if (DsListRunLatest(run) > listClock) moved.push_back(run);
        if (moved.empty()) return true;
        for (size_t d = 0; d < listSlots.size(); ++d)
            if (std::binary_search(moved.begin(), moved.end(), DsListRunOf(listSlots[d])) &&
                DsListSlotStamp(listSlots[d]) != listStamps[d])
                return false;
        return true;
    }

    // Whether this reading (whose stamps are not read) is the same as a
    // kept one, nothing having changed since the kept one's seal.
    bool SameAs(const Inputs& kept, uint64_t seal) const {
        if (!usable || !kept.usable || lists != kept.lists || weights != kept.weights || ownLists != kept.ownLists ||
            numbers != kept.numbers)
            return false;
        // The records are the live ones read now, so their stamps may be read.
        return ArrayUnchangedSince(lists, seal) && (!weights || ArrayUnchangedSince(weights, seal)) &&
               kept.ListsUnchanged();
    }
};

// A course's distribution: the minutes it takes from the days' time left,
// in order, and the arrays it leaves in the course.
struct Outcome {
    // Day offset and minutes of each piece taken from the time left.
    std::vector<std::pair<long, double>> taken;
    std::vector<double> dates, wasDue;
    // By row; a row without entries has none (its arrays stay empty).
    std::vector<uint8_t> present;
    std::vector<std::vector<double>> fractions, days, minutes;
};

// A number array of the course's set to `values` in place, element by
// element where it does not hold them already, when it may be (see
// WritableInPlace); else as KeepOrSetNumbers sets it.
void WriteNumbersInPlace(const ZVRValue& course, const char* name, const std::vector<double>& values) {
    ZVRValue old = Get(course, name);
    if (!WritableInPlace(old, int(values.size()))) {
        KeepOrSetNumbers(course, name, old, values);
        return;
    }
    bool wrote = false;
    const RValue* items = old.pRefArray->m_items;
    for (size_t i = 0; i < values.size(); ++i) {
        // Read in place: only a write below may move the items.
        if (items[i].kind == KIND_NUMBER && std::bit_cast<uint64_t>(items[i].val) == std::bit_cast<uint64_t>(values[i]))
            continue;
        SetElement(old, int(i), Val(values[i]));
        items = old.pRefArray->m_items;
        wrote = true;
    }
    // With copy-on-write on, the writes may have gone to a copy.
    if (wrote) Set(course, name, old);
}

// Takes each piece's minutes from its day of the time left, as writing
// each day's number less the minutes into the array does. A re-plan takes
// hundreds of pieces: with copy-on-write off (nothing is copied on a write)
// a day that holds a plain number is written in place.
void TakeMinutes(ZVRValue& left, const std::vector<std::pair<long, double>>& taken) {
    RefDynamicArrayOfRValue* array = KIND_OF(&left) == KIND_ARRAY ? left.pRefArray : nullptr;
    const bool inPlace = g_fCopyOnWriteEnabled != 1 && array && !(array->m_flags & ARRAY_FLAG_IMMUTABLE);
    bool stamped = false;
    // Writes within the array leave its length as it is.
    const int length = Length(left);
    for (const auto& [at, minutes] : taken) {
        if (at < 0 || at >= length) continue;
        if (inPlace && array->m_items[at].kind == KIND_NUMBER) {
            // What any write of an element does first.
            if (!stamped) ArrayRenewStamp(array);
            stamped = true;
            RValue& item = array->m_items[at];
            item.val -= minutes;
            item.flags = 0;
            continue;
        }
        SetElement(left, int(at), Val(Num(ElementIn(left, int(at))) - minutes));
    }
}

// Takes the outcome's minutes from the shared time left and leaves its
// arrays in the course (the arrays already there kept when they hold them).
// Inside a pass over the course that settles owed rows (OwedRows), rows of
// the arrays of rows that do not hold the outcome are owed instead of
// written, and the number arrays are written in place.
void Apply(const ZVRValue& course, CInstance* self, const std::shared_ptr<const Outcome>& kept) {
    const Outcome& outcome = *kept;
    const ZVRValue controller = FirstOf(kObjectPersistent);
    ZVRValue left = Get(controller, names::kTimeLeftInSchedule);
    TakeMinutes(left, outcome.taken);
    if (Exists(controller)) Set(controller, "time_left_in_schedule", left);

    OwedRows* owed = OwedRowsOf(self);
    if (owed) {
        owed->Keep(kept);
        WriteNumbersInPlace(course, "course_ai_dates", outcome.dates);
        WriteNumbersInPlace(course, "course_dates_was_due", outcome.wasDue);
    } else {
        KeepOrSetNumbers(course, "course_ai_dates", Get(course, names::kCourseAiDates), outcome.dates);
        KeepOrSetNumbers(course, "course_dates_was_due", Get(course, names::kCourseDatesWasDue), outcome.wasDue);
    }
    // Rows without entries read the number 0.
    const std::vector<std::vector<double>>* byArray[kPlanRowArrays] = {&outcome.fractions, &outcome.days,
                                                                       &outcome.minutes};
    const int n = int(outcome.present.size());
    for (int a = 0; a < kPlanRowArrays; ++a) {
        const std::vector<std::vector<double>>& numbers = *byArray[a];
        if (owed) {
            const ZVRValue old = Get(course, kPlanRowArrayNames[a]);
            if (WritableInPlace(old, n)) {
                for (int r = 0; r < n; ++r) {
                    FetchRowsAhead(old, r);
                    if (!outcome.present[size_t(r)]) {
                        if (!Holds(old, r, 0)) owed->Owe(a, r, nullptr);
                    } else if (const std::vector<double>& row = numbers[size_t(r)];
                               !HoldsNumbers(old, r, row.data(), row.size())) {
                        owed->Owe(a, r, &row);
                    }
                }
                continue;
            }
        }
        std::vector<const std::vector<double>*> rows(static_cast<size_t>(n), nullptr);
        for (int r = 0; r < n; ++r) rows[size_t(r)] = outcome.present[size_t(r)] ? &numbers[size_t(r)] : nullptr;
        KeepOrSetRows(course, kPlanRowArrayNames[a], rows);
    }
}

// The last distribution of each course with what it read: a re-plan that
// finds a course's inputs unchanged applies the kept outcome instead of
// planning the course again. Kept by instance, but only the inputs decide:
// an instance made again in the same place plans anew unless it reads the
// very same arrays, lists and numbers.
struct KeptPlan {
    Inputs inputs;
    uint64_t seal = 0;
    // Shared with the rows a pass over the course owes (OwedRows).
    std::shared_ptr<const Outcome> outcome;
};
KeptByCourse<KeptPlan>& KeptPlans() {
    static KeptByCourse<KeptPlan> kept;
    return kept;
}

}  // namespace
void tovarin::scheduler::ForgetKeptPlans() {
    KeptPlans().ForgetAll();
    ForgetKeptTimes();
}

TOVARIN_SCRIPT_SIGNATURE(ktl_Script_sc_ai_set_course_dates_automatic) {
    (void)other, (void)argc, (void)args;
    const ZVRValue course = tovarin::scheduler::IdOf(self);
    // Only the manual distribution can find no day for a row.
    Set(course, "scheduling_error", ZVRValue::Bool(false));
    const ZVRValue rows = Get(course, names::kCourseContent);
    const int n = Length(rows);
    KeptByCourse<KeptPlan>& kept = KeptPlans();
    if (n == 0) {
        kept.Forget(self);
        for (const char* name : {"course_ai_dates", "course_dates_was_due", "course_ai_percents",
                                 "course_ai_percents_day", "course_ai_percents_time"})
            Set(course, name, Array({}));
        return result;
    }

    const ZVRValue shared = FirstOf(kObjectPersistentEvents);
    const double first = Num(Get(shared, names::kEarliestCourseDate));
    const double dayStart = Num(Global("school_start_time_default"_held));
    const double dayEnd = Num(Global("school_end_time_default"_held));
    const double courseStart = Num(Get(course, names::kCourseStart));
    const double courseEnd = Num(Get(course, names::kCourseEnd));
    // Sealed before the inputs are read: any change to them after this
    // stamps them above the seal.
    const uint64_t seal = ArrayStampSeal();
    ZVRValue lists;
    Inputs inputs =
        Inputs::Read(course, shared, rows, {first, dayStart, dayEnd, courseStart, courseEnd, g_KTLMathEpsilon}, &lists);
    if (const KeptPlan* found = kept.Find(self); found && inputs.SameAs(found->inputs, found->seal)) {
        Apply(course, self, found->outcome);
        return result;
    }
    inputs.ReadStamps(lists);

    const Days days(course, shared, first);
    Plan plan(rows, days);

    bool closed = false;
    std::vector<Anchor> anchors{{0, courseStart * 10000 + dayStart}};
    for (int i = 0; i < n; ++i) {
        FetchRowsAhead(rows, i, 3);
        const ZVRValue& row = ElementIn(rows, i);
        const double due = Column(row, 3), completed = Column(row, 6);
        if (Ne(due, -1)) {
            anchors.push_back({i, due * 10000 + dayEnd + i / 1000.0});
            closed = true;
        } else if (Ne(completed, -1)) {
            anchors.push_back({i, completed * 10000 + dayEnd + i / 1000.0});
            closed = true;
        } else if (i == n - 1) {
            anchors.push_back({i, courseEnd * 10000 + dayEnd + i / 1000.0});
            closed = true;
        }
        if (closed && plan.Segment(anchors)) closed = false;
    }
    plan.MergeDays();

    if (int(plan.dates.values.size()) + 1 == n) {
        plan.dates.Put(n - 1, plan.dayCounter - 1);
        plan.wasDue.Put(n - 1, plan.dayCounter - 1);
    }

    const auto made = std::make_shared<Outcome>();
    Outcome& outcome = *made;
    const bool everyRow = int(plan.progress.size()) == n;
    for (int i = 0; i < n; ++i) {
        if (const Progress* found = everyRow ? plan.progress.Find(size_t(i)) : nullptr) {
            const Progress& entries = *found;
            for (size_t m = 0; m < entries.days.size(); ++m) {
                const double offset = entries.days[m] - first;
                const double minutes = entries.minutes[m];
                // Minutes that are no number (a segment of no work and no
                // time) take nothing from the day.
                if (std::isnan(offset) || std::isnan(minutes)) continue;
                outcome.taken.emplace_back(std::lround(offset), minutes);
            }
        }
        const ZVRValue& row = ElementIn(rows, i);
        const double due = Column(row, 3), completed = Column(row, 6);
        if (Ne(completed, -1) && Eq(due, -1)) {
            plan.dates.Put(i, completed);
            plan.wasDue.Put(i, completed);
            Progress& entries = plan.progress.Make(size_t(i));
            entries.Clear();
            entries.fractions.push_back(1);
            entries.days.push_back(completed);
            entries.minutes.push_back(Column(row, 2));
        }
    }
    outcome.dates = plan.dates.Written();
    outcome.wasDue = plan.wasDue.Written();
    const size_t count = plan.progress.size();
    outcome.present.resize(count);
    outcome.fractions.resize(count);
    outcome.days.resize(count);
    outcome.minutes.resize(count);
    for (size_t r = 0; r < count; ++r) {
        const Progress* row = plan.progress.Find(r);
        if (!row) continue;
        outcome.present[r] = 1;
        outcome.fractions[r] = row->fractions;
        outcome.days[r] = row->days;
        outcome.minutes[r] = row->minutes;
    }
    Apply(course, self, made);
    if (inputs.usable && !days.ReadOthers())
        kept.Remember(self, KeptPlan{std::move(inputs), seal, made});
    else
        kept.Forget(self);
    return result;
}
TOVARIN_GLOBAL_SCRIPT(sc_ai_set_course_dates_automatic)

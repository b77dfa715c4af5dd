// Free time per day and the day weights: the school day less its breaks, the
// course's weekdays off and the impactful calendar events, and the product of
// the year, week and course curves; then the free time all courses share.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <map>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

#include "app/core/AppIndices.h"
#include "app/core/Calls.h"
#include "app/core/InstanceFields.h"
#include "app/core/LocalDate.h"
#include "app/core/Scripts.h"
#include "app/scheduler/FreeTimeKept.h"
#include "app/scheduler/LentMinutes.h"
#include "app/scheduler/PassNames.h"
#include "app/scheduler/SchedulerData.h"
#include "runtime/builtins/data/DataStructureFunctions.h"
#include "runtime/core/values/Array.h"
#include "runtime/data/containers/DsList.h"
#include "runtime/data/containers/DsTables.h"

using namespace tovarin::rt;
using namespace tovarin::scheduler;

namespace {

// The school day of one course less the breaks. Each break acts on the first
// interval or on the last one; the course's end time decides whether a break
// near the end of the day splits the last interval or cuts it short.
std::vector<double> SchoolDay(double dayStart, double dayEnd, const std::vector<double>& breaks, double courseEndTime) {
    std::vector<double> day{dayStart, dayEnd};
    for (size_t i = 0; i + 1 < breaks.size(); i += 2) {
        double start = breaks[i], end = breaks[i + 1];
        if (!(Lt(start, dayEnd) && Gt(end, dayStart))) continue;
        start = Gt(dayStart, start) ? dayStart : start;
        end = Lt(dayEnd, end) ? dayEnd : end;
        if (!Gt(start, day.front())) {
            day.front() = Gt(end, day.front()) ? end : day.front();
        } else if (Lt(end, courseEndTime)) {
            day.insert(day.end() - 1, {start, end});
        } else {
            day.back() = Lt(start, day.back()) ? start : day.back();
        }
    }
    return day;
}

// Takes the span (s, e) of an event out of a day's free intervals.
void CutEvent(std::vector<double>& day, double s, double e) {
    size_t k = 0;
    while (k + 1 < day.size()) {
        const double a = day[k], b = day[k + 1];
        if (Le(s, a) && Ge(e, b)) {
            day.erase(day.begin() + long(k), day.begin() + long(k) + 2);
            continue;
        }
        if (Gt(s, a) && Lt(e, b)) {
            day.insert(day.begin() + long(k) + 1, {s, e});
            return;
        }
        if (Gt(s, a) && Lt(s, b)) {
            day[k + 1] = s;
        } else if (Gt(e, a) && Lt(e, b)) {
            day[k] = e;
            return;
        }
        k += 2;
    }
}

void DropShort(std::vector<double>& day, double minSlot) {
    size_t k = 0;
    while (k + 1 < day.size()) {
        if (Lt(day[k + 1] - day[k], minSlot))
            day.erase(day.begin() + long(k), day.begin() + long(k) + 2);
        else
            k += 2;
    }
}

// The free time of every day of the horizon for one school-day template, as
// a course that works every weekday would have it.
struct WorkingDays {
    std::vector<std::vector<double>> days;
    // Each day's content number (DayContent).
    std::vector<uint32_t> contents;
};

WorkingDays Working(const std::vector<double>& day, double first, int count, const std::vector<Event>& events,
                    double minSlot) {
    WorkingDays working{std::vector<std::vector<double>>(size_t(count), day), {}};
    const double last = first + count - 1;
    for (const Event& event : events) {
        if (!(Ge(event.endDate, first) && Le(event.startDate, last))) continue;
        const double from = Gt(event.startDate, first) ? event.startDate : first;
        const double to = Lt(event.endDate, last) ? event.endDate : last;
        for (double date = from; Le(date, to); date += 1) {
            const long d = std::lround(date - first);
            if (d < 0 || d >= count) continue;
            double s = 0, e = 1439;
            if (Eq(event.startDate, event.endDate)) {
                s = event.startTime, e = event.endTime;
            } else if (Eq(date, event.startDate)) {
                s = event.startTime;
            } else if (Eq(date, event.endDate)) {
                e = event.endTime;
            }
            CutEvent(working.days[size_t(d)], s, e);
        }
    }
    working.contents.reserve(size_t(count));
    for (std::vector<double>& free : working.days) {
        DropShort(free, minSlot);
        working.contents.push_back(DayContent(free));
    }
    return working;
}

bool SameBits(double a, double b) { return std::bit_cast<uint64_t>(a) == std::bit_cast<uint64_t>(b); }
bool SameBits(const std::vector<double>& a, const std::vector<double>& b) {
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0);
}
bool SameBits(const std::vector<Event>& a, const std::vector<Event>& b) {
    static_assert(sizeof(Event) == 4 * sizeof(double));
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(Event)) == 0);
}

// The free time of the school-day templates the passes use, kept from one
// pass to the next while everything it is made from (the template, the
// horizon, the shortest slot and the impactful events) is the same bit for
// bit and the content numbers were not forgotten in between: cutting 5,000
// events out of years of days is done again only when one of them changed.
// A pass drops the templates it did not use, so only one pass's are kept.
class KeptWorking {
public:
    const WorkingDays& Get(const std::vector<double>& day, double first, int count, const std::vector<Event>& events,
                           double minSlot) {
        const uint64_t forgotten = ListsForgotten();
        for (const std::unique_ptr<Entry>& entry : m_entries)
            if (entry->forgotten == forgotten && entry->count == count && SameBits(entry->first, first) &&
                SameBits(entry->minSlot, minSlot) && SameBits(entry->day, day) && SameBits(entry->events, events)) {
                entry->pass = m_pass;
                return entry->working;
            }
        m_entries.push_back(std::make_unique<Entry>(
            Entry{day, first, count, minSlot, events, forgotten, m_pass, Working(day, first, count, events, minSlot)}));
        return m_entries.back()->working;
    }
    // Forgets the templates this pass did not use; what it did use stays in place.
    void EndPass() {
        std::erase_if(m_entries, [&](const std::unique_ptr<Entry>& entry) { return entry->pass != m_pass; });
        ++m_pass;
    }

private:
    struct Entry {
        std::vector<double> day;
        double first;
        int count;
        double minSlot;
        std::vector<Event> events;
        uint64_t forgotten;
        uint64_t pass;
        WorkingDays working;
    };
    std::vector<std::unique_ptr<Entry>> m_entries;
    uint64_t m_pass = 0;
};

KeptWorking& Kept() {
    static KeptWorking kept;
    return kept;
}

// The owners' arrays of day lists that a sweep found, each day, to be a list
// holding its wanted day: for each owner the elements' kind, the slots they
// name (as spans of slots counting on by one), the days' content numbers,
// the runs of slots the lists sit in and the stamps' clock then. While the
// owner's array holds the same handles, its days want the same contents and
// no list in those runs has changed since (DsListRunLatest), every list still
// holds its day, and reading the array's words is all the sweep of a kept
// course costs. A run is coarse: a change of any list in it, or the content
// numbers forgotten, sends the owner back to the sweep, which tells each
// list exactly. The array itself is not read either while it is the record
// the owner's elements were last found in and its change stamp says it has
// not changed since (ArrayUnchangedSince). A pass drops the owners it did
// not meet, so only one pass's are kept.
class KeptSweeps {
public:
    // Whether `array` holds `count` elements, each a list holding its day of
    // `want`, as remembered for the owner.
    bool AllHold(uint64_t owner, const ZVRValue& array, int count, const std::vector<WantedDay>& want) {
        auto found = m_owners.find(owner);
        if (found == m_owners.end()) return false;
        Sweep& sweep = found->second;
        sweep.pass = m_pass;
        if (sweep.forgotten != ListsForgotten() || KIND_OF(&array) != KIND_ARRAY || !array.pRefArray ||
            array.pRefArray->m_length != count || sweep.contents->size() != size_t(count) ||
            want.size() != size_t(count) || !Wants(want, sweep.contents))
            return false;
        // The array as it was when its elements were last found to be the
        // expected handles: none of them need be read again.
        const bool sameArray = sweep.array == array.pRefArray && ArrayUnchangedSince(sweep.array, sweep.seal);
        const RValue* items = array.pRefArray->m_items;
        // One stream of the array's words: each expected word is made from
        // its slot, which counts on by one through a span.
        const bool numbers = KIND_OF(&static_cast<const ZVRValue&>(sweep.kindOf)) == KIND_NUMBER;
        for (size_t s = 0; !sameArray && s < sweep.spans.size(); ++s) {
            const int to = s + 1 < sweep.spans.size() ? sweep.spans[s + 1].day : count;
            int slot = sweep.spans[s].slot;
            for (int d = sweep.spans[s].day; d < to; ++d, ++slot) {
                if (d + kItemsAhead < count) __builtin_prefetch(items + d + kItemsAhead);
                if (items[d].kind != sweep.kindOf.kind || uint64_t(items[d].v64) != WordOf(numbers, slot)) return false;
            }
        }
        if (!sameArray) {
            // Found so now: the next pass need not read them while the array stays.
            sweep.array = array.pRefArray;
            sweep.seal = ArrayStampSeal();
        }
        DS_AutoMutex lock;
        std::vector<int> touched;
        for (int run : sweep.runs)
            if (DsListRunLatest(run) > sweep.clock) touched.push_back(run);
        if (touched.empty()) return true;
        // A run is shared with other lists (a list made and destroyed in a
        // free slot beside these moves it on): the owner's own lists in the
        // runs that moved are told by their slots' stamps. A stamp no later
        // than the clock then is the same list, unchanged since; a free slot
        // or one the record does not keep reads 0 and sends the owner back
        // to the sweep.
        for (size_t s = 0; s < sweep.spans.size(); ++s) {
            const int to = s + 1 < sweep.spans.size() ? sweep.spans[s + 1].day : count;
            for (int slot = sweep.spans[s].slot, d = sweep.spans[s].day; d < to; ++d, ++slot) {
                if (std::find(touched.begin(), touched.end(), DsListRunOf(slot)) == touched.end()) continue;
                const uint64_t stamp = DsListSlotStamp(slot);
                if (stamp == 0 || stamp > sweep.clock) return false;
            }
        }
        return true;
    }
    // Remembers the owner's array as one whose every element is a list
    // holding its day of `want`, as a sweep has just found, no list written
    // since. An array whose elements differ in kind is not remembered.
    void Remember(uint64_t owner, const ZVRValue& array, const std::vector<WantedDay>& want) {
        m_owners.erase(owner);
        if (KIND_OF(&array) != KIND_ARRAY || !array.pRefArray) return;
        const int count = array.pRefArray->m_length;
        if (size_t(count) != want.size()) return;
        const RValue* items = array.pRefArray->m_items;
        Sweep sweep;
        if (count > 0) sweep.kindOf.kind = items[0].kind;
        const uint32_t kind = KIND_OF(&static_cast<const ZVRValue&>(sweep.kindOf));
        if (count > 0 && kind != KIND_NUMBER && kind != KIND_REF) return;
        std::vector<uint32_t> contents;
        contents.reserve(size_t(count));
        for (int d = 0; d < count; ++d) {
            const int slot = DayListSlot(static_cast<const ZVRValue&>(items[d]));
            if (items[d].kind != sweep.kindOf.kind || slot < 0 ||
                uint64_t(items[d].v64) != WordOf(kind == KIND_NUMBER, slot))
                return;
            if (sweep.spans.empty() || slot != sweep.spans.back().slot + (d - sweep.spans.back().day))
                sweep.spans.push_back({d, slot});
            contents.push_back(want[size_t(d)].content);
            const int run = DsListRunOf(slot);
            if (sweep.runs.empty() || sweep.runs.back() != run) sweep.runs.push_back(run);
        }
        std::sort(sweep.runs.begin(), sweep.runs.end());
        sweep.runs.erase(std::unique(sweep.runs.begin(), sweep.runs.end()), sweep.runs.end());
        {
            DS_AutoMutex lock;
            sweep.clock = DsListStampClock();
        }
        sweep.forgotten = ListsForgotten();
        sweep.pass = m_pass;
        // The elements were read just now and nothing has written the array since.
        sweep.array = array.pRefArray;
        sweep.seal = ArrayStampSeal();
        // Owners of the same school day and weekdays off want the same days:
        // one record of them serves all.
        for (const auto& [other, kept] : m_owners)
            if (*kept.contents == contents) {
                sweep.contents = kept.contents;
                break;
            }
        if (!sweep.contents) sweep.contents = std::make_shared<const std::vector<uint32_t>>(std::move(contents));
        m_owners.emplace(owner, std::move(sweep));
    }
    void Forget(uint64_t owner) { m_owners.erase(owner); }
    void BeginPass() { m_wanted.clear(); }
    // Forgets the owners this pass did not meet.
    void EndPass() {
        std::erase_if(m_owners, [&](const auto& owner) { return owner.second.pass != m_pass; });
        m_wanted.clear();
        ++m_pass;
    }

private:
    // The word of a list handle naming a slot: a whole number, or a list
    // reference.
    static uint64_t WordOf(bool number, int slot) {
        return number ? std::bit_cast<uint64_t>(double(slot)) : (uint64_t(DS_TAG_LIST) << 32) | uint32_t(slot);
    }
    // From `day` on, the days' lists sit in slots counting on by one from `slot`.
    struct Span {
        int day;
        int slot;
    };
    using Contents = std::shared_ptr<const std::vector<uint32_t>>;
    // Whether each day of `want` wants the content of `contents`: compared
    // once a pass for each pair, as the owners of one school day share both.
    // The pairs are known by the vectors' storage while the pass lasts (the
    // pass holds its wanted days, and the record here holds the contents).
    bool Wants(const std::vector<WantedDay>& want, const Contents& contents) {
        for (const Wanted& known : m_wanted)
            if (known.want == want.data() && known.size == want.size() && known.contents == contents) return known.same;
        bool same = contents->size() == want.size();
        for (size_t d = 0; same && d < want.size(); ++d) same = want[d].content == (*contents)[d];
        m_wanted.push_back({want.data(), want.size(), contents, same});
        return same;
    }
    struct Wanted {
        const WantedDay* want;
        size_t size;
        Contents contents;
        bool same;
    };
    std::vector<Wanted> m_wanted;
    struct Sweep {
        // The kind word every element has (the value part unused).
        RValue kindOf{};
        std::vector<Span> spans;
        Contents contents;
        std::vector<int> runs;
        uint64_t clock = 0;
        uint64_t forgotten = 0;
        uint64_t pass = 0;
        // The array record the elements were found in, and the seal of the
        // array stamps' clock taken then (compared, never followed).
        const RefDynamicArrayOfRValue* array = nullptr;
        uint64_t seal = 0;
    };
    // How far ahead (in elements) the check fetches the array.
    static constexpr int kItemsAhead = 64;
    std::unordered_map<uint64_t, Sweep> m_owners;
    uint64_t m_pass = 0;
};

KeptSweeps& Sweeps() {
    static KeptSweeps sweeps;
    return sweeps;
}

// Makes an owner's array of day lists one of `count` lists, day d holding
// `wanted(d)` (a WantedDay); `write(d, list)` fills a list that holds something else. The
// lists the old array held are reused in place (each belongs to its element
// alone), those past the new horizon are destroyed, and the rest made. An
// old array of the right length whose elements are all lists is kept, and
// a list that already holds its day's values is left as it is: a re-plan
// usually changes few days, so every list is first compared in one sweep.
//
// `found` (when given) is set to whether every list was found holding its
// day, so that nothing was written.
template <typename Write>
ZVRValue ReplaceLists(const ZVRValue& owner, int count, const std::vector<WantedDay>& want, Write write,
                      bool* found = nullptr) {
    if (found) *found = false;
    const ZVRValue old = Get(owner, names::kTimeFreeArray);
    const uint64_t ownerKey = std::bit_cast<uint64_t>(Num(owner));
    // Every list as the last sweep left it, holding its day: nothing to write.
    if (Sweeps().AllHold(ownerKey, old, count, want)) {
        if (found) *found = true;
        return old;
    }
    const int oldCount = Length(old);
    // `old` holds its elements while the lists are written: writing a list
    // changes no array, and a new array is written only when `old` is not kept.
    const ZVRValue* oldItems = oldCount > 0 ? static_cast<const ZVRValue*>(old.pRefArray->m_items) : nullptr;
    const std::vector<uint8_t> days = ListsHold(old, want);
    bool keep = oldCount == count;
    for (int d = 0; keep && d < count; ++d) keep = days[size_t(d)] & kDayHandle;
    bool allHold = keep;
    for (int d = 0; allHold && d < count; ++d) allHold = days[size_t(d)] & kDayHolds;
    if (allHold) {
        // Nothing below writes a list or the array.
        Sweeps().Remember(ownerKey, old, want);
        if (found) *found = true;
        return old;
    }
    Sweeps().Forget(ownerKey);
    ZVRValue lists = keep ? old : Sized(count);
    for (int d = 0; d < count; ++d) {
        const bool reused = days[size_t(d)] & kDayHandle;
        const bool held = reused && (days[size_t(d)] & kDayHolds);
        if (keep && held) continue;
        const ZVRValue list = reused ? oldItems[d] : ListCreate();
        if (!held) write(d, list);
        if (!keep) SetElement(lists, d, list);
    }
    for (int d = count; d < oldCount; ++d) {
        const ZVRValue list = Element(old, d);
        if (IsHandle(list)) ListDestroy(list);
    }
    if (!keep) Set(owner, names::kTimeFreeArray, lists);
    return lists;
}

// How far ahead (in elements) a sweep over a whole array fetches.
constexpr int kWeightsAhead = 64;

// Makes an owner's "time_free_array_skew" hold `weights`, writing only the
// elements that differ into an array of the right length; the array it
// leaves there.
ZVRValue SetWeights(const ZVRValue& owner, const std::vector<double>& weights) {
    const int count = int(weights.size());
    ZVRValue own = Get(owner, names::kTimeFreeArraySkew);
    const bool keep = KIND_OF(&own) == KIND_ARRAY && Length(own) == count;
    if (!keep) own = Sized(count);
    bool changed = !keep;
    // Up to the first weight that differs, in one tight pass with the
    // elements fetched ahead: every re-plan reads every course's array whole.
    int d = 0;
    if (keep) {
        const RValue* items = own.pRefArray->m_items;
        for (; d < count; ++d) {
            if (d + kWeightsAhead < count) __builtin_prefetch(items + d + kWeightsAhead);
            if (!(KIND_OF(&items[d]) == KIND_NUMBER &&
                  std::bit_cast<uint64_t>(items[d].val) == std::bit_cast<uint64_t>(weights[size_t(d)])))
                break;
        }
    }
    for (; d < count; ++d) {
        // Read in place: the array changes only where a weight differs.
        const RValue& value = own.pRefArray->m_items[d];
        if (KIND_OF(&value) == KIND_NUMBER &&
            std::bit_cast<uint64_t>(value.val) == std::bit_cast<uint64_t>(weights[size_t(d)]))
            continue;
        SetElement(own, d, Val(weights[size_t(d)]));
        changed = true;
    }
    if (changed) Set(owner, names::kTimeFreeArraySkew, own);
    return own;
}

// What of a course decides how the course curve scales its weights: its
// range's ends by their bits, and whether the curve applies at all.
struct CourseSpan {
    uint64_t start = 0, end = 0;
    bool scaled = false;
    bool operator==(const CourseSpan&) const = default;
};

// The weights arrays the last pass left, by owner. An owner's weights are the
// pass's shared year and week weights scaled by the course curve over its
// range, so while the shared weights and the curve are the same bit for bit,
// and the owner's range is too, its weights are the same; while its array is
// then still the record left there and its change stamp says nothing has
// written it since, the array already holds them, and neither the weights nor
// the array need be made or read. A pass drops the owners it did not meet.
class KeptWeights {
public:
    // Starts a pass: `shared` the weights before the course curve, `curve`
    // the course curve's key (empty when its answers are not kept).
    void BeginPass(const std::vector<double>& shared, std::vector<uint64_t> curve) {
        m_same = m_started && SameBits(shared, m_shared) && curve == m_curve;
        if (!m_same) {
            m_shared = shared;
            m_curve = std::move(curve);
            m_owners.clear();
        }
        m_started = true;
    }
    // Whether the owner's array holds its weights, as the last pass left
    // it, for this range (the curve's key as it stands now, empty when the
    // curve's answers may not be kept).
    bool Holds(uint64_t owner, const CourseSpan& span, const std::vector<uint64_t>& curve, const ZVRValue& array) {
        auto found = m_owners.find(owner);
        if (found == m_owners.end()) return false;
        Owner& kept = found->second;
        kept.pass = m_pass;
        if (!m_same || curve.empty() || curve != m_curve || !(kept.span == span)) return false;
        return KIND_OF(&array) == KIND_ARRAY && array.pRefArray == kept.array &&
               ArrayUnchangedSince(kept.array, kept.seal);
    }
    // Remembers that the owner's array now holds its weights for the range.
    void Remember(uint64_t owner, const CourseSpan& span, const std::vector<uint64_t>& curve, const ZVRValue& array) {
        if (curve.empty() || curve != m_curve || KIND_OF(&array) != KIND_ARRAY || !array.pRefArray) {
            m_owners.erase(owner);
            return;
        }
        m_owners[owner] = Owner{span, array.pRefArray, ArrayStampSeal(), m_pass};
    }
    void EndPass() {
        std::erase_if(m_owners, [&](const auto& owner) { return owner.second.pass != m_pass; });
        ++m_pass;
    }

private:
    struct Owner {
        CourseSpan span;
        // Compared, never followed.
        const RefDynamicArrayOfRValue* array;
        uint64_t seal;
        uint64_t pass;
    };
    bool m_started = false;
    bool m_same = false;
    std::vector<double> m_shared;
    std::vector<uint64_t> m_curve;
    std::unordered_map<uint64_t, Owner> m_owners;
    uint64_t m_pass = 0;
};

KeptWeights& Weights() {
    static KeptWeights weights;
    return weights;
}

// Numbers by the exact bits of a key, in one open-addressed block: a curve
// is asked tens of thousands of positions a pass, each a cache miss in a
// table of nodes.
class BitsTable {
public:
    const double* Find(uint64_t key) const {
        if (m_slots.empty()) return nullptr;
        for (size_t i = Spread(key) & m_mask;; i = (i + 1) & m_mask) {
            const Slot& slot = m_slots[i];
            if (!slot.used) return nullptr;
            if (slot.key == key) return &slot.value;
        }
    }
    // Keeps the first value put for a key.
    void Put(uint64_t key, double value) {
        if ((m_count + 1) * 2 > m_slots.size()) Grow();
        for (size_t i = Spread(key) & m_mask;; i = (i + 1) & m_mask) {
            Slot& slot = m_slots[i];
            if (slot.used && slot.key != key) continue;
            if (!slot.used) {
                slot = {key, value, true};
                ++m_count;
            }
            return;
        }
    }

private:
    struct Slot {
        uint64_t key = 0;
        double value = 0;
        bool used = false;
    };
    static size_t Spread(uint64_t key) {
        key ^= key >> 33;
        key *= 0xff51afd7ed558ccdULL;
        key ^= key >> 33;
        return size_t(key);
    }
    void Grow() {
        std::vector<Slot> old = std::move(m_slots);
        m_slots.assign(std::max<size_t>(16, old.size() * 2), Slot{});
        m_mask = m_slots.size() - 1;
        m_count = 0;
        for (const Slot& slot : old)
            if (slot.used) Put(slot.key, slot.value);
    }
    std::vector<Slot> m_slots;
    size_t m_mask = 0;
    size_t m_count = 0;
};

// A curve's value at each position it is asked for, through a smooth path
// made as the curve editor makes it. The path's heights depend on its points
// alone, so those of curves given as plain numbers are kept from one pass to
// the next and the path is only made for a position not met before.
class Curve {
public:
    Curve(const ZVRValue& points, double sensitivity) : m_points(points), m_sensitivity(sensitivity) {
        std::vector<double> key;
        bool plain = true;
        if (KIND_OF(&points) == KIND_ARRAY) {
            const int count = Length(points);
            for (int i = 0; plain && i < count; ++i) {
                const ZVRValue point = Element(points, i);
                const ZVRValue x = Element(point, 0), y = Element(point, 1);
                plain = KIND_OF(&x) == KIND_NUMBER && KIND_OF(&y) == KIND_NUMBER && !std::isnan(x.val) &&
                        !std::isnan(y.val);
                key.push_back(plain ? x.val : 0);
                key.push_back(plain ? y.val : 0);
            }
        } else {
            key = {0, 0, 1, 0};
        }
        if (plain) {
            m_key = key;
            std::map<std::vector<double>, Heights>& known = Known();
            // A handful of curves are in use at a time; forget the rest.
            if (known.size() >= kKeptCurves && known.find(key) == known.end()) known.clear();
            m_heights = &known[key];
            if (m_heights->ordered.size() >= kKeptPositions) *m_heights = Heights{};
        } else {
            // Points that are not plain numbers go to the path as they are,
            // with whatever the path makes of them.
            MakePath();
        }
        m_height = Num(Global("skew_h"_held));
    }
    ~Curve() {
        if (m_made) Call(g_Func_path_delete, {m_path});
        // Emptied, keeping their room, for the next curve.
        m_byBits.clear();
        m_order.clear();
        Spare().push_back(std::move(m_met));
    }
    Curve(const Curve&) = delete;
    Curve& operator=(const Curve&) = delete;

    double At(double position) {
        // Positions met before, by their exact bits: an ordered map takes a
        // dozen comparisons a call, and every day asks. The values are kept
        // in the order met; a position that is not a number (which an
        // ordered map answers its own way, and which may then answer other
        // positions so too) first builds that map as it would have grown,
        // and from then on every position goes through it.
        if (std::isnan(position) && !m_sawNaN) {
            m_sawNaN = true;
            for (const auto& [met, value] : m_order) m_values.emplace(met, value);
        }
        if (m_sawNaN) return Lookup(position);
        // A plain curve whose record holds only numbers answers each
        // position from the record itself, the same every time it is asked.
        if (m_heights && !m_heights->sawNaN) {
            const double value = FromHeight(position);
            m_order.emplace_back(position, value);
            return value;
        }
        const uint64_t bits = std::bit_cast<uint64_t>(position);
        auto seen = m_byBits.find(bits);
        if (seen != m_byBits.end()) return seen->second;
        // A zero of the other sign reads its twin's height, as the ordered
        // map would give it its twin's value.
        const double value = FromHeight(position);
        m_byBits.emplace(bits, value);
        m_order.emplace_back(position, value);
        return value;
    }

    // What the answers over a range are kept by, less the range itself: the
    // points, height and sensitivity by their bits; empty while they are
    // not kept (a curve that is not plain, or has met a position that is
    // not a number).
    std::vector<uint64_t> Key() const {
        if (!m_heights || m_heights->sawNaN || m_sawNaN) return {};
        std::vector<uint64_t> key;
        for (double v : m_key) key.push_back(std::bit_cast<uint64_t>(v));
        for (double v : {m_height, m_sensitivity}) key.push_back(std::bit_cast<uint64_t>(v));
        return key;
    }

    // Calls use(at, At((d - from) / (to - from))) for each d from `from` on
    // by whole steps while Le(d, to), whose day at = lround(d) falls in the
    // horizon [0, days), as a loop asking At would, in order. The answers
    // for a range are kept from one pass to the next: a plain curve answers
    // a position the same while its points, height and sensitivity are the
    // same, and a course's range seldom changes.
    template <typename Use>
    void OverRange(double from, double to, int days, Use use) {
        const bool keep = m_heights && !m_heights->sawNaN && !m_sawNaN && std::isfinite(from) && std::isfinite(to);
        std::vector<uint64_t> key;
        if (keep) {
            for (double v : m_key) key.push_back(std::bit_cast<uint64_t>(v));
            for (double v : {m_height, m_sensitivity, from, to}) key.push_back(std::bit_cast<uint64_t>(v));
            key.push_back(uint64_t(days));
            const auto& kept = Ranges();
            if (auto found = kept.find(key); found != kept.end()) {
                for (const auto& [at, value] : found->second) use(at, value);
                return;
            }
        }
        std::vector<std::pair<int, double>> answers;
        for (double d = from; Le(d, to); d += 1) {
            const int at = int(std::lround(d));
            // A day outside the horizon has no weight to scale.
            if (at < 0 || at >= days) continue;
            const double value = At((d - from) / (to - from));
            if (keep) answers.emplace_back(at, value);
            use(at, value);
        }
        if (!keep) return;
        auto& kept = Ranges();
        if (kept.size() >= kKeptRanges) kept.clear();
        kept.emplace(std::move(key), std::move(answers));
    }

private:
    // Keyed by the points, height, sensitivity, range and horizon, all by
    // their exact bits.
    static std::map<std::vector<uint64_t>, std::vector<std::pair<int, double>>>& Ranges() {
        static std::map<std::vector<uint64_t>, std::vector<std::pair<int, double>>> ranges;
        return ranges;
    }
    static constexpr size_t kKeptRanges = 256;

    double Lookup(double position) {
        auto known = m_values.find(position);
        if (known != m_values.end()) return known->second;
        const double value = FromHeight(position);
        m_values.emplace(position, value);
        return value;
    }

    double FromHeight(double position) {
        double y = 0;
        if (!m_heights || !m_heights->Find(position, &y)) {
            if (!m_made) MakePath();
            y = Num(Call(g_Func_path_get_y, {m_path, Val(position)}));
            if (m_heights) m_heights->Put(position, y);
        }
        return (m_height / 2 - y) / m_height + m_sensitivity;
    }

    static constexpr size_t kKeptCurves = 8;
    static constexpr size_t kKeptPositions = 1 << 16;

    // A curve's path heights by position. The ordered map is the record
    // (a position that is not a number finds whatever the map's order gives
    // it); the hash answers the same exact positions without walking it,
    // until a position that is not a number has been put.
    struct Heights {
        std::map<double, double> ordered;
        BitsTable byBits;
        bool sawNaN = false;

        bool Find(double position, double* y) const {
            if (!sawNaN && !std::isnan(position)) {
                if (const double* hit = byBits.Find(std::bit_cast<uint64_t>(position))) {
                    *y = *hit;
                    return true;
                }
            }
            auto found = ordered.find(position);
            if (found == ordered.end()) return false;
            *y = found->second;
            return true;
        }
        void Put(double position, double y) {
            if (std::isnan(position)) sawNaN = true;
            if (ordered.emplace(position, y).second) byBits.Put(std::bit_cast<uint64_t>(position), y);
        }
    };

    static std::map<std::vector<double>, Heights>& Known() {
        static std::map<std::vector<double>, Heights> known;
        return known;
    }

    void MakePath() {
        m_made = true;
        m_path = Call(g_Func_path_add, {});
        RunScript(ktl_Script_sc_path_setup, nullptr, {m_path});
        if (KIND_OF(&m_points) == KIND_ARRAY) {
            const int count = Length(m_points);
            for (int i = 0; i < count; ++i) {
                const ZVRValue point = Element(m_points, i);
                Call(g_Func_path_add_point, {m_path, Element(point, 0), Element(point, 1), Val(100)});
            }
        } else {
            Call(g_Func_path_add_point, {m_path, Val(0), Val(0), Val(100)});
            Call(g_Func_path_add_point, {m_path, Val(1), Val(0), Val(100)});
        }
    }

    ZVRValue m_points;
    // The points as plain numbers, for a plain curve.
    std::vector<double> m_key;
    ZVRValue m_path;
    bool m_made = false;
    Heights* m_heights = nullptr;
    double m_height = 0;
    double m_sensitivity = 0;
    std::map<double, double> m_values;
    // The positions met, by their bits and in the order met. Their storage
    // passes from one curve to the next: over a long horizon the hash's
    // table is megabytes, which would come fresh from the kernel (every
    // page faulted in and zeroed) at every re-plan.
    struct Met {
        std::unordered_map<uint64_t, double> byBits;
        std::vector<std::pair<double, double>> order;
    };
    static std::vector<std::unique_ptr<Met>>& Spare() {
        static std::vector<std::unique_ptr<Met>> spare;
        return spare;
    }
    static std::unique_ptr<Met> TakeMet() {
        std::vector<std::unique_ptr<Met>>& spare = Spare();
        if (spare.empty()) return std::make_unique<Met>();
        std::unique_ptr<Met> met = std::move(spare.back());
        spare.pop_back();
        return met;
    }
    std::unique_ptr<Met> m_met = TakeMet();
    std::unordered_map<uint64_t, double>& m_byBits = m_met->byBits;
    std::vector<std::pair<double, double>>& m_order = m_met->order;
    bool m_sawNaN = false;
};

// A shared curve's answers over the horizon, kept from one pass to the next:
// a curve with the same key (Curve::Key, non-empty) answers a position the
// same every time, so while the key, the positions asked and the numbers
// the answers scale are the same bit for bit, the scaled numbers are too.
// A curve whose key is empty after its answers (it met a position that is
// not a number, or is not plain) is not kept, so kept positions are all
// numbers.
class KeptScaling {
public:
    // The numbers kept for these, or null.
    const std::vector<double>* Find(const std::vector<uint64_t>& key, const std::vector<double>& positions,
                                    const std::vector<double>& input) const {
        if (!m_kept || key.empty() || key != m_key || !SameBits(positions, m_positions) || !SameBits(input, m_input))
            return nullptr;
        return &m_output;
    }
    // `key` is the curve's key after it gave its answers.
    void Forget() { m_kept = false; }
    void Remember(std::vector<uint64_t> key, std::vector<double> positions, std::vector<double> input,
                  const std::vector<double>& output) {
        m_kept = !key.empty();
        m_key = std::move(key);
        m_positions = std::move(positions);
        m_input = std::move(input);
        m_output = output;
    }

private:
    bool m_kept = false;
    std::vector<uint64_t> m_key;
    std::vector<double> m_positions, m_input, m_output;
};

KeptScaling& YearScaling() {
    static KeptScaling kept;
    return kept;
}
KeptScaling& WeekScaling() {
    static KeptScaling kept;
    return kept;
}

}  // namespace

void tovarin::scheduler::ForgetKeptScalings() {
    YearScaling().Forget();
    WeekScaling().Forget();
}

TOVARIN_SCRIPT_SIGNATURE(ktl_Script_sc_path_setup) {
    (void)self, (void)other;
    const ZVRValue path = Argument(argc, args, 0);
    Call(g_Func_path_set_kind, {path, Val(1)});
    Call(g_Func_path_set_closed, {path, ZVRValue::Bool(false)});
    Call(g_Func_path_set_precision, {path, Val(2)});
    return result;
}
TOVARIN_GLOBAL_SCRIPT(sc_path_setup)

TOVARIN_SCRIPT_SIGNATURE(ktl_Script_sc_ai_free_time) {
    (void)other, (void)argc, (void)args;
    Sweeps().BeginPass();
    // The horizon's pass reads the same events: it changes no calendar.
    const std::vector<Event> events = ImpactfulEvents();
    {
        const LendEvents lend(&events);
        RunScript(ktl_Script_sc_ai_get_courses_max_range, self);
    }
    ForgetListsIfMany();
    const ZVRValue holder = FirstOf(kObjectPersistentEvents);
    if (!Exists(holder)) return result;
    const double first = Num(Get(holder, names::kEarliestCourseDate));
    const double last = Num(Get(holder, names::kLatestCourseDate));
    if (Eq(first, -1) || Eq(last, -1) || std::isnan(last - first)) return result;
    const int days = std::max(0, int(std::lround(last - first)) + 1);

    const double dayStart = Num(Global("school_start_time_default"_held));
    const double dayEnd = Num(Global("school_end_time_default"_held));
    const double minSlot = Num(Global("min_time_slot"_held));
    const std::vector<double> breaks = SoundBreaks(Global("breaks"_held));
    const std::vector<ZVRValue> courses = Courses();

    // Whole days on from the first keep its weekday's rhythm; the built-in
    // is asked once.
    std::vector<int> weekdays(static_cast<size_t>(days));
    if (days > 0) {
        const int firstWeekday = Weekday(first);
        for (int d = 0; d < days; ++d)
            weekdays[size_t(d)] = firstWeekday >= 0 && firstWeekday < 7 ? (firstWeekday + d) % 7 : Weekday(first + d);
    }

    // Courses whose school day is the same share the day-by-day work of
    // taking out the events; each course then copies what it works on: a
    // day's list is copied from the list of the first earlier course of the
    // same school day that works that day, asked only when a list is written
    // (a re-plan writes few).
    struct Template {
        const WorkingDays* working;
        // The earlier courses of this school day, by their index.
        std::vector<size_t> courses;
    };
    std::map<std::vector<double>, Template> templates;
    // Which days each course works, and its free time, for the combined
    // free time below.
    std::vector<const std::vector<bool>*> works;
    // Which days a course works and what its lists should hold are the same
    // for every course with the same school day and weekdays off: made once
    // for each in a pass.
    struct Rhythm {
        std::vector<bool> worked;
        std::vector<WantedDay> want;
    };
    std::map<std::pair<const WorkingDays*, unsigned>, Rhythm> rhythms;
    std::vector<const WorkingDays*> courseDays;
    std::vector<ZVRValue> courseLists;
    const std::vector<double> none;
    const uint32_t noneContent = DayContent(none);
    for (const ZVRValue& course : courses) {
        const std::vector<double> day = SchoolDay(dayStart, dayEnd, breaks, Num(Get(course, names::kCourseEndTime)));
        auto known = templates.find(day);
        if (known == templates.end())
            known = templates.emplace(day, Template{&Kept().Get(day, first, days, events, minSlot), {}}).first;
        const WorkingDays& working = *known->second.working;
        std::vector<size_t>& sameDay = known->second.courses;

        const ZVRValue flags = Get(course, names::kCourseWeekdays);
        bool off[7];
        unsigned offBits = 0;
        for (int w = 0; w < 7; ++w) {
            off[w] = w < Length(flags) && Truthy(Element(flags, w));
            offBits |= unsigned(off[w]) << w;
        }
        auto [rhythm, isNew] = rhythms.try_emplace({&working, offBits});
        const std::vector<bool>& worked = rhythm->second.worked;
        if (isNew) {
            Rhythm& made = rhythm->second;
            made.worked.assign(size_t(days), false);
            made.want.resize(size_t(days));
            for (int d = 0; d < days; ++d) {
                const int weekday = weekdays[size_t(d)];
                made.worked[size_t(d)] =
                    !(weekday >= 0 && weekday < 7 && off[weekday]) && !working.days[size_t(d)].empty();
                made.want[size_t(d)] = made.worked[size_t(d)]
                                           ? WantedDay{&working.days[size_t(d)], working.contents[size_t(d)]}
                                           : WantedDay{&none, noneContent};
            }
        }
        courseLists.push_back(ReplaceLists(course, days, rhythm->second.want, [&](int d, const ZVRValue& list) {
            if (!worked[size_t(d)]) {
                ListClear(list);
                return;
            }
            for (size_t earlier : sameDay)
                if ((*works[earlier])[size_t(d)]) {
                    ListCopy(list, Element(courseLists[earlier], d));
                    return;
                }
            ListClear(list);
            ListAddAll(list, working.days[size_t(d)]);
        }));
        sameDay.push_back(works.size());
        works.push_back(&worked);
        courseDays.push_back(&working);
    }
    Kept().EndPass();

    // The year and week weights, the same for every course. The day of the
    // year counts on by one but at a year's last days.
    std::vector<double> weights(static_cast<size_t>(days));
    {
        Curve year(Global("skew_year"_held), Num(Global("skew_sensitivity_year"_held)));
        std::vector<double> dayOfYears(static_cast<size_t>(days));
        double dayOfYear = 0;
        for (int d = 0; d < days; ++d) {
            if (d == 0 || !(dayOfYear >= 1 && dayOfYear < 365))
                dayOfYear = tovarin::core::DayOfYearOf(first + d);
            else
                dayOfYear += 1;
            dayOfYears[size_t(d)] = dayOfYear;
        }
        if (const std::vector<double>* kept = YearScaling().Find(year.Key(), dayOfYears, {})) {
            weights = *kept;
        } else {
            std::vector<double> byDay(367, std::numeric_limits<double>::quiet_NaN());
            for (int d = 0; d < days; ++d) {
                const double at = dayOfYears[size_t(d)];
                // Asked once per day of the year, not once per day.
                const bool whole = at >= 1 && at <= 366 && at == std::floor(at);
                double& known = byDay[whole ? size_t(at) : 0];
                if (!whole || std::isnan(known)) known = year.At((at - 1) / 365);
                weights[size_t(d)] = known;
            }
            YearScaling().Remember(year.Key(), std::move(dayOfYears), {}, weights);
        }
    }
    {
        Curve week(Global("skew_week"_held), Num(Global("skew_sensitivity_week"_held)));
        std::vector<double> positions(static_cast<size_t>(days));
        for (int d = 0; d < days; ++d) positions[size_t(d)] = weekdays[size_t(d)] / 6.0;
        if (const std::vector<double>* kept = WeekScaling().Find(week.Key(), positions, weights)) {
            weights = *kept;
        } else {
            std::vector<double> input = weights;
            for (int d = 0; d < days; ++d) weights[size_t(d)] = weights[size_t(d)] * week.At(positions[size_t(d)]);
            WeekScaling().Remember(week.Key(), std::move(positions), std::move(input), weights);
        }
    }
    const ZVRValue held = Get(holder, names::kTimeFreeArraySkew);
    if (!(KIND_OF(&held) == KIND_ARRAY && Length(held) == 0)) Set(holder, names::kTimeFreeArraySkew, Array({}));

    // The course curve, over each automatic course's own date range.
    {
        Curve span(Global("skew_course"_held), Num(Global("skew_sensitivity_course"_held)));
        Weights().BeginPass(weights, span.Key());
        for (const ZVRValue& course : courses) {
            const double cs = Num(Get(course, names::kCourseStart)) - first;
            const double ce = Num(Get(course, names::kCourseEnd)) - first;
            const bool scaled = TextOf(Get(course, names::kScheduleType)) == "automatic" && !Eq(cs, ce) &&
                                !std::isnan(cs) && !std::isnan(ce);
            const CourseSpan own{std::bit_cast<uint64_t>(cs), std::bit_cast<uint64_t>(ce), scaled};
            // A curve's answers over an endless range are not kept.
            std::vector<uint64_t> curve = span.Key();
            if (scaled && !(std::isfinite(cs) && std::isfinite(ce))) curve.clear();
            const uint64_t key = std::bit_cast<uint64_t>(Num(course));
            if (Weights().Holds(key, own, curve, Get(course, names::kTimeFreeArraySkew))) continue;
            std::vector<double> scaledWeights = weights;
            if (scaled) {
                span.OverRange(cs, ce, days, [&](int at, double factor) {
                    scaledWeights[size_t(at)] = scaledWeights[size_t(at)] * factor;
                });
            }
            Weights().Remember(key, own, curve, SetWeights(course, scaledWeights));
        }
        Weights().EndPass();
    }

    // The combined free time: each day, the first course that works that day.
    auto firstWorking = [&](int d) -> int {
        for (size_t c = 0; c < courses.size(); ++c)
            if ((*works[c])[size_t(d)]) return int(c);
        return -1;
    };
    std::vector<WantedDay> combined(static_cast<size_t>(days));
    for (int d = 0; d < days; ++d) {
        const int c = firstWorking(d);
        combined[size_t(d)] =
            c < 0 ? WantedDay{&none, noneContent}
                  : WantedDay{&courseDays[size_t(c)]->days[size_t(d)], courseDays[size_t(c)]->contents[size_t(d)]};
    }
    bool sharedHold = false;
    const ZVRValue shared = ReplaceLists(
        holder, days, combined,
        [&](int d, const ZVRValue& list) {
            const int c = firstWorking(d);
            if (c < 0)
                ListClear(list);
            else
                ListCopy(list, Element(courseLists[size_t(c)], d));
        },
        &sharedHold);

    Sweeps().EndPass();

    // The shared lists were found holding their days: the time-left pass
    // takes their minutes from here rather than reading every list again.
    LentMinutes minutes;
    if (sharedHold && KIND_OF(&shared) == KIND_ARRAY && shared.pRefArray) {
        minutes.lists = shared.pRefArray;
        minutes.minutes.reserve(combined.size());
        for (const WantedDay& day : combined)
            minutes.minutes.push_back(PairMinutes(day.values->data(), day.values->size()));
    }
    const LendMinutes lend(minutes.lists ? &minutes : nullptr);
    RunScript(ktl_Script_sc_ai_time_left_in_schedule, self);
    return result;
}
TOVARIN_GLOBAL_SCRIPT(sc_ai_free_time)

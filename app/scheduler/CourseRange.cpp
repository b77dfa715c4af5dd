// The planning horizon: the first and last day the scheduler keeps per-day
// data for, the manual courses' estimated ends, and the free minutes of
// every day of the horizon.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/core/AppIndices.h"
#include "app/core/CalendarUnits.h"
#include "app/core/Calls.h"
#include "app/core/InstanceFields.h"
#include "app/core/Scripts.h"
#include "app/scheduler/LentMinutes.h"
#include "app/scheduler/PassNames.h"
#include "app/scheduler/SchedulerData.h"
#include "runtime/builtins/values/DateFunctions.h"
#include "runtime/core/values/Array.h"

using namespace tovarin::rt;
using namespace tovarin::scheduler;

namespace {

// The days the impactful events cover, as sorted, merged spans of dates.
class CoveredDays {
public:
    explicit CoveredDays(const std::vector<Event>& events) {
        for (const Event& event : events)
            if (!std::isnan(event.startDate) && !std::isnan(event.endDate) && Le(event.startDate, event.endDate))
                m_spans.emplace_back(event.startDate, event.endDate);
        std::sort(m_spans.begin(), m_spans.end());
        std::vector<std::pair<double, double>> merged;
        for (const auto& span : m_spans) {
            if (!merged.empty() && Le(span.first, merged.back().second)) {
                merged.back().second = std::max(merged.back().second, span.second);
                continue;
            }
            merged.push_back(span);
        }
        m_spans = std::move(merged);
    }
    bool Covers(double day) const {
        // The last span starting on or before the day.
        auto after =
            std::upper_bound(m_spans.begin(), m_spans.end(), day,
                             [](double d, const std::pair<double, double>& span) { return Lt(d, span.first); });
        if (after == m_spans.begin()) return false;
        return Ge((after - 1)->second, day);
    }

private:
    std::vector<std::pair<double, double>> m_spans;
};

// The covered days of the last events asked about, kept while the events
// are the same bit for bit: sorting 5,000 calendar events is done again only
// when one of them changed. One set is kept.
const CoveredDays& CoveredBy(const std::vector<Event>& events) {
    static std::vector<Event> known;
    static std::optional<CoveredDays> covered;
    static_assert(sizeof(Event) == 4 * sizeof(double));
    const bool same = covered && known.size() == events.size() &&
                      (events.empty() || std::memcmp(known.data(), events.data(), events.size() * sizeof(Event)) == 0);
    if (!same) {
        known = events;
        covered.emplace(events);
    }
    return *covered;
}

// A course's weekday flags read once for a count of many days: whether
// each weekday is off, as Weekdays::Off answers for a date on that weekday
// (the flags of an array are read in place and change nothing).
class WeekdaysOff {
public:
    explicit WeekdaysOff(const ZVRValue& weekdays) : m_weekdays(weekdays) {
        const int length = Length(weekdays);
        for (int w = 0; w < kDaysInWeek; ++w) m_off[w] = w < length && Truthy(Element(weekdays, w));
    }
    bool Off(Weekdays& weekdayOf, double date) const {
        const int day = weekdayOf.Of(date);
        if (day < 0) return false;
        if (day < kDaysInWeek) return m_off[day];
        return weekdayOf.Off(m_weekdays, date);
    }

private:
    static constexpr int kDaysInWeek = 7;
    const ZVRValue& m_weekdays;
    bool m_off[kDaysInWeek];
};

bool EveryWeekdayOff(const ZVRValue& weekdays) {
    if (Length(weekdays) < 7) return false;
    for (int i = 0; i < 7; ++i)
        if (!Truthy(Element(weekdays, i))) return false;
    return true;
}

// What the horizon was last made from and what it gave, kept from one pass
// to the next: the horizon is a function of each course's start, type, rows
// (their completed dates, and a manual course's due dates), an automatic
// course's end and a manual course's weekdays off, of the lent events and
// of the time zone the weekdays are told in. A row whose array record is
// the same and unchanged since the seal (taken before the first read) is not
// read again; another (a pass stores rows it wrote back whether or not they
// changed) has its dates compared. A re-plan that changed none of these
// only writes again what the last one wrote.
class KeptRange {
public:
    enum class Type : uint8_t { kOther, kManual, kAutomatic };
    struct Course {
        uint64_t id = 0, start = 0;
        Type type = Type::kOther;
        struct Row {
            // Compared, never followed; null for a value that is no array.
            const RefDynamicArrayOfRValue* record = nullptr;
            // The completed and due dates read, by their bits.
            uint64_t completed = 0, due = 0;
        };
        std::vector<Row> rows;
        // An automatic course's end as read.
        uint64_t end = 0;
        // A manual course's weekdays off, one bit each.
        unsigned off = 0;
        // The horizon's end its own end was compared with.
        double last = 0;
    };

    static Type TypeOf(const ZVRValue& course) {
        const std::string type = TextOf(Get(course, names::kScheduleType));
        return type == "manual" ? Type::kManual : type == "automatic" ? Type::kAutomatic : Type::kOther;
    }
    static const RefDynamicArrayOfRValue* RecordOf(const ZVRValue& value) {
        return KIND_OF(&value) == KIND_ARRAY ? value.pRefArray : nullptr;
    }
    static unsigned OffBits(const ZVRValue& weekdays) {
        const int length = Length(weekdays);
        unsigned bits = 0;
        for (int w = 0; w < kDaysPerWeek; ++w) bits |= unsigned(w < length && Truthy(Element(weekdays, w))) << w;
        return bits;
    }

    // Starts a making: the seal comes before any row is read.
    void Begin() {
        m_valid = false;
        m_seal = ArrayStampSeal();
        m_courses.clear();
        m_usedEvents = false;
    }
    Course& Add() { return m_courses.emplace_back(); }
    Course& At(size_t c) { return m_courses[c]; }
    void UsedEvents(const std::vector<Event>* lent) {
        m_usedEvents = true;
        m_lentEvents = lent != nullptr;
        if (lent) m_events = *lent;
    }
    void End(double first, double last) {
        m_first = first;
        m_last = last;
        m_zone = Zone();
        m_valid = !m_usedEvents || m_lentEvents;
    }

    // Whether the holders read as they did for the kept horizon.
    bool Same(const std::vector<ZVRValue>& holders) const {
        if (!m_valid || holders.size() != m_courses.size() || !SealStillComparable() || Zone() != m_zone) return false;
        if (m_usedEvents) {
            const std::vector<Event>* lent = LentEvents();
            static_assert(sizeof(Event) == 4 * sizeof(double));
            if (!lent || lent->size() != m_events.size() ||
                (!lent->empty() && std::memcmp(lent->data(), m_events.data(), lent->size() * sizeof(Event)) != 0))
                return false;
        }
        const uint32_t sealStamp = static_cast<uint32_t>(m_seal);
        for (size_t c = 0; c < holders.size(); ++c) {
            const ZVRValue& course = holders[c];
            const Course& kept = m_courses[c];
            if (Bits(Num(course)) != kept.id || Bits(Num(Get(course, names::kCourseStart))) != kept.start) return false;
            if (TypeOf(course) != kept.type) return false;
            const ZVRValue rows = Get(course, names::kCourseContent);
            if (Length(rows) != int(kept.rows.size())) return false;
            for (size_t r = 0; r < kept.rows.size(); ++r) {
                const ZVRValue& row = ElementIn(rows, int(r));
                const Course::Row& read = kept.rows[r];
                const RefDynamicArrayOfRValue* record = RecordOf(row);
                if (record && record == read.record && record->m_stamp <= sealStamp) continue;
                FetchRowsAhead(rows, int(r), 3);
                if (Bits(Column(row, 6)) != read.completed ||
                    (kept.type == Type::kManual && Bits(Column(row, 3)) != read.due))
                    return false;
            }
            if (kept.type == Type::kAutomatic && Bits(Num(Get(course, names::kCourseEnd))) != kept.end) return false;
            if (kept.type == Type::kManual && OffBits(Get(course, names::kCourseWeekdays)) != kept.off) return false;
        }
        return true;
    }
    // Writes what the kept horizon wrote, as it wrote it.
    void Write(const ZVRValue& holder, const std::vector<ZVRValue>& holders) const {
        for (size_t c = 0; c < holders.size(); ++c) {
            const double end = Num(Get(holders[c], names::kCourseEnd));
            if (Lt(m_courses[c].last, end)) Set(holders[c], names::kCourseEnd, Val(m_courses[c].last));
        }
        Set(holder, names::kEarliestCourseDate, Val(m_first));
        Set(holder, names::kLatestCourseDate, Val(m_last));
    }

private:
    static uint64_t Bits(double value) { return std::bit_cast<uint64_t>(value); }
    // The time zone the weekdays are told in.
    static std::pair<uint8_t, std::optional<std::string>> Zone() {
        const char* tz = std::getenv("TZ");
        return {g_bLocalTime, tz ? std::optional<std::string>(tz) : std::nullopt};
    }
    bool SealStillComparable() const {
        return (__atomic_load_n(&g_arrayStampClock, __ATOMIC_RELAXED) >> 32) == (m_seal >> 32);
    }

    bool m_valid = false;
    uint64_t m_seal = 0;
    std::vector<Course> m_courses;
    bool m_usedEvents = false, m_lentEvents = false;
    std::vector<Event> m_events;
    std::pair<uint8_t, std::optional<std::string>> m_zone;
    double m_first = 0, m_last = 0;
};

KeptRange& Range() {
    static KeptRange kept;
    return kept;
}

}  // namespace

TOVARIN_SCRIPT_SIGNATURE(ktl_Script_sc_ai_get_courses_max_range) {
    (void)self, (void)other, (void)argc, (void)args;
    const ZVRValue holder = FirstOf(kObjectPersistentEvents);
    if (!Exists(holder)) return result;
    const std::vector<ZVRValue> holders = CourseHolders();
    KeptRange& kept = Range();
    if (kept.Same(holders)) {
        kept.Write(holder, holders);
        return result;
    }
    kept.Begin();
    double first = -1, last = -1;
    // The manual courses' due and completed dates, read with the rest of the
    // row: read again after every other course, each row would be a cache
    // miss once more. Nothing below changes the rows.
    std::vector<std::vector<std::pair<double, double>>> manualDates(holders.size());

    for (size_t c = 0; c < holders.size(); ++c) {
        const ZVRValue& course = holders[c];
        KeptRange::Course& read = kept.Add();
        read.id = std::bit_cast<uint64_t>(Num(course));
        const double start = Num(Get(course, names::kCourseStart));
        read.start = std::bit_cast<uint64_t>(start);
        if (Eq(first, -1) || Lt(start, first)) first = start;
        const ZVRValue rows = Get(course, names::kCourseContent);
        const int count = Length(rows);
        read.type = KeptRange::TypeOf(course);
        const bool manual = read.type == KeptRange::Type::kManual;
        if (manual) manualDates[c].reserve(size_t(count));
        read.rows.reserve(size_t(count));
        for (int r = 0; r < count; ++r) {
            FetchRowsAhead(rows, r, 6);
            const ZVRValue& row = ElementIn(rows, r);
            const double completed = Column(row, 6);
            if (Ne(completed, -1)) first = Lt(completed, first) ? completed : first;
            const double due = manual ? Column(row, 3) : 0;
            if (manual) manualDates[c].emplace_back(due, completed);
            read.rows.push_back(
                {KeptRange::RecordOf(row), std::bit_cast<uint64_t>(completed), std::bit_cast<uint64_t>(due)});
        }
        if (read.type != KeptRange::Type::kAutomatic) continue;
        const double end = Num(Get(course, names::kCourseEnd));
        read.end = std::bit_cast<uint64_t>(end);
        if (Eq(last, -1) || Gt(end, last)) last = end;
        for (int r = 0; r < count; ++r) {
            const double completed = Column(ElementIn(rows, r), 6);
            if (Ne(completed, -1) && Gt(completed, last)) last = completed;
        }
    }
    if (Gt(first, last)) last = first;

    const CoveredDays* covered = nullptr;
    Weekdays weekdayOf;
    for (size_t c = 0; c < holders.size(); ++c) {
        const ZVRValue& course = holders[c];
        if (kept.At(c).type == KeptRange::Type::kManual) {
            const double start = Num(Get(course, names::kCourseStart));
            if (Gt(start, last)) last = start;
            last += 1;
            for (const auto& [due, completed] : manualDates[c]) {
                if (Eq(due, -1) && Eq(completed, -1)) continue;
                if (Gt(due, last)) last = due;
                if (Gt(completed, last)) last = completed;
            }
            // Count one working day per row. With every weekday off no day
            // ever counts, so the count is skipped instead of never ending.
            const ZVRValue weekdays = Get(course, names::kCourseWeekdays);
            kept.At(c).off = KeptRange::OffBits(weekdays);
            if (!EveryWeekdayOff(weekdays) && !std::isnan(last)) {
                if (!covered) {
                    const std::vector<Event>* lent = LentEvents();
                    kept.UsedEvents(lent);
                    covered = lent ? &CoveredBy(*lent) : &CoveredBy(ImpactfulEvents());
                }
                // Nothing in the count changes the rows or the flags.
                const int counted = int(manualDates[c].size());
                const WeekdaysOff off(weekdays);
                for (int j = 0; j < counted; ++j) {
                    if (off.Off(weekdayOf, last) || covered->Covers(last)) --j;
                    last += 1;
                }
            }
        }
        kept.At(c).last = last;
        const double end = Num(Get(course, names::kCourseEnd));
        if (Lt(last, end)) Set(course, names::kCourseEnd, Val(last));
    }
    last += 7.0 * double(holders.size()) + 7;
    kept.End(first, last);
    Set(holder, names::kEarliestCourseDate, Val(first));
    Set(holder, names::kLatestCourseDate, Val(last));
    return result;
}
TOVARIN_GLOBAL_SCRIPT(sc_ai_get_courses_max_range)

TOVARIN_SCRIPT_SIGNATURE(ktl_Script_sc_ai_time_left_in_schedule) {
    (void)self, (void)other, (void)argc, (void)args;
    const ZVRValue holder = FirstOf(kObjectPersistentEvents);
    const ZVRValue controller = FirstOf(kObjectPersistent);
    if (!Exists(holder) || !Exists(controller)) return result;
    const double first = Num(Get(holder, names::kEarliestCourseDate));
    const double last = Num(Get(holder, names::kLatestCourseDate));
    // Before any horizon there is no day to hold time.
    const double days = Eq(first, -1) || std::isnan(last - first) ? 0 : std::max(0.0, last - first + 1);
    ZVRValue left = Call(g_Func_array_create, {Val(days), Val(0)});
    const ZVRValue lists = Get(holder, names::kTimeFreeArray);
    const int count = std::min(int(days), Length(lists));
    // The new array holds the number 0 in every element and is ours alone:
    // each day's minutes go straight into its element.
    RValue* items = Length(left) >= count && count > 0 ? left.pRefArray->m_items : nullptr;
    auto put = [&](int d, double minutes) {
        if (items && KIND_OF(&items[d]) == KIND_NUMBER) {
            items[d].val = minutes;
            return;
        }
        SetElement(left, d, Val(minutes));
        // The write may have moved the elements.
        items = Length(left) >= count ? left.pRefArray->m_items : nullptr;
    };
    const LentMinutes* lent = LentFreeMinutes();
    if (lent && KIND_OF(&lists) == KIND_ARRAY && lists.pRefArray == lent->lists &&
        lent->minutes.size() == size_t(Length(lists))) {
        for (int d = 0; d < count; ++d) put(d, lent->minutes[size_t(d)]);
    } else {
        const DayLists read(lists, count);
        std::vector<double> others;
        for (int d = 0; d < count; ++d) {
            const double* times = read.Begin(d);
            size_t size = 0;
            if (read.Plain(d)) {
                size = size_t(read.End(d) - times);
            } else {
                others = ListValues(Element(lists, d));
                times = others.data();
                size = others.size();
            }
            put(d, PairMinutes(times, size));
        }
    }
    Set(controller, names::kTimeLeftInSchedule, left);
    return result;
}
TOVARIN_GLOBAL_SCRIPT(sc_ai_time_left_in_schedule)

// The planning horizon: the first and last day the scheduler keeps per-day
// data for, the manual courses' estimated ends, and the free minutes of
// every day of the horizon.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/core/AppIndices.h"
#include "app/core/Calls.h"
#include "app/core/Scripts.h"
#include "app/scheduler/LentMinutes.h"
#include "app/scheduler/SchedulerData.h"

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

}  // namespace

TOVARIN_SCRIPT_SIGNATURE(ktl_Script_sc_ai_get_courses_max_range) {
    (void)self, (void)other, (void)argc, (void)args;
    const ZVRValue holder = FirstOf(kObjectPersistentEvents);
    if (!Exists(holder)) return result;
    double first = -1, last = -1;
    const std::vector<ZVRValue> holders = CourseHolders();
    // The manual courses' due and completed dates, read with the rest of the
    // row: read again after every other course, each row would be a cache
    // miss once more. Nothing below changes the rows.
    std::vector<std::vector<std::pair<double, double>>> manualDates(holders.size());

    for (size_t c = 0; c < holders.size(); ++c) {
        const ZVRValue& course = holders[c];
        const double start = Num(Get(course, "course_start"));
        if (Eq(first, -1) || Lt(start, first)) first = start;
        const ZVRValue rows = Get(course, "course_content");
        const int count = Length(rows);
        const std::string type = TextOf(Get(course, "schedule_type"));
        const bool manual = type == "manual";
        if (manual) manualDates[c].reserve(size_t(count));
        for (int r = 0; r < count; ++r) {
            FetchRowsAhead(rows, r, 6);
            const ZVRValue& row = ElementIn(rows, r);
            const double completed = Column(row, 6);
            if (Ne(completed, -1)) first = Lt(completed, first) ? completed : first;
            if (manual) manualDates[c].emplace_back(Column(row, 3), completed);
        }
        if (type != "automatic") continue;
        const double end = Num(Get(course, "course_end"));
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
        if (TextOf(Get(course, "schedule_type")) == "manual") {
            const double start = Num(Get(course, "course_start"));
            if (Gt(start, last)) last = start;
            last += 1;
            for (const auto& [due, completed] : manualDates[c]) {
                if (Eq(due, -1) && Eq(completed, -1)) continue;
                if (Gt(due, last)) last = due;
                if (Gt(completed, last)) last = completed;
            }
            // Count one working day per row. With every weekday off no day
            // ever counts, so the count is skipped instead of never ending.
            const ZVRValue weekdays = Get(course, "course_weekdays");
            if (!EveryWeekdayOff(weekdays) && !std::isnan(last)) {
                if (!covered) {
                    const std::vector<Event>* lent = LentEvents();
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
        const double end = Num(Get(course, "course_end"));
        if (Lt(last, end)) Set(course, "course_end", Val(last));
    }
    last += 7.0 * double(holders.size()) + 7;
    Set(holder, "earliest_course_date", Val(first));
    Set(holder, "latest_course_date", Val(last));
    return result;
}
TOVARIN_GLOBAL_SCRIPT(sc_ai_get_courses_max_range)

TOVARIN_SCRIPT_SIGNATURE(ktl_Script_sc_ai_time_left_in_schedule) {
    (void)self, (void)other, (void)argc, (void)args;
    const ZVRValue holder = FirstOf(kObjectPersistentEvents);
    const ZVRValue controller = FirstOf(kObjectPersistent);
    if (!Exists(holder) || !Exists(controller)) return result;
    const double first = Num(Get(holder, "earliest_course_date"));
    const double last = Num(Get(holder, "latest_course_date"));
    // Before any horizon there is no day to hold time.
    const double days = Eq(first, -1) || std::isnan(last - first) ? 0 : std::max(0.0, last - first + 1);
    ZVRValue left = Call(g_Func_array_create, {Val(days), Val(0)});
    const ZVRValue lists = Get(holder, "time_free_array");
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
    Set(controller, "time_left_in_schedule", left);
    return result;
}
TOVARIN_GLOBAL_SCRIPT(sc_ai_time_left_in_schedule)

// Free time per day and the day weights: the school day less its breaks, the
// course's weekdays off and the impactful calendar events, and the product of
// the year, week and course curves; then the free time all courses share.
#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

#include "app/core/AppIndices.h"
#include "app/core/Gml.h"
#include "app/core/Scripts.h"
#include "app/scheduler/SchedulerData.h"

using namespace tovarin::gml;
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
void CutEvent(const ZVRValue& list, double s, double e) {
    int k = 0;
    while (k < ListSize(list)) {
        const double a = ListAt(list, k), b = ListAt(list, k + 1);
        if (Le(s, a) && Ge(e, b)) {
            ListDelete(list, k);
            ListDelete(list, k);
            continue;
        }
        if (Gt(s, a) && Lt(e, b)) {
            ListInsert(list, k + 1, s);
            ListInsert(list, k + 2, e);
            return;
        }
        if (Gt(s, a) && Lt(s, b)) {
            ListSet(list, k + 1, s);
        } else if (Gt(e, a) && Lt(e, b)) {
            ListSet(list, k, e);
            return;
        }
        k += 2;
    }
}

void DropShort(const ZVRValue& list, double minSlot) {
    int k = 0;
    while (k < ListSize(list)) {
        if (Lt(ListAt(list, k + 1) - ListAt(list, k), minSlot)) {
            ListDelete(list, k);
            ListDelete(list, k);
        } else {
            k += 2;
        }
    }
}

// The free time of every day of the horizon for one school-day template, as
// a course that works every weekday would have it.
std::vector<ZVRValue> WorkingDays(const std::vector<double>& day, double first, int days,
                                  const std::vector<Event>& events, double minSlot) {
    std::vector<ZVRValue> lists;
    lists.reserve(size_t(days));
    for (int d = 0; d < days; ++d) {
        const ZVRValue list = ListCreate();
        for (double minute : day) ListAdd(list, minute);
        lists.push_back(list);
    }
    const double last = first + days - 1;
    for (const Event& event : events) {
        if (!(Ge(event.endDate, first) && Le(event.startDate, last))) continue;
        const double from = Gt(event.startDate, first) ? event.startDate : first;
        const double to = Lt(event.endDate, last) ? event.endDate : last;
        for (double date = from; Le(date, to); date += 1) {
            const int d = int(std::lround(date - first));
            if (d < 0 || d >= days) continue;
            double s = 0, e = 1439;
            if (Eq(event.startDate, event.endDate)) {
                s = event.startTime, e = event.endTime;
            } else if (Eq(date, event.startDate)) {
                s = event.startTime;
            } else if (Eq(date, event.endDate)) {
                e = event.endTime;
            }
            CutEvent(lists[size_t(d)], s, e);
        }
    }
    for (const ZVRValue& list : lists) DropShort(list, minSlot);
    return lists;
}

// A curve's value at each position it is asked for, through a smooth path
// made as the curve editor makes it.
class Curve {
public:
    Curve(const ZVRValue& points, double sensitivity) : m_sensitivity(sensitivity) {
        m_path = Call(g_Func_path_add, {});
        RunScript(ktl_Script_sc_path_setup, nullptr, {m_path});
        if (KIND_OF(&points) == KIND_ARRAY) {
            const int count = Length(points);
            for (int i = 0; i < count; ++i) {
                const ZVRValue point = Element(points, i);
                Call(g_Func_path_add_point, {m_path, Element(point, 0), Element(point, 1), Val(100)});
            }
        } else {
            Call(g_Func_path_add_point, {m_path, Val(0), Val(0), Val(100)});
            Call(g_Func_path_add_point, {m_path, Val(1), Val(0), Val(100)});
        }
        m_height = Num(Global("skew_h"));
    }
    ~Curve() { Call(g_Func_path_delete, {m_path}); }
    Curve(const Curve&) = delete;
    Curve& operator=(const Curve&) = delete;

    double At(double position) {
        auto known = m_values.find(position);
        if (known != m_values.end()) return known->second;
        const double y = Num(Call(g_Func_path_get_y, {m_path, Val(position)}));
        const double value = (m_height / 2 - y) / m_height + m_sensitivity;
        m_values.emplace(position, value);
        return value;
    }

private:
    ZVRValue m_path;
    double m_height = 0;
    double m_sensitivity = 0;
    std::map<double, double> m_values;
};

}  // namespace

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
    RunScript(ktl_Script_sc_ai_get_courses_max_range, self);
    const ZVRValue holder = FirstOf(kObjectPersistentEvents);
    if (!Exists(holder)) return result;
    const double first = Num(Get(holder, "earliest_course_date"));
    const double last = Num(Get(holder, "latest_course_date"));
    if (Eq(first, -1) || Eq(last, -1) || std::isnan(last - first)) return result;
    const int days = std::max(0, int(std::lround(last - first)) + 1);

    const double dayStart = Num(Global("school_start_time_default"));
    const double dayEnd = Num(Global("school_end_time_default"));
    const double minSlot = Num(Global("min_time_slot"));
    const std::vector<double> breaks = SoundBreaks(Global("breaks"));
    const std::vector<Event> events = ImpactfulEvents();
    const std::vector<ZVRValue> courses = Courses();

    // Courses whose school day is the same share the day-by-day work of
    // taking out the events; each course then copies what it works on.
    std::map<std::vector<double>, std::vector<ZVRValue>> templates;
    for (const ZVRValue& course : courses) {
        const std::vector<double> day = SchoolDay(dayStart, dayEnd, breaks, Num(Get(course, "course_end_time")));
        auto known = templates.find(day);
        if (known == templates.end())
            known = templates.emplace(day, WorkingDays(day, first, days, events, minSlot)).first;
        const std::vector<ZVRValue>& working = known->second;

        DestroyLists(Get(course, "time_free_array"));
        const ZVRValue weekdays = Get(course, "course_weekdays");
        ZVRValue lists = Array({});
        for (int d = 0; d < days; ++d) {
            const ZVRValue list = ListCreate();
            if (!WeekdayOff(weekdays, first + d)) ListCopy(list, working[size_t(d)]);
            SetElement(lists, d, list);
        }
        Set(course, "time_free_array", lists);
        Set(course, "time_free_array_skew", Array({}));
    }
    for (const auto& [day, lists] : templates)
        for (const ZVRValue& list : lists) ListDestroy(list);

    // The year and week weights, the same for every course.
    ZVRValue weights = Array({});
    {
        Curve year(Global("skew_year"), Num(Global("skew_sensitivity_year")));
        for (int d = 0; d < days; ++d) {
            const double dayOfYear = Num(Call(g_Func_date_get_day_of_year, {Val(first + d)}));
            SetElement(weights, d, Val(year.At((dayOfYear - 1) / 365)));
        }
    }
    {
        Curve week(Global("skew_week"), Num(Global("skew_sensitivity_week")));
        for (int d = 0; d < days; ++d)
            SetElement(weights, d, Val(Num(Element(weights, d)) * week.At(Weekday(first + d) / 6.0)));
    }
    Set(holder, "time_free_array_skew", weights);
    for (const ZVRValue& course : courses) {
        ZVRValue own = Array({});
        for (int d = 0; d < days; ++d) SetElement(own, d, Element(weights, d));
        Set(course, "time_free_array_skew", own);
    }
    Set(holder, "time_free_array_skew", Array({}));

    // The course curve, over each automatic course's own date range.
    {
        Curve span(Global("skew_course"), Num(Global("skew_sensitivity_course")));
        for (const ZVRValue& course : courses) {
            if (TextOf(Get(course, "schedule_type")) != "automatic") continue;
            const double cs = Num(Get(course, "course_start")) - first;
            const double ce = Num(Get(course, "course_end")) - first;
            if (Eq(cs, ce) || std::isnan(cs) || std::isnan(ce)) continue;
            ZVRValue own = Get(course, "time_free_array_skew");
            for (double d = cs; Le(d, ce); d += 1) {
                const int at = int(std::lround(d));
                // A day outside the horizon has no weight to scale.
                if (at < 0 || at >= days) continue;
                SetElement(own, at, Val(Num(Element(own, at)) * span.At((d - cs) / (ce - cs))));
            }
            Set(course, "time_free_array_skew", own);
        }
    }

    // The combined free time: each day, the first course that works that day.
    DestroyLists(Get(holder, "time_free_array"));
    std::vector<ZVRValue> courseLists;
    for (const ZVRValue& course : courses) courseLists.push_back(Get(course, "time_free_array"));
    ZVRValue combined = Array({});
    for (int d = 0; d < days; ++d) {
        const ZVRValue list = ListCreate();
        for (const ZVRValue& lists : courseLists) {
            const ZVRValue own = Element(lists, d);
            if (ListSize(own) > 0) {
                ListCopy(list, own);
                break;
            }
        }
        SetElement(combined, d, list);
    }
    Set(holder, "time_free_array", combined);

    RunScript(ktl_Script_sc_ai_time_left_in_schedule, self);
    return result;
}
TOVARIN_GLOBAL_SCRIPT(sc_ai_free_time)

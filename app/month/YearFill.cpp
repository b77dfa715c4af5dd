// The year view's fill pass `sc_ob_year_process_drawing`: for each of the 372
// day slots, the lanes of the shown courses (runs that keep to a week row and
// a month, each on the lowest lane free on all its days), the count of
// calendar events and planned work items, and the courses' mean skew scaled
// about 1 into 0.5-1.5.
//
// Invariants: every call rebuilds the three arrays and the two bounds from
// nothing (the lanes too: a pass with fewer courses leaves no stale lanes);
// dates outside the slots are ignored; the pass never sets `update`.
#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "app/core/AppIndices.h"
#include "app/core/CalendarUnits.h"
#include "app/core/Calls.h"
#include "app/core/InstanceFields.h"
#include "app/core/LocalDate.h"
#include "app/core/Scripts.h"
#include "app/daysview/HeaderControls.h"
#include "app/month/MonthGrid.h"
#include "app/month/YearGrid.h"

using namespace tovarin::rt;
using namespace tovarin::month;

namespace {

constexpr int kRecordColumn = 2;
constexpr int kRowStart = 0, kRowEnd = 1, kRowCalendar = 6;
constexpr double kDeletedEvent = -1;
constexpr double kFreeLane = -1;
// The scaled skew's distance from 1 at the day farthest from it.
constexpr double kSkewHalfRange = 0.5;

struct ShownCourse {
    ZVRValue record;
    CInstance* instance = nullptr;
    double start = 0, end = 0;
};

bool IsShownCourse(CInstance* record) {
    return record && ObjectOf(record) == kObjectCourse && FlagField(record, "show"_held);
}

// The shown courses of every sidebar, in sidebar order.
std::vector<ShownCourse> SidebarCourses() {
    std::vector<ShownCourse> courses;
    ForEachWith(Num(kObjectSidebar), [&](CInstance* sidebar) {
        const ZVRValue list = FieldOf(sidebar, "list"_held);
        for (int i = 0; i < Length(list); ++i) {
            const ZVRValue record = Element(Element(list, i), kRecordColumn);
            CInstance* instance = InstanceOf(record);
            if (!IsShownCourse(instance)) continue;
            courses.push_back({record, instance, NumberField(instance, "course_start"_held),
                               NumberField(instance, "course_end"_held)});
        }
    });
    return courses;
}

int SlotOf(double t, double viewStart) { return int(std::trunc(t - viewStart)); }

// One lane list per slot; each course fills its runs on the lowest lane free
// on every day of the run.
// The courses come sorted by their first day; entries name a course by its
// place in that order, -1 a free lane.
std::vector<std::vector<int>> LaneCourses(const std::vector<ShownCourse>& courses, double viewStart) {
    std::vector<std::vector<int>> fill(kYearSlots, std::vector<int>(courses.size(), -1));
    for (size_t c = 0; c < courses.size(); ++c) {
        int seg = std::max(SlotOf(courses[c].start, viewStart), 0);
        const int end = std::min(SlotOf(courses[c].end + 1, viewStart), kYearSlots);
        while (seg < end) {
            const auto parts = tovarin::daysview::PartsOf(viewStart + seg);
            int len = kDaysPerWeek - parts.weekday;
            while (len > 1 && tovarin::daysview::PartsOf(viewStart + seg + len - 1).month != parts.month) --len;
            const int last = std::min(end, seg + len) - 1;
            size_t lane = 0;
            for (;; ++lane) {
                bool free = true;
                for (int k = seg; k <= last && free; ++k) free = fill[k][lane] == -1;
                if (free) break;
            }
            for (int k = seg; k <= last; ++k) fill[k][lane] = int(c);
            seg = last + 1;
        }
    }
    return fill;
}

struct SkewSums {
    std::vector<double> sum = std::vector<double>(kYearSlots, 0);
    std::vector<int> count = std::vector<int>(kYearSlots, 0);
};

SkewSums SkewSamples(const std::vector<ShownCourse>& courses, double viewStart, double earliest) {
    SkewSums sums;
    for (const ShownCourse& course : courses) {
        const ZVRValue skew = FieldOf(course.instance, "time_free_array_skew");
        const double offset = viewStart - earliest;
        const double first = course.start - earliest, last = course.end - earliest;
        // Only the days inside the slots; a day the plan holds no weight for
        // gives no sample.
        for (double j = first + std::max(0.0, std::ceil(offset - first)); j <= last; ++j) {
            const double k = j - offset;
            if (k >= kYearSlots) break;
            double weight = 0;
            if (k < 0 || j < 0 || !NumberOf(Element(skew, int(j)), &weight)) continue;
            sums.sum[int(k)] += weight;
            ++sums.count[int(k)];
        }
    }
    return sums;
}

struct ScaledSkew {
    std::vector<double> value = std::vector<double>(kYearSlots, 0);
    double low = 1, high = 0;
};

ScaledSkew ScaleSkew(const SkewSums& sums) {
    ScaledSkew out;
    for (int k = 0; k < kYearSlots; ++k) {
        if (sums.count[k] == 0) continue;
        out.value[k] = sums.sum[k] / sums.count[k];
        out.low = std::min(out.low, out.value[k]);
        out.high = std::max(out.high, out.value[k]);
    }
    const double below = 1 - out.low, above = out.high - 1;
    const double spread = below > above ? below : above;
    const double scale = spread == 0 ? std::numeric_limits<double>::infinity() : kSkewHalfRange / spread;
    for (double& v : out.value) {
        if (v == 0) continue;
        v = std::isinf(scale) ? 0 : (v - 1) * scale + 1;
    }
    return out;
}

void CountEvents(std::vector<double>& counts, double viewStart) {
    const ZVRValue rows = InstanceVariable(Num(kObjectPersistentEvents), "calendar_event");
    for (int i = 0; i < Length(rows); ++i) {
        const ZVRValue row = Element(rows, i);
        const double start = Number(Element(row, kRowStart), kDeletedEvent);
        const double end = Number(Element(row, kRowEnd), kDeletedEvent);
        CInstance* calendar = InstanceOf(Element(row, kRowCalendar));
        if (!calendar || !FlagField(calendar, "show"_held) || start == kDeletedEvent) continue;
        if (end < viewStart || start > viewStart + kYearSlots) continue;
        // Only the days inside the slots: a long event costs no more than a year.
        for (double t = start + std::max(0.0, std::ceil(viewStart - start)); t <= end; ++t) {
            const double k = t - viewStart;
            if (k >= kYearSlots) break;
            if (k >= 0) counts[int(k)] += 1;
        }
    }
}

void CountPlannedWork(std::vector<double>& counts, double viewStart) {
    ForEachWith(Num(kObjectCourse), [&](CInstance* course) {
        if (!FlagField(course, "show"_held)) return;
        const ZVRValue dates = FieldOf(course, "course_ai_dates"_held);
        for (int i = 0; i < Length(dates); ++i) {
            const double t = Number(Element(dates, i), -1);
            if (t >= viewStart && t < viewStart + kYearSlots) counts[int(t - viewStart)] += 1;
        }
    });
}

ZVRValue NumberArray(const std::vector<double>& values) {
    ZVRValue array = Array({});
    for (int k = int(values.size()) - 1; k >= 0; --k) SetElement(array, k, Num(values[k]));
    return array;
}

}  // namespace

namespace tovarin::month {

double YearGridStart(int year, int month) { return FirstCellDay(core::LocalDayNumber({year, month, 1})); }

}  // namespace tovarin::month

TOVARIN_SCRIPT_SIGNATURE(ktl_Script_sc_ob_year_process_drawing) {
    (void)self, (void)other, (void)argc, (void)args;
    const std::vector<ShownCourse> courses = SidebarCourses();
    const double earliest = NumberField(FirstInstance(kObjectPersistentEvents), "earliest_course_date");
    ForEachWith(Num(kObjectYear), [&](CInstance* year) {
        const double viewStart = NumberField(year, "view_start_date"_held);
        std::vector<ShownCourse> sorted = courses;
        std::stable_sort(sorted.begin(), sorted.end(),
                         [](const ShownCourse& a, const ShownCourse& b) { return a.start < b.start; });
        const auto lanes = LaneCourses(sorted, viewStart);
        ZVRValue fill = Array({});
        for (int k = kYearSlots - 1; k >= 0; --k) {
            ZVRValue slot = Array({});
            for (int j = int(lanes[k].size()) - 1; j >= 0; --j)
                SetElement(slot, j, lanes[k][j] < 0 ? Num(kFreeLane) : sorted[lanes[k][j]].record);
            SetElement(fill, k, slot);
        }
        SetField(year, "calendar_fill", fill);
        const ScaledSkew skew = ScaleSkew(SkewSamples(courses, viewStart, earliest));
        std::vector<double> counts(kYearSlots, 0);
        CountEvents(counts, viewStart);
        CountPlannedWork(counts, viewStart);
        SetField(year, "calendar_fill_1", NumberArray(counts));
        SetField(year, "calendar_fill_2", NumberArray(skew.value));
        SetField(year, "calendar_fill_2_min", Num(skew.low));
        SetField(year, "calendar_fill_2_max", Num(skew.high));
    });
    return result;
}
TOVARIN_GLOBAL_SCRIPT(sc_ob_year_process_drawing)

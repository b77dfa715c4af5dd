#include "app/scheduler/SchedulerData.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "app/core/AppIndices.h"

using namespace tovarin::gml;

namespace tovarin::scheduler {

namespace {

long g_listsMade = 0;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

int Compare(double a, double b) { return ZVCompareNumbers(a, b); }

}  // namespace

double Num(const ZVRValue& value) {
    double out = kNaN;
    return NumberOf(value, &out) ? out : kNaN;
}

ZVRValue Val(double number) { return ZVRValue{number}; }

bool Eq(double a, double b) { return Compare(a, b) == 0; }
bool Ne(double a, double b) { return Compare(a, b) != 0; }
bool Lt(double a, double b) { return Compare(a, b) == -1; }
bool Le(double a, double b) {
    const int c = Compare(a, b);
    return c == -1 || c == 0;
}
bool Gt(double a, double b) { return Compare(a, b) == 1; }
bool Ge(double a, double b) { return Compare(a, b) >= 0; }

ZVRValue Get(const ZVRValue& instance, const char* name) { return InstanceVariable(instance, name); }

void Set(const ZVRValue& instance, const char* name, const ZVRValue& value) {
    SetInstanceVariable(instance, name, value);
}

ZVRValue IdOf(CInstance* instance) { return BuiltinVariable("id", instance); }

ZVRValue FirstOf(int object) {
    if (Number(Call(g_Func_instance_number, {Val(object)})) < 1) return Val(-4);
    return Call(g_Func_instance_find, {Val(object), Val(0)});
}

bool Exists(const ZVRValue& instance) { return InstanceOf(instance) != nullptr; }

std::vector<ZVRValue> Courses() {
    std::vector<ZVRValue> courses;
    ForEachInstance(kObjectCourse, [&](const ZVRValue& course) { courses.push_back(course); });
    return courses;
}

std::vector<ZVRValue> CourseHolders() {
    std::vector<ZVRValue> holders;
    if (Number(BuiltinVariable("room"), -1) == kRoomCourseEditor) {
        const ZVRValue controller = FirstOf(kObjectPersistent);
        if (Exists(controller)) holders.push_back(controller);
    }
    for (const ZVRValue& course : Courses()) holders.push_back(course);
    return holders;
}

double Column(const ZVRValue& row, int column) {
    if (column < Length(row)) return Num(Element(row, column));
    switch (column) {
        case 2: {
            // A new row's estimated time is the preferences' default weight.
            const double weight = GlobalExists("default_time_weight") ? Num(Global("default_time_weight")) : 30;
            return std::isnan(weight) ? 30 : weight;
        }
        case 3:
        case 6:
        case 9:
        case 11:
            return -1;
        default:
            return 0;
    }
}

int Weekday(double date) { return int(Number(Call(g_Func_date_get_weekday, {Val(date)}))); }

bool WeekdayOff(const ZVRValue& weekdays, double date) {
    const int day = Weekday(date);
    if (day < 0 || day >= Length(weekdays)) return false;
    return Truthy(Element(weekdays, day));
}

std::vector<Event> ImpactfulEvents() {
    std::vector<Event> events;
    const ZVRValue holder = FirstOf(kObjectPersistentEvents);
    if (!Exists(holder)) return events;
    const ZVRValue rows = Get(holder, "calendar_event");
    const int count = Length(rows);
    for (int r = 0; r < count; ++r) {
        const ZVRValue row = Element(rows, r);
        if (Length(row) < 7) continue;
        const double startDate = Num(Element(row, 0));
        if (Eq(startDate, -1)) continue;
        const ZVRValue calendar = Element(row, 6);
        if (Exists(calendar)) {
            if (Truthy(Get(calendar, "google"))) continue;
            if (TextOf(Get(calendar, "unique_id")) == "neutral") continue;
        }
        events.push_back({startDate, Num(Element(row, 1)), Num(Element(row, 2)), Num(Element(row, 3))});
    }
    return events;
}

std::vector<double> SoundBreaks(const ZVRValue& breaks) {
    std::vector<std::pair<double, double>> pairs;
    const int count = Length(breaks);
    for (int i = 0; i + 1 < count; i += 2) {
        const double start = Num(Element(breaks, i));
        const double end = Num(Element(breaks, i + 1));
        // A pair that is not two numbers, or runs backwards, is no break.
        if (!(start < end)) continue;
        pairs.emplace_back(start, end);
    }
    std::stable_sort(pairs.begin(), pairs.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<double> sound;
    for (const auto& [start, end] : pairs) {
        if (!sound.empty() && start <= sound.back()) {
            sound.back() = std::max(sound.back(), end);
            continue;
        }
        sound.push_back(start);
        sound.push_back(end);
    }
    return sound;
}

ZVRValue ListCreate() {
    ++g_listsMade;
    return Call(g_Func_ds_list_create, {});
}

void ListDestroy(const ZVRValue& list) { Call(g_Func_ds_list_destroy, {list}); }

int ListSize(const ZVRValue& list) { return int(Number(Call(g_Func_ds_list_size, {list}))); }

double ListAt(const ZVRValue& list, int pos) { return Num(Call(g_Func_ds_list_find_value, {list, Val(pos)})); }

void ListSet(const ZVRValue& list, int pos, double value) { Call(g_Func_ds_list_set, {list, Val(pos), Val(value)}); }

void ListInsert(const ZVRValue& list, int pos, double value) {
    Call(g_Func_ds_list_insert, {list, Val(pos), Val(value)});
}

void ListDelete(const ZVRValue& list, int pos) { Call(g_Func_ds_list_delete, {list, Val(pos)}); }

void ListAdd(const ZVRValue& list, double value) { Call(g_Func_ds_list_add, {list, Val(value)}); }

void ListCopy(const ZVRValue& destination, const ZVRValue& source) { Call(g_Func_ds_list_copy, {destination, source}); }

void DestroyLists(const ZVRValue& array) {
    const int count = Length(array);
    for (int i = 0; i < count; ++i) {
        const ZVRValue list = Element(array, i);
        double handle = -1;
        // Only what a pass stored there: a list handle. The number 0 that a
        // gap in a grown array holds is a list only when the pass put it there.
        if (NumberOf(list, &handle) && handle >= 0) ListDestroy(list);
    }
}

long ListsMade() { return g_listsMade; }

}  // namespace tovarin::scheduler

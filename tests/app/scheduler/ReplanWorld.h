// Builds the objects the re-planning scripts read inside a harness run:
// the account data holder with its planning range, courses with rows and
// planned pieces, the sidebar's order and the free time of each day.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "app/core/AppIndices.h"
#include "app/core/Calls.h"
#include "runtime/world/RoomChangeCode.h"
#include "tests/app/core/scripts/SceneCalls.h"

namespace replantest {

using namespace apptest::scene;

constexpr int kSelector = 6, kCourse = 20, kDayBlockPartial = 25, kDayBlock = 26, kDaysBottom = 27, kDays = 29,
              kMonthChip = 49, kMonth = 51, kEvents = 53, kController = 54, kStatement = 73;

// The account data holder's Create loads the account and asks for the room
// its view file names; these scenes stay in the room they build, so that
// request is dropped.
inline ZVRValue Create(int object, const char* layer = "la_9") {
    const ZVRValue made = apptest::Builtin("instance_create_layer", {N(0), N(0), Text(layer), N(object)});
    if (object == kEvents) New_Room = kRoomChangeNone;
    return made;
}
inline ZVRValue Var(const ZVRValue& who, const char* name) { return InstanceVariable(who, name); }
inline void SetVar(const ZVRValue& who, const char* name, const ZVRValue& v) { SetInstanceVariable(who, name, v); }
inline ZVRValue Controller() { return apptest::Builtin("instance_find", {N(kController), N(0)}); }

inline ZVRValue List(const std::vector<double>& values) {
    const ZVRValue list = apptest::Builtin("ds_list_create");
    for (double v : values) apptest::Builtin("ds_list_add", {list, N(v)});
    return list;
}
inline ZVRValue Numbers(const std::vector<double>& values) {
    ZVRValue a = Array({});
    for (size_t i = 0; i < values.size(); ++i) tovarin::rt::SetElement(a, int(i), N(values[i]));
    return a;
}
inline std::vector<double> NumbersOf(const ZVRValue& array) {
    std::vector<double> out;
    for (int i = 0; i < Length(array); ++i) out.push_back(Number(Element(array, i), -999));
    return out;
}
// A task progress list as the course rows keep it.
inline ZVRValue Progress(const std::vector<bool>& done) {
    const ZVRValue list = apptest::Builtin("ds_list_create");
    for (bool d : done) apptest::Builtin("ds_list_add", {list, ZVRValue::Bool(d)});
    const ZVRValue text = apptest::Builtin("ds_list_write", {list});
    apptest::Builtin("ds_list_destroy", {list});
    return text;
}

// A course row: 14 columns, no dates, no grade.
struct Row {
    std::string title = "Essay";
    std::string description;
    double estimate = 60;
    double due = -1;
    std::vector<bool> tasks;
    double planned = -1;
    double grade = -1;
};
inline ZVRValue RowValue(const Row& r) {
    return Array({Text(r.title), Text(r.description), N(r.estimate), N(r.due), N(0), Progress(r.tasks), N(-1), N(0),
                  Text(""), N(r.grade), Text(""), N(r.planned), N(0), N(0)});
}

// The account data holder with the planning range [first, last] and one
// free list per day (each day the same free intervals).
inline ZVRValue MakeEvents(double first, double last, const std::vector<double>& free) {
    const ZVRValue events = Create(kEvents);
    SetVar(events, "earliest_course_date", N(first));
    SetVar(events, "latest_course_date", N(last));
    ZVRValue lists = Array({});
    for (int d = 0; d <= int(last - first); ++d) tovarin::rt::SetElement(lists, d, List(free));
    SetVar(events, "time_free_array", lists);
    return events;
}

// A course whose days hold `free` (one list per day of the range) at weight 1.
inline ZVRValue MakeCourse(const std::vector<Row>& rows, int days, const std::vector<double>& free) {
    const ZVRValue course = Create(kCourse);
    ZVRValue content = Array({});
    for (size_t i = 0; i < rows.size(); ++i) tovarin::rt::SetElement(content, int(i), RowValue(rows[i]));
    SetVar(course, "course_content", content);
    SetVar(course, "course_name", Text("Maths"));
    SetVar(course, "schedule_type", Text("automatic"));
    SetVar(course, "show", ZVRValue::Bool(true));
    SetVar(course, "order", N(0));
    SetVar(course, "days_to_get_back_on_track", N(0));
    ZVRValue lists = Array({}), weights = Array({});
    for (int d = 0; d < days; ++d) {
        tovarin::rt::SetElement(lists, d, List(free));
        tovarin::rt::SetElement(weights, d, N(1));
    }
    SetVar(course, "time_free_array", lists);
    SetVar(course, "time_free_array_skew", weights);
    return course;
}

// Planned pieces of each row: (day, fraction done by its end, minutes).
struct Piece {
    double day, fraction, minutes;
};
inline void SetPieces(const ZVRValue& course, const std::vector<std::vector<Piece>>& rows) {
    ZVRValue days = Array({}), fractions = Array({}), minutes = Array({}), dates = Array({});
    for (size_t r = 0; r < rows.size(); ++r) {
        std::vector<double> d, f, m;
        for (const Piece& p : rows[r]) d.push_back(p.day), f.push_back(p.fraction), m.push_back(p.minutes);
        tovarin::rt::SetElement(days, int(r), Numbers(d));
        tovarin::rt::SetElement(fractions, int(r), Numbers(f));
        tovarin::rt::SetElement(minutes, int(r), Numbers(m));
        tovarin::rt::SetElement(dates, int(r), N(d.empty() ? -1 : d.back()));
    }
    SetVar(course, "course_ai_percents_day", days);
    SetVar(course, "course_ai_percents", fractions);
    SetVar(course, "course_ai_percents_time", minutes);
    SetVar(course, "course_ai_dates", dates);
}

// The sidebar listing the courses in this order.
inline ZVRValue MakeSidebar(const std::vector<ZVRValue>& courses) {
    ZVRValue selector = Find(kSelector, 0);
    if (Number(selector, -4) < 0) selector = Create(kSelector);
    ZVRValue list = Array({});
    for (size_t i = 0; i < courses.size(); ++i)
        tovarin::rt::SetElement(list, int(i), Array({N(1), Text("course"), courses[i]}));
    SetVar(selector, "list", list);
    return selector;
}

inline double Column(const ZVRValue& course, int row, int column) {
    return Number(Element(Element(Var(course, "course_content"), row), column), -999);
}

}  // namespace replantest

// The days room with course-work blocks made as the program makes them: a
// course of fixture rows planned by a full re-plan under a fixed clock in
// UTC, and the gestures' user events sent to every block with the pointer
// placed and the press point set.
#pragma once

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "tests/app/days/EventBoxScene.h"
#include "tests/app/scheduler/SchedulerScene.h"

namespace blockscene {

using namespace boxscene;
using schedtest::json;

constexpr int kPartial = 25, kBlock = 26, kSelector = 6;
constexpr double kColour = 0x40A0E0;

// A course row: name, description, estimate, due date, mark weight,
// progress (one flag per task), second date, grade.
struct Item {
    std::string name = "Essay";
    std::string description = "";
    double estimate = 120, due = -1, weight = 0;
    std::vector<bool> tasks = {};
    double second = -1, grade = -1;

    Item& Due(double d) { return due = d, *this; }
    Item& Tasks(std::vector<bool> t) { return tasks = std::move(t), *this; }
    Item& Text(std::string t) { return description = std::move(t), *this; }
    Item& Estimate(double m) { return estimate = m, *this; }
    Item& Completed(double d) { return second = d, *this; }
    Item& Grade(double g, double w) { return grade = g, weight = w, *this; }
};
inline Item Named(std::string name) {
    Item i;
    i.name = std::move(name);
    return i;
}

inline ZVRValue ProgressText(const std::vector<bool>& done) {
    const ZVRValue list = apptest::Builtin("ds_list_create");
    for (bool d : done) apptest::Builtin("ds_list_add", {list, B(d)});
    const ZVRValue text = apptest::Builtin("ds_list_write", {list});
    apptest::Builtin("ds_list_destroy", {list});
    return text;
}

inline ZVRValue TaskText(size_t n) {
    const ZVRValue list = apptest::Builtin("ds_list_create");
    for (size_t i = 0; i < n; ++i) apptest::Builtin("ds_list_add", {list, Text("task " + std::to_string(i + 1))});
    const ZVRValue text = apptest::Builtin("ds_list_write", {list});
    apptest::Builtin("ds_list_destroy", {list});
    return text;
}

inline ZVRValue RowOf(const Item& i) {
    return Array({tovarin::rt::Text(i.name), tovarin::rt::Text(i.description), N(i.estimate), N(i.due), N(i.weight),
                  ProgressText(i.tasks), N(i.second), N(0), Text(""), N(i.grade), TaskText(i.tasks.size()), N(-1), N(0),
                  N(0)});
}

// A shown course of the rows, planned from `first` to `last`, the only one
// in the sidebar.
inline ZVRValue MakeCourse(const std::vector<Item>& items, double first, double last, const char* type = "automatic") {
    const ZVRValue course = schedtest::Course(type, first, last);
    ZVRValue content = Array({});
    for (size_t r = 0; r < items.size(); ++r) tovarin::rt::SetElement(content, int(r), RowOf(items[r]));
    Set(course, "course_content", content);
    Set(course, "course_name", Text("Biology"));
    Set(course, "color", N(kColour));
    Set(course, "show", B(true));
    Set(course, "order", N(0));
    Set(course, "days_to_get_back_on_track", N(0));
    const ZVRValue selector = Count(kSelector) > 0 ? First(kSelector) : Make(kSelector);
    Set(selector, "list", Array({Array({N(1), Text("course"), course})}));
    return course;
}

// Enters the days room (1 or 7 days) on today with an empty scheduler scene;
// returns the first shown day.
inline double EnterPlanner(const HarnessFrames& frames, int days) {
    const double first = EnterDays(frames, days);
    schedtest::NewScene();
    tovarin::rt::SetGlobal("course_drag", Array({}));
    return first;
}

inline void Replan(const HarnessFrames& frames) {
    apptest::Script(ktl_Script_sc_ai_change, {B(true), B(true)});
    frames(2);
}

inline std::vector<ZVRValue> All(int object) {
    std::vector<ZVRValue> out;
    for (int i = 0; i < Count(object); ++i) out.push_back(Find(object, i));
    return out;
}
// The full block (not a partial one) of a row, -4 when none.
inline ZVRValue BlockOfRow(int row) {
    for (const ZVRValue& b : All(kBlock))
        if (Num(b, "object_index") == kBlock && Num(b, "course_item") == row) return b;
    return N(-4);
}
inline std::vector<ZVRValue> PartialsOfRow(int row) {
    std::vector<ZVRValue> out;
    for (const ZVRValue& b : All(kPartial))
        if (Num(b, "course_item") == row) out.push_back(b);
    return out;
}

inline double Cell(const ZVRValue& course, int row, int column) {
    return Number(tovarin::rt::Element(tovarin::rt::Element(Get(course, "course_content"), row), column), -999);
}

// A gesture's user event to every block (partial ones included), with the
// pointer at (mx, my).
inline void SendBlocks(int event, double mx, double my) {
    char actions[256];
    std::snprintf(actions, sizeof actions,
                  R"([{"user_event": {"object": "ob_day_course_event", "all": true, "event": %d,)"
                  R"( "mouse_x": %.3f, "mouse_y": %.3f}}])",
                  event, mx, my);
    Harness_Act(actions);
}

// The pointer moved as real input, taken in by the next frame.
inline void PointerAt(double x, double y) {
    Harness_Act("[{\"pointer\": [" + std::to_string(x) + ", " + std::to_string(y) + "]}]");
}

// The block's rectangle on screen: area position plus its content position.
struct Screen {
    double x = 0, y = 0, w = 0, h = 0;
};
inline Screen OnScreen(const ZVRValue& block) {
    const ZVRValue area = First(kDaysBottom);
    return {Num(area, "x") + Num(block, "x"), Num(area, "y") + Num(block, "y"), Num(block, "w"), Num(block, "h")};
}

}  // namespace blockscene

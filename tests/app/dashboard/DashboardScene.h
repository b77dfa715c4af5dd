// The dashboard room as its tests build it: entering room 9 through its real
// start, the screen's events run by hand, the sidebar's student rows, and a
// stand-in for the scripts other subsystems build (each view's data, the
// filter captions, the grade write-back) that records every call.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "app/core/AppIndices.h"
#include "app/core/Calls.h"
#include "app/core/Scripts.h"
#include "app/dashboard/Dashboard.h"
#include "tests/app/core/scripts/SceneCalls.h"
#include "tests/app/harness/Harness.h"

namespace dashscene {

using namespace apptest::scene;
using tovarin::rt::SetElement;
using tovarin::rt::SetGlobal;

constexpr int kButton = 4, kSidebar = 6, kCheckbox = 10, kDashboard = 21, kInfo = 44, kPersistent = 54, kScrollbar = 57,
              kStudent = 62, kPanel = 63, kTextLine = 64, kViewPicker = 71;

inline ZVRValue Make(int object, const char* layer = "la_9") {
    return apptest::Builtin("instance_create_layer", {N(0), N(0), Text(layer), N(object)});
}
inline std::string Str(const ZVRValue& who, const char* name) { return TextOf(InstanceVariable(who, name)); }
inline bool Alive(const ZVRValue& who) { return tovarin::dashboard::Exists(who); }

inline ZVRValue Screen() { return First(kDashboard); }
inline ZVRValue Panel() { return Get(Screen(), "surface_scrollable_id"); }
inline ZVRValue ViewButton(int i) { return Element(Get(Screen(), "list_of_buttons"), i); }

// Runs an event routine of an instance as the frame would.
inline void RunEvent(tovarin::rt::ScriptFn routine, const ZVRValue& who) {
    tovarin::rt::ForEachWith(who, [&](CInstance* i) { tovarin::rt::RunScript(routine, i); });
}
inline void Layout() { RunEvent(ktl_Object_ob_dashboard_Other_10, Screen()); }
inline void Step() { RunEvent(ktl_Object_ob_dashboard_Step_0, Screen()); }

// Room 9 through its real start; with no account the screen waits.
inline void EnterDashboard(const HarnessFrames& frames) {
    apptest::Builtin("room_goto", {N(kRoomDashboard)});
    frames(2);
}

// Selected: primary text on an accent fill framed in accent.
inline bool Selected(const ZVRValue& button) {
    const double accent = Number(Global("accent")), primary = Number(Global("primary"));
    return Num(button, "color") == primary && Num(button, "outline") == accent &&
           Num(button, "color_background") == accent;
}
inline bool Unselected(const ZVRValue& button) {
    return Num(button, "color") == Number(Global("accent")) && Num(button, "outline") == -1 &&
           Num(button, "color_background") == -1;
}

// One call of a stood-in script: its name and its arguments as texts.
struct NamedCall {
    std::string name;
    std::vector<std::string> args;
    bool operator==(const NamedCall&) const = default;
};
inline std::vector<NamedCall> g_calls;
// For each call: whether the dashboard was the other instance.
inline std::vector<bool> g_others;
// The counts the filter captions show: needs marking and overdue.
inline int g_needsMarking = 0, g_overdue = 0;

inline std::string Show(const ZVRValue& v) {
    if (KIND_OF(&v) == KIND_STRING) return TextOf(v);
    const double n = Number(v, -999);
    return n == double(long(n)) ? std::to_string(long(n)) : std::to_string(n);
}

// The name of each script the dashboard runs through its runner.
inline const char* NameOf(tovarin::rt::ScriptFn script) {
    static const std::pair<tovarin::rt::ScriptFn, const char*> kNames[] = {
        {ktl_Script_sc_dashboard_progress_data, "sc_dashboard_progress_data"},
        {ktl_Script_sc_dashboard_today_data, "sc_dashboard_today_data"},
        {ktl_Script_sc_dashboard_grades_data, "sc_dashboard_grades_data"},
        {ktl_Script_sc_dashboard_assignments_data, "sc_dashboard_assignments_data"},
        {ktl_Script_sc_dashboard_assignments_button_titles, "sc_dashboard_assignments_button_titles"},
        {ktl_Script_sc_push_grade_to_student, "sc_push_grade_to_student"},
    };
    for (const auto& [function, name] : kNames)
        if (function == script) return name;
    return "(another script)";
}

inline ZVRValue Recording(tovarin::rt::ScriptFn script, CInstance* self, CInstance* other,
                          std::initializer_list<ZVRValue> args) {
    const char* name = NameOf(script);
    g_others.push_back(other == tovarin::rt::FirstInstance(kDashboard));
    NamedCall call{name, {}};
    for (const ZVRValue& a : args) call.args.push_back(Show(a));
    g_calls.push_back(call);
    if (std::string(name) == "sc_dashboard_assignments_button_titles") {
        const ZVRValue buttons = tovarin::rt::InstanceVariable(tovarin::rt::Me(self), "filter_buttons_array");
        const std::string titles[] = {"All (3)", "Not Marked (1)", "Marked (2)",
                                      "Overdue (" + std::to_string(g_overdue) + ")",
                                      "Needs Marking (" + std::to_string(g_needsMarking) + ")"};
        for (int i = 0; i < Length(buttons) && i < 5; ++i) Set(Element(buttons, i), "text", Text(titles[i]));
    }
    return ZVRValue{};
}

inline int Calls(const std::string& name) {
    int n = 0;
    for (const NamedCall& c : g_calls) n += c.name == name;
    return n;
}

// Stands in for the other subsystems' scripts for the runs of its scope.
struct StandIns {
    StandIns() {
        g_calls.clear();
        g_others.clear();
        g_needsMarking = g_overdue = 0;
    }
    ~StandIns() { tovarin::dashboard::SetScriptRunner(nullptr); }
    HarnessStartHook hook{[] { tovarin::dashboard::SetScriptRunner(Recording); }};
};

// Sidebar rows for the student records, as the sidebar lists them.
inline void ListStudents(const std::vector<ZVRValue>& records) {
    ZVRValue rows = Array({});
    for (size_t i = 0; i < records.size(); ++i)
        SetElement(rows, int(i), Array({Get(records[i], "name"), N(0), records[i]}));
    Set(First(kSidebar), "list", rows);
}

inline ZVRValue Student(const std::string& username, bool shown, double colour) {
    const ZVRValue record = Make(kStudent);
    Set(record, "username", Text(username));
    Set(record, "name", Text(username));
    Set(record, "show", B(shown));
    Set(record, "color", N(colour));
    return record;
}

}  // namespace dashscene

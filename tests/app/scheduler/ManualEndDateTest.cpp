// The course editor's preview of the last planned day of the edited course.
#include <gtest/gtest.h>

#include <string>

#include "app/core/Scripts.h"
#include "runtime/core/code/ContextStack.h"
#include "runtime/core/code/Exception.h"
#include "runtime/core/code/FunctionTable.h"
#include "tests/app/core/scripts/ScriptCalls.h"
#include "tests/app/harness/CourseRoomPage.h"
#include "tests/app/harness/Harness.h"
#include "tests/app/scheduler/SchedulerScene.h"

namespace {
namespace ManualEndDateTestLocal {

using namespace schedtest;
using apptest::Builtin;
using apptest::Script;
using tovarin::rt::Array;
using tovarin::rt::SetInstanceVariable;
using tovarin::rt::Text;
using tovarin::rt::TextOf;
constexpr double M = kMonday;  // Monday 1 January 2024
constexpr int kCourseEditor = 16;

// The editor showing a course of the given type from Monday, with rows of
// the given minutes; its copy is handed over by its user event 4.
ZVRValue Editor(const char* type, const json& minutes, double end = M + 30) {
    const ZVRValue editor = Builtin("instance_create_layer", {N(0), N(0), Text("la_9"), N(kCourseEditor)});
    SetJson(editor, "schedule_type", type);
    SetJson(editor, "course_start", M);
    SetJson(editor, "course_end", end);
    SetJson(editor, "course_end_time", 960);
    SetJson(editor, "course_weekdays", json::parse("[true,false,false,false,false,false,true]"));
    SetJson(editor, "course_assignments_per_day", 1);
    ZVRValue rows = Array({});
    int i = 0;
    for (const json& m : minutes) tovarin::rt::SetElement(rows, i++, Row(m.get<double>()));
    SetInstanceVariable(editor, "list", rows);
    return editor;
}

// The course editor room with a fresh scene; the sidebar order and the
// course being edited as the sidebar records them.
void Open(const HarnessFrames& frames) {
    Builtin("room_goto", {N(8)});
    frames(2);
    // The planning reaches every editor: only the test's own is wanted.
    apptest::TakeDownCoursePage(frames);
    NewScene();
    SetJson({}, "month_3", json::parse(R"(["Jan","Feb","Mar","Apr","May","Jun","Jul","Aug","Sep","Oct","Nov","Dec"])"));
}

void Order(const std::vector<ZVRValue>& courses, const ZVRValue& edited) {
    ZVRValue order = Array({});
    int i = 0;
    for (const ZVRValue& c : courses) tovarin::rt::SetElement(order, i++, c);
    SetInstanceVariable(Controller(), "list_of_courses_in_order", order);
    SetInstanceVariable(Controller(), "course_id", edited);
}

std::string EndText() { return TextOf(Script(ktl_Script_sc_get_manual_end_date_text_for_ce)); }

TEST(ManualEndDate, TheCopysLastPlannedDayInShortForm) {
    std::string three, ten, automatic;
    json automaticDays;
    Harness_Run("{}", [&](const HarnessFrames& frames) {
        Open(frames);
        const ZVRValue other = Course("manual", M, M + 30);
        Order({other}, N(-4));
        // One row a day on weekdays: Monday to Wednesday, then to the Friday after.
        Editor("manual", json::parse("[60,60,60]"));
        three = EndText();
        Builtin("instance_destroy", {N(kCourseEditor)});
        Editor("manual", json::parse("[60,60,60,60,60,60,60,60,60,60]"));
        ten = EndText();
        Builtin("instance_destroy", {N(kCourseEditor)});
        // An automatic copy plans up to its own end, on its own working days:
        // with Wednesday off, no work lands on Wednesday.
        const ZVRValue editor = Editor("automatic", json::parse("[600]"), M + 4);
        SetJson(editor, "course_weekdays", json::parse("[true,false,false,true,false,false,true]"));
        automatic = EndText();
        automaticDays = Var(Controller(), "course_ai_percents_day");
    });
    EXPECT_EQ(three, "Jan 3, 2024");
    EXPECT_EQ(ten, "Jan 12, 2024");
    EXPECT_EQ(automatic, "Jan 5, 2024");
    ASSERT_EQ(automaticDays.size(), 1u);
    EXPECT_FALSE(automaticDays[0].empty());
    for (const json& day : automaticDays[0]) EXPECT_NE(day.get<double>(), M + 2);
}

// Each row takes a whole school day, so the course planned first gets Monday.
TEST(ManualEndDate, AnEditedCourseIsPlannedAtItsPlaceAndANewOneLast) {
    std::string edited, created;
    json savedDates;
    Harness_Run("{}", [&](const HarnessFrames& frames) {
        Open(frames);
        const ZVRValue saved = Course("manual", M, M + 30, json::parse("[[420,-1,-1],[420,-1,-1]]"));
        const ZVRValue later = Course("manual", M, M + 30, json::parse("[[420,-1,-1]]"));
        SetJson(saved, "course_ai_dates", "not planned");
        Editor("manual", json::parse("[420]"));
        Order({saved, later}, saved);
        edited = EndText();
        savedDates = Var(saved, "course_ai_dates");
        Order({saved, later}, N(123456));
        created = EndText();
    });
    EXPECT_EQ(edited, "Jan 1, 2024");
    EXPECT_EQ(savedDates, "not planned");
    // Last, after the saved course (Monday, Tuesday) and the other (Wednesday).
    EXPECT_EQ(created, "Jan 4, 2024");
}

TEST(ManualEndDate, AnEmptyEditorGivesNoDateBeforeAnythingIsPlanned) {
    std::string text = "unset";
    json left;
    Harness_Run("{}", [&](const HarnessFrames& frames) {
        Open(frames);
        Course("manual", M, M + 30, json::parse("[[60,-1,-1]]"));
        SetJson(Controller(), "time_left_in_schedule", "untouched");
        Editor("manual", json::array());
        text = EndText();
        left = Var(Controller(), "time_left_in_schedule");
    });
    EXPECT_EQ(text, "");
    EXPECT_EQ(left, "untouched");
}

void Failing(RValue&, CInstance*, CInstance*, int, RValue*) { throw ZVKTLException("planning failed"); }

TEST(ManualEndDate, AScriptErrorWhilePlanningGivesNoDateAndTheProgramGoesOn) {
    std::string text = "unset";
    int depthBefore = -1, depthAfter = -2;
    bool running = false;
    Harness_Run("{}", [&](const HarnessFrames& frames) {
        Open(frames);
        Editor("manual", json::parse("[60]"));
        Order({}, N(-4));
        int id = -1;
        ASSERT_TRUE(Code_Function_Find("instance_destroy", &id));
        const char* name = nullptr;
        void* original = nullptr;
        int argc = 0;
        Code_Function_GET_the_function(id, &name, &original, &argc);
        Function_Replace("instance_destroy", Failing);
        depthBefore = g_ContextStackTop;
        text = EndText();
        depthAfter = g_ContextStackTop;
        Function_Replace("instance_destroy", reinterpret_cast<BuiltinFn>(original));
        frames(2);
        running = true;
    });
    EXPECT_EQ(text, "");
    EXPECT_EQ(depthAfter, depthBefore);
    EXPECT_TRUE(running);
}

}  // namespace ManualEndDateTestLocal
}  // namespace

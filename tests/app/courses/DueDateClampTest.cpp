// The due-date clamp on plain day numbers: the nearest due dates above and
// below a row bound it, the course's first day always, its last day only
// for a course not planned by hand; crossed bounds give the upper one.
#include <gtest/gtest.h>

#include <vector>

#include "app/core/Calls.h"
#include "app/core/Scripts.h"
#include "tests/app/core/scripts/ScriptCalls.h"
#include "tests/app/harness/Harness.h"

namespace {
namespace DueDateClampTestLocal {

using namespace tovarin::rt;

constexpr int kCourse = 20;
constexpr double kNone = -1;

struct Case {
    const char* name;
    const char* type;
    std::vector<double> dues;  // slot 3 of each row
    int row;
    double date, expected;
};

TEST(DueDateClamp, TheNeighbouringDueDatesAndTheCourseDatesBoundADate) {
    // The course runs from day 100 to day 200.
    const Case cases[] = {
        {"alone, before the start", "automatic", {kNone}, 0, 50, 100},
        {"alone, after the end", "automatic", {kNone}, 0, 250, 200},
        {"alone, inside", "automatic", {kNone}, 0, 150, 150},
        {"by hand: no upper bound", "manual", {kNone}, 0, 250, 250},
        {"by hand: still the start", "manual", {kNone}, 0, 50, 100},
        {"by hand: a later due date bounds", "manual", {kNone, 160}, 0, 250, 160},
        {"between rows 0 and 3, row 1 undated: low", "automatic", {120, kNone, 130, 170}, 2, 110, 120},
        {"between rows 0 and 3, row 1 undated: high", "automatic", {120, kNone, 130, 170}, 2, 190, 170},
        {"between rows 0 and 3, row 1 undated: inside", "automatic", {120, kNone, 130, 170}, 2, 140, 140},
        {"row 1 between rows 0 and 2", "automatic", {120, kNone, 170}, 1, 180, 170},
        {"crossed: an earlier row after a later one", "automatic", {180, kNone, 140}, 1, 160, 140},
        {"crossed: an earlier row after the end", "automatic", {220, kNone}, 1, 150, 200},
        {"the row's own date plays no part", "automatic", {kNone, 190, kNone}, 1, 110, 110},
        {"a row past the end reads the rows above", "automatic", {130}, 5, 120, 130},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        double got = 0;
        Harness_Run("{}", [&](const HarnessFrames&) {
            const ZVRValue course = Call(g_Func_instance_create_layer, {Num(0), Num(0), Text("la_10"), Num(kCourse)});
            SetInstanceVariable(course, "course_start", Num(100));
            SetInstanceVariable(course, "course_end", Num(200));
            SetInstanceVariable(course, "schedule_type", Text(c.type));
            ZVRValue content = Array({});
            for (size_t i = 0; i < c.dues.size(); ++i)
                SetElement(content, int(i), Array({Text("A"), Text(""), Num(30), Num(c.dues[i])}));
            SetInstanceVariable(course, "course_content", content);
            got = Number(apptest::Script(ktl_Script_sc_due_date_clamp, {Num(c.date), course, Num(c.row)}));
        });
        EXPECT_EQ(got, c.expected);
    }
}

}  // namespace DueDateClampTestLocal
}  // namespace

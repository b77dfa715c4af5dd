// A click on a block's Completed box in the week view while the blocks are
// made again under it: a course copy taken in from the service (a grade the
// teacher gave) re-plans the week and replaces every block. The press and
// the release are real input, the take-in the program's own (the
// controller's step reads a placed course file, as after the beat's
// download); the click must tick the box of the same assignment in the
// block that stands there now, whichever step the take-in falls in.
#include <gtest/gtest.h>

#include <ctime>
#include <string>
#include <vector>

#include "app/core/DayChange.h"
#include "app/storage/CourseFileForm.h"
#include "app/sync/PlacedCourses.h"
#include "tests/app/days/CourseBlockScene.h"

namespace {

using namespace blockscene;

constexpr int kCheckbox = 10, kTaskList = 17;
constexpr const char* kAccount = "ann@school.org";
constexpr const char* kCourseId = "c1";
constexpr int kGradeColumn = 9, kProgressColumn = 5;
// Both blocks stand in one day's column: the clicked one on top, so that
// the grade line the take-in adds to the one below moves nothing under the
// pointer.
constexpr int kClickedRow = 0, kGradedRow = 1;

void Act(const std::string& actions) { Harness_Act(actions); }
void Steps(int n) {
    if (n > 0) Act("[{\"steps\": " + std::to_string(n) + "}]");
}

// The centre of the Completed box of the row's block, as it stands now.
struct Point {
    double x = -1, y = -1;
};
Point CompletedBox(int row) {
    const ZVRValue block = BlockOfRow(row);
    if (Number(block) < 0) return {};
    const ZVRValue list = Get(block, "tasks_id");
    if (Num(list, "object_index") != kTaskList) return {};
    const ZVRValue box = tovarin::rt::Element(Get(list, "checkbox_list"), 0);
    if (Num(box, "object_index") != kCheckbox) return {};
    return {Num(box, "x") + Num(box, "h") / 2, Num(box, "y") + Num(box, "h") / 2};
}

// The done flags stored in a row's progress.
std::vector<double> Flags(const ZVRValue& course, int row) {
    const ZVRValue text =
        tovarin::rt::Element(tovarin::rt::Element(Get(course, "course_content"), row), kProgressColumn);
    const ZVRValue list = apptest::Builtin("ds_list_create");
    apptest::Builtin("ds_list_read", {list, text});
    std::vector<double> flags;
    const int n = int(Number(apptest::Builtin("ds_list_size", {list})));
    for (int i = 0; i < n; ++i) flags.push_back(Number(apptest::Builtin("ds_list_find_value", {list, N(i)}), -1));
    apptest::Builtin("ds_list_destroy", {list});
    return flags;
}

void WriteFile(const std::string& path, const std::string& text) {
    const ZVRValue file = apptest::Builtin("file_text_open_write", {Text(path)});
    apptest::Builtin("file_text_write_string", {file, Text(text)});
    apptest::Builtin("file_text_close", {file});
}

// The signed-in student's copy of the course as the service holds it once
// the teacher graded a row, placed in her folder and noted as a download
// places it: the controller's next step takes it in.
void PlaceGradedCopy(const ZVRValue& course, double grade) {
    const double before = Cell(course, kGradedRow, kGradeColumn);
    const auto setGrade = [&](double value) {
        ZVRValue rows = Get(course, "course_content");
        ZVRValue row = tovarin::rt::Element(rows, kGradedRow);
        tovarin::rt::SetElement(row, kGradeColumn, N(value));
        tovarin::rt::SetElement(rows, kGradedRow, row);
        Set(course, "course_content", rows);
    };
    setGrade(grade);
    const ZVRValue map = tovarin::storage::CourseFileMap(tovarin::rt::InstanceOf(course), course, true);
    const std::string text = TextOf(apptest::Builtin("json_encode", {map}));
    apptest::Builtin("ds_map_destroy", {map});
    setGrade(before);
    const std::string path = std::string(kAccount) + "/" + kCourseId + ".course";
    WriteFile(path, text);
    tovarin::sync::NoteCoursePlaced(tovarin::rt::InstanceOf(First(kPersistent)), path);
}

// The controller's day check reads the run's day (a Thursday), not the
// machine's: a day check that found another day would re-plan by itself.
std::time_t RunsNoon() { return std::time_t(1767268800); }
struct DayCheckOnTheRunsClock {
    DayCheckOnTheRunsClock() { tovarin::core::SetDayCheckClock(RunsNoon); }
    ~DayCheckOnTheRunsClock() { tovarin::core::SetDayCheckClock(nullptr); }
    DayCheckOnTheRunsClock(const DayCheckOnTheRunsClock&) = delete;
    DayCheckOnTheRunsClock& operator=(const DayCheckOnTheRunsClock&) = delete;
};

struct Outcome {
    double grade = -9;
    std::vector<double> clicked, other;
};

// The student's week with two blocks; a press on the top one's Completed
// box, `pressToTakeIn` steps before the step whose controller takes in the
// graded copy (0: the press's own step), and the release `takeInToRelease`
// steps after it (1: the very next step).
Outcome ClickAcrossTakeIn(int pressToTakeIn, int takeInToRelease) {
    Outcome out;
    Harness_Run(kThursdayNoon, [&](const HarnessFrames& frames) {
        const double S = EnterPlanner(frames, 7);
        tovarin::rt::SetGlobal("accounts",
                               Array({Array({Text(""), Text("Ann"), B(true), Text(kAccount), Text("pw")})}));
        apptest::Builtin("directory_create", {Text(kAccount)});
        PointerAt(0, 0);
        const ZVRValue course = MakeCourse(
            {Named("Titration").Due(S + 4).Tasks({false}), Named("Lab report").Due(S + 5).Tasks({false})}, S, S + 30);
        Set(course, "unique_id", Text(kCourseId));
        // Today is planned already: the controller's day check re-plans nothing.
        Set(First(kPersistent), "today_last", N(GlobalNum("today")));
        const DayCheckOnTheRunsClock sameDay;
        Replan(frames);
        frames(4);
        const Point at = CompletedBox(kClickedRow);
        ASSERT_GT(at.x, 0);
        PointerAt(at.x, at.y);
        Steps(2);
        const ZVRValue blockBefore = BlockOfRow(kClickedRow);
        // The press, then the steps up to the take-in's, whose controller
        // step (after the mouse events) reads the copy and re-plans.
        Act(R"([{"button_down": "left"}])");
        if (pressToTakeIn == 0) PlaceGradedCopy(course, 87);
        Steps(1);
        for (int i = 1; i <= pressToTakeIn; ++i) {
            if (i == pressToTakeIn) PlaceGradedCopy(course, 87);
            Steps(1);
        }
        ASSERT_FALSE(Truthy(apptest::Builtin("instance_exists", {blockBefore}))) << "the take-in made the blocks again";
        Steps(takeInToRelease - 1);
        Act(R"([{"button_up": "left"}, {"steps": 3}])");
        out.grade = Cell(course, kGradedRow, kGradeColumn);
        out.clicked = Flags(course, kClickedRow);
        out.other = Flags(course, kGradedRow);
    });
    return out;
}

TEST(CourseBlockClick, AClickAcrossTheTakeInOfAGradeTicksTheSameAssignment) {
    struct Case {
        int pressToTakeIn, takeInToRelease;
    };
    // The press in the take-in's step or before it; the release in the
    // step right after the take-in, or later.
    for (const Case c : {Case{0, 1}, Case{0, 2}, Case{0, 7}, Case{1, 1}, Case{3, 1}, Case{6, 1}, Case{2, 3}}) {
        SCOPED_TRACE("press " + std::to_string(c.pressToTakeIn) + " steps before the take-in, release " +
                     std::to_string(c.takeInToRelease) + " after");
        const Outcome o = ClickAcrossTakeIn(c.pressToTakeIn, c.takeInToRelease);
        EXPECT_EQ(o.grade, 87) << "the teacher's grade was taken in";
        EXPECT_EQ(o.clicked, std::vector<double>{1}) << "the clicked assignment is ticked";
        EXPECT_EQ(o.other, std::vector<double>{0}) << "and no other";
    }
}

}  // namespace

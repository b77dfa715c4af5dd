// A course pushed to a student: the editor's working copy written as a
// course file into the student's folder with every task unticked and no
// row completed, the teacher's generator file copied along, both queued
// under the student's account (the generator file first); and the names
// and failures that write and queue nothing.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "tests/app/core/scripts/ScriptCalls.h"
#include "tests/app/courseeditor/EditorScene.h"
#include "tests/app/harness/SaveArea.h"

namespace {

using namespace editortest;
using nlohmann::json;
using Texts = std::vector<std::string>;

constexpr int kStudent = 62;
// A debug run, so that reports through `sc_corrupt` reach the messages.
constexpr const char* kRun = R"({"m_height": 16, "tz": "UTC0", "debug": true})";
constexpr double kStampAtStart = 202600043200;  // 2026-01-01 12:00 UTC, the harness's clock

// A row of 14 values with its task list, progress and completion.
ZVRValue CourseRow(const std::string& name, const ZVRValue& tasks, const ZVRValue& progress, double completed,
                   double grade) {
    return Array({Text(name), Text(name + " & notes"), Num(45), Num(46010), Num(3), progress, Num(completed), Num(1),
                  Text("carried"), Num(grade), tasks, Num(2), Num(0), Num(1)});
}

struct Push {
    bool pushed = false;
    Texts queue, messages;
    json expectedRows;  // the rows as the working copy held them
    std::string falses3, falses2, weekdays, tasks3;
};

// Signs Ann in, makes the student, sets the controller's working copy to
// the rows and pushes the file to the student; with `openFails` no text
// file can be opened for writing.
Push RunPush(const std::string& username, const std::string& file, const std::vector<ZVRValue>& (*rows)(),
             bool openFails = false) {
    Push out;
    Harness_Run(kRun, [&](const HarnessFrames&) {
        std::optional<apptest::BuiltinSpy> noWrites;
        if (openFails) noWrites.emplace("file_text_open_write");
        SignInAnn();
        const ZVRValue student = Make(kStudent, "la_9");
        Put(student, "username", Text(username));
        Put(student, "password", Text("pw9"));
        const ZVRValue controller = Controller();
        ZVRValue content = Array({});
        for (const ZVRValue& r : rows()) SetElement(content, Length(content), r);
        Put(controller, "course_content", content);
        Put(controller, "course_name", Text("Biology"));
        Put(controller, "course_description", Text("Cells"));
        Put(controller, "course_start", Num(46000));
        Put(controller, "course_end", Num(46030));
        Put(controller, "course_assignments_per_day", Num(2));
        Put(controller, "schedule_type", Text("manual"));
        Put(controller, "days_to_get_back_on_track", Num(4));
        Put(controller, "course_weekdays",
            Array({Bool(true), Bool(false), Bool(false), Bool(false), Bool(false), Bool(false), Bool(true)}));
        Put(controller, "course_start_time", Num(0.5));
        Put(controller, "course_end_time", Num(0.75));
        out.pushed = Truthy(RunScript(ktl_Script_sc_push_course_to_student, nullptr, {Text(file), student}));
        const ZVRValue queue = Field(controller, "upload_array");
        for (int i = 0; i < Length(queue); ++i) out.queue.push_back(TextOf(Element(queue, i)));
        out.messages = Harness_Messages();
        out.falses3 = TextOf(ListText({Bool(false), Bool(false), Bool(false)}));
        out.falses2 = TextOf(ListText({Bool(false), Bool(false)}));
        out.tasks3 = TextOf(ListText({Text("read"), Text("draw"), Text("write")}));
        out.weekdays =
            TextOf(ListText({Bool(true), Bool(false), Bool(false), Bool(false), Bool(false), Bool(false), Bool(true)}));
    });
    return out;
}

const std::vector<ZVRValue>& TwoRows() {
    static std::vector<ZVRValue> rows;
    rows = {CourseRow("Lab 1", ListText({Text("read"), Text("draw"), Text("write")}),
                      ListText({Bool(true), Bool(true), Bool(false)}), 46012, 80),
            CourseRow("Lab 2", ListText({Text("")}), ListText({Bool(true)}), -1, -1)};
    return rows;
}
const std::vector<ZVRValue>& NoRows() {
    static std::vector<ZVRValue> rows;
    rows = {};
    return rows;
}

const std::string kTeacherAg = R"({"sync_time":[1],"sizes":[1,20,false]})";

TEST(PushCourse, TheStudentGetsTheWorkingCopyWithNothingTickedAndTheGeneratorFileFirst) {
    SaveArea area;
    area.Write(std::string(kAccount) + "/c1.ag", kTeacherAg);
    const Push push = RunPush("kid@school.org", "c1.course", TwoRows);
    ASSERT_TRUE(push.pushed);
    EXPECT_EQ(push.queue, (Texts{"kid@school.org(pw9)/c1.ag", "kid@school.org(pw9)/c1.course"}));
    EXPECT_EQ(area.Read("kid@school.org/c1.ag"), kTeacherAg);

    const json file = json::parse(area.Read("kid@school.org/c1.course"));
    EXPECT_EQ(file["sync_time"], json::array({kStampAtStart}));
    EXPECT_EQ(file["share"], json::array({true}));
    ASSERT_EQ(file["content"].size(), 2u);
    const json first = file["content"]["0"], second = file["content"]["1"];
    // Fourteen values, the teacher's planned day and minutes (2, 0, 1 in the
    // working copy) written as not planned: the student has not planned the
    // course, so no day of it is overdue yet.
    ASSERT_EQ(first.size(), 14u) << first.dump();
    ASSERT_EQ(second.size(), 14u) << second.dump();
    EXPECT_EQ(first[7], 1) << "the completion time passes on";
    EXPECT_EQ(std::vector<json>(first.begin() + 11, first.end()), (std::vector<json>{0, 0, 0}));
    EXPECT_EQ(first[0], "Lab 1");
    EXPECT_EQ(first[1], "Lab 1 & notes") << "no text is escaped";
    EXPECT_EQ(first[5], push.falses3) << "one false per task";
    EXPECT_EQ(first[6], -1);
    EXPECT_EQ(first[9], 80) << "grades pass on";
    EXPECT_EQ(first[8], "carried");
    EXPECT_EQ(first[10], push.tasks3) << "the tasks pass on";
    EXPECT_EQ(second[0], "Lab 2");
    EXPECT_EQ(second[6], -1);
    EXPECT_EQ(second[9], -1);
    EXPECT_EQ(file["settings"]["main"],
              json::array({"Biology", "Cells", 46000, 46030, 2, "manual", 4, push.weekdays, 0.5, 0.75}));
    EXPECT_TRUE(push.messages.empty());
}

TEST(PushCourse, WithoutTheTeachersGeneratorFileOnlyTheCourseGoesAndNoRowsWriteAnEmptyContent) {
    SaveArea area;
    const Push push = RunPush("kid", "c1.course", NoRows);
    ASSERT_TRUE(push.pushed);
    EXPECT_EQ(push.queue, Texts{"kid(pw9)/c1.course"});
    EXPECT_FALSE(area.Has("kid/c1.ag"));
    const json file = json::parse(area.Read("kid/c1.course"));
    EXPECT_TRUE(file["content"].is_object());
    EXPECT_TRUE(file["content"].empty());
    EXPECT_EQ(file["settings"]["main"].size(), 10u);
}

// Each row's progress counts its own tasks: an unreadable progress text
// takes nothing from the row before it.
const std::vector<ZVRValue>& DamagedProgress() {
    static std::vector<ZVRValue> rows;
    rows = {CourseRow("A", ListText({Text("a"), Text("b"), Text("c")}), Text("not a list"), -1, -1),
            CourseRow("B", ListText({Text("a"), Text("b")}), Text("not a list"), -1, -1)};
    return rows;
}

TEST(PushCourse, AnUnreadableProgressIsClearedToOneFalsePerTaskOfItsOwnRow) {
    SaveArea area;
    const Push push = RunPush("kid", "c1.course", DamagedProgress);
    ASSERT_TRUE(push.pushed);
    const json file = json::parse(area.Read("kid/c1.course"));
    EXPECT_EQ(file["content"]["0"][5], push.falses3);
    EXPECT_EQ(file["content"]["1"][5], push.falses2);
}

// Names that would leave the student's folder, or name another kind of
// file, write and queue nothing, and say so.
TEST(PushCourse, ANameThatIsNotAPlainNameWritesAndQueuesNothing) {
    struct Case {
        std::string username, file;
    };
    const std::vector<Case> cases = {
        {"", "c1.course"},    {"../kid", "c1.course"}, {".kid", "c1.course"},
        {"a/b", "c1.course"}, {"a\\b", "c1.course"},   {"kid", "../c1.course"},
        {"kid", "c1.txt"},    {"kid", ".course"},      {"kid", "x/c1.course"},
    };
    for (const Case& c : cases) {
        SaveArea area;
        area.Write(std::string(kAccount) + "/c1.ag", kTeacherAg);
        const Push push = RunPush(c.username, c.file, TwoRows);
        EXPECT_FALSE(push.pushed) << c.username << " " << c.file;
        EXPECT_TRUE(push.queue.empty()) << c.username << " " << c.file;
        ASSERT_EQ(push.messages.size(), 1u) << c.username << " " << c.file;
        EXPECT_NE(push.messages[0].find("refused course share"), std::string::npos) << push.messages[0];
        EXPECT_FALSE(area.Has("kid/c1.course"));
        EXPECT_FALSE(area.Has("kid/c1.ag"));
    }
}

// A course file that cannot be opened for writing: nothing is written,
// copied or queued, and the failure is reported.
TEST(PushCourse, ACourseFileThatCannotBeOpenedWritesAndQueuesNothing) {
    SaveArea area;
    area.Write(std::string(kAccount) + "/c1.ag", kTeacherAg);
    const Push push = RunPush("kid", "c1.course", TwoRows, true);
    EXPECT_FALSE(push.pushed);
    EXPECT_TRUE(push.queue.empty());
    EXPECT_EQ(push.messages, Texts{"The calendar data is corrupt: failed course share event"});
    EXPECT_FALSE(area.Has("kid/c1.course"));
    EXPECT_FALSE(area.Has("kid/c1.ag"));
}

// The course as the editor holds it: planned by the teacher (a day and its
// minutes in the last three values of each row), one row graded, nothing
// ticked.
ZVRValue PlannedRows() {
    ZVRValue first = Row("Lab 1", 46030);
    SetElement(first, 10, ListText({Text("read"), Text("draw"), Text("write")}));
    SetElement(first, 5, ListText({Bool(false), Bool(false), Bool(false)}));
    SetElement(first, 9, Num(80));
    SetElement(first, 11, Num(46004));
    SetElement(first, 12, Num(540));
    SetElement(first, 13, Num(600));
    ZVRValue second = Row("Lab 2");
    SetElement(second, 11, Num(46006));
    SetElement(second, 12, Num(600));
    SetElement(second, 13, Num(645));
    return Rows({first, second});
}

struct SharedAgain {
    std::string comparison, stateAfterPush, stateOnReopening;
    json studentRow, studentEnd, teacherEnd;
};

// The teacher's course saved, the Share page opened, Bo's button pressed;
// then the page is left and opened again, as the teacher would.
SharedAgain PushThroughTheSharePage(SaveArea& area) {
    SharedAgain out;
    Harness_Run(kRun, [&](const HarnessFrames& frames) {
        const ZVRValue bo = Make(kStudent, "la_9");
        Put(bo, "name", Text("Bo"));
        Put(bo, "username", Text("bo@school.org"));
        Put(bo, "password", Text("pw9"));
        Put(bo, "courses", Array({}));
        // The course from the harness's today (1 January 2026) on.
        const ZVRValue course = EnterCourseRoom(frames, PlannedRows(), 46023, 46060);
        RunScript(ktl_Script_sc_save_courses, nullptr);
        const ZVRValue tabs = First(kViewPicker);
        const auto page = [&](double selection) {
            Put(tabs, "selection_was", Field(tabs, "selection"));
            Put(tabs, "selection", Num(selection));
            UserEvent(tabs, 1);
            frames(2);
        };
        const auto state = [&] {
            const ZVRValue rows = Field(First(63), "share_id");
            return TextOf(Element(Element(rows, 0), 2));
        };
        page(3);
        Put(Element(Element(Field(First(63), "share_id"), 0), 1), "pressed", Bool(true));
        frames(2);
        out.stateAfterPush = state();
        // The course planned and saved, as the editor's OK does: the plan
        // of a course planned by hand also moves its end to its last day.
        RunScript(ktl_Script_sc_ai_set_course_dates_manual, InstanceOf(course));
        RunScript(ktl_Script_sc_save_courses, nullptr);
        out.teacherEnd = json::parse(area.Read(std::string(kAccount) + "/c1.course"))["settings"]["main"][3];
        page(0);
        page(3);
        out.stateOnReopening = state();
        out.comparison =
            TextOf(RunScript(ktl_Script_sc_courses_are_identical, nullptr,
                             {Text(std::string(kAccount) + "/c1.course"), Text("bo@school.org/c1.course")}));
    });
    const json copy = json::parse(area.Read("bo@school.org/c1.course"));
    out.studentRow = copy["content"]["0"];
    out.studentEnd = copy["settings"]["main"][3];
    return out;
}

// A course shared a moment ago is the teacher's course: the copy holds
// every value of each row, and the Share page, opened again, says "Shared".
// The teacher's plan is the teacher's own: the copy holds no plan (the last
// three values of a row), and the comparison leaves the plan out on both
// sides, the end of a course planned by hand (the plan's last day) too.
TEST(PushCourse, ACourseSharedAMomentAgoIsStillShownAsShared) {
    SaveArea area;
    const SharedAgain shared = PushThroughTheSharePage(area);
    EXPECT_EQ(shared.stateAfterPush, "Shared");
    EXPECT_NE(shared.teacherEnd, shared.studentEnd) << "the teacher's plan moved the course's end";
    EXPECT_EQ(shared.comparison, "");
    EXPECT_EQ(shared.stateOnReopening, "Shared");
    ASSERT_EQ(shared.studentRow.size(), 14u) << shared.studentRow.dump();
    EXPECT_EQ(shared.studentRow[9], 80);
    EXPECT_EQ(shared.studentRow[11], 0) << "no planned day of the teacher's";
    EXPECT_EQ(shared.studentRow[12], 0);
    EXPECT_EQ(shared.studentRow[13], 0);
}

}  // namespace

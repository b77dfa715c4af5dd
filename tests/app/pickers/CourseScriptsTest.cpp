// The course scripts a confirmed question calls: deleting the open course
// (both removals posted whether or not the list file exists, its entry out
// of the list file, its files gone, the saved view entered), the rows an
// import and a generation write, and the student deletion's request made
// from the record before it goes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/core/AppIndices.h"
#include "shared/ServiceDefaults.h"
#include "tests/app/harness/SaveArea.h"
#include "tests/app/pickers/CourseRoom.h"

namespace {

using namespace pickertest;

constexpr const char* kFonts = R"({"m_height": 20})";
const std::string kKey = std::string(tovarin::shared::kServiceAccessKey);
const std::string kFolder = std::string(kAccount) + "/";

struct Deleted {
    std::vector<std::string> removals;
    std::string list;
    int queued = -1;
    bool course = true, courseFile = true, generatorFile = true;
    double room = -1;
};

constexpr const char* kListFile = R"({"sync_time":[20260010000],"order":["x","c1","y"],)"
                                  R"("colors":[1,2,3],"bars":[0,1,0],"visible":[true,false,true]})";

Deleted DeleteCourse(const std::string& listFile) {
    SaveArea area;
    area.Write(kFolder + "c1.course", "{}");
    area.Write(kFolder + "c1.ag", "patterns");
    if (!listFile.empty()) area.Write(kFolder + "ccs.info", listFile);
    Deleted d;
    Harness_Run(kFonts, [&](const HarnessFrames& frames) {
        const CourseRoom r = OpenCourseRoom(frames, 0);
        SetField(Controller(), "upload_array", Array({}));
        Pointer pointer;
        pointer.ClickOn(Field(Question("delete_course"), "button_0"));
        d.removals = Posted("/php/sync.php?");
        d.queued = Length(FieldOf(InstanceOf(Controller()), "upload_array"));
        d.course = Alive(r.course);
        frames(2);
        d.room = Number(BuiltinVariable("room"));
        // Read before the program's end, where the month's sidebar saves its own rows.
        d.list = area.Read(kFolder + "ccs.info");
    });
    d.courseFile = area.Has(kFolder + "c1.course");
    d.generatorFile = area.Has(kFolder + "c1.ag");
    return d;
}

TEST(DeleteCourse, BothRemovalsArePostedTheListLosesTheEntryAndTheFilesGo) {
    const Deleted d = DeleteCourse(kListFile);
    const std::string account = std::string(kAccount) + "(" + kPassword + ")/";
    ASSERT_GE(d.removals.size(), 2u);
    EXPECT_EQ(d.removals[0], "action=remove&url=" + account + "c1.course&key=" + kKey);
    EXPECT_EQ(d.removals[1], "action=remove&url=" + account + "c1.ag&key=" + kKey);
    // The second of three entries leaves each list; the others keep their order.
    EXPECT_NE(d.list.find(R"("order":["x","y"])"), std::string::npos) << d.list;
    EXPECT_NE(d.list.find(R"("colors":[1.0,3.0])"), std::string::npos) << d.list;
    EXPECT_NE(d.list.find(R"("bars":[0.0,0.0])"), std::string::npos) << d.list;
    EXPECT_NE(d.list.find(R"("visible":[1.0,1.0])"), std::string::npos) << d.list;
    // The other members, the stamp included, are written back unchanged,
    // and the list is not queued for the service.
    EXPECT_NE(d.list.find(R"("sync_time":[20260010000)"), std::string::npos) << d.list;
    EXPECT_EQ(d.queued, 0);
    EXPECT_FALSE(d.course);
    EXPECT_FALSE(d.courseFile);
    EXPECT_FALSE(d.generatorFile);
    EXPECT_EQ(d.room, 6);  // the saved calendar view, the month
}

// Without the list file the service is still told, so the course cannot
// come back at the next sign-in.
TEST(DeleteCourse, WithoutTheListFileTheRemovalsAreStillPosted) {
    const Deleted d = DeleteCourse("");
    ASSERT_GE(d.removals.size(), 2u);
    EXPECT_NE(d.removals[0].find("c1.course"), std::string::npos);
    EXPECT_NE(d.removals[1].find("c1.ag"), std::string::npos);
    EXPECT_FALSE(d.courseFile);
    EXPECT_EQ(d.room, 6);
}

// An id present twice loses only its first place, in every list; a list
// file that does not hold the course, or is no JSON object, stays as it was.
TEST(DeleteCourse, OnlyTheFirstPlaceOfTheCourseLeavesTheList) {
    const Deleted twice = DeleteCourse(R"({"sync_time":[7],"order":["c1","x","c1"],"colors":[1,2,3],"bars":[4,5,6]})");
    EXPECT_NE(twice.list.find(R"("order":["x","c1"])"), std::string::npos) << twice.list;
    EXPECT_NE(twice.list.find(R"("colors":[2.0,3.0])"), std::string::npos) << twice.list;
    EXPECT_NE(twice.list.find(R"("bars":[5.0,6.0])"), std::string::npos) << twice.list;
    EXPECT_EQ(twice.list.find("visible"), std::string::npos) << "a missing member stays missing";
    for (const std::string& untouched :
         {std::string(R"({"sync_time":[7],"order":["x"],"colors":[1]})"), std::string("not json at all")}) {
        const Deleted d = DeleteCourse(untouched);
        EXPECT_EQ(d.list, untouched);
        EXPECT_EQ(d.removals.size(), 2u);
        EXPECT_FALSE(d.courseFile);
    }
}

// A generated row has the preview's texts and numbers, no due date,
// progress or grade, and one progress flag per non-empty task.
TEST(GenerateAssignments, EachPreviewedAssignmentBecomesARowWithItsTasks) {
    json row, tasks, progress;
    double selection = -1;
    Harness_Run(kFonts, [&](const HarnessFrames& frames) {
        const CourseRoom r = OpenCourseRoom(frames, 1);
        // On the Generate page no editor is left: the one the Edit page
        // then builds is the only one whose copy the controller keeps.
        Call(g_Func_instance_destroy, {r.editor});
        const ZVRValue preview = Make(2, 0, 0, "la_10");
        SetField(preview, "list", Array({Array({Text("Essay 1"), Text("About it"), Text(""), Text("45"), Text("2")})}));
        SetField(preview, "list_tasks_no_wrap",
                 Array({Array({Text(""), Text(""), Text("GsQsKv[OKXC]Plan GsQsKv[OKXC]GsQsKv[OKXC]Write")})}));
        SetField(r.tabs, "assignment_preview_id", preview);
        Pointer pointer;
        pointer.ClickOn(Field(Question("generate_assignments"), "button_0"));
        const ZVRValue content = Field(Controller(), "course_content");
        const ZVRValue first = Element(content, 0);
        for (int i = 0; i < Length(first); ++i) {
            const ZVRValue v = Element(first, i);
            row.push_back(KIND_OF(&v) == KIND_STRING ? json(TextOf(v)) : json(Number(v)));
        }
        selection = FieldNumber(r.tabs, "selection");
        // The two lists in their written form, read back.
        for (auto [column, into] : {std::pair{10, &tasks}, std::pair{5, &progress}}) {
            const ZVRValue list = Call(g_Func_ds_list_create, {});
            Call(g_Func_ds_list_read, {list, Element(first, column)});
            for (int i = 0; i < Number(Call(g_Func_ds_list_size, {list})); ++i) {
                const ZVRValue v = Call(g_Func_ds_list_find_value, {list, Num(i)});
                into->push_back(KIND_OF(&v) == KIND_STRING ? json(TextOf(v)) : json(Truthy(v)));
            }
            Call(g_Func_ds_list_destroy, {list});
        }
    });
    ASSERT_EQ(row.size(), 14u);
    EXPECT_EQ(row[0], "Essay 1");
    EXPECT_EQ(row[2], 45);
    EXPECT_EQ(row[3], -1);
    EXPECT_EQ(row[4], 2);
    EXPECT_EQ(row[9], -1);
    // The empty parts between separators are dropped; one false flag per task.
    EXPECT_EQ(tasks, json({"Plan ", "Write"}));
    EXPECT_EQ(progress, json({false, false}));
    EXPECT_EQ(selection, 0);
}

// The request is made from the record before the record goes: it carries
// the student's name and password after the teacher's.
TEST(DeleteStudent, TheRequestCarriesTheRecordsCredentialsAndTheRecordAndRowGo) {
    std::vector<std::string> bodies;
    double records = -1;
    bool firstGone = false;
    Harness_Run(kFonts, [&](const HarnessFrames& frames) {
        GotoRoom(frames, kRoomDashboard);
        SignIn("teacher@example.org", "secret12");
        std::vector<ZVRValue> students;
        for (const char* name : {"teacher@example.org#kim", "teacher@example.org#lee"}) {
            const ZVRValue s = Make(kStudent, 0, 0, "la_9");
            SetField(s, "username", Text(name));
            SetField(s, "password", Text("pw-" + std::string(name).substr(20)));
            students.push_back(s);
        }
        const ZVRValue sidebar = Call(g_Func_instance_find, {Num(kSidebar), Num(0)});
        SetField(sidebar, "list",
                 Array({Array({Text("kim"), Num(0), students[0]}), Array({Text("lee"), Num(0), students[1]})}));
        const ZVRValue q = Question("delete student");
        SetField(q, "selected_temp", Num(1));
        Pointer pointer;
        pointer.ClickOn(Field(q, "button_0"));
        // Only the removal: the dashboard asks for the students' files too.
        for (const std::string& body : Posted("/php/students.php?"))
            if (body.rfind("action=remove_student&", 0) == 0) bodies.push_back(body);
        records = Count(kStudent);
        firstGone = !Alive(students[1]);
    });
    EXPECT_EQ(bodies, (std::vector<std::string>{"action=remove_student&teacher_url=teacher@example.org(secret12)"
                                                "&student_url=teacher@example.org#lee(pw-lee)&key=" +
                                                kKey}));
    EXPECT_EQ(records, 1);
    EXPECT_TRUE(firstGone);
}

}  // namespace

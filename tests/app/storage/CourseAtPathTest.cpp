// A course file at a path given in full: the open course written where the
// controller says, unqueued; a record read from any path.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "tests/app/harness/Harness.h"
#include "tests/app/harness/SaveArea.h"
#include "tests/app/storage/AccountFilesSupport.h"

namespace {

using namespace accountfiles;
using apptest::Builtin;
using apptest::BuiltinSpy;
using apptest::Script;
using tovarin::rt::InstanceVariable;

// It is a double because it is passed as a runtime number; ForEachInstance needs the cast to int.
constexpr double kCourse = 20;

json Course(const ZVRValue& c) {
    json out;
    for (const char* name : {"unique_id", "course_start_time", "course_end_time", "course_content", "course_name"})
        out[name] = ToJson(InstanceVariable(c, name));
    return out;
}

// Records come in the order the runtime visits them, so a caller that compares several has to sort
// them first.
std::vector<json> Courses() {
    std::vector<json> out;
    tovarin::rt::ForEachInstance(int(kCourse), [&](const ZVRValue& c) { out.push_back(Course(c)); });
    return out;
}

// The row under "0" has nine values, fewer than a full row's fourteen, and "main" has ten, the
// last two being the day's start and end times.
const char* const kFile = R"({"share":[true],"content":{"0":["n","d",1,2,3,"p",4,5,"t"]},)"
                          R"("settings":{"main":["Name","",46000,46030,1,"manual",0,"2F01000000000000",480,720]}})";

// The account folder and the extension are dropped and deeper folders stay: "u1/sub/k4.course"
// gives "sub/k4". Two files with the same name in different folders therefore keep distinct ids.
TEST(CourseAtPath, TheIdIsThePathAfterItsFirstFolder) {
    SaveArea area;
    area.Write("u1/k4.course", kFile);
    area.Write("u1/sub/k4.course", kFile);
    std::vector<json> read;
    Harness_Run("{}", [&](const HarnessFrames&) {
        Script(ktl_Script_sc_load_course_for_dashboard, {Text("u1/k4.course")});
        Script(ktl_Script_sc_load_course_for_dashboard, {Text("u1/sub/k4.course")});
        read = Courses();
    });
    ASSERT_EQ(read.size(), 2u);
    std::vector<std::string> ids{read[0]["unique_id"], read[1]["unique_id"]};
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(ids, (std::vector<std::string>{"k4", "sub/k4"}));
    // Both files hold the same text, so both records must match. The nine row values keep their
    // places and five nulls fill up to fourteen, whereas sc_load_courses puts a 0 into the eighth
    // column of such a row.
    for (const json& c : read) {
        // Ten values in "main": the stored day times.
        EXPECT_EQ(c["course_start_time"], 480);
        EXPECT_EQ(c["course_end_time"], 720);
        // No older layouts here: a nine-value row leaves the rest undefined.
        EXPECT_EQ(c["course_content"], json::parse(R"([["n","d",1,2,3,"p",4,5,"t",null,null,null,null,null]])"));
    }
}

// A path without a file is passed over silently, while an absolute path is refused with a message.
// Neither leaves a record behind.
TEST(CourseAtPath, AMissingOrUnsafePathMakesNoRecord) {
    SaveArea area;
    std::vector<std::string> shown;
    double records = -1;
    Harness_Run(R"({"debug": true})", [&](const HarnessFrames&) {
        // The spy has to exist before the scripts run, and its calls are copied out while it is
        // still alive.
        BuiltinSpy message("show_message");
        Script(ktl_Script_sc_load_course_for_dashboard, {Text("u1/none.course")});
        Script(ktl_Script_sc_load_course_for_dashboard, {Text("/etc/passwd")});
        shown = message.Calls();
        records = tovarin::rt::Number(Builtin("instance_number", {N(kCourse)}));
    });
    EXPECT_EQ(records, 0);
    EXPECT_EQ(shown, std::vector<std::string>{"The calendar data is corrupt: refused path /etc/passwd"});
}

TEST(CourseAtPath, OnlyTheOpenCourseGoesToTheGivenPathUnqueued) {
    SaveArea area;
    std::vector<std::string> queued;
    std::string after;
    Harness_Run("{}", [&](const HarnessFrames&) {
        SignIn("ann@x.org", "pw");
        // Emptied after the sign-in, so that whatever is queued later comes from the save under
        // test.
        ClearQueue();
        // The row already has the full fourteen values. It is used twice so that the file must
        // hold a second row under the key "1".
        const json row = json::parse(R"(["a","b",1,2,3,"c",4,5,"d",6,"e",7,8,9])");
        const ZVRValue open = Builtin("instance_create_layer", {N(0), N(0), Text("la_10"), N(kCourse)});
        tovarin::rt::SetInstanceVariable(open, "unique_id", Text("k7"));
        tovarin::rt::SetInstanceVariable(open, "course_content", FromJson(json::array({row, row})));
        const ZVRValue other = Builtin("instance_create_layer", {N(0), N(0), Text("la_10"), N(kCourse)});
        tovarin::rt::SetInstanceVariable(other, "unique_id", Text("k8"));
        // course_id picks the instance to write and course_file says where. The second course, k8,
        // is there to show that the script does not write every record.
        tovarin::rt::SetInstanceVariable(Controller(), "course_id", open);
        tovarin::rt::SetInstanceVariable(Controller(), "course_file", Text("shared/k7.course"));
        Script(ktl_Script_sc_save_course_for_dashboard);
        queued = Queue();
        // Read before the second save, this shows that the script itself empties course_file once
        // the course is written.
        after = tovarin::rt::TextOf(InstanceVariable(Controller(), "course_file"));
        // The same course through the account's own writer.
        Builtin("instance_destroy", {other});
        Script(ktl_Script_sc_save_courses);
    });
    EXPECT_TRUE(queued.empty());
    EXPECT_EQ(after, "");
    EXPECT_FALSE(area.Has("shared/k8.course"));
    json atPath = json::parse(area.Read("shared/k7.course")), own = json::parse(area.Read("ann@x.org/k7.course"));
    EXPECT_EQ(atPath["content"]["1"].size(), 14u);
    // The two files are written one after the other and may carry different stamps, so the stamp
    // is left out of the comparison.
    atPath.erase("sync_time");
    own.erase("sync_time");
    EXPECT_EQ(atPath, own);
}

// A course record exists but course_id is -4, the runtime's value for no instance, so the script
// must not fall back on whatever course it can find. The requested path also stays set, unlike
// after a successful save.
TEST(CourseAtPath, NoOpenCourseWritesNothing) {
    SaveArea area;
    std::string after;
    Harness_Run("{}", [&](const HarnessFrames&) {
        Builtin("instance_create_layer", {N(0), N(0), Text("la_10"), N(kCourse)});
        tovarin::rt::SetInstanceVariable(Controller(), "course_id", N(-4));
        tovarin::rt::SetInstanceVariable(Controller(), "course_file", Text("shared/x.course"));
        Script(ktl_Script_sc_save_course_for_dashboard);
        after = tovarin::rt::TextOf(InstanceVariable(Controller(), "course_file"));
    });
    EXPECT_FALSE(area.Has("shared/x.course"));
    EXPECT_EQ(after, "shared/x.course");
}

}  // namespace

// The name a student chose in the first sign-in wizard, reaching the
// teacher's dashboard: the student's newer "account.info" fetched with the
// students' files renames the record and its sidebar row, the marking
// list's heading shows it, and the teacher's sidebar file keeps it for the
// next time the students are listed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/core/AppIndices.h"
#include "app/sync/ServerReplies.h"
#include "tests/app/dashboardpanels/AssignmentsScene.h"

namespace {

using namespace assignmentscene;
using tovarin::rt::TextOf;

// The service's reply handed to the controller's HTTP event.
void Reply(const std::string& text) {
    const ZVRValue map = apptest::Builtin("ds_map_create");
    apptest::Builtin("ds_map_set", {map, Text("id"), N(100000)});
    apptest::Builtin("ds_map_set", {map, Text("status"), N(0)});
    apptest::Builtin("ds_map_set", {map, Text("result"), Text(text)});
    apptest::Builtin("ds_map_set", {map, Text("http_status"), N(200)});
    tovarin::sync::AnswerHttpResult(tovarin::rt::FirstInstance(kObjectPersistent), map);
    apptest::Builtin("ds_map_destroy", {map});
}

TEST(StudentName, TheNameAStudentChoseReachesTheTeachersDashboard) {
    SaveArea area;
    std::string record, row, heading, sidebarFile;
    Harness_Run(kFixture, [&](const HarnessFrames& frames) {
        Scene s{area, {}, {}};
        s.Enter(frames);
        s.File("ann@q.org/account.info", R"({"sync_time":[100],"main":[false,"","","ann@q.org","x","1"]})");
        s.File("ann@q.org/math.course", Course("Math", {Row("Essay", 1, Flags({0}), -1, s.today)}));
        s.Make({{"ann@q.org", "ann@q.org", 255}});
        Reply("DOWNLOAD_STUDENT_FILES:ann@q.org(c2):account.info,");
        std::vector<HarnessRequest> gets;
        for (const HarnessRequest& r : Harness_Requests())
            if (r.kind == "get_file" && !r.answered) gets.push_back(r);
        ASSERT_EQ(gets.size(), 1u);
        Harness_Answer(gets[0].id,
                       HarnessReply{200, 0, R"({"sync_time":[200],"main":[false,"Ann Lee","","ann@q.org","x","1"]})"});
        frames(2);
        const ZVRValue student = First(kStudent);
        record = TextOf(Get(student, "name"));
        row = TextOf(Element(Element(Get(First(kSidebar), "list"), 0), 0));
        // The end of the download built the dashboard's own views: the
        // marking panel of the test is pointed at again.
        Set(s.dashboard, "surface_scrollable_id", s.panel);
        s.Gather();
        s.Filter("all");
        apptest::BuiltinSpy text("draw_text", true);
        tovarin::rt::RunScript(ktl_Script_sc_draw_dashboard_assignments, tovarin::rt::InstanceOf(s.panel),
                               {s.panel, N(0)});
        if (!text.Calls().empty()) heading = text.Calls()[0];
        sidebarFile = area.Read(std::string(kAccount) + "/ss.info");
    });
    EXPECT_EQ(record, "Ann Lee");
    EXPECT_EQ(row, "Ann Lee");
    EXPECT_NE(heading.find("Ann Lee"), std::string::npos) << heading;
    EXPECT_NE(sidebarFile.find("Ann Lee"), std::string::npos) << sidebarFile;
}

}  // namespace

// The dashboard against the real web service (tovarin-server on 127.0.0.1,
// a port of its own): a teacher with two students, each with a sidebar
// colour file and a course on the service, enters the dashboard; once the
// students' files are in, the screen is built once, opens on the schedule
// and knows both students' course colours.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/core/AppIndices.h"
#include "app/sync/SyncStamp.h"
#include "runtime/platform/services/ZuvoFunctions.h"
#include "tests/app/dashboard/DashboardScene.h"
#include "tests/app/harness/LiveRun.h"
#include "tests/app/pickers/LiveService.h"
#include "tests/server/ServerProcess.h"

namespace {
namespace DashboardLiveTestLocal {

using livetest::Reachable;
// Live replies in these tests come within 400 frames.
bool WaitUntil(const HarnessFrames& frames, const std::function<bool()>& done) {
    return livetest::WaitUntil(frames, done, 400);
}

using namespace dashscene;
using tovarin::testing::ServerProcess;

// Returns the new student's password, which the service puts after the marker: a marker followed
// by abc yields abc, and a reply that ends with the marker yields an empty string. The check is an
// EXPECT because ASSERT needs a function returning void, so a refusal fails the test but does not
// stop it.
std::string CreateStudent(ServerProcess& server, const std::string& teacher, const std::string& password,
                          const std::string& student) {
    const std::string reply = server.postFields("/php/students.php?", {{"action", "create_student"},
                                                                       {"account", teacher + "(" + password + ")"},
                                                                       {"teacher", teacher},
                                                                       {"email", student},
                                                                       {"welcome", ""}});
    const std::string done = "CREATE_STUDENT:DONE" + student + "|";
    EXPECT_EQ(reply.substr(0, done.size()), done) << reply;
    return reply.size() > done.size() ? reply.substr(done.size()) : "";
}

// The address is the student's name with the password in brackets, as the callers build it. On a
// wrong reply ASSERT leaves only this function; the test body goes on.
void Upload(ServerProcess& server, const std::string& address, const std::string& file, const std::string& text) {
    ASSERT_EQ(server.postFields(
                  "/php/sync.php?",
                  {{"action", "upload"}, {"url", address + "/" + file}, {"text", tovarin::sync::SafeForServer(text)}}),
              "UPLOADED:" + file);
}

constexpr uint32_t Rgb(double colour) { return uint32_t(colour) & 0xFFFFFFu; }

TEST(DashboardLive, AfterTheStudentsFilesTheScreenKnowsTheirCourseColours) {
    // Declared before the live area, which is built from it, so that it is destroyed after it.
    ServerProcess server;
    const std::string teacher = "teach@school.org", teacherPassword = "tpw2026";
    const std::string lu = teacher + "#lu", mo = teacher + "#mo";
    server.makeTeacher(teacher, teacherPassword);
    const std::string luPassword = CreateStudent(server, teacher, teacherPassword, lu);
    const std::string moPassword = CreateStudent(server, teacher, teacherPassword, mo);
    const std::string course = "{\"sync_time\":[202600000200],\"main\":[\"Course\"]}";
    // Names and colours are matched by position: math has 255 and home 65280. No course file is
    // uploaded for home, so its key below stays a bare home while math becomes math.course.
    Upload(server, lu + "(" + luPassword + ")", "ccs.info",
           R"({"sync_time":[202600000100],"order":["math","home"],"colors":[255,65280]})");
    Upload(server, lu + "(" + luPassword + ")", "math.course", course);
    Upload(server, mo + "(" + moPassword + ")", "ccs.info",
           R"({"sync_time":[202600000100],"order":["art"],"colors":[16711680]})");
    Upload(server, mo + "(" + moPassword + ")", "art.course", course);
    pickertest::LiveArea area(server);
    Reachable online;
    StandIns standIns;
    std::vector<std::pair<std::string, double>> pairs;
    std::string reply, version;
    bool built = false;
    int gathered = -1;
    std::optional<uint32_t> selectedFill, otherFill;
    double primary = 0, accent = 0;
    Harness_Run(pickertest::kLive, [&](const HarnessFrames& frames) {
        // The recorder and the account list have to be in place before room_goto: without an
        // account the screen only waits, and a reply that came before the recorder existed could
        // not be recorded.
        pickertest::ReplyRecorder recorder;
        SetGlobal("accounts",
                  Array({Array({B(true), Text("T"), B(false), Text(teacher), Text(teacherPassword), B(true)})}));
        apptest::Builtin("room_goto", {N(kRoomDashboard)});
        frames(1);
        reply = recorder.WaitFor(frames, "DOWNLOAD_STUDENT_FILES:");
        built = WaitUntil(frames, [] { return Alive(Get(Screen(), "progress_button_id")); });
        // The result is not tested here: the version is read again after two more frames and
        // checked once the run has ended.
        WaitUntil(frames, [] { return Str(Panel(), "version") == "today"; });
        frames(2);
        version = Str(Panel(), "version");
        gathered = Calls("sc_dashboard_today_data");
        const ZVRValue known = Get(Screen(), "known_colors");
        for (int i = 0; i < Length(known); ++i)
            pairs.emplace_back(TextOf(Element(Element(known, i), 0)), Number(Element(Element(known, i), 1)));
        const HarnessFrame frame = Harness_Frame();
        frame.SavePNG("dashboard");
        primary = Number(Global("primary")), accent = Number(Global("accent"));
        // Three pixels in from the corner is past the button's frame and on its fill.
        selectedFill = frame.At(Num(ViewButton(2), "x") + 3, Num(ViewButton(2), "y") + 3);
        otherFill = frame.At(Num(ViewButton(0), "x") + 3, Num(ViewButton(0), "y") + 3);
    });
    // Finding the prefix at position 0 means the reply starts with it. Without that reply the
    // later checks would say nothing useful, so the test stops here.
    ASSERT_EQ(reply.rfind("DOWNLOAD_STUDENT_FILES:", 0), 0u);
    EXPECT_TRUE(built);
    EXPECT_EQ(version, "today");
    EXPECT_EQ(gathered, 1);  // the first layout ran once and the schedule was gathered once
    // Sorted because the order in which the students' colours become known is not part of what is
    // checked; the expected list is in the same key order.
    std::sort(pairs.begin(), pairs.end());
    EXPECT_EQ(pairs, (std::vector<std::pair<std::string, double>>{
                         {lu + "/home", 65280}, {lu + "/math.course", 255}, {mo + "/art.course", 16711680}}));
    ASSERT_TRUE(selectedFill && otherFill);
    EXPECT_EQ(*selectedFill, Rgb(primary));
    EXPECT_EQ(*otherFill, Rgb(accent));
}

}  // namespace DashboardLiveTestLocal
}  // namespace

// A teacher with students signs in again, against the real web service: the
// first run signs in, opens the dashboard (which fetches the students'
// files into this computer) and quits; a second run on the same save area
// signs in as a user does (the saved account's circle, the password typed
// again, Login) and must reach the teacher's screens, with one student who
// has signed in and keeps files of her own and one who never did.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "app/accounts/LoginScreen.h"
#include "app/core/AppIndices.h"
#include "app/sync/SyncStamp.h"
#include "runtime/platform/services/ZuvoFunctions.h"
#include "tests/app/accounts/LoginTestSupport.h"
#include "tests/app/accounts/WizardTestSupport.h"
#include "tests/app/harness/LiveRun.h"
#include "tests/app/harness/LiveStudents.h"
#include "tests/app/pickers/LiveService.h"
#include "tests/server/ServerProcess.h"

namespace {
namespace TeacherSignInLiveTestLocal {

using namespace logintest;
using tovarin::testing::ServerProcess;

constexpr const char* kLiveRun = R"({"login": true, "http": "live", "m_height": 16})";
constexpr double kLoginRoom = 11;
const std::string kTeacher = "grace@school.org", kTeacherPassword = "teach-42";

using livetest::Reachable;
using livetest::WaitUntil;

double Room() { return tovarin::rt::Number(tovarin::rt::BuiltinVariable("room"), -1); }
CInstance* Controller() { return tovarin::rt::FirstInstance(kObjectPersistent); }
double PendingDownloads() {
    return tovarin::rt::Number(
        tovarin::rt::Call(g_Func_ds_list_size, {tovarin::rt::FieldOf(Controller(), "list_of_downloads")}), -1);
}

void Upload(ServerProcess& server, const std::string& address, const std::string& file, const std::string& text) {
    ASSERT_EQ(server.postFields(
                  "/php/sync.php?",
                  {{"action", "upload"}, {"url", address + "/" + file}, {"text", tovarin::sync::SafeForServer(text)}}),
              "UPLOADED:" + file);
}

std::string CreateStudent(ServerProcess& server, const std::string& email) {
    const std::string reply =
        server.postFields("/php/students.php?", {{"action", "create_student"},
                                                 {"account", kTeacher + "(" + kTeacherPassword + ")"},
                                                 {"teacher", kTeacher},
                                                 {"email", email},
                                                 {"welcome", ""}});
    const std::string done = "CREATE_STUDENT:DONE" + email + "|";
    EXPECT_EQ(reply.substr(0, done.size()), done) << reply;
    return reply.size() > done.size() ? reply.substr(done.size()) : "";
}

using livetest::StudentAccountFile;

struct SignInSeen {
    bool left = false;  // the login room was left
    double room = -1;
    double pending = -1;  // downloads still in the list when the run ended
    std::vector<std::string> replies;
};

// Starts the application on the save area and signs the teacher in by typing
// the account, as a user does; with `dashboard`, then opens the dashboard
// and waits for the students' files.
SignInSeen SignIn(bool dashboard, bool saved = false) {
    SignInSeen seen;
    Harness_Run(kLiveRun, [&](const HarnessFrames& frames) {
        pickertest::ReplyRecorder recorder;
        if (saved) {
            // The saved account's circle, then the password typed key by key
            // and the Login button, as a user does.
            const double x = tovarin::rt::Number(tovarin::rt::BuiltinVariable("room_width")) / 2;
            wizardtest::ClickAt(x, tovarin::accounts::RowTop(Login(), 0) + 4);
            wizardtest::TypeKeys(kTeacherPassword);
            wizardtest::ClickAt(tovarin::rt::Number(WidgetField("login_id", "x")) + 4,
                                tovarin::rt::Number(WidgetField("login_id", "y")) + 4);
        } else {
            Type("username_id", kTeacher);
            Type("password_id", kTeacherPassword);
            Press("login_id");
        }
        seen.left = WaitUntil(frames, [] { return Room() != kLoginRoom && Room() >= 0; });
        seen.room = Room();
        if (seen.left && dashboard) {
            tovarin::rt::Call(g_Func_room_goto, {Num(kRoomDashboard)});
            frames(2);
            recorder.WaitFor(frames, "DOWNLOAD_STUDENT_FILES:");
            WaitUntil(frames, [] { return PendingDownloads() == 0; });
        }
        seen.pending = PendingDownloads();
        seen.replies = recorder.Seen();
    });
    return seen;
}

std::string Replies(const SignInSeen& seen) {
    std::string out;
    for (const std::string& r : seen.replies) out += "\n  " + r.substr(0, 300);
    return out;
}

TEST(TeacherSignInLive, ATeacherWithStudentsSignsInAgainFromAFreshRun) {
    ServerProcess server;
    Reachable online;
    server.makeTeacher(kTeacher, kTeacherPassword);
    const std::string ann = "ann@school.org", ben = kTeacher + "#ben";
    const std::string annPassword = CreateStudent(server, ann);
    const std::string benPassword = CreateStudent(server, ben);
    ASSERT_FALSE(annPassword.empty());
    ASSERT_FALSE(benPassword.empty());
    // The course the teacher shared reached both; Ann signed in and ticked
    // an assignment, so her own files are on the service too.
    const std::string course = "{\"sync_time\":[202600000200],\"main\":[\"Math\"]}";
    Upload(server, ann + "(" + annPassword + ")", "math.course", course);
    Upload(server, ben + "(" + benPassword + ")", "math.course", course);
    Upload(server, ann + "(" + annPassword + ")", "account.info", StudentAccountFile(ann, annPassword, "Ann Student"));
    Upload(server, ann + "(" + annPassword + ")", "ccs.info",
           R"({"sync_time":[202600000300],"order":["math"],"colors":[255]})");
    Upload(server, ann + "(" + annPassword + ")", "math.events", R"({"sync_time":[202600000400],"done":[1]})");

    pickertest::LiveArea area(server);
    const SignInSeen first = SignIn(true);
    ASSERT_TRUE(first.left) << Replies(first);
    EXPECT_EQ(first.pending, 0) << Replies(first);

    const SignInSeen again = SignIn(false, true);
    EXPECT_TRUE(again.left) << Replies(again);
    // The view the teacher left last: the dashboard.
    EXPECT_TRUE(again.room == kRoomDashboard || again.room == kRoomMonth) << again.room;
    EXPECT_EQ(again.pending, 0) << Replies(again);
}

}  // namespace TeacherSignInLiveTestLocal
}  // namespace

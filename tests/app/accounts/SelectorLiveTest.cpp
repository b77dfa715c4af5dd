// The account selector against the real web service (tovarin-server on
// 127.0.0.1, a port of its own): "Switch Users" posts the account's files at
// once and shows the login room with the saved accounts; a teacher back from
// a student's account has the student's edit stored under the student's
// address before the teacher's account loads.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "app/core/AppIndices.h"
#include "tests/app/accounts/SelectorTestSupport.h"
#include "tests/app/pickers/LiveService.h"
#include "tests/server/ServerProcess.h"

namespace {

using namespace selectortest;
using apptest::Script;
using tovarin::testing::ServerProcess;

// Runs the app one frame at a time until the condition holds. A condition that is already true
// costs no frame; one that never holds gives up after 400 rounds, each with a 10 ms sleep, so
// after at least 4 seconds. The sleep gives the separate server process real time to answer.
bool WaitUntil(const HarnessFrames& frames, const std::function<bool()>& done) {
    for (int i = 0; i < 400; ++i) {
        if (done()) return true;
        frames(1);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // One more look, for a condition met by the 400th frame.
    return done();
}

// The password must be the one Row() puts into the account rows, because the upload addresses
// carry it. A failed ASSERT leaves only this helper, and the calling test goes on.
void Register(ServerProcess& server, const std::string& account) {
    ASSERT_EQ(
        server.postFields("/php/login.php?", {{"action", "new"}, {"argument0", account}, {"argument1", kPassword}}),
        "USER CREATED");
}

// No reply, a status other than 200 and an empty file all give "", so callers can only treat a
// non-empty result as arrived.
std::string Stored(ServerProcess& server, const std::string& account, const std::string& file) {
    const auto reply = server.get("/php/hidden/accounts/" + account + "(" + kPassword + ")/" + file);
    return reply && reply->status == 200 ? reply->body : "";
}

TEST(SelectorLive, SwitchUsersPostsTheAccountAndShowsTheSavedAccounts) {
    ServerProcess server;
    Register(server, "ann@q.org");
    pickertest::LiveArea area(server);
    const std::vector<std::string> files = {"account.info", "calendar.events", "c1.course",
                                            "ccs.info",     "view.info",       "icals.info"};
    // Stays -1 if no login instance is found, which fails the check after the run.
    int circles = -1;
    Harness_Run(R"({"http": "live", "m_height": 16, "login": true})", [&](const HarnessFrames& frames) {
        // Bo is then only on disk: EnterDays replaces the account table with Ann's row alone.
        // Finding both names later shows that the table was rebuilt from the saved accounts.
        SaveAccount(Row("Bo", "bo@q.org"));
        EnterDays("[" + Row("Ann", "ann@q.org") + "]", frames);
        // Loading leads to the account's first view, so the days room, where the selector is, has
        // to be entered again.
        Script(ktl_Script_sc_load_account);
        tovarin::rt::Call(g_Func_room_goto, {Num(kRoomDays)});
        frames(2);
        const ZVRValue course = apptest::Builtin("instance_create_layer", {Num(0), Num(0), Text("la_9"), Num(20)});
        tovarin::rt::SetInstanceVariable(course, "unique_id", Text("c1"));
        tovarin::rt::SetInstanceVariable(course, "course_name", Text("Chemistry"));
        // With the queue emptied and the upload alarm 5000 steps away, the posts seen below come
        // from the press and not from a tick that was already due.
        tovarin::rt::SetInstanceVariable(tovarin::rt::Me(tovarin::rt::FirstInstance(kObjectPersistent)), "upload_array",
                                         tovarin::rt::Array({}));
        tovarin::rt::SetAlarm(tovarin::rt::FirstInstance(kObjectPersistent), 2, 5000);
        apptest::BuiltinSpy posts("http_post_string", true);
        Input in;
        in.ClickHeader();
        in.ClickWidget(Widget("switch_user_id"));
        // Posted together in the step that takes the press, before any upload tick.
        const auto anyPost = [&] { return !posts.Calls().empty(); };
        // Stops at the first frame with a post. All six files must be among the calls by then; one
        // posted a frame later would be missing from the comparison.
        for (int i = 0; i < 5 && !anyPost(); ++i) frames(1);
        std::vector<std::string> sent;
        // The closing "&" makes the whole file name match. A file posted twice is listed twice and
        // fails the comparison; sorting leaves the order of posting open.
        for (const std::string& call : posts.Calls())
            for (const std::string& f : files)
                if (call.find("url=ann@q.org(secret1)/" + f + "&") != std::string::npos) sent.push_back(f);
        std::sort(sent.begin(), sent.end());
        std::vector<std::string> want = files;
        std::sort(want.begin(), want.end());
        EXPECT_EQ(sent, want);
        for (const int object : {kObjectPersistentEvents, kObjectCalendar, kObjectCourse, kObjectStudent})
            EXPECT_EQ(Count(object), 0) << object;
        ASSERT_TRUE(WaitUntil(frames, [] { return Room() == 11; }));
        std::vector<std::string> names;
        for (int i = 0; i < tovarin::rt::Length(tovarin::rt::Global("accounts")); ++i)
            names.push_back(TextOf(AccountCell(i, 3)));
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, (std::vector<std::string>{"ann@q.org", "bo@q.org"}));
        if (CInstance* login = tovarin::rt::FirstInstance(kObjectLogin))
            circles = tovarin::rt::Length(tovarin::rt::FieldOf(login, "list"));
        // The result is dropped on purpose: the checks after the run name each file that did not
        // arrive.
        WaitUntil(frames, [&] { return !Stored(server, "ann@q.org", "icals.info").empty(); });
    });
    EXPECT_EQ(circles, 2);
    for (const std::string& f : files) EXPECT_FALSE(Stored(server, "ann@q.org", f).empty()) << f;
    // A non-empty file is not enough; the course set up above must be in it.
    EXPECT_NE(Stored(server, "ann@q.org", "c1.course").find("Chemistry"), std::string::npos);
    EXPECT_NE(Stored(server, "ann@q.org", "account.info").find("ann@q.org"), std::string::npos);
}

// The sidebar's pop-up opens a student's account for the teacher: the
// teacher's name is kept, the student's row comes first and loads.
void OpenStudentAccount(const HarnessFrames& frames, const std::string& teacher, const std::string& studentRow) {
    tovarin::rt::SetGlobal("loaded_teacher_username", Text(teacher));
    tovarin::rt::SetGlobal("loaded_student_from_teacher", ZVRValue::Bool(true));
    // The table now holds the student's row alone, so the teacher is known only through the global
    // name and the files saved earlier.
    Harness_Act(R"([{"globals": {"accounts": [)" + studentRow + "]}}]");
    Script(ktl_Script_sc_load_account);
    tovarin::rt::Call(g_Func_room_goto, {Num(kRoomDays)});
    frames(2);
    // The sidebar (and the selector above it) shown, as the teacher had it.
    tovarin::rt::SetGlobal("calendar_course_selector_show", ZVRValue::Bool(true));
    Script(ktl_Script_sc_rm_arrange_objects);
    frames(1);
}

TEST(SelectorLive, BackFromAStudentsAccountTheStudentsEditIsStoredFirst) {
    ServerProcess server;
    Register(server, "tess@q.org");
    Register(server, "sam@q.org");
    pickertest::LiveArea area(server);
    const std::string student = Row("Sam", "sam@q.org");
    bool postedBeforeLoad = false;
    Harness_Run(R"({"http": "live", "m_height": 16})", [&](const HarnessFrames& frames) {
        // Each SaveAccount replaces the table, so the student must be saved last: sc_save_courses
        // then writes k7.course to his folder.
        SaveAccount(Row("Tess", "tess@q.org", false));
        // The student's course, as the student left it.
        SaveAccount(student);
        const ZVRValue course = apptest::Builtin("instance_create_layer", {Num(0), Num(0), Text("la_9"), Num(20)});
        tovarin::rt::SetInstanceVariable(course, "unique_id", Text("k7"));
        tovarin::rt::SetInstanceVariable(course, "course_name", Text("Algebra"));
        Script(ktl_Script_sc_save_courses);
        // Removed so that the single course counted after loading is the one read from the file,
        // not this instance.
        tovarin::rt::Call(g_Func_instance_destroy, {course});

        EnterDays("[" + Row("Tess", "tess@q.org", false) + "]", frames);
        OpenStudentAccount(frames, "tess@q.org", student);
        ASSERT_EQ(Count(kObjectCourse), 1);
        // The new name is set in memory only. A post containing "Algebra II" therefore shows that
        // the press itself saved the course first.
        tovarin::rt::ForEachInstance(kObjectCourse, [](const ZVRValue& c) {
            EXPECT_EQ(TextField(c, "course_name"), "Algebra");
            tovarin::rt::SetInstanceVariable(c, "course_name", Text("Algebra II"));
        });
        apptest::BuiltinSpy posts("http_post_string", true);
        Input in;
        in.ClickHeader();
        // The same widget has another caption when the teacher's own account is open, so the
        // caption confirms the state before the click.
        ASSERT_EQ(TextField(Widget("switch_user_id"), "text"), "Return to teacher account");
        in.ClickWidget(Widget("switch_user_id"));
        // Address and new name must be in the same call; a post with the old "Algebra" does not
        // count.
        const auto coursePosted = [&] {
            for (const std::string& call : posts.Calls())
                if (call.find("url=sam@q.org(secret1)/k7.course&") != std::string::npos &&
                    call.find("Algebra II") != std::string::npos)
                    return true;
            return false;
        };
        for (int i = 0; i < 5 && !coursePosted(); ++i) frames(1);
        // Posted in the step of the press; the teacher's account loads in the next.
        postedBeforeLoad = coursePosted() && Count(kObjectPersistentEvents) == 0;
        EXPECT_EQ(TextOf(AccountCell(0, 3)), "tess@q.org");
        ASSERT_TRUE(WaitUntil(frames, [] { return Room() == 9 && Count(kObjectPersistentEvents) == 1; }));
        EXPECT_FALSE(tovarin::rt::Truthy(tovarin::rt::Global("loaded_student_from_teacher")));
        // The upload may still be under way after the teacher's account has loaded, so frames go
        // on until the server has the edit.
        WaitUntil(frames,
                  [&] { return Stored(server, "sam@q.org", "k7.course").find("Algebra II") != std::string::npos; });
    });
    EXPECT_TRUE(postedBeforeLoad);
    EXPECT_NE(Stored(server, "sam@q.org", "k7.course").find("Algebra II"), std::string::npos);
}

}  // namespace

// The student's first sign-in against the real web service (tovarin-server
// on 127.0.0.1, a port of its own): a teacher makes the student with a
// welcome, the student signs in on the login screen, goes through the
// wizard and lands in the month view, and the next sign-in has no wizard.
// And the Google sign-in's post for an address the service does not know.
#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <functional>
#include <optional>
#include <string>
#include <thread>

#include "app/core/AppIndices.h"
#include "app/core/Scripts.h"
#include "app/sync/SyncStamp.h"
#include "runtime/platform/services/ZuvoFunctions.h"
#include "shared/TextCipher.h"
#include "tests/app/accounts/LoginTestSupport.h"
#include "tests/app/accounts/WizardTestSupport.h"
#include "tests/app/core/scripts/ScriptCalls.h"
#include "tests/app/harness/LiveRun.h"
#include "tests/app/harness/LiveStudents.h"
#include "tests/app/pickers/LiveService.h"
#include "tests/server/ServerProcess.h"

namespace {
namespace WizardLiveTestLocal {

using livetest::Reachable;
using livetest::WaitUntil;

using tovarin::testing::ServerProcess;

// Starts on the login screen and lets requests go out to the server process, where the other
// wizard tests begin inside the wizard.
constexpr const char* kLiveRun = R"({"login": true, "http": "live", "m_height": 20})";
constexpr double kLoginRoom = 11;

using livetest::CreateStudent;

// Fills in both fields and clicks 4 pixels inside the login button's corner, at the place the
// button has now. It does not wait for the answer; callers follow it with WaitUntil.
void SignIn(const std::string& email, const std::string& password) {
    logintest::Type("username_id", email);
    logintest::Type("password_id", password);
    const ZVRValue login = logintest::Widget("login_id");
    wizardtest::ClickAt(tovarin::rt::Number(tovarin::rt::InstanceVariable(login, "x")) + 4,
                        tovarin::rt::Number(tovarin::rt::InstanceVariable(login, "y")) + 4);
}

TEST(WizardLive, ATeacherMadeStudentGoesThroughTheWizardOnce) {
    // Declared first, so the server outlives both areas made from it below.
    ServerProcess server;
    Reachable online;
    const std::string teacher = "teach@school.org", teacherPassword = "tpw2026", student = "ida@school.org";
    const std::string welcome = "Welcome, read p. 4 & 5 at https://example.org/week1 before Monday.";
    server.makeTeacher(teacher, teacherPassword);
    // The student's password comes out of the creation. An empty one means that the student was
    // not made, and nothing after it could work.
    const std::string password = CreateStudent(server, teacher, teacherPassword, student, welcome);
    ASSERT_FALSE(password.empty());
    // On the service an account's folder is the address followed by the password in brackets.
    const std::string folder = student + "(" + password + ")";
    {
        // The block ends this area before the second sign-in makes its own, so the two share no
        // local files.
        pickertest::LiveArea area(server);
        Harness_Run(kLiveRun, [&](const HarnessFrames& frames) {
            using namespace wizardtest;
            SignIn(student, password);
            // Both conditions are needed: the steps after this read the wizard's instance, so
            // being in its room is not enough.
            ASSERT_TRUE(WaitUntil(frames, [] { return Room() == kRoomStudentWizard && Wizard(); }));
            frames(2);
            // The message holds a comma, an ampersand, a colon and slashes, so equality also shows
            // that it survived the way to the service and back unaltered.
            EXPECT_EQ(TextOf(tovarin::rt::Global("student_wizard_text")), welcome);

            // The address is drawn in the link colour; a click on it opens it.
            const HarnessFrame frame = Harness_Frame();
            frame.SavePNG("wizard_live_message");
            const uint32_t blue = uint32_t(Number(tovarin::rt::Global("blue")));
            // Stays empty until a pixel in the link colour turns up, which tells "no link drawn"
            // from a link in the corner at (0, 0).
            std::optional<HarnessBox> link;
            for (int y = 0; y < int(RoomH()); ++y)
                for (int x = 0; x < int(RoomW()); ++x)
                    if (frame.At(x, y) == blue) {
                        // The first hit makes a box of one pixel; the next two lines widen it with
                        // each further hit.
                        if (!link) link = HarnessBox{x, y, x, y};
                        link->x1 = std::min(link->x1, x), link->x2 = std::max(link->x2, x);
                        link->y1 = std::min(link->y1, y), link->y2 = std::max(link->y2, y);
                    }
            ASSERT_TRUE(link);
            EXPECT_GT(link->x2 - link->x1, 100);  // the whole address, not a stray pixel
            // The click goes to the middle of what was found on screen, so it follows the link
            // wherever the message is laid out.
            ClickAt((link->x1 + link->x2) / 2.0, (link->y1 + link->y2) / 2.0);
            // An ASSERT, because back() on an empty list is undefined.
            ASSERT_FALSE(Harness_Links().empty());
            EXPECT_NE(Harness_Links().back().find("https://example.org/week1"), std::string::npos);

            ClickWidget("next_id");
            ASSERT_EQ(WizardNumber("options_index"), 1);
            // No click on the field is needed: Next has already given it the focus.
            TypeKeys("Ida");
            ClickWidget("next_id");
            ASSERT_EQ(Title(), "Hi Ida, pick a custom profile image");
            ClickWidget("next_id");
            ASSERT_TRUE(WaitUntil(frames, [] { return Room() == kRoomMonth; }));
            EXPECT_EQ(TextOf(tovarin::rt::Element(tovarin::rt::Element(tovarin::rt::Global("accounts"), 0), 1)), "Ida");
            // The account file goes out with the controller's upload tick.
            EXPECT_TRUE(WaitUntil(frames, [&] {
                // Asked again on each try until the upload has happened. There may be no reply at
                // all, and an account file could exist without the name, so the reply, the status
                // and the content are all tested.
                const auto info = server.get("/php/hidden/accounts/" + folder + "/account.info");
                return info && info->status == 200 && info->body.find("Ida") != std::string::npos;
            }));
        });
    }
    {
        // The next sign-in, on another computer: no wizard.
        pickertest::LiveArea area(server);
        // Starts as true, so a run that stops before reading the global fails the check below.
        bool wizard = true;
        double room = -1;
        Harness_Run(kLiveRun, [&](const HarnessFrames& frames) {
            SignIn(student, password);
            // Waits for any room other than the login, not for the month view. If the wizard
            // opened after all, the wait would still end and the checks after the run would report
            // it.
            ASSERT_TRUE(WaitUntil(frames, [] { return wizardtest::Room() != kLoginRoom; }));
            frames(5);
            wizard = tovarin::rt::Truthy(tovarin::rt::Global("student_wizard"));
            room = wizardtest::Room();
        });
        EXPECT_FALSE(wizard);
        EXPECT_NE(room, kRoomStudentWizard);
        EXPECT_NE(room, kLoginRoom);
    }
}

// The teacher's credential for the student, from the teacher's list of students' files.
std::string LinkCredential(ServerProcess& server, const std::string& teacher, const std::string& teacherPassword,
                           const std::string& student) {
    // The teacher's own account goes along as address(password), the same form in which the
    // students appear in the list.
    const std::string list =
        server.postFields("/php/students.php?",
                          {{"action", "download_student_files"}, {"account", teacher + "(" + teacherPassword + ")"}});
    const auto at = list.find(student + "(");
    // Empty means that the student is not in the list; the caller asserts on it.
    if (at == std::string::npos) return "";
    const auto start = at + student.size() + 1;
    // If no "):" follows, the count becomes huge and substr returns the rest of the list.
    return list.substr(start, list.find("):", start) - start);
}

TEST(WizardLive, PermissionsATeacherSetBeforeTheFirstSignInHoldThere) {
    // The teacher opened the student's account before the student ever
    // signed in and allowed adding courses (0) and calendars (7): the
    // student's preferences file on the service says so.
    ServerProcess server;
    Reachable online;
    const std::string teacher = "teach@school.org", teacherPassword = "tpw2026", student = "ida@school.org";
    server.makeTeacher(teacher, teacherPassword);
    const std::string password = CreateStudent(server, teacher, teacherPassword, student, "Hello");
    // The upload below addresses the student's folder with this credential, while the sign-in uses
    // the password.
    const std::string credential = LinkCredential(server, teacher, teacherPassword, student);
    ASSERT_FALSE(credential.empty());
    // The stamp is the current time. The list has ten flags, and only those at positions 0 and 7
    // are true, which the loop further down expects back.
    const std::string json = R"({"sync_time":[)" + std::to_string(tovarin::sync::SyncStampAt(std::time(nullptr))) +
                             R"(],"ui":[16711680,1,1,0,"Course"],)"
                             R"("permissions":[true,false,false,false,false,false,false,true,false,false]})";
    const std::string file = tovarin::sync::SafeForServer(tovarin::shared::encipher(json));
    // The exact reply is required. Had the upload been refused, the student would sign in without
    // these permissions and the failure would seem to lie in the wizard.
    ASSERT_EQ(server.postFields("/php/sync.php?", {{"action", "upload"},
                                                   {"url", student + "(" + credential + ")/preferences.info"},
                                                   {"text", tovarin::sync::SafeForServer(file)}}),
              "UPLOADED:preferences.info");
    // Made only after the upload, so the preferences are on the service before the first sign-in
    // asks for them.
    pickertest::LiveArea area(server);
    Harness_Run(kLiveRun, [&](const HarnessFrames& frames) {
        using namespace wizardtest;
        SignIn(student, password);
        ASSERT_TRUE(WaitUntil(frames, [] { return Room() == kRoomStudentWizard && Wizard(); }));
        frames(2);
        // Page 0 to 1, the name, page 1 to 2, then Done without a picture.
        ClickWidget("next_id");
        TypeKeys("Ida");
        ClickWidget("next_id");
        ClickWidget("next_id");
        ASSERT_TRUE(WaitUntil(frames, [] { return Room() == kRoomMonth; }));
        frames(2);
        const ZVRValue permissions = tovarin::rt::Global("permissions");
        // Every other position must be false, so a list that was allowed as a whole fails as well.
        for (int i = 0; i < 10; ++i)
            EXPECT_EQ(tovarin::rt::Truthy(tovarin::rt::Element(permissions, i)), i == 0 || i == 7) << i;
        CInstance* const sidebar = tovarin::rt::FirstInstance(kObjectSidebar);
        ASSERT_NE(sidebar, nullptr);
        // The global alone is not enough: the two buttons that depend on these permissions must
        // also be usable in the sidebar.
        for (const char* button : {"add_course_id", "add_calendar_id"}) {
            const ZVRValue id = tovarin::rt::FieldOf(sidebar, button);
            // A field that holds no number reads as -4 and fails here, before it could be used as
            // an instance.
            ASSERT_GE(Number(id, -4), 0) << button;
            EXPECT_FALSE(tovarin::rt::Truthy(tovarin::rt::InstanceVariable(id, "disabled"))) << button;
        }
    });
}

TEST(WizardLive, AGoogleSignInForAnUnknownAddressAsksToRegister) {
    ServerProcess server;
    pickertest::LiveArea area(server);
    // {"email":"kim+1@q.org","email_verified":true}, URL-safe Base64 without padding.
    const std::string token = "eyJhbGciOiJSUzI1NiJ9.eyJlbWFpbCI6ImtpbSsxQHEub3JnIiwiZW1haWxfdmVyaWZpZWQiOnRydWV9.c2ln";
    Harness_Run(kLiveRun, [&](const HarnessFrames& frames) {
        using namespace logintest;
        ASSERT_TRUE(Login());
        // Calls the callback directly with the token, so no browser or Google page takes part;
        // only the post to the service is real.
        apptest::Script(ktl_Script_kt_callback_google_login, {Text(token)});
        // The plus sign is a deliberate part of the address: unescaped in a form post it would be
        // read as a space.
        EXPECT_EQ(TextOf(tovarin::rt::FieldOf(Login(), "username_hold_for_google")), "kim+1@q.org");
        // The statement appears only once the service has answered, so it must be waited for
        // before its first entry is read.
        ASSERT_TRUE(WaitUntil(frames, [] { return !Statements().empty(); }));
        EXPECT_EQ(Statements()[0].title, "Login");
        EXPECT_EQ(Statements()[0].text,
                  "There is no account associated with this email address yet. Please create an account first.");
        // The address is left in the username field and the focus moves to the password.
        EXPECT_EQ(TextOf(WidgetField("username_id", "text_actual")), "kim+1@q.org");
        EXPECT_TRUE(tovarin::rt::Truthy(WidgetField("password_id", "active")));
    });
}

}  // namespace WizardLiveTestLocal
}  // namespace

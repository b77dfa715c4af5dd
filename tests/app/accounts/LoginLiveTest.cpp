// The login screen against the real web service (tovarin-server on
// 127.0.0.1, a port of its own): registering with a picked picture and
// finishing, which saves, uploads and signs in the new account; the same
// address refused; signing in from a second computer, a wrong password,
// and a forgotten password.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "app/core/AppIndices.h"
#include "runtime/platform/dialogs/FileDialogs.h"
#include "runtime/platform/services/ZuvoFunctions.h"
#include "tests/app/accounts/LoginTestSupport.h"
#include "tests/app/harness/LiveRun.h"
#include "tests/app/pickers/LiveService.h"
#include "tests/server/ServerProcess.h"

namespace {
namespace LoginLiveTestLocal {

using livetest::Reachable;
// Live replies in these tests come within 400 frames.
bool WaitUntil(const HarnessFrames& frames, const std::function<bool()>& done) {
    return livetest::WaitUntil(frames, done, 400);
}

using namespace logintest;
using tovarin::testing::ServerProcess;

constexpr const char* kLiveRun = R"({"login": true, "http": "live", "m_height": 16})";
constexpr double kLoginRoom = 11;
constexpr int kSidebarObject = 6;  // ob_calendar_course_selector

double Room() { return tovarin::rt::Number(tovarin::rt::BuiltinVariable("room"), -1); }
bool StatementShown() { return !Statements().empty(); }

// Choose is handed over as a plain function pointer and can carry no state of its own, so the path
// it answers with travels through this variable. It has to be set before the click that opens the
// picker.
std::string g_choice;
// Stands in for the open-file panel and answers at once with g_choice. An empty g_choice makes it
// return false, that is, nothing was chosen.
bool Choose(const char*, const char*, const char*, const char*, std::string* chosen) {
    *chosen = g_choice;
    return !g_choice.empty();
}

// A picture of one colour to pick.
std::string Picture() {
    HarnessFrame picture;
    picture.width = picture.height = 10;
    // 10 x 10 pixels of four bytes make 400 bytes, all 0xFF at first. The loop then sets the
    // second byte of each pixel to 0x30, so every pixel reads FF 30 FF FF.
    picture.rgba.assign(10 * 10 * 4, 0xFF);
    for (size_t i = 0; i < picture.rgba.size(); i += 4) picture.rgba[i + 1] = 0x30;
    return picture.SavePNG("login_live_pick");
}

// One full click: the press and the release each get a step of their own, with the clock 100000
// further on at the release. The caller's clock then moves on by 2000000, so the next press comes
// 1900000 after this release and time never runs backwards between clicks.
void ClickAt(double x, double y, int64_t* clock) {
    const std::string at = "[" + std::to_string(x) + "," + std::to_string(y) + "]";
    Harness_Act(R"([{"pointer": )" + at + R"(}, {"clock": )" + std::to_string(*clock) +
                R"(}, {"button_down": "left"}, {"steps": 1}, {"clock": )" + std::to_string(*clock + 100000) +
                R"(}, {"button_up": "left"}, {"steps": 1}])");
    *clock += 2000000;
}
// Aims four pixels right and down from the widget's top left corner. The position is read at the
// moment of the call, so the page that holds the widget must already be laid out.
void ClickWidget(const char* widget, int64_t* clock) {
    ClickAt(tovarin::rt::Number(WidgetField(widget, "x")) + 4, tovarin::rt::Number(WidgetField(widget, "y")) + 4,
            clock);
}

// The server outlives both save areas below. The account registered in the first block is
// therefore still there for the second, which depends on it for the refused address and for the
// last sign-in.
TEST(LoginLive, RegisteringFinishingAndSigningInElsewhere) {
    ServerProcess server;
    Reachable online;
    g_choice = Picture();
    // Static, because FileDialogs_SetPanels is given only its address and the clicks that use it
    // come later.
    static const FilePanels panels{Choose, nullptr};
    FileDialogs_SetPanels(&panels);
    const std::string folder = "mia@q.org(s3cret-9)";
    int64_t clock = 1767268900000000;
    {
        pickertest::LiveArea area(server);
        // A failed ASSERT inside the lambda leaves only the lambda, and the checks after the run
        // still happen. This flag tells them whether the registration got through.
        bool created = false;
        Harness_Run(kLiveRun, [&](const HarnessFrames& frames) {
            Type("username_id", "Mia@Q.org");
            Type("password_id", "s3cret-9");
            ClickWidget("new_id", &clock);
            ASSERT_EQ(LoginNumber("mode"), 1);
            Type("first_name_id", "Mia");
            Type("last_name_id", "Ng");
            Type("password_repeat_id", "s3cret-9");
            ClickWidget("create_id", &clock);
            ASSERT_TRUE(WaitUntil(frames, [] { return LoginNumber("mode") == 2; }));
            created = true;
            // A point 40 left of and above the centre lies in the picture's square, so this click
            // opens the picker, which Choose answers.
            ClickAt(LoginNumber("center_x") - 40, LoginNumber("center_y") - 40, &clock);
            ASSERT_TRUE(WaitUntil(frames, [] { return !tovarin::rt::Truthy(WidgetField("finish_id", "disabled")); }));
            frames(1);
            ClickWidget("finish_id", &clock);
            // Read straight after the click on "Finish", with no wait: the new row must be in the
            // list by then. It holds the address in lower case and the first and last name joined
            // by a blank.
            const ZVRValue row = tovarin::rt::Element(tovarin::rt::Global("accounts"), 0);
            EXPECT_EQ(TextOf(tovarin::rt::Element(row, 3)), "mia@q.org");
            EXPECT_EQ(TextOf(tovarin::rt::Element(row, 1)), "Mia Ng");
            EXPECT_TRUE(WaitUntil(frames, [] { return Room() != kLoginRoom; }));
            // An account its owner registered may add courses and calendars:
            // the sidebar's add buttons are usable.
            const ZVRValue permissions = tovarin::rt::Global("permissions");
            // The length is asserted first because the loop below reads ten elements by index.
            ASSERT_EQ(tovarin::rt::Length(permissions), 10);
            for (int i = 0; i < 10; ++i) EXPECT_TRUE(tovarin::rt::Truthy(tovarin::rt::Element(permissions, i))) << i;
            frames(2);
            CInstance* const selector = tovarin::rt::FirstInstance(kSidebarObject);
            ASSERT_NE(selector, nullptr);
            for (const char* button : {"add_course_id", "add_calendar_id"}) {
                const ZVRValue id = tovarin::rt::FieldOf(selector, button);
                ASSERT_GE(tovarin::rt::Number(id, -4), 0) << button;
                EXPECT_FALSE(tovarin::rt::Truthy(tovarin::rt::InstanceVariable(id, "disabled"))) << button;
            }
            // The uploads go out with the controller's upload tick.
            WaitUntil(frames,
                      [&] { return server.get("/php/hidden/accounts/" + folder + "/profile.img")->status == 200; });
        });
        EXPECT_TRUE(created);
        // The picked picture has 400 bytes of pixels, yet 40000 are stored, so the size of the
        // kept file does not follow that of the picked one.
        EXPECT_EQ(area.Read("mia@q.org/profile.png").size(), 40000u);
        EXPECT_FALSE(area.Read("mia@q.org/preferences.info").empty());
        const auto info = server.get("/php/hidden/accounts/" + folder + "/account.info");
        ASSERT_TRUE(info);
        EXPECT_EQ(info->status, 200);
        EXPECT_NE(info->body.find("mia@q.org"), std::string::npos);
        // The result of the wait inside the run is not looked at; whether the upload arrived is
        // decided here, after the run has ended.
        const auto picture = server.get("/php/hidden/accounts/" + folder + "/profile.img");
        ASSERT_TRUE(picture);
        EXPECT_EQ(picture->status, 200);
    }
    FileDialogs_SetPanels(nullptr);
    {
        // The same address again, from another computer.
        pickertest::LiveArea area(server);
        // A second run with a save area of its own, so what it knows of the account has to come
        // from the server. The password differs from the registered one and the last name is left
        // out; the refusal rests on the address alone.
        Harness_Run(kLiveRun, [&](const HarnessFrames& frames) {
            Type("username_id", "mia@q.org");
            Type("password_id", "other-77");
            Press("new_id");
            frames(1);
            Type("first_name_id", "M");
            Type("password_repeat_id", "other-77");
            Press("create_id");
            ASSERT_TRUE(WaitUntil(frames, StatementShown));
            EXPECT_EQ(Statements()[0].title, "New account");
            EXPECT_EQ(Statements()[0].text, "An account with this email address already exists.");
            // The refusal must make both buttons usable again; the next part goes on through
            // "login_instead_id".
            EXPECT_FALSE(tovarin::rt::Truthy(WidgetField("create_id", "disabled")));
            EXPECT_FALSE(tovarin::rt::Truthy(WidgetField("login_instead_id", "disabled")));
            CloseStatements();

            // A wrong password, then the right one.
            Press("login_instead_id");
            frames(1);
            Type("username_id", "MIA@q.org");
            Type("password_id", "wrong-1");
            Press("login_id");
            frames(1);
            // The request is on its way, its time-out alarm set, unless the
            // service already answered within that frame.
            const int waiting = tovarin::rt::Alarm(tovarin::rt::FirstInstance(kObjectPersistent), 1);
            // One frame after the press the alarm has hardly counted down, so a value above 29000
            // means the request is still waiting.
            EXPECT_TRUE(waiting > 29000 || StatementShown()) << waiting;
            ASSERT_TRUE(WaitUntil(frames, StatementShown));
            EXPECT_EQ(Statements()[0].text, "Incorrect email and/or password");
            // The answer must also stop the time-out; an alarm at 0 or below is not running.
            EXPECT_LE(tovarin::rt::Alarm(tovarin::rt::FirstInstance(kObjectPersistent), 1), 0);
            CloseStatements();

            Type("username_id", "t@q.org#kim");
            Press("forgot_id");
            frames(1);
            // Expected after a single frame, where the statements that depend on a reply are
            // waited for.
            ASSERT_EQ(Statements().size(), 1u);
            EXPECT_EQ(Statements()[0].title, "Forgot email");
            CloseStatements();

            // Both fields are typed again: the address was replaced for the forgotten password,
            // and the last password typed was the wrong one. The capitals must not matter, since
            // the account was stored in lower case.
            Type("username_id", "MIA@q.org");
            Type("password_id", "s3cret-9");
            Press("login_id");
            ASSERT_TRUE(WaitUntil(frames, [] { return Room() != kLoginRoom; }));
        });
        // Both files must have come down with the sign-in, as nothing in this block writes them.
        // The picture is looked for as profile.img, the name under which the service hands it out.
        EXPECT_NE(area.Read("mia@q.org/account.info").find("mia@q.org"), std::string::npos);
        EXPECT_EQ(area.Read("mia@q.org/profile.img").empty(), false);
    }
}

}  // namespace LoginLiveTestLocal
}  // namespace

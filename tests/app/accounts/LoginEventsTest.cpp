// The login screen's clicks on saved accounts, Enter and Tab played as real
// input, signing in a saved account with and without a network, the picked
// picture's image-loaded event, and Finish.
#include <gtest/gtest.h>

#include <string>

#include "app/core/AppIndices.h"
#include "app/core/Scripts.h"
#include "app/core/ServiceSettings.h"
#include "runtime/platform/services/ZuvoFunctions.h"
#include "runtime/run/loop/AsyncEvents.h"
#include "tests/app/accounts/LoginTestSupport.h"
#include "tests/app/harness/Reachable.h"
#include "tests/app/harness/SaveArea.h"

namespace {

using namespace logintest;
using tovarin::rt::Element;
using tovarin::rt::Global;
using tovarin::rt::Length;
using tovarin::rt::Truthy;

using apptest::Reachable;

// Four saved accounts: rows 0 and 2 students, 1 and 3 teachers. With "M"
// 16 high in a 1024 x 768 room, o = (130 + 4 x 42) / 2 = 149 and row i's
// band runs from 235 + 42 i to 267 + 42 i.
const std::string kFour = "[" + Row("A", true, "a@q.org", "pa") + "," + Row("B", false, "b@q.org", "pb") + "," +
                          Row("C", true, "c@q.org", "pc") + "," + Row("D", false, "d@q.org", "pd") + "]";
// The top is 768 / 2 - 149 = 235 and each row adds 2 x 16 + 10 = 42, so row 2 starts at 319 and
// ends at 351. With another number of accounts or another text height o changes, and these
// positions no longer hold.
double RowTop(int i) { return 235 + 42 * i; }

// Shared by the clicks and moved on after each one, so that no click repeats the time of an
// earlier one.
int64_t g_clock = 1767268900000000;
// Press and release fall in separate steps with the clock moved on between them, so the
// application sees the button go down and then come up. The two steps after the release let the
// click's effects settle before a test reads them.
void Click(double x, double y) {
    const std::string at = "[" + std::to_string(x) + "," + std::to_string(y) + "]";
    Harness_Act(R"([{"pointer": )" + at + R"(}, {"clock": )" + std::to_string(g_clock) +
                R"(}, {"button_down": "left"}, {"steps": 1}, {"clock": )" + std::to_string(g_clock + 100000) +
                R"(}, {"button_up": "left"}, {"steps": 2}])");
    g_clock += 2000000;
}
// The step between down and up lets the application see the key held; without it both changes
// would fall between two steps.
void Key(int code) {
    Harness_Act(R"([{"key_down": )" + std::to_string(code) + R"(}, {"steps": 1}, {"key_up": )" + std::to_string(code) +
                R"(}, {"steps": 1}])");
}

// Gives the e-mail address, field 3 of the saved row, not the person's name, which is field 1. The
// tests tell rows apart by it when they check the order.
std::string AccountName(int row) { return TextOf(Element(Element(Global("accounts"), row), 3)); }
// Alarm 1 of the persistent object, read as the sign of a download under way: high after an online
// sign-in, not above 0 after one without a network.
int Alarm1() { return tovarin::rt::Alarm(tovarin::rt::FirstInstance(kObjectPersistent), 1); }
// Keeps the bodies that begin with the download action. The rfind from position 0 matches at the
// start only, so a body that has the words further on is not counted.
Texts DownloadPosts() {
    Texts out;
    for (const std::string& body : Posts("/php/"))
        if (body.rfind("action=download&", 0) == 0) out.push_back(body);
    return out;
}

// Rows a, b, c, d become c, b, a, d: the clicked row and row 0 change places and the others stay.
// login_index keeps 2, the place that was clicked, not the row's new place.
TEST(LoginClicks, AStudentRowSignsInAtOnceWithRowsZeroAndItSwapped) {
    SaveArea area;
    Reachable online(true);
    Harness_Run(WithAccounts(kFour, 16, R"(, {"create": {"object": "ob_calendar"}})"), [&](const HarnessFrames&) {
        // Makes sure a calendar exists before the click; otherwise the later count of 0 would
        // prove nothing about the sign-in removing it.
        ASSERT_GT(tovarin::rt::Number(tovarin::rt::Call(g_Func_instance_number, {Num(kObjectCalendar)})), 0);
        Click(512, RowTop(2) + 32);  // the band's lower edge counts
        EXPECT_EQ(AccountName(0), "c@q.org");
        EXPECT_EQ(AccountName(1), "b@q.org");
        EXPECT_EQ(AccountName(2), "a@q.org");
        EXPECT_EQ(AccountName(3), "d@q.org");
        EXPECT_EQ(LoginNumber("login_index"), 2);
        EXPECT_EQ(tovarin::rt::Number(tovarin::rt::Call(g_Func_instance_number, {Num(kObjectCalendar)})), 0);
        ASSERT_EQ(DownloadPosts().size(), 1u);
        // The url field carries the address followed by the saved password in brackets, taken from
        // the clicked row.
        EXPECT_EQ(DownloadPosts()[0], "action=download&url=c@q.org(pc)&key=" + tovarin::core::ServiceAccessKey());
        EXPECT_GT(Alarm1(), 29000);
        EXPECT_TRUE(Posts().empty());  // no sign-in post
    });
}

TEST(LoginClicks, BetweenTheBandsNothingIsHitAndAMessageWindowBlocksClicks) {
    SaveArea area;
    Reachable online(true);
    Harness_Run(WithAccounts(kFour), [&](const HarnessFrames&) {
        // y is 235 + 37 = 272, midway between row 0's end at 267 and row 1's start at 277.
        Click(512, RowTop(0) + 37);  // 5 px below row 0's band
        EXPECT_EQ(LoginNumber("login_index"), -1);
        Harness_Act(R"([{"create": {"object": "ob_window_statement", "layer": "la_11"}}, {"steps": 1}])");
        Click(512, RowTop(0) + 10);
        EXPECT_EQ(LoginNumber("login_index"), -1);
        CloseStatements();
        // A disabled create button blocks the rows too, even with no message window open.
        SetWidget("create_id", "disabled", ZVRValue::Bool(true));
        Click(512, RowTop(0) + 10);
        EXPECT_EQ(LoginNumber("login_index"), -1);
        SetWidget("create_id", "disabled", ZVRValue::Bool(false));
        // The same point now hits row 0, which shows that the window and the disabled button
        // stopped the earlier clicks, not the position. The single download post below covers all
        // the clicks of this test.
        Click(512, RowTop(0) + 10);
        EXPECT_EQ(LoginNumber("login_index"), 0);
        EXPECT_EQ(DownloadPosts().size(), 1u);
    });
}

TEST(LoginClicks, WithoutANetworkASavedStudentIsLoadedFromDisk) {
    SaveArea area;
    Reachable offline(false);
    Harness_Run(WithAccounts(kFour), [&](const HarnessFrames& frames) {
        Click(512, RowTop(2) + 5);
        frames(2);
        EXPECT_EQ(AccountName(0), "c@q.org");
        EXPECT_TRUE(DownloadPosts().empty());
        EXPECT_LE(Alarm1(), 0);
        // The account load leaves the login room for the account's view.
        EXPECT_NE(tovarin::rt::Number(tovarin::rt::BuiltinVariable("room")), 11);
    });
}

// Clicking a teacher fills in the address, empties and focuses the password field, and leaves the
// rows as they are. Only the right password then moves the row to the front and starts the
// download.
TEST(LoginClicks, ATeacherRowAsksForItsPasswordAgain) {
    SaveArea area;
    Reachable online(true);
    Harness_Run(WithAccounts(kFour), [&](const HarnessFrames& frames) {
        Type("password_id", "typed");
        Click(512, RowTop(1) + 5);
        EXPECT_EQ(TextOf(WidgetField("username_id", "text_actual")), "b@q.org");
        EXPECT_EQ(TextOf(WidgetField("password_id", "text_actual")), "");
        EXPECT_TRUE(Truthy(WidgetField("password_id", "active")));
        EXPECT_EQ(AccountName(0), "a@q.org");
        EXPECT_TRUE(DownloadPosts().empty());

        Type("password_id", "wrong");
        Press("login_id");
        frames(1);
        ASSERT_EQ(Statements().size(), 1u);
        EXPECT_EQ(Statements()[0].text, "The password is invalid");
        CloseStatements();
        // "pb" is the password saved in row 1. It is checked against the saved row, so neither
        // attempt sends a sign-in post.
        Type("password_id", "pb");
        Press("login_id");
        frames(1);
        EXPECT_TRUE(Posts().empty());  // no sign-in post either way
        EXPECT_EQ(AccountName(0), "b@q.org");
        EXPECT_EQ(DownloadPosts().size(), 1u);
    });
}

TEST(LoginClicks, ThePagesButtonsTakeClicksAfterAPageChange) {
    SaveArea area;
    Harness_Run(WithAccounts("[]"), [&](const HarnessFrames& frames) {
        // Setting mode alone does not lay out the page; user event 0 does that, and the frame
        // after it lets the widgets take their new state.
        tovarin::rt::Set(Login(), "mode", Num(1));
        tovarin::rt::Call(g_Func_event_user, {Num(0)}, Login());
        frames(1);
        // Read after the page change, so the click lands 5 px inside the button where it now
        // stands.
        const double x = tovarin::rt::Number(WidgetField("login_instead_id", "x")) + 5;
        const double y = tovarin::rt::Number(WidgetField("login_instead_id", "y")) + 5;
        Click(x, y);
        EXPECT_EQ(LoginNumber("mode"), 0);
        EXPECT_TRUE(Active("login_id"));
    });
}

// The usual virtual key codes of the two keys.
constexpr int kEnter = 13, kTab = 9;

TEST(LoginKeys, EnterPressesThePagesButtonAndTabOnlyMovesForward) {
    SaveArea area;
    Harness_Run(WithAccounts("[]"), [&](const HarnessFrames& frames) {
        // Both fields are empty, so the message about them shows that Enter reached the login
        // button.
        Key(kEnter);
        ASSERT_EQ(Statements().size(), 1u);
        EXPECT_EQ(Statements()[0].text, "Please fill in the email and password fields");
        // With the statement open Enter presses nothing, also on page 1.
        tovarin::rt::Set(Login(), "mode", Num(1));
        Key(kEnter);
        EXPECT_FALSE(Truthy(WidgetField("create_id", "pressed")));
        CloseStatements();
        tovarin::rt::Set(Login(), "mode", Num(0));
        frames(1);

        ASSERT_TRUE(Truthy(WidgetField("username_id", "active")));
        Key(kTab);
        EXPECT_FALSE(Truthy(WidgetField("username_id", "active")));
        EXPECT_TRUE(Truthy(WidgetField("password_id", "active")));
        // The password is the last field of this page: a second Tab leaves the focus there and
        // does not wrap round to the address.
        Key(kTab);
        EXPECT_TRUE(Truthy(WidgetField("password_id", "active")));
        EXPECT_FALSE(Truthy(WidgetField("username_id", "active")));

        // On this page the focus goes from first name to last name to the repeated password, and
        // the third Tab stays on that last field.
        tovarin::rt::Set(Login(), "mode", Num(1));
        tovarin::rt::Call(g_Func_event_user, {Num(0)}, Login());
        frames(1);
        ASSERT_TRUE(Truthy(WidgetField("first_name_id", "active")));
        Key(kTab);
        EXPECT_TRUE(Truthy(WidgetField("last_name_id", "active")));
        EXPECT_FALSE(Truthy(WidgetField("first_name_id", "active")));
        Key(kTab);
        EXPECT_TRUE(Truthy(WidgetField("password_repeat_id", "active")));
        EXPECT_FALSE(Truthy(WidgetField("last_name_id", "active")));
        Key(kTab);
        EXPECT_TRUE(Truthy(WidgetField("password_repeat_id", "active")));
    });
}

// The image-loaded event as the runtime hands it: a map with "id" and "status".
void ImageLoaded(double id, double status) {
    const ZVRValue map = tovarin::rt::Call(g_Func_ds_map_create, {});
    tovarin::rt::Call(g_Func_ds_map_set, {map, Text("id"), Num(id)});
    tovarin::rt::Call(g_Func_ds_map_set, {map, Text("status"), Num(status)});
    // The event finds its map through this global. The earlier value is put back before the map is
    // destroyed, so the global never names a map that is gone.
    const int delivering = g_HTTP_AsyncLoad;
    g_HTTP_AsyncLoad = int(tovarin::rt::Number(map));
    ZVRValue result;
    ktl_Object_ob_login_Other_60(Login(), Login(), result, 0, nullptr);
    g_HTTP_AsyncLoad = delivering;
    tovarin::rt::Call(g_Func_ds_map_destroy, {map});
}

TEST(LoginPicture, OnlyThePendingSpritesSuccessfulLoadEnablesFinish) {
    SaveArea area;
    Harness_Run(WithAccounts("[]"), [&](const HarnessFrames&) {
        struct Case {
            double id, status;
            bool done;
        };
        // Sprite 8 is the pending one. Id 9 belongs to another load and status -1 is a failure, so
        // both leave the screen waiting with Finish disabled.
        for (const Case c : {Case{8, 0, true}, Case{9, 0, false}, Case{8, -1, false}}) {
            // Set again for each case, because the successful one clears the waiting flag and
            // enables Finish.
            tovarin::rt::Set(Login(), "image", Num(8));
            tovarin::rt::Set(Login(), "save_loading", ZVRValue::Bool(true));
            SetWidget("finish_id", "disabled", ZVRValue::Bool(true));
            ImageLoaded(c.id, c.status);
            EXPECT_EQ(Truthy(tovarin::rt::FieldOf(Login(), "save_loading")), !c.done) << c.id << " " << c.status;
            EXPECT_EQ(Truthy(WidgetField("finish_id", "disabled")), !c.done) << c.id << " " << c.status;
        }
    });
}

// The new account takes row 0 and the account that stood there moves to the end: a goes from row 0
// to row 3, while b keeps row 1.
TEST(LoginFinish, TheNewAccountBecomesRowZeroWithoutAPictureFile) {
    SaveArea area;
    const std::string three = "[" + Row("A", true, "a@q.org", "pa") + "," + Row("B", false, "b@q.org", "pb") + "," +
                              Row("C", true, "c@q.org", "pc") + "]";
    Harness_Run(WithAccounts(three), [&](const HarnessFrames& frames) {
        tovarin::rt::Set(Login(), "mode", Num(2));
        Type("username_id", "Mia@Q.org");
        Type("password_id", "s3cret-9");
        Type("first_name_id", "Mia");
        Type("last_name_id", "Ng");
        Press("finish_id");
        frames(1);
        const ZVRValue accounts = Global("accounts");
        ASSERT_EQ(Length(accounts), 4);
        const ZVRValue first = Element(accounts, 0);
        // Field 0 tells whether the account has a picture; it is false here and agrees with the
        // missing profile.png checked at the end.
        EXPECT_FALSE(Truthy(Element(first, 0)));
        EXPECT_EQ(TextOf(Element(first, 1)), "Mia Ng");
        EXPECT_TRUE(Truthy(Element(first, 2)));
        EXPECT_EQ(TextOf(Element(first, 3)), "mia@q.org");
        EXPECT_EQ(TextOf(Element(first, 4)), "s3cret-9");
        EXPECT_EQ(AccountName(3), "a@q.org");
        EXPECT_EQ(AccountName(1), "b@q.org");
        EXPECT_FALSE(area.Has("mia@q.org/profile.png"));
    });
}

}  // namespace

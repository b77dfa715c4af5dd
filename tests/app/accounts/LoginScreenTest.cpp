// The login screen's start, pages and actions: the saved accounts' circles
// and downloads, refusals explained in statement windows, the posts of
// sign-in, forgotten password and registration, saved-account sign-in,
// clicks, keys, the picked picture and Finish.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/core/AppIndices.h"
#include "app/core/ServiceSettings.h"
#include "runtime/platform/services/ZuvoFunctions.h"
#include "tests/app/accounts/LoginTestSupport.h"
#include "tests/app/harness/Reachable.h"
#include "tests/app/harness/SaveArea.h"

namespace {
namespace LoginScreenTestLocal {

using namespace logintest;
using tovarin::rt::Element;
using tovarin::rt::Global;
using tovarin::rt::Length;

using apptest::Reachable;

// The end that every expected post body below shares.
std::string Key() { return "&key=" + tovarin::core::ServiceAccessKey(); }

// One attempt on a page: what is typed, which button is pressed, and what must follow. An empty
// title means that no statement may appear.
struct Refusal {
    // Written to the screen's "mode": 0 is the sign-in page, 1 the registration page.
    int page;
    // Fields not named here are empty, since the test clears all five before typing.
    std::vector<std::pair<const char*, std::string>> typed;
    const char* button;
    std::string title;    // "" when nothing is refused
    std::string opening;  // start of the statement's text
    bool posts;
};

TEST(LoginActions, EachRefusalIsExplainedAndPostsNothing) {
    SaveArea area;
    // The accepted case signs in with the one-letter password "q", so the minimum of six
    // characters holds for new accounts only: "pass1" has five and is refused, "secret1" has
    // seven. On page 1 a blank last name is no missing field, for "Jo" without one gets as far as
    // the comparison of the passwords.
    const std::vector<Refusal> cases = {
        {0,
         {{"username_id", ""}, {"password_id", ""}},
         "login_id",
         "Login",
         "Please fill in the email and password fields",
         false},
        {0,
         {{"username_id", "me@x.io"}, {"password_id", "p=1"}},
         "login_id",
         "Login",
         "The email or password is invalid.",
         false},
        {0, {{"username_id", "me@x.io"}, {"password_id", "q"}}, "login_id", "", "", true},
        {0, {{"username_id", "nomail"}}, "forgot_id", "Forgot email", "Please fill in the email address", false},
        {0,
         {{"username_id", "me@x.io"}, {"password_id", "pass1"}},
         "new_id",
         "New account",
         "The password must be at least 6 character in length",
         false},
        {0,
         {{"username_id", "ab"}, {"password_id", "secret1"}},
         "new_id",
         "New account",
         "Your email address is invalid.",
         false},
        {0,
         {{"username_id", "me#x@y.z"}, {"password_id", "secret1"}},
         "new_id",
         "New account",
         "Your email address is invalid.",
         false},
        {0,
         {{"username_id", ""}, {"password_id", "secret1"}},
         "new_id",
         "New account",
         "Please fill in the email and password you want",
         false},
        {1,
         {{"first_name_id", ""}, {"password_id", "secret1"}, {"password_repeat_id", "other1"}},
         "create_id",
         "New account",
         "Please fill in all the fields",
         false},
        {1,
         {{"first_name_id", "Jo"}, {"password_id", "secret1"}, {"password_repeat_id", "other1"}},
         "create_id",
         "New account",
         "The passwords do not match",
         false},
        {1,
         {{"first_name_id", "Jo+Al"}, {"password_id", "secret1"}, {"password_repeat_id", "secret1"}},
         "create_id",
         "New account",
         "You may not include '&', '=', or '+' in any of the fields",
         false},
    };
    // All cases share one run, so each must leave no text, statement or press behind for the next.
    Harness_Run(WithAccounts("[]"), [&](const HarnessFrames& frames) {
        for (const Refusal& c : cases) {
            SCOPED_TRACE(std::string(c.button) + " " + (c.typed.empty() ? "" : c.typed[0].second));
            // Only the number is written; the user event that the scroll bar test calls after
            // changing the page is not run here.
            tovarin::rt::Set(Login(), "mode", Num(c.page));
            for (const char* f : {"username_id", "password_id", "first_name_id", "last_name_id", "password_repeat_id"})
                Type(f, "");
            for (const auto& [field, text] : c.typed) Type(field, text);
            // Posts pile up over the whole run, so a case is judged by how many it adds.
            const size_t before = Posts().size();
            Press(c.button);
            frames(1);
            const auto shown = Statements();
            if (c.title.empty()) {
                EXPECT_TRUE(shown.empty());
            } else {
                // Guards shown[0] below. A failure here leaves the lambda and with it the
                // remaining cases.
                ASSERT_EQ(shown.size(), 1u);
                EXPECT_EQ(shown[0].title, c.title);
                // rfind with position 0 can match only at the very start, which makes this a test
                // of how the text begins.
                EXPECT_EQ(shown[0].text.rfind(c.opening, 0), 0u) << shown[0].text;
            }
            EXPECT_EQ(Posts().size() - before, c.posts ? 1u : 0u);
            // The press must be used up even when it is refused, or the button would act again in
            // the next frame.
            EXPECT_FALSE(tovarin::rt::Truthy(WidgetField(c.button, "pressed")));
            CloseStatements();
            frames(1);
        }
    });
}

// The three posts are made in one run and the fields carry over from one to the next, so the order
// of the steps matters.
TEST(LoginActions, SignInForgotAndRegisterPostTheirBodies) {
    SaveArea area;
    Harness_Run(WithAccounts("[]"), [&](const HarnessFrames& frames) {
        Type("username_id", "MIA@q.org");
        Type("password_id", "s3cret-9");
        Press("login_id");
        frames(1);
        ASSERT_EQ(Posts().size(), 1u);
        EXPECT_EQ(Posts()[0], "action=login&url=mia@q.org(s3cret-9)" + Key());
        // Posting also starts the time-out alarm on the persistent object; after one frame it must
        // have lost next to nothing.
        EXPECT_GT(tovarin::rt::Alarm(tovarin::rt::FirstInstance(kObjectPersistent), 1), 29990);

        Type("username_id", "t@q.org#kim");
        Press("forgot_id");
        frames(1);
        ASSERT_EQ(Posts().size(), 2u);
        // The "#" stays as typed in a post's body, while in the address of a download it becomes
        // %23.
        EXPECT_EQ(Posts()[1], "action=forgot_password&email=t@q.org#kim" + Key());
        ASSERT_EQ(Statements().size(), 1u);
        EXPECT_EQ(Statements()[0].title, "Forgot email");
        CloseStatements();

        // Replaces the address with the "#", which registration would refuse. The password is not
        // typed again: "s3cret-9" is still in its field from the sign-in, and the repeated one
        // below has to match it.
        Type("username_id", "Mia@Q.org");
        Press("new_id");
        frames(1);
        EXPECT_EQ(LoginNumber("mode"), 1);
        EXPECT_TRUE(Active("create_id"));
        EXPECT_FALSE(Active("login_id"));
        Type("first_name_id", "Mia");
        Type("last_name_id", "Ng");
        Type("password_repeat_id", "s3cret-9");
        Press("create_id");
        frames(1);
        ASSERT_EQ(Posts().size(), 3u);
        // Only the address and the password are sent; the first and last name are not part of this
        // post.
        EXPECT_EQ(Posts()[2], "action=new&argument0=mia@q.org&argument1=s3cret-9" + Key());
        // Both ways off the page are shut while the registration waits for its reply.
        EXPECT_TRUE(tovarin::rt::Truthy(WidgetField("create_id", "disabled")));
        EXPECT_TRUE(tovarin::rt::Truthy(WidgetField("login_instead_id", "disabled")));
        // No reply: the buttons are usable again after 300 steps.
        frames(301);
        EXPECT_FALSE(tovarin::rt::Truthy(WidgetField("create_id", "disabled")));
        EXPECT_FALSE(tovarin::rt::Truthy(WidgetField("login_instead_id", "disabled")));
    });
}

TEST(LoginActions, OnlyTheFirstPressedButtonOfThePageRunsInAStep) {
    SaveArea area;
    Harness_Run(WithAccounts("[]"), [&](const HarnessFrames& frames) {
        Type("username_id", "me@x.io");
        Type("password_id", "q");
        // Pressed in the opposite order to the one they run in, which shows that the page's own
        // order of buttons decides and not the order of the presses.
        Press("forgot_id");
        Press("login_id");
        frames(1);
        ASSERT_EQ(Posts().size(), 1u);
        EXPECT_EQ(Posts()[0].rfind("action=login&", 0), 0u);
        // The button passed over keeps its press. It is put off, not dropped, and posts in the
        // next frame.
        EXPECT_TRUE(tovarin::rt::Truthy(WidgetField("forgot_id", "pressed")));
        frames(1);
        ASSERT_EQ(Posts().size(), 2u);
        EXPECT_EQ(Posts()[1].rfind("action=forgot_password&", 0), 0u);
    });
}

TEST(LoginStart, SavedAccountsGiveCirclesAndTwoDownloadsEach) {
    SaveArea area;
    // Row 0 has its raw picture on disk; row 1 a "#" and a blank to encode.
    area.Write("a@q.org/profile.png", std::string(40000, '\x7f'));
    // Written out, the first row shows the order of the fields: the name is second, the address
    // fourth and the password fifth. Its password has a blank and a "?" to encode.
    const std::string accounts =
        "[[true,\"Ann\",true,\"a@q.org\",\"pw 1?\",true]," + Row("T", false, "t@q.org#kim", "tp") + "]";
    Harness_Run(WithAccounts(accounts), [&](const HarnessFrames&) {
        EXPECT_EQ(LoginNumber("h_offset"), 107);  // (130 + 2 x (2 x 16 + 10)) / 2
        const ZVRValue list = tovarin::rt::FieldOf(Login(), "list");
        ASSERT_EQ(Length(list), 2);
        // The first field of a row in "list" is the sprite of its circle. Sprite 2 is the default,
        // so any other number means the picture on disk was loaded.
        EXPECT_NE(tovarin::rt::Number(Element(Element(list, 0), 0)), 2);  // its own picture
        EXPECT_EQ(tovarin::rt::Number(Element(Element(list, 1), 0)), 2);  // the default one
        EXPECT_EQ(TextOf(Element(Element(list, 1), 3)), "t@q.org#kim");
        const auto gets = Gets();
        // Two for each account, in the order of the rows, the picture before the account's data.
        // The count is asserted because the lines below read by index.
        ASSERT_EQ(gets.size(), 4u);
        const std::string base = "http://127.0.0.1:9/php/hidden/accounts/";
        // Blank, "?" and "#" become %20, %3F and %23, while "@" and the brackets stay. The local
        // targets leave the password out of the folder and carry "_temp" in their names, so a
        // download does not land on the profile.png already there.
        EXPECT_EQ(gets[0].url, base + "a@q.org(pw%201%3F)/profile.img");
        EXPECT_EQ(gets[0].target, "a@q.org/profile_temp.img");
        EXPECT_EQ(gets[1].url, base + "a@q.org(pw%201%3F)/account.info");
        EXPECT_EQ(gets[1].target, "a@q.org/account_temp.info");
        EXPECT_EQ(gets[2].url, base + "t@q.org%23kim(tp)/profile.img");
        EXPECT_EQ(gets[3].url, base + "t@q.org%23kim(tp)/account.info");
        // The same four downloads must also stand in the persistent object's own list.
        const ZVRValue tracked =
            tovarin::rt::FieldOf(tovarin::rt::FirstInstance(kObjectPersistent), "list_of_downloads_login");
        EXPECT_EQ(tovarin::rt::Number(tovarin::rt::Call(g_Func_ds_list_size, {tracked})), 4);
    });
}

// The circles' pictures are sprites of the screen's own: they go with it
// (every return to the login room made a new set), the default stays.
TEST(LoginStart, TheCirclesPicturesGoWithTheScreen) {
    SaveArea area;
    area.Write("a@q.org/profile.png", std::string(40000, '\x7f'));
    const std::string accounts =
        "[[true,\"Ann\",true,\"a@q.org\",\"pa\",true]," + Row("Bo", true, "b@q.org", "pb") + "]";
    // Each flag starts at the opposite of what is expected at the end, so a run that breaks off
    // early fails the checks instead of passing them.
    bool ownBefore = false, ownAfter = true, defaultAfter = false;
    Harness_Run(WithAccounts(accounts), [&](const HarnessFrames& frames) {
        const ZVRValue own = Element(Element(tovarin::rt::FieldOf(Login(), "list"), 0), 0);
        // Were this the default sprite, the test would follow a picture that is meant to stay.
        ASSERT_NE(tovarin::rt::Number(own), 2);
        ownBefore = tovarin::rt::Truthy(tovarin::rt::Call(g_Func_sprite_exists, {own}));
        tovarin::rt::Call(g_Func_room_goto, {Num(kRoomDays)});
        frames(2);
        // With the login room left, its controller is gone. The sprite's number was therefore
        // copied beforehand, while "list" could still be read.
        ASSERT_EQ(Login(), nullptr);
        ownAfter = tovarin::rt::Truthy(tovarin::rt::Call(g_Func_sprite_exists, {own}));
        defaultAfter = tovarin::rt::Truthy(tovarin::rt::Call(g_Func_sprite_exists, {Num(2)}));
    });
    EXPECT_TRUE(ownBefore);
    EXPECT_FALSE(ownAfter);
    EXPECT_TRUE(defaultAfter);
}

TEST(LoginStart, NoSavedAccountStartsNothing) {
    SaveArea area;
    // Here the saved accounts are the plain number 0 and not an empty array. The start must cope
    // with that, and "list" stays the number 0 too.
    Harness_Run(WithAccounts("0"), [&](const HarnessFrames&) {
        EXPECT_TRUE(Gets().empty());
        EXPECT_EQ(LoginNumber("list"), 0);
        EXPECT_EQ(LoginNumber("h_offset"), 0);
        EXPECT_FALSE(Active("scrollbar_id"));
        // The whole sign-in page is up, the scroll bar apart; of the later pages a few widgets
        // stand for the rest.
        for (const char* w : {"username_id", "password_id", "password_info_id", "login_id", "new_id", "forgot_id"})
            EXPECT_TRUE(Active(w)) << w;
        for (const char* w : {"first_name_id", "create_id", "finish_id"}) EXPECT_FALSE(Active(w)) << w;
    });
}

// 14 and 15 are the two sides of the limit. The rows share a name and differ in their address, s0
// to s14.
TEST(LoginStart, TheScrollBarStaysOnlyForFifteenAccountsUntilThePageChanges) {
    for (const int n : {14, 15}) {
        SaveArea area;
        std::string rows = "[";
        for (int i = 0; i < n; ++i)
            rows += (i ? "," : "") + Row("S", true, ("s" + std::to_string(i) + "@q.org").c_str(), "pw");
        Harness_Run(WithAccounts(rows + "]"), [&](const HarnessFrames& frames) {
            EXPECT_EQ(Active("scrollbar_id"), n == 15) << n;
            // Leaves only the lambda, so the loop still goes on to the run with 15 accounts.
            if (n != 15) return;
            tovarin::rt::Set(Login(), "mode", Num(1));
            // Setting "mode" alone does not switch the widgets; user event 0 of the screen is run
            // to bring them in line with the new page. The 15 accounts are still there, so it is
            // the page that takes the bar away.
            tovarin::rt::Call(g_Func_event_user, {Num(0)}, Login());
            frames(1);
            EXPECT_FALSE(Active("scrollbar_id"));
        });
    }
}

}  // namespace LoginScreenTestLocal
}  // namespace

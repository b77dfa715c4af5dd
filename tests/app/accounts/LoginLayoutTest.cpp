// The login room's layout: every widget of every page placed from the room's
// size at each resize, the screen's centre, the circles' scroll bar, and the
// window's lower limit of five by three "M" heights.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "app/core/Scripts.h"
#include "tests/app/accounts/LoginTestSupport.h"
#include "tests/app/core/layout/Stubs.h"
#include "tests/app/core/scripts/ScriptCalls.h"
#include "tests/app/harness/SaveArea.h"

namespace {

using namespace logintest;
using std::ceil;
using std::floor;
using tovarin::rt::Call;
using tovarin::rt::Number;
using tovarin::rt::NumberField;

double Field(const char* widget, const char* name) { return Number(WidgetField(widget, name)); }
double Room(const char* name) { return Number(tovarin::rt::BuiltinVariable(name)); }

// The window reports a new size; the controller's resize handling follows
// it with the room and runs the room's layout.
void ResizeWindow(const HarnessFrames& frames, double w, double h) {
    apptest::BuiltinStub width{"window_get_width", Num(w)}, height{"window_get_height", Num(h)};
    frames(2);
}

// The positions the layout must give, computed here from its rules.
void ExpectPlaced(double H) {
    const double W = Room("room_width"), R = Room("room_height");
    const double r = LoginNumber("radius"), o = LoginNumber("h_offset"), B = R / 2 + o - r;
    const auto w = [](const char* n) { return Field(n, "w"); };
    struct Want {
        const char* widget;
        double x, y;
    };
    const double userY = floor(B + 4.5 * H), loginY = floor(userY + 3 * H + 20);
    const double passX = floor((W - w("password_id") - H - 5) / 2);
    const Want wants[] = {
        {"username_id", floor((W - w("username_id")) / 2), userY},
        {"password_id", passX, floor(userY + H + 10)},
        {"password_info_id", passX + w("password_id") + 5, floor(userY + H + 10)},
        {"login_id", floor(W / 2 - w("login_id") - 2.5), loginY},
        {"new_id", floor(W / 2 + 2.5), loginY},
        {"forgot_id", floor((W - w("forgot_id")) / 2), floor(loginY + Field("login_id", "h") + 5)},
        {"first_name_id", (W - w("first_name_id")) / 2, B + 4 * H},
        {"last_name_id", (W - w("last_name_id")) / 2, B + 5.5 * H},
        {"password_repeat_id", (W - w("password_repeat_id")) / 2, B + 7 * H},
        {"create_id", floor((W - w("create_id")) / 2), loginY},
        {"login_instead_id", floor((W - w("login_instead_id")) / 2), floor(loginY + Field("create_id", "h") + 5)},
        // Two lines below "Login", but never over the picture square above it.
        {"finish_id", (W - w("finish_id")) / 2, std::max(loginY + 2 * H, floor(R / 2 + o - 2.5 * H + 70) + 55)},
    };
    for (const Want& want : wants) {
        EXPECT_DOUBLE_EQ(Field(want.widget, "x"), want.x) << want.widget << " in " << W << " x " << R;
        EXPECT_DOUBLE_EQ(Field(want.widget, "y"), want.y) << want.widget << " in " << W << " x " << R;
    }
    EXPECT_EQ(LoginNumber("center_x"), floor(W / 2));
    EXPECT_EQ(LoginNumber("center_y"), floor(R / 2 + o - 2.5 * H + 70));
}

TEST(LoginLayout, EveryWidgetOfEveryPageFollowsTheRoomsSize) {
    SaveArea area;
    const std::string two = "[" + Row("A", true, "a@q.org", "pa") + "," + Row("B", false, "b@q.org", "pb") + "]";
    for (const int e : {16, 21}) {
        Harness_Run(WithAccounts(two, e), [&](const HarnessFrames& frames) {
            ExpectPlaced(e);
            ResizeWindow(frames, 901, 667);  // odd sizes: the unrounded rows stand on half pixels
            ASSERT_EQ(Room("room_width"), 901);
            ExpectPlaced(e);
            EXPECT_DOUBLE_EQ(Field("first_name_id", "x"), (901 - Field("first_name_id", "w")) / 2);
        });
    }
}

// The page after registration at every line height of the font sizes:
// "Finish" lies below the picture (whose square takes the clicks that pick
// a picture) and inside the inner disc.
TEST(LoginLayout, FinishStandsBelowThePictureAtEveryLineHeight) {
    for (const int e : {16, 17, 18, 19, 22, 26}) {
        SCOPED_TRACE(e);
        SaveArea area;
        Harness_Run(WithAccounts("[]", e), [&](const HarnessFrames&) {
            const double R = Room("room_height"), W = Room("room_width");
            const double cy = LoginNumber("center_y"), y = Field("finish_id", "y"), h = Field("finish_id", "h");
            const double x = Field("finish_id", "x"), w = Field("finish_id", "w");
            EXPECT_GT(y, cy + 51);  // the picture and its badge end there
            const double inner = LoginNumber("radius") - 10, discY = ceil(R / 2 + LoginNumber("h_offset"));
            for (const double cx : {x, x + w})
                for (const double cy2 : {y, y + h}) EXPECT_LE(std::hypot(cx - W / 2, cy2 - discY), inner);
        });
    }
}

TEST(LoginLayout, WithoutSavedAccountsTheFormHangsFromTheRoomsMiddle) {
    SaveArea area;
    Harness_Run(WithAccounts("[]", 16), [&](const HarnessFrames&) {
        EXPECT_EQ(Field("username_id", "y"), floor(Room("room_height") / 2 - 130 + 4.5 * 16));
    });
}

TEST(LoginLayout, TheActiveScrollBarIsPlacedAndAnInactiveOneKeepsItsPlace) {
    SaveArea area;
    std::string rows = "[";
    for (int i = 0; i < 15; ++i)
        rows += (i ? "," : "") + Row("S", true, ("s" + std::to_string(i) + "@q.org").c_str(), "p");
    Harness_Run(WithAccounts(rows + "]", 16), [&](const HarnessFrames& frames) {
        ResizeWindow(frames, 1001, 767);
        const double o = LoginNumber("h_offset");
        EXPECT_EQ(Field("scrollbar_id", "x"), floor(1001 / 2.0 + 130));
        EXPECT_EQ(Field("scrollbar_id", "y"), ceil(767 / 2.0 - o));
        EXPECT_EQ(Field("scrollbar_id", "h"), 16 * 5);
        CInstance* bar = tovarin::rt::InstanceOf(Widget("scrollbar_id"));
        ASSERT_NE(bar, nullptr);
        Call(g_Func_instance_deactivate_object, {Widget("scrollbar_id")});
        ResizeWindow(frames, 1101, 801);
        ASSERT_EQ(Room("room_width"), 1101);
        EXPECT_EQ(NumberField(bar, "x"), floor(1001 / 2.0 + 130));
        EXPECT_EQ(NumberField(bar, "y"), ceil(767 / 2.0 - o));
    });
}

// Under "M" 16 high the window's limit is 80 x 48; the window stands at (300, 200).
TEST(LoginLayout, ATooSmallWindowIsSetToTheMinimumInBothDimensions) {
    SaveArea area;
    struct Case {
        double w, h;
        std::string rectangle;  // "" when left alone
    };
    const Case cases[] = {
        {40, 600, "300,-376,80,48"},  // 300 - (40 - 40), 200 - (600 - 24)
        {80, 48, ""},
        {300, 47, "40,177,80,48"},  // 300 - (300 - 40), 200 - (47 - 24)
        {81, 49, ""},
    };
    Harness_Run(R"({"login": true, "m_height": 16})", [&](const HarnessFrames&) {
        apptest::BuiltinStub x{"window_get_x", Num(300)}, y{"window_get_y", Num(200)};
        for (const Case& c : cases) {
            apptest::BuiltinStub width{"window_get_width", Num(c.w)}, height{"window_get_height", Num(c.h)};
            apptest::BuiltinSpy rect("window_set_rectangle"), minW("window_set_min_width"),
                minH("window_set_min_height");
            tovarin::rt::RunScript(ktl_Script_sc_rm_login_arrange_objects, Login());
            EXPECT_EQ(rect.Calls(), c.rectangle.empty() ? Texts{} : Texts{c.rectangle}) << c.w << " x " << c.h;
            EXPECT_EQ(minW.Calls(), Texts{"80"});
            EXPECT_EQ(minH.Calls(), Texts{"48"});
        }
    });
}

}  // namespace

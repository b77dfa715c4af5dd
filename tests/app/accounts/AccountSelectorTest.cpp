// The account selector in the days room, played with real presses and
// keys: the drop-down's buttons for the account and their places, presses
// inside and outside the panel, the text menu and message windows holding
// them back, the accounts' pictures as sprites, and renaming the account
// through the name field.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "app/core/AppIndices.h"
#include "runtime/platform/dialogs/FileDialogs.h"
#include "tests/app/accounts/SelectorTestSupport.h"
#include "tests/app/harness/SaveArea.h"

namespace {

using namespace selectortest;
using tovarin::rt::Global;
using tovarin::rt::Number;
using tovarin::rt::Truthy;

constexpr const char* kRun = R"({"m_height": 16})";

const std::string kAnn = "[" + Row("Ann Lee", "ann@q.org") + "," + Row("Bo", "bo@q.org") + "]";

struct Expected {
    double x, y;
};

// Where the layout puts a button of the open panel (room coordinates),
// centred in the panel's width.
Expected SwitchPlace(const ZVRValue& b) {
    const double E = Number(Global("event_height_max"));
    return {std::floor(Field("x") + (Field("dropdown_w") - Of(b, "w")) / 2),
            std::floor(Field("y") + Field("h") + 100 + E + 30)};
}
Expected FootPlace(const ZVRValue& b, double above) {
    return {std::floor(Field("x") + std::floor((Field("dropdown_w") - Of(b, "w")) / 2)),
            std::floor(Field("y") + Field("h") + Field("dropdown_h") - Of(b, "h") - 5 - above)};
}

TEST(AccountSelector, OpensWithTheButtonsThatFitTheAccount) {
    struct Case {
        const char* name;
        bool teacherInside;
        const char* first;
    } const cases[] = {
        {"own account", false, "Switch Users"},
        {"a teacher in a student's account", true, "Return to teacher account"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SaveArea area;
        Harness_Run(kRun, [&](const HarnessFrames& frames) {
            EnterDays(kAnn, frames);
            tovarin::rt::SetGlobal("loaded_student_from_teacher", ZVRValue::Bool(c.teacherInside));
            ASSERT_NE(Selector(), nullptr);
            EXPECT_FALSE(Flag("dropdown"));
            Input in;
            in.ClickHeader();
            ASSERT_TRUE(Flag("dropdown"));
            const ZVRValue sw = Widget("switch_user_id"), forget = Widget("sign_out_id"),
                           rename = Widget("edit_account_name_id");
            ASSERT_TRUE(Exists(sw));
            ASSERT_TRUE(Exists(rename));
            EXPECT_EQ(TextField(sw, "text"), c.first);
            EXPECT_EQ(TextField(rename, "text"), "Change name");
            const double mid = Number(Global("height_mid"));
            EXPECT_EQ(Of(sw, "h"), mid);
            const Expected s = SwitchPlace(sw), r = FootPlace(rename, mid + 5);
            EXPECT_EQ(Of(sw, "x"), s.x);
            EXPECT_EQ(Of(sw, "y"), s.y);
            EXPECT_EQ(Of(rename, "x"), r.x);
            EXPECT_EQ(Of(rename, "y"), r.y);
            // The panel fits its longest entry ("Return to teacher account" is
            // wider than the header): every button lies inside it, clear of
            // its edges, and a panel wider than needed is the header's width.
            EXPECT_GE(Field("dropdown_w"), Field("w"));
            double widest = 0;
            for (const ZVRValue& b : {sw, rename, forget}) {
                if (!Exists(b)) continue;
                widest = std::max(widest, Of(b, "w"));
                EXPECT_GE(Of(b, "x"), Field("x") + 5) << TextField(b, "text");
                EXPECT_LE(Of(b, "x") + Of(b, "w"), Field("x") + Field("dropdown_w") - 5) << TextField(b, "text");
            }
            if (Field("dropdown_w") > Field("w")) {
                EXPECT_LE(Field("dropdown_w"), widest + 20 + 1);
            }
            if (c.teacherInside) {
                EXPECT_EQ(Number(forget), kNone);
            } else {
                ASSERT_TRUE(Exists(forget));
                EXPECT_EQ(TextField(forget, "text"), "Forget account");
                const Expected f = FootPlace(forget, 0);
                EXPECT_EQ(Of(forget, "x"), f.x);
                EXPECT_EQ(Of(forget, "y"), f.y);
            }
            // A press in the panel off the picture (its left edge, below the
            // greeting) keeps the panel open.
            in.ClickAt(Field("x") + 2, Field("y") + Field("h") + 5);
            EXPECT_TRUE(Flag("dropdown"));
            EXPECT_TRUE(Exists(sw));
            // A press outside closes it and removes the buttons.
            in.ClickAt(Field("x") + Field("w") + 200, Field("y") + 300);
            EXPECT_FALSE(Flag("dropdown"));
            EXPECT_FALSE(Exists(sw));
            EXPECT_FALSE(Exists(rename));
            EXPECT_FALSE(Exists(forget));
            for (const char* w : {"switch_user_id", "sign_out_id", "edit_account_name_id"})
                EXPECT_EQ(Number(Widget(w)), kNone) << w;
            // Reopening makes a fresh set.
            in.ClickHeader();
            EXPECT_TRUE(Flag("dropdown"));
            EXPECT_TRUE(Exists(Widget("switch_user_id")));
            EXPECT_NE(Number(Widget("switch_user_id")), Number(sw));
            EXPECT_EQ(Exists(Widget("sign_out_id")), !c.teacherInside);
        });
    }
}

TEST(AccountSelector, AnOpenTextMenuHoldsEveryPressBack) {
    SaveArea area;
    Harness_Run(kRun, [&](const HarnessFrames& frames) {
        EnterDays(kAnn, frames);
        CInstance* bar = tovarin::rt::FirstInstance(kObjectToolbarText);
        ASSERT_NE(bar, nullptr);
        // The bar moved away, so that no press lands on its open list.
        tovarin::rt::SetField(bar, "x", Num(900));
        tovarin::rt::SetField(bar, "y", Num(600));
        Input in;
        tovarin::rt::SetField(bar, "selected_1", Num(0));
        in.ClickHeader();
        tovarin::rt::SetField(bar, "selected_1", Num(0));
        EXPECT_FALSE(Flag("dropdown"));
        tovarin::rt::SetField(bar, "selected_1", Num(-1));
        in.ClickHeader();
        ASSERT_TRUE(Flag("dropdown"));
        tovarin::rt::SetField(bar, "selected_1", Num(0));
        in.ClickHeader();
        tovarin::rt::SetField(bar, "selected_1", Num(0));
        EXPECT_TRUE(Flag("dropdown"));
        in.ClickAt(Field("x") + Field("w") + 200, Field("y") + 300);
        EXPECT_TRUE(Flag("dropdown"));
        EXPECT_TRUE(Exists(Widget("switch_user_id")));
    });
}

int g_openPanels = 0;
bool CountOpen(const char*, const char*, const char*, const char*, std::string*) {
    ++g_openPanels;
    return false;  // cancelled: nothing is loaded
}

// While a statement or question window is up the selector takes no press:
// the header neither opens nor closes the panel, the large picture starts
// no pick and a press outside leaves the panel open. Once the window is
// gone, presses act again.
TEST(AccountSelector, AnOpenStatementOrQuestionWindowHoldsEveryPressBack) {
    struct Case {
        const char* name;
        int object;
    } const cases[] = {
        {"ob_window_statement", kObjectWindowStatement},
        {"ob_window_question", kObjectWindowQuestion},
    };
    static constexpr FilePanels kCounting{CountOpen, nullptr};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SaveArea area;
        g_openPanels = 0;
        FileDialogs_SetPanels(&kCounting);
        Harness_Run(kRun, [&](const HarnessFrames& frames) {
            EnterDays(kAnn, frames);
            const auto openWindow = [&] {
                Harness_Act(std::string(R"([{"create": {"object": ")") + c.name +
                            R"(", "layer": "la_11"}}, {"steps": 1}])");
                ASSERT_EQ(Count(c.object), 1);
            };
            const auto pressBigPicture = [&](Input& in) {
                in.ClickAt(Field("x") + Field("center_x") - 30, Field("y") + Field("center_y") - 30);
                frames(2);
            };
            Input in;
            in.ClickHeader();
            ASSERT_TRUE(Flag("dropdown"));
            openWindow();
            pressBigPicture(in);
            EXPECT_EQ(g_openPanels, 0);
            in.ClickAt(Field("x") + Field("w") + 200, Field("y") + 300);
            EXPECT_TRUE(Flag("dropdown"));
            EXPECT_TRUE(Exists(Widget("switch_user_id")));
            in.ClickHeader();
            EXPECT_TRUE(Flag("dropdown"));
            EXPECT_EQ(Count(c.object), 1);  // none of the presses reached the window

            tovarin::rt::Call(g_Func_instance_destroy, {Num(c.object)});
            pressBigPicture(in);
            EXPECT_EQ(g_openPanels, 1);
            in.ClickHeader();
            ASSERT_FALSE(Flag("dropdown"));
            EXPECT_EQ(Number(Widget("switch_user_id")), kNone);

            openWindow();
            in.ClickHeader();
            EXPECT_FALSE(Flag("dropdown"));
            EXPECT_EQ(Number(Widget("switch_user_id")), kNone);
        });
        FileDialogs_SetPanels(nullptr);
    }
}

// The accounts' pictures: a saved "profile.png" becomes a sprite of the
// selector that its Destroy removes; a missing one, or a row without a
// picture, shows the default, which is never removed; no rows, no list.
TEST(AccountSelector, PicturesAreSpritesOfItsOwnThatItsDestroyRemoves) {
    SaveArea area;
    area.Write("ann@q.org/profile.png", std::string(40000, '\x7f'));
    const std::string rows = "[" + Row("Ann", "ann@q.org", true, true) + "," + Row("Bo", "bo@q.org", true, true) + "," +
                             Row("Cy", "cy@q.org") + "]";
    Harness_Run(kRun, [&](const HarnessFrames& frames) {
        EnterDays(rows, frames);
        const ZVRValue own = ListCell(0, 0);
        EXPECT_NE(Number(own), 2);
        EXPECT_TRUE(Truthy(tovarin::rt::Call(g_Func_sprite_exists, {own})));
        EXPECT_EQ(Number(ListCell(1, 0)), 2);  // flagged, but no file
        EXPECT_EQ(Number(ListCell(2, 0)), 2);
        for (int f = 1; f < 6; ++f) EXPECT_EQ(ListCell(2, f), AccountCell(2, f)) << f;
        tovarin::rt::Call(g_Func_instance_destroy, {Num(kObjectAccountSelector)});
        frames(1);
        EXPECT_FALSE(Truthy(tovarin::rt::Call(g_Func_sprite_exists, {own})));
        EXPECT_TRUE(Truthy(tovarin::rt::Call(g_Func_sprite_exists, {Num(2)})));

        EnterDays("[]", frames);
        ASSERT_NE(Selector(), nullptr);
        EXPECT_EQ(Number(tovarin::rt::FieldOf(Selector(), "list"), -1), 0);
        tovarin::rt::Call(g_Func_instance_destroy, {Num(kObjectAccountSelector)});
        frames(1);
        EXPECT_TRUE(Truthy(tovarin::rt::Call(g_Func_sprite_exists, {Num(2)})));
    });
}

std::string Stored(const SaveArea& area, const char* account) {
    return area.Read(std::string(account) + "/account.info");
}

TEST(AccountSelectorName, ChangeNameSelectsTheWholeNameAndTypingShowsAtOnce) {
    SaveArea area;
    Harness_Run(kRun, [&](const HarnessFrames& frames) {
        EnterDays(kAnn, frames);
        Input in;
        in.ClickHeader();
        in.ClickWidget(Widget("edit_account_name_id"));
        const ZVRValue field = Widget("account_name_text_id");
        ASSERT_TRUE(Exists(field));
        EXPECT_EQ(TextField(field, "text_actual"), "Ann Lee");
        EXPECT_EQ(TextField(field, "text_initial"), "Your name...");
        EXPECT_EQ(Of(field, "cursor_position_1"), 0);
        EXPECT_EQ(Of(field, "cursor_position_2"), 7);
        EXPECT_TRUE(Truthy(tovarin::rt::InstanceVariable(field, "active")));
        EXPECT_EQ(Of(field, "w"), Field("dropdown_w") - 20);
        EXPECT_EQ(Of(field, "y"), std::floor(Field("y") + Field("h") + 120));
        // "Change name" pressed while the field is open (a real click would
        // first take the field's focus away and end it): the same field, the
        // press only cleared.
        tovarin::rt::SetInstanceVariable(Widget("edit_account_name_id"), "pressed", ZVRValue::Bool(true));
        frames(1);
        EXPECT_EQ(Number(Widget("account_name_text_id")), Number(field));
        EXPECT_FALSE(Truthy(tovarin::rt::InstanceVariable(Widget("edit_account_name_id"), "pressed")));

        in.Type("Zed");  // replaces the selection
        EXPECT_EQ(TextOf(ListCell(0, 1)), "Zed");
        EXPECT_EQ(TextOf(AccountCell(0, 1)), "Ann Lee");
        // A press outside the panel commits and saves the name.
        in.ClickAt(Field("x") + Field("w") + 200, Field("y") + 300);
        EXPECT_FALSE(Exists(field));
        EXPECT_EQ(Number(Widget("account_name_text_id")), kNone);
        EXPECT_EQ(TextOf(AccountCell(0, 1)), "Zed");
    });
    EXPECT_NE(Stored(area, "ann@q.org").find("Zed"), std::string::npos);
}

TEST(AccountSelectorName, AnEmptiedFieldKeepsTheOldName) {
    SaveArea area;
    Harness_Run(kRun, [&](const HarnessFrames& frames) {
        EnterDays(kAnn, frames);
        Input in;
        in.ClickHeader();
        in.ClickWidget(Widget("edit_account_name_id"));
        in.Erase(1);
        EXPECT_EQ(TextField(Widget("account_name_text_id"), "text_actual"), "");
        EXPECT_EQ(TextOf(ListCell(0, 1)), "Ann Lee");
        in.ClickAt(Field("x") + Field("w") + 200, Field("y") + 300);
        EXPECT_EQ(TextOf(AccountCell(0, 1)), "Ann Lee");
        EXPECT_EQ(TextOf(ListCell(0, 1)), "Ann Lee");
    });
}

// A press in the panel off the field ends it; the typed name stays shown
// but is stored only when the account is left.
TEST(AccountSelectorName, ATypedNameIsStoredBeforeSwitchingUsers) {
    SaveArea area;
    Harness_Run(kRun, [&](const HarnessFrames& frames) {
        EnterDays(kAnn, frames);
        Input in;
        in.ClickHeader();
        in.ClickWidget(Widget("edit_account_name_id"));
        in.Type("Ann B");
        in.ClickAt(Field("x") + 2, Field("y") + Field("h") + 5);
        EXPECT_EQ(Number(Widget("account_name_text_id")), kNone);
        EXPECT_EQ(TextOf(ListCell(0, 1)), "Ann B");
        EXPECT_EQ(TextOf(AccountCell(0, 1)), "Ann Lee");
        in.ClickWidget(Widget("switch_user_id"));
        frames(2);
        EXPECT_EQ(Number(tovarin::rt::BuiltinVariable("room")), 11);
    });
    EXPECT_NE(Stored(area, "ann@q.org").find("Ann B"), std::string::npos);
}

}  // namespace

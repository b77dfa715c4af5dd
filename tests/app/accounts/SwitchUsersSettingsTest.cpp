// After "Switch Users" the next account has its own preferences and nothing
// of the account before it: a newly registered one starts from the defaults
// (with every permission, as its own account), a saved one signed in again
// gets its own file's settings, and a saved one without a preferences file
// gets the defaults.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "app/core/AppIndices.h"
#include "runtime/platform/services/ZuvoFunctions.h"
#include "tests/app/accounts/LoginTestSupport.h"
#include "tests/app/accounts/SelectorTestSupport.h"
#include "tests/app/harness/SaveArea.h"

namespace {
namespace SwitchUsersSettingsTestLocal {

using tovarin::rt::Global;
using tovarin::rt::Number;

// The room the test must return to after "Switch Users" and leave again at each sign-in.
constexpr double kLoginRoom = 11;
// The login screen's user event that signs in the saved account whose row is in login_index.
constexpr int kUserSignInSaved = 1;

// No network: a saved account is loaded from the disk at once.
class Offline {
public:
    // The override is global to the process, so it is tied to this object's lifetime: the
    // destructor takes it away even when an ASSERT leaves the test early. Copying is deleted
    // because a copy's end would remove the override too soon.
    Offline() {
        Zuvo_SetNetworkReachable(+[] { return false; });
    }
    ~Offline() { Zuvo_SetNetworkReachable(nullptr); }
    Offline(const Offline&) = delete;
    Offline& operator=(const Offline&) = delete;
};

// The globals that are snapshotted and compared, each name serving also as the map key. A name
// added here needs a value in kAnnsSettings unlike the default and unlike Cy's, or the check
// against the previous account fails; dark_mode is the one exception.
const std::vector<std::string> kPreferences = {"accent",
                                               "font_size",
                                               "gamify",
                                               "dark_mode",
                                               "terminology_course",
                                               "weekday_off_default",
                                               "school_start_time_default",
                                               "school_end_time_default",
                                               "min_time_slot",
                                               "breaks",
                                               "skew_year",
                                               "skew_course",
                                               "skew_week",
                                               "grade_ranges",
                                               "permissions"};

// A value as text; true and false as 1 and 0, as the file gives them back.
std::string Flat(const ZVRValue& v) {
    // Nested arrays are flattened by recursion, so [[0, 10]] becomes "[[0.000000,10.000000]]" and
    // two settings can be compared as plain strings.
    if (KIND_OF(&v) == KIND_ARRAY) {
        std::string out = "[";
        for (int i = 0; i < tovarin::rt::Length(v); ++i) out += (i ? "," : "") + Flat(tovarin::rt::Element(v, i));
        return out + "]";
    }
    // The quotes keep a text apart from a number that reads the same.
    if (KIND_OF(&v) == KIND_STRING) return "\"" + TextOf(v) + "\"";
    // Numbers get six decimals, so 480 gives "480.000000". A value that is no number falls back to
    // -12345, which keeps a missing setting from looking like 0 or false.
    return std::to_string(Number(v, -12345));
}

using Preferences = std::map<std::string, std::string>;
// Takes a snapshot as text, so later changes to the globals, arrays included, cannot alter it.
Preferences Current() {
    Preferences out;
    for (const std::string& name : kPreferences) out[name] = Flat(Global(name.c_str()));
    return out;
}

// Settings of an account's own, each unlike the defaults.
constexpr const char* kAnnsSettings =
    R"({"accent": 255, "font_size": 14, "gamify": false, "terminology_course": "Subject",
        "weekday_off_default": [false, false, false, false, false, false, true],
        "school_start_time_default": 480, "school_end_time_default": 900, "min_time_slot": 30,
        "breaks": [600, 615], "skew_year": [[0, 10], [100, -10]], "skew_course": [[0, 1], [100, 2]],
        "skew_week": [[0, 5], [50, 0]],
        "grade_ranges": [[50, 100, "Pass"], [0, 49, "Fail"]],
        "permissions": [true, false, true, false, true, false, true, false, true, false]})";
// Differs from Ann's settings in every key given here; the permissions, for example, alternate the
// other way round. It has no skew_year or skew_week, so those are compared with whatever loading
// Cy's account leaves in place.
constexpr const char* kCysSettings =
    R"({"accent": 65280, "font_size": 11, "gamify": true, "terminology_course": "Module",
        "weekday_off_default": [true, false, false, false, false, true, true],
        "school_start_time_default": 510, "school_end_time_default": 930, "min_time_slot": 20,
        "breaks": [700, 730], "skew_course": [[0, -20], [100, 20]],
        "grade_ranges": [[60, 100, "Good"], [0, 59, "Poor"]],
        "permissions": [false, true, false, true, false, true, false, true, false, true]})";

// The account of row 0 gets these settings in its preferences file.
void SavePreferences(const std::string& settings) {
    // Sets the globals first and then lets the application's own script write them to disk. The
    // intended account must already be in row 0, so each call follows the SaveAccount of that
    // account.
    Harness_Act(R"([{"globals": )" + settings + "}]");
    apptest::Script(ktl_Script_sc_save_preferences);
}

// Gives the sign-in up to 60 frames. A failed ASSERT returns only from this helper, so the caller
// goes on to its own check of the account name.
void WaitForRoomChange(const HarnessFrames& frames) {
    for (int i = 0; i < 60 && selectortest::Room() == kLoginRoom; ++i) frames(1);
    ASSERT_NE(selectortest::Room(), kLoginRoom);
}

// Finds a saved account by field 3, its account name, so the cases need not know the order of the
// rows on the login screen. Gives -1 when there is none.
int RowOf(const std::string& account) {
    const ZVRValue rows = Global("accounts");
    for (int i = 0; i < tovarin::rt::Length(rows); ++i)
        if (TextOf(selectortest::AccountCell(i, 3)) == account) return i;
    return -1;
}

// One way to sign in after the switch. The expected settings are named and not held, because the
// snapshots they refer to are taken only inside the run.
struct Next {
    const char* what;
    std::function<void(const HarnessFrames&)> signIn;
    // Which settings the account must have: "defaults" or "cy".
    std::string expected;
    // True for a registered account: its permissions are then not compared with the defaults, and
    // all ten must be granted instead.
    bool everyPermission;
};

TEST(SwitchUsersSettings, TheNextAccountHasOnlyItsOwnPreferences) {
    const Next cases[] = {
        {"register a new account",
         [](const HarnessFrames& frames) {
             logintest::Type("username_id", "Ben@q.org");
             logintest::Type("password_id", "s3cret-9");
             logintest::Type("first_name_id", "Ben");
             // Puts the login screen into the mode in which the finish button is pressed, after
             // the fields have been filled in.
             tovarin::rt::Set(logintest::Login(), "mode", Num(2));
             logintest::Press("finish_id");
             WaitForRoomChange(frames);
             EXPECT_EQ(TextOf(selectortest::AccountCell(0, 3)), "ben@q.org");
         },
         "defaults", true},
        {"sign in a saved account with its own settings",
         [](const HarnessFrames& frames) {
             // The row has to be chosen before the event is raised, since the event takes no
             // account of its own.
             tovarin::rt::Set(logintest::Login(), "login_index", Num(RowOf("cy@q.org")));
             tovarin::rt::Call(g_Func_event_user, {Num(kUserSignInSaved)}, logintest::Login());
             WaitForRoomChange(frames);
             EXPECT_EQ(TextOf(selectortest::AccountCell(0, 3)), "cy@q.org");
         },
         "cy", false},
        {"sign in a saved account without a preferences file",
         [](const HarnessFrames& frames) {
             tovarin::rt::Set(logintest::Login(), "login_index", Num(RowOf("di@q.org")));
             tovarin::rt::Call(g_Func_event_user, {Num(kUserSignInSaved)}, logintest::Login());
             WaitForRoomChange(frames);
             EXPECT_EQ(TextOf(selectortest::AccountCell(0, 3)), "di@q.org");
         },
         "defaults", false},
    };
    for (const Next& c : cases) {
        SCOPED_TRACE(c.what);
        SaveArea area;
        Offline offline;
        Harness_Run(R"({"m_height": 16, "login": true})", [&](const HarnessFrames& frames) {
            // Must come first in the run, before any account's settings touch the globals.
            const Preferences defaults = Current();
            // Di is saved before Cy with no SavePreferences in between, which is what leaves Di
            // without a preferences file for the third case.
            selectortest::SaveAccount(selectortest::Row("Di", "di@q.org"));
            selectortest::SaveAccount(selectortest::Row("Cy", "cy@q.org"));
            SavePreferences(kCysSettings);
            // Cy's settings as its own sign-in gives them.
            apptest::Script(ktl_Script_sc_load_account);
            frames(2);
            // Taken after loading and not straight after saving, because true and false come back
            // from the file as numbers and missing keys are settled only then.
            const Preferences cys = Current();
            tovarin::rt::Call(g_Func_instance_destroy, {Num(kObjectPersistentEvents)});
            selectortest::SaveAccount(selectortest::Row("Ann", "ann@q.org"));
            SavePreferences(kAnnsSettings);

            selectortest::EnterDays("[" + selectortest::Row("Ann", "ann@q.org") + "]", frames);
            apptest::Script(ktl_Script_sc_load_account);
            tovarin::rt::Call(g_Func_room_goto, {Num(kRoomDays)});
            frames(2);
            const Preferences anns = Current();
            // Proves that Ann's settings are really in force before the switch; otherwise finding
            // none of them afterwards would show nothing.
            ASSERT_EQ(anns.at("terminology_course"), "\"Subject\"");
            ASSERT_EQ(anns.at("school_start_time_default"), std::to_string(480.0));

            selectortest::Input in;
            in.ClickHeader();
            in.ClickWidget(selectortest::Widget("switch_user_id"));
            for (int i = 0; i < 10 && selectortest::Room() != kLoginRoom; ++i) frames(1);
            ASSERT_EQ(selectortest::Room(), kLoginRoom);
            // The sign-in steps write to this instance, so the test stops here if the room has
            // none.
            ASSERT_NE(logintest::Login(), nullptr);

            c.signIn(frames);
            frames(2);
            const Preferences now = Current();
            // Only the second case expects Cy's snapshot; the other two expect the defaults from
            // the start of the run.
            const Preferences& expected = c.expected == "cy" ? cys : defaults;
            for (const std::string& name : kPreferences) {
                if (name == "permissions" && c.everyPermission) continue;
                EXPECT_EQ(now.at(name), expected.at(name)) << name;
                // Ann's settings do not include dark_mode, so it may rightly be the same before
                // and after the switch.
                if (name != "dark_mode") {
                    EXPECT_NE(now.at(name), anns.at(name)) << name << " is the previous account's";
                }
            }
            if (c.everyPermission) {
                const ZVRValue permissions = Global("permissions");
                // Checked first because the loop reads elements 0 to 9.
                ASSERT_EQ(tovarin::rt::Length(permissions), 10);
                for (int i = 0; i < 10; ++i) EXPECT_TRUE(tovarin::rt::Truthy(tovarin::rt::Element(permissions, i)));
            }
        });
        // The previous account's file keeps its own settings.
        EXPECT_FALSE(area.Read("ann@q.org/preferences.info").empty());
    }
}

}  // namespace SwitchUsersSettingsTestLocal
}  // namespace

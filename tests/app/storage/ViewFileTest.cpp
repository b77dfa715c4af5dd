// view.info: the main view, the days shown, the date shown and the display
// options; loading enters the room the saved view and the kind of account
// call for.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/core/Calls.h"
#include "app/core/Scripts.h"
#include "tests/app/harness/Harness.h"
#include "tests/app/harness/SaveArea.h"
#include "tests/app/storage/AccountFixture.h"

namespace {

using namespace accountfixture;
using apptest::Script;
using tovarin::rt::Global;
using tovarin::rt::Number;
using tovarin::rt::SetGlobal;

// The object index handed to First() to reach the controller instance, whose view_room, days and
// view_date are what a save reads and a load sets.
constexpr int kController = 54;
// Room indices, kept as doubles because room_goto takes them and the room variable is read back as
// a number. A view file holds room names instead: "rm_calendar_days" stands for 4 and
// "rm_calendar_month" for 6.
constexpr double kDays = 4, kMonth = 6, kDashboard = 9, kLogin = 11;
constexpr const char* kView = "ann@x.org/view.info";

// Puts a different, recognisable value in every variable the save reads, runs the save script,
// then checks the file twice: as raw text for the order of its members and as parsed JSON for
// their values.
TEST(ViewFile, SavesTheViewInTheStoredOrderAndQueuesIt) {
    SaveArea area;
    std::vector<std::string> queued;
    Harness_Run("{}", [&](const HarnessFrames&) {
        SignIn(false);
        const ZVRValue controller = First(kController);
        Set(controller, "view_room", N(kDays));
        Set(controller, "days", N(7));
        Set(controller, "view_date", N(46005));
        SetGlobal("day_display_type", Text("all"));
        SetGlobal("year_display_type", Text("courses"));
        SetGlobal("show_year_courses", B(false));
        // Empties the queue after the setup, so that what is read back below was put there by the
        // save alone.
        ClearQueue();
        Script(ktl_Script_sc_save_view);
        queued = Queued();
    });
    const std::string text = area.Read(kView);
    size_t last = 0;
    // The raw text is searched because a parsed object need not keep the order in the file. The
    // quotes belong to each search text: a bare day would already be found inside
    // "rm_calendar_days", ahead of the real member.
    for (const char* member : {"\"sync_time\"", "\"timestamp\"", "\"view\"", "\"day\"", "\"year\""}) {
        const size_t at = text.find(member);
        // This has to stop the test, since npos is the largest size_t and would pass the order
        // check below as if the member stood last.
        ASSERT_NE(at, std::string::npos) << member;
        EXPECT_GE(at, last) << member;
        last = at;
    }
    const json file = json::parse(text);
    // The list holds the room's name, the number of days and the date twice: with view_date at
    // 46005 both the third and the fourth entry are 46005.
    EXPECT_EQ(file["view"], json::parse(R"(["rm_calendar_days", 7, 46005, 46005])"));
    EXPECT_EQ(file["day"], json::parse(R"(["all"])"));
    EXPECT_EQ(file["year"], json::parse(R"(["courses", false])"));
    ASSERT_EQ(file["timestamp"].size(), 1u);
    EXPECT_TRUE(file["timestamp"][0].is_string());
    // A queued entry is the account with its password in brackets, then the file's name. Exactly
    // one entry is expected.
    EXPECT_EQ(queued, std::vector<std::string>{"ann@x.org(pw)/view.info"});
}

struct RoomCase {
    const char* file;  // null: no view file
    bool student;
    // The room the program is in when the load script runs. The same file can lead elsewhere from
    // another room: a teacher's saved month view gives the dashboard from the login room, but the
    // month from the dashboard.
    double current;
    double expected;  // the last room requested; -1 for none
};

// Each case enters its starting room, signs in, runs the load script and looks at the last room
// asked for. A student already in the month room with a month view saved gets no request at all,
// which is the -1 case.
TEST(ViewFile, TheRoomEnteredAfterLoadingFollowsTheAccountAndTheCurrentRoom) {
    const char* month = R"({"view":["rm_calendar_month",1,46000,46000]})";
    const char* days = R"({"view":["rm_calendar_days",7,46000,46000]})";
    const RoomCase cases[] = {
        {nullptr, true, kLogin, kDashboard},
        {nullptr, true, kDashboard, kMonth},
        {nullptr, false, kLogin, kMonth},
        // Entering the dashboard made it the controller's view room.
        {nullptr, false, kDashboard, kDashboard},
        {month, true, kLogin, kMonth},
        {month, true, kMonth, -1},
        {month, false, kLogin, kDashboard},
        {month, false, kMonth, kDashboard},
        {month, false, kDashboard, kMonth},
        {days, false, kDashboard, kDays},
        // Not a room (an object's name, a removed room, damage): as without a file.
        {R"({"view":["ob_calendar",1,46000,46000]})", false, kLogin, kMonth},
        {R"({"view":["rm_gone",1,46000,46000]})", true, kLogin, kDashboard},
        {R"({"view":[6,1,46000,46000]})", true, kLogin, kDashboard},
        {"{\"view\":[\"rm_calendar_mo", false, kDashboard, kDashboard},
    };
    for (const RoomCase& c : cases) {
        SaveArea area;
        if (c.file) area.Write(kView, c.file);
        std::vector<std::string> requests;
        // No room has the index -1, so a run that never reached the reading below fails the check
        // on the starting room.
        double current = -1;
        Harness_Run("{}", [&](const HarnessFrames& frames) {
            apptest::Builtin("room_goto", {N(c.current)});
            // A room change takes effect only after the running step, so frames must pass before
            // the room variable shows the new room.
            frames(2);
            current = Number(tovarin::rt::BuiltinVariable("room"));
            SignIn(c.student);
            // The spy starts after the test's own room_goto; set up earlier, it would record that
            // call too, and the case expecting no request would fail.
            apptest::BuiltinSpy rooms("room_goto");
            Script(ktl_Script_sc_load_view);
            // Copied out because the spy ends with this lambda, while the checks run after it.
            requests = rooms.Calls();
        });
        const std::string label = std::string(c.file ? c.file : "no file") + (c.student ? " student " : " teacher ") +
                                  std::to_string(int(c.current));
        // The expected room depends on the starting one, so a case that did not start where it
        // should proves nothing and ends the test.
        ASSERT_EQ(current, c.current) << label;
        if (c.expected < 0)
            EXPECT_TRUE(requests.empty()) << label;
        else
            EXPECT_EQ(requests.empty() ? "" : requests.back(), std::to_string(int(c.expected))) << label;
    }
}

// Works without a spy: frames run after the load, and the room variable then tells which room was
// really entered, not merely asked for.
TEST(ViewFile, AStudentsSavedMonthViewIsEnteredATeachersEndsOnTheDashboard) {
    for (const bool student : {true, false}) {
        SaveArea area;
        area.Write(kView, R"({"view":["rm_calendar_month",1,46000,46000]})");
        double entered = -1;
        Harness_Run("{}", [&](const HarnessFrames& frames) {
            SignIn(student);
            Script(ktl_Script_sc_load_view);
            frames(3);
            entered = Number(tovarin::rt::BuiltinVariable("room"));
        });
        EXPECT_EQ(entered, student ? kMonth : kDashboard) << student;
    }
}

// A view file and what the controller's days and view_date and the global day_display_type must
// hold after it is loaded.
struct ValuesCase {
    const char* file;
    double days, date;
    const char* dayType;
};

// The controller starts with days 1 and date 45000, so an untouched value can be told from a
// loaded one. The month view with 7 days leaves days at 1 but takes its third entry, 46010, as the
// date; a days view holding only its room name leaves both alone. An unknown room name still sets
// the date.
TEST(ViewFile, DaysChangeOnlyForTheDaysViewAndShortListsLeaveTheirTargets) {
    const ValuesCase cases[] = {
        {R"({"view":["rm_calendar_month",7,46010,46020],"day":["all"],"year":["courses",false]})", 1, 46010, "all"},
        {R"({"view":["rm_calendar_days",7,46010,46010]})", 7, 46010, "school"},
        {R"({"view":["rm_calendar_days"],"day":[]})", 1, 45000, "school"},
        {R"({"view":["rm_gone",7,46010]})", 1, 46010, "school"},
    };
    for (const ValuesCase& c : cases) {
        SaveArea area;
        area.Write(kView, c.file);
        double days = -1, date = -1;
        std::string dayType;
        Harness_Run("{}", [&](const HarnessFrames&) {
            SignIn(false);
            const ZVRValue controller = First(kController);
            Set(controller, "days", N(1));
            Set(controller, "view_date", N(45000));
            Script(ktl_Script_sc_load_view);
            days = Number(Get(controller, "days"));
            date = Number(Get(controller, "view_date"));
            // The test never sets this global beforehand, so "school" in the cases is the value it
            // has when the file gives none.
            dayType = tovarin::rt::TextOf(Global("day_display_type"));
        });
        EXPECT_EQ(days, c.days) << c.file;
        EXPECT_EQ(date, c.date) << c.file;
        EXPECT_EQ(dayType, c.dayType) << c.file;
    }
}

// The file holds the "year" member alone, so its options must load without a "view" or "day"
// beside it.
TEST(ViewFile, TheYearOptionsComeBack) {
    SaveArea area;
    area.Write(kView, R"({"year":["courses",false]})");
    std::string type;
    double courses = -1;
    Harness_Run("{}", [&](const HarnessFrames&) {
        SignIn(false);
        Script(ktl_Script_sc_load_view);
        type = tovarin::rt::TextOf(Global("year_display_type"));
        // A stored false reads back as the number 0. The starting value of -1 keeps a reading that
        // never happened from passing as false.
        courses = Number(Global("show_year_courses"));
    });
    EXPECT_EQ(type, "courses");
    EXPECT_EQ(courses, 0);
}

}  // namespace

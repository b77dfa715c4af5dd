// The global defaults as the first room leaves them, and what a second
// ob_globals (an account load) resets and keeps.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "app/core/AppIndices.h"
#include "tests/app/core/scripts/ScriptCalls.h"
#include "tests/app/harness/Harness.h"

namespace {

using json = nlohmann::json;
using apptest::Builtin;
using tovarin::rt::Global;
using tovarin::rt::Number;
using tovarin::rt::Text;

// No callback is given, so the dump shows the globals as start-up alone leaves them.
TEST(GlobalDefaults, TablesAndConstantsAsTheFirstRoomLeavesThem) {
    const json dump = json::parse(Harness_Run(R"({"dump": {"globals": [
        "grade_ranges", "weekday_off_default", "version", "u60_ones", "u60_zeros", "month", "weekday_letter",
        "permissions", "permissions_default", "fonts", "skew_h", "height_mid", "sync_first_time",
        "calendar_course_selector_show", "dark_mode", "list_of_files", "accounts", "font_size"],
        "instances": ["ob_globals", "ob_calendar"]}})"));
    const json& g = dump["globals"];
    ASSERT_EQ(g["grade_ranges"].size(), 12u);
    EXPECT_EQ(g["grade_ranges"][0], json::parse(R"([90, 100, "A+"])"));
    EXPECT_EQ(g["grade_ranges"][11], json::parse(R"([0, 49, "F"])"));
    // Every mark from 0 to 100 has exactly one letter.
    std::vector<int> letters(101, 0);
    // Both ends of a row count, so [90, 100] adds 11 marks. A gap leaves a 0 and an overlap a 2,
    // and at() throws for a row that reaches outside 0 to 100.
    for (const json& row : g["grade_ranges"])
        for (int mark = row[0].get<int>(); mark <= row[1].get<int>(); ++mark) ++letters.at(size_t(mark));
    for (int mark = 0; mark <= 100; ++mark) EXPECT_EQ(letters[size_t(mark)], 1) << mark;

    // Weeks start on Sunday here: the first and last of the seven days are off, in the same order
    // as the weekday letters below.
    EXPECT_EQ(g["weekday_off_default"], json::parse("[true, false, false, false, false, false, true]"));
    EXPECT_EQ(g["version"], 202641.0);
    // The type is checked apart from the value, because a double holds 2 to the 60th exactly and
    // would pass the comparison below.
    ASSERT_TRUE(g["u60_ones"].is_number_integer());
    EXPECT_EQ(g["u60_ones"].get<int64_t>(), int64_t{1} << 60);
    EXPECT_EQ(g["month"][11], "December");
    EXPECT_EQ(g["weekday_letter"], json::parse(R"(["S", "M", "T", "W", "T", "F", "S"])"));
    EXPECT_EQ(g["permissions"], json(std::vector<bool>(10, false)));
    EXPECT_EQ(g["permissions"], g["permissions_default"]);
    ASSERT_EQ(g["fonts"].size(), 7u);
    // Row 3 belongs to size 13, the default font_size, as rows start at size 10. The order is
    // main, main bold, button, button bold.
    EXPECT_EQ(g["fonts"][3], json::parse("[6, 7, 10, 11]"));
    EXPECT_EQ(g["skew_h"], g["height_mid"].get<double>() * 4);
    // This one is the text "true" and not a boolean, and the comparison tells them apart.
    EXPECT_EQ(g["sync_first_time"], "true");
    EXPECT_EQ(g["calendar_course_selector_show"], true);
    EXPECT_EQ(g["dark_mode"], false);
    EXPECT_EQ(g["list_of_files"], json::parse(R"(["list_of_files.txt"])"));
    EXPECT_EQ(g["accounts"], json::array());
    EXPECT_EQ(g["font_size"], 13.0);
    // No ob_globals remains once the defaults are set, while two ob_calendar do.
    EXPECT_EQ(dump["instances"]["ob_globals"], 0.0);
    EXPECT_EQ(dump["instances"]["ob_calendar"], 2.0);
}

TEST(GlobalDefaults, TheBuiltInCalendarsAreRecordsWithTheirIds) {
    std::string impactful, neutral, google;
    Harness_Run("{}", [&](const HarnessFrames&) {
        // The records are read while the application is running, and only their texts are carried
        // out of the callback.
        impactful = tovarin::rt::TextOf(tovarin::rt::InstanceVariable(Global("impactful_id"), "unique_id"));
        neutral = tovarin::rt::TextOf(tovarin::rt::InstanceVariable(Global("neutral_id"), "unique_id"));
        google = tovarin::rt::TextOf(Builtin("string", {tovarin::rt::InstanceVariable(Global("neutral_id"), "share")}));
    });
    EXPECT_EQ(impactful, "impactful");
    EXPECT_EQ(neutral, "neutral");
    EXPECT_EQ(google, "1");
}

TEST(GlobalDefaults, PermissionsAreACopyOfTheDefaults) {
    const json dump = json::parse(
        Harness_Run(R"({"dump": {"globals": ["permissions", "permissions_default"]}})", [](const HarnessFrames&) {
            // The write changes the array itself. If both names held one array, entry 3 would read
            // true under each of them in the dump.
            Builtin("array_set", {Global("permissions"), ZVRValue{3.0}, ZVRValue::Bool(true)});
        }));
    EXPECT_EQ(dump["globals"]["permissions"][3], true);
    EXPECT_EQ(dump["globals"]["permissions_default"][3], false);
}

// Every global given here starts with a value unlike its default, so a reset and a kept value
// cannot be confused: font_size 16 must fall back to 13, while the "kept" texts must come through
// unchanged.
TEST(GlobalDefaults, ASecondObGlobalsResetsTheDefaultsAndKeepsTheGuardedOnes) {
    double calendarFiles = -1, listSizeBefore = -1;
    std::string impactfulBefore;
    // The id is compared as text, so the earlier one can be held without touching its record
    // again.
    auto impactful = [] { return tovarin::rt::TextOf(Builtin("string", {Global("impactful_id")})); };
    const json dump = json::parse(Harness_Run(
        R"({"globals": {"accounts": "kept accounts", "list_of_files": "kept index", "student_wizard": "kept wizard",
                        "loaded_student_from_teacher": "kept teacher", "dark_mode": true,
                        "ban_uploads": true, "font_size": 16, "version": 1},
            "dump": {"globals": ["accounts", "list_of_files", "student_wizard", "loaded_student_from_teacher",
                                 "dark_mode", "ban_uploads", "font_size", "version", "font_main", "primary"],
                     "instances": ["ob_globals", "ob_calendar"]}})",
        [&](const HarnessFrames& frames) {
            calendarFiles = Number(Global("calendar_files"));
            // An entry is added so that emptying the list can be seen, as its size goes from 1 to
            // 0. The number that names the list must stay the same, since code holding it would
            // otherwise go on using another list.
            Builtin("ds_list_add", {Global("calendar_files"), Text("a.ics")});
            listSizeBefore = Number(Builtin("ds_list_size", {Global("calendar_files")}));
            impactfulBefore = impactful();
            // Object 42 is the ob_globals, made a second time in the running application.
            Builtin("instance_create_layer", {ZVRValue{0.0}, ZVRValue{0.0}, Text("la_9"), ZVRValue{42.0}});
            frames(1);
            // The same list, emptied.
            EXPECT_EQ(Number(Global("calendar_files")), calendarFiles);
            EXPECT_EQ(Number(Builtin("ds_list_size", {Global("calendar_files")})), 0);
            // The built-in calendars are made anew and not reused, so an id kept from before no
            // longer matches the global.
            EXPECT_NE(impactful(), impactfulBefore);
        }));
    EXPECT_EQ(listSizeBefore, 1);
    const json& g = dump["globals"];
    EXPECT_EQ(g["accounts"], "kept accounts");
    EXPECT_EQ(g["list_of_files"], "kept index");
    EXPECT_EQ(g["student_wizard"], "kept wizard");
    EXPECT_EQ(g["loaded_student_from_teacher"], "kept teacher");
    // The true given in the input comes back as the number 1, which the comparison does not treat
    // as equal to a boolean.
    EXPECT_EQ(g["dark_mode"], 1.0);
    EXPECT_EQ(g["primary"], 2236962.0);  // the kept theme applied again
    EXPECT_EQ(g["ban_uploads"], false);
    EXPECT_EQ(g["font_size"], 13.0);
    // Font 6 is the main font of size 13, 2 * (13 - 10). Size 16 would have given 12.
    EXPECT_EQ(g["font_main"], 6.0);
    EXPECT_EQ(g["version"], 202641.0);
    EXPECT_EQ(dump["instances"]["ob_globals"], 0.0);
    // The two earlier calendar records stay beside the two new ones, which makes four.
    EXPECT_EQ(dump["instances"]["ob_calendar"], 4.0);
}

}  // namespace

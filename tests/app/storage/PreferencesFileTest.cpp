// "preferences.info": every preference global stored enciphered and read
// back; entries of the wrong kind or range keep the global they would set.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "app/storage/StoredFiles.h"
#include "tests/app/harness/Harness.h"
#include "tests/app/harness/SaveArea.h"
#include "tests/app/storage/AccountFilesSupport.h"

namespace {

using namespace accountfiles;
using apptest::Script;

// Runs the save and load scripts for the preference globals inside a harness run and checks both
// the stored line and the globals that come back. SetPreferences fills the globals with values
// whose stored form partly differs from the one in memory, while LoadOver starts from a
// hand-written JSON text and loads it over chosen globals. The save area is created before the run
// starts and a user is signed in before a script is called, since the file path and the queue
// entry carry that account. Results are copied out during the run, and most are compared after it
// ends.
constexpr const char* kPath = "ann@x.org/preferences.info";

// Gives the colour a theme makes of an accent: the hue is kept, while the accent's own saturation
// and brightness are dropped and replaced by the arguments. Two accents of the same hue therefore
// give the same result.
double AccentInTheme(double accent, double value, double saturation = 150) {
    const ZVRValue hue = apptest::Builtin("colour_get_hue", {N(accent)});
    return tovarin::rt::Number(apptest::Builtin("make_color_hsv", {hue, N(saturation), N(value)}));
}

void SetPreferences() {
    SetGlobal("accent", 12345);
    SetGlobal("font_size", 14);
    SetGlobal("gamify", false);
    SetGlobal("dark_mode", true);
    // Holds one character outside ASCII (é, two bytes in UTF-8) and two, + and %, that must not
    // appear raw in the stored line, so both kinds of escaping are exercised.
    SetGlobal("terminology_course", "Kurs \xc3\xa9+%");
    SetGlobal("weekday_off_default", json::parse("[false,true,false,false,false,false,true]"));
    SetGlobal("school_start_time_default", 480);
    SetGlobal("school_end_time_default", 900);
    SetGlobal("min_time_slot", 20);
    SetGlobal("breaks", json::parse("[600,615,720,750]"));
    // Curves are lists of pairs in memory but one flat list in the file: these two pairs are
    // stored as [0,1,0.5,2].
    SetGlobal("skew_year", json::parse("[[0,1],[0.5,2]]"));
    // A curve may also be the plain number 0, and the save then leaves the member out of the file
    // altogether.
    SetGlobal("skew_course", 0);
    SetGlobal("skew_week", json::parse("[[1,1]]"));
    SetGlobal("grade_ranges", json::parse(R"([[50,59,"D"],[90,100,"A"],[70,79,"C"]])"));
    SetGlobal("permissions", json::parse("[true,false,true,false,false,false,false,false,false,true]"));
}

TEST(PreferencesFile, SavedEncipheredAndEveryPreferenceComesBack) {
    SaveArea area;
    std::vector<std::string> queued, index;
    json loaded;
    double themed = -1, darkValue = -1;
    Harness_Run("{}", [&](const HarnessFrames&) {
        // The password contains & and %, and the queue entry expected below carries them as they
        // are, unlike the stored line, where neither may appear.
        SignIn("ann@x.org", "p&w%d");
        // Emptied after signing in, so the exact comparison of the queue counts just what the save
        // adds.
        ClearQueue();
        SetPreferences();
        Script(ktl_Script_sc_save_preferences);
        queued = Queue();
        index = tovarin::storage::IndexEntries();
        // Different values everywhere, then the file over them.
        SetGlobal("accent", 1);
        SetGlobal("font_size", 10);
        SetGlobal("gamify", true);
        SetGlobal("dark_mode", false);
        SetGlobal("terminology_course", "Course");
        SetGlobal("weekday_off_default", json::parse("[true,true,true,true,true,true,true]"));
        SetGlobal("school_start_time_default", 1);
        SetGlobal("school_end_time_default", 2);
        SetGlobal("min_time_slot", 3);
        SetGlobal("breaks", json::array());
        SetGlobal("skew_year", 0);
        // The file holds no skew_course, so this value has to survive the load, whereas the other
        // globals set here must be replaced.
        SetGlobal("skew_course", json::parse("[[9,9]]"));
        SetGlobal("skew_week", 0);
        SetGlobal("grade_ranges", json::array());
        SetGlobal("permissions", json::parse("[false,false,false,false,false,false,false,false,false,false]"));
        Script(ktl_Script_sc_load_preferences);
        // The theme keeps the stored accent's hue at the dark theme's
        // strength, made as bright as it must be to read on the dark page.
        themed = AccentInTheme(12345, tovarin::rt::Number(tovarin::rt::Global("accent_value")),
                               tovarin::rt::Number(tovarin::rt::Global("accent_saturation")));
        darkValue = tovarin::rt::Number(tovarin::rt::Global("accent_value"));
        for (const char* name :
             {"accent", "font_size", "gamify", "dark_mode", "terminology_course", "weekday_off_default",
              "school_start_time_default", "school_end_time_default", "min_time_slot", "breaks", "skew_year",
              "skew_course", "skew_week", "grade_ranges", "permissions"})
            loaded[name] = Global(name);
    });
    const std::string line = area.Read(kPath);
    EXPECT_EQ(line.find_first_of("&=+%\n"), std::string::npos) << line;
    const std::string text = PreferencesText(line);
    for (char c : text) EXPECT_TRUE(c >= 32 && c <= 126) << text;
    const json stored = json::parse(text);
    // The accent is stored as chosen, 12345, and fitted to the theme on loading, which is why the
    // loaded value is compared with the themed colour instead.
    EXPECT_EQ(stored["ui"], json::parse(R"([12345,14,false,true,"Kurs \u00e9+%"])"));
    // Seven weekday flags come first, then the school's start, its end and the minimum slot, so
    // the three times sit at entries 7, 8 and 9 of one flat list.
    EXPECT_EQ(stored["time"], json::parse("[false,true,false,false,false,false,true,480,900,20]"));
    EXPECT_EQ(stored["skew_year"], json::parse("[0,1,0.5,2]"));
    EXPECT_FALSE(stored.contains("skew_course"));
    EXPECT_EQ(stored["grade_ranges"], json::parse(R"([90,100,"A",70,79,"C",50,59,"D"])"));
    EXPECT_EQ(stored["sync_time"].size(), 1u);
    EXPECT_EQ(queued, std::vector<std::string>{"ann@x.org(p&w%d)/preferences.info"});
    EXPECT_EQ(index.back(), kPath);

    EXPECT_EQ(loaded["accent"], themed);
    EXPECT_GE(darkValue, 130);
    EXPECT_EQ(loaded["font_size"], 14);
    // A JSON boolean does not compare equal to a number, so the 0 here and the 1 below also show
    // that a loaded flag becomes a number, although false and true were stored.
    EXPECT_EQ(loaded["gamify"], 0);
    EXPECT_EQ(loaded["dark_mode"], 1);
    EXPECT_EQ(loaded["terminology_course"], "Kurs \xc3\xa9+%");
    EXPECT_EQ(loaded["weekday_off_default"], json::parse("[0,1,0,0,0,0,1]"));
    EXPECT_EQ(loaded["school_start_time_default"], 480);
    EXPECT_EQ(loaded["school_end_time_default"], 900);
    EXPECT_EQ(loaded["min_time_slot"], 20);
    EXPECT_EQ(loaded["breaks"], json::parse("[600,615,720,750]"));
    EXPECT_EQ(loaded["skew_year"], json::parse("[[0,1],[0.5,2]]"));
    EXPECT_EQ(loaded["skew_course"], json::parse("[[9,9]]"));  // not stored: kept
    EXPECT_EQ(loaded["skew_week"], json::parse("[[1,1]]"));
    EXPECT_EQ(loaded["grade_ranges"], json::parse(R"([[90,100,"A"],[70,79,"C"],[50,59,"D"]])"));
    EXPECT_EQ(loaded["permissions"], json::parse("[1,0,1,0,0,0,0,0,0,1]"));
}

TEST(PreferencesFile, SavingSortsTheGradeTableInMemory) {
    SaveArea area;
    json grades;
    Harness_Run("{}", [&](const HarnessFrames&) {
        SignIn("ann@x.org", "pw");
        // The rows start at 50, 90, 70 and must end at 90, 70, 50 in the global itself, so a row
        // number taken before a save may point at another grade after it.
        SetGlobal("grade_ranges", json::parse(R"([[50,59,"D"],[90,100,"A"],[70,79,"C"]])"));
        Script(ktl_Script_sc_save_preferences);
        grades = Global("grade_ranges");
    });
    EXPECT_EQ(grades, json::parse(R"([[90,100,"A"],[70,79,"C"],[50,59,"D"]])"));
}

// Loads a stored JSON text over globals the preparation sets, and hands the
// globals named to the check.
json LoadOver(const std::string& stored, const json& before, const std::vector<const char*>& names) {
    SaveArea area;
    area.Write(kPath, StoredPreferences(stored));
    json after;
    Harness_Run("{}", [&](const HarnessFrames&) {
        SignIn("ann@x.org", "pw");
        // Set after signing in and just before the load, so a value still present afterwards is
        // one the load left alone.
        for (const auto& [name, value] : before.items()) SetGlobal(name.c_str(), value);
        Script(ktl_Script_sc_load_preferences);
        for (const char* name : names) after[name] = Global(name);
        // Added whatever names were asked for, so a test that compares the whole object has to
        // erase this key first. It is the accent expected when 5 is stored and the light theme is
        // in use.
        after["light accent 5"] = AccentInTheme(5, 95);
    });
    return after;
}

TEST(PreferencesFile, FourEntryUiLeavesDarkMode) {
    // With four entries the list has no dark mode flag and ends in the course word; with five,
    // entry 3 is the flag and the word moves to entry 4. The boolean true expected for dark_mode
    // is the value set beforehand.
    json after = LoadOver(R"({"ui":[255,12,false,"Class"]})", {{"dark_mode", true}},
                          {"accent", "font_size", "gamify", "dark_mode", "terminology_course"});
    after.erase("light accent 5");
    EXPECT_EQ(after, json::parse(R"({"accent":255,"font_size":12,"gamify":0,"dark_mode":true,
                                     "terminology_course":"Class"})"));
}

TEST(PreferencesFile, AnEmptyCurveLeavesTheNumberZero) {
    // An empty list differs from a missing member: it replaces the old [[1,1]] by 0, where a
    // missing member would keep the curve.
    const json after = LoadOver(R"({"skew_week":[],"skew_year":[1,2,3]})", {{"skew_week", json::parse("[[1,1]]")}},
                                {"skew_week", "skew_year"});
    EXPECT_EQ(after["skew_week"], 0);
    // A value without its pair is dropped, never a row with a hole.
    EXPECT_EQ(after["skew_year"], json::parse("[[1,2]]"));
}

TEST(PreferencesFile, PermissionsAreResetThenOverwritten) {
    // The ten old entries are 1, so the seven false values at the end must come from the reset.
    // Loaded entries are numbers and reset ones booleans, which tells the two apart.
    const json three = LoadOver(R"({"permissions":[true,true,false]})",
                                {{"permissions", json::parse("[1,1,1,1,1,1,1,1,1,1]")}}, {"permissions"});
    EXPECT_EQ(three["permissions"], json::parse("[1,1,0,false,false,false,false,false,false,false]"));
    // A list longer than the ten reset entries is taken whole, so the array grows to twelve.
    const json twelve = LoadOver(R"({"permissions":[1,1,1,1,1,1,1,1,1,1,1,1]})", json::object(), {"permissions"});
    EXPECT_EQ(twelve["permissions"], json::parse("[1,1,1,1,1,1,1,1,1,1,1,1]"));
}

TEST(PreferencesFile, EntriesOfTheWrongKindOrRangeKeepTheGlobal) {
    const json before = {{"accent", 77},
                         {"font_size", 13},
                         {"gamify", true},
                         {"dark_mode", false},
                         {"terminology_course", "Course"},
                         {"weekday_off_default", json::parse("[true,false,false,false,false,false,true]")},
                         {"school_start_time_default", 540},
                         {"school_end_time_default", 960},
                         {"min_time_slot", 15},
                         {"breaks", json::parse("[600,615]")},
                         {"grade_ranges", json::parse(R"([[0,100,"P"]])")}};
    std::vector<const char*> asked;
    // The pointers refer to key text owned by before, which is const and outlives them, so they
    // stay valid through both loads.
    for (const auto& item : before.items()) asked.push_back(item.key().c_str());
    // No entry of ui fits: a word for the accent, 40 outside the font size's range, a word for a
    // flag and a number for the course word. In time, just the true at index 1 is valid. A word
    // among the breaks, or a number where a grade's letter belongs, leaves that table as it was.
    const std::string stored = R"({"ui":["red",40,"yes",7],"time":[2,true,"x"],"breaks":[600,"noon"],)"
                               R"("grade_ranges":[90,100,5]})";
    json after = LoadOver(stored, before, asked);
    after.erase("light accent 5");
    json expected = before;
    // Weekday flags are judged one by one: index 1 becomes the number 1, while its neighbours keep
    // the booleans they had.
    expected["weekday_off_default"][1] = 1;  // the one valid flag
    // The four-entry layout: entry 3 is the course word, which is no text here.
    EXPECT_EQ(after, expected);
    // Too short a list sets what it has and keeps the rest.
    const json shortUi = LoadOver(R"({"ui":[5,11]})", before, asked);
    EXPECT_EQ(shortUi["accent"], shortUi["light accent 5"]);
    EXPECT_EQ(shortUi["font_size"], 11);
    // Still the boolean set beforehand; a flag taken from the file would be 1.
    EXPECT_EQ(shortUi["gamify"], true);
    EXPECT_EQ(shortUi["dark_mode"], false);
    EXPECT_EQ(shortUi["terminology_course"], "Course");
}

// The settings dialog stores a break's end as its start plus its length, so
// a break late in the evening ends past midnight; only an entry no break can
// have keeps the stored breaks.
TEST(PreferencesFile, BreaksRunningPastMidnightComeBack) {
    // Breaks are pairs of start and end in minutes of the day: 1380 is 23:00, and 1500, two hours
    // later, is 01:00 of the next day. The pair here is the one that must remain when a stored
    // entry is refused.
    const json before = {{"breaks", json::parse("[600,615]")}};
    const struct {
        const char* stored;
        json breaks;
    } cases[] = {
        {R"({"breaks":[600,615,1380,1500]})", json::parse("[600,615,1380,1500]")},
        {R"({"breaks":[1439,1559]})", json::parse("[1439,1559]")},
        {R"({"breaks":[600,615,1380,1e9]})", json::parse("[600,615]")},
        {R"({"breaks":[600,615,-5,20]})", json::parse("[600,615]")},
    };
    for (const auto& c : cases) EXPECT_EQ(LoadOver(c.stored, before, {"breaks"})["breaks"], c.breaks) << c.stored;
}

TEST(PreferencesFile, ABreakEndingAfterMidnightSurvivesASaveAndLoad) {
    SaveArea area;
    json loaded;
    Harness_Run("{}", [&](const HarnessFrames&) {
        SignIn("ann@x.org", "pw");
        SetGlobal("breaks", json::parse("[1380,1500]"));
        Script(ktl_Script_sc_save_preferences);
        // Emptied between the two scripts, so the pair can come back only from the file.
        SetGlobal("breaks", json::array());
        Script(ktl_Script_sc_load_preferences);
        loaded = Global("breaks");
    });
    EXPECT_EQ(loaded, json::parse("[1380,1500]"));
}

TEST(PreferencesFile, AFileWrittenBeforeTheEscapesReadsAsBefore) {
    // Nothing outside the printable range: enciphered and escaped as it always was.
    const json after =
        LoadOver(R"({"ui":[10,16,true,true,"Unit+1 & 50%"],"time":[0,0,0,0,0,0,0,0,1439,5]})", json::object(),
                 {"terminology_course", "font_size", "school_end_time_default", "weekday_off_default"});
    EXPECT_EQ(after["terminology_course"], "Unit+1 & 50%");
    EXPECT_EQ(after["font_size"], 16);
    // Entry 8 of time, after seven flags and the start; 1439 is 23:59, the last minute of a day.
    EXPECT_EQ(after["school_end_time_default"], 1439);
    EXPECT_EQ(after["weekday_off_default"], json::parse("[0,0,0,0,0,0,0]"));
}

TEST(PreferencesFile, NoFileKeepsEveryDefault) {
    SaveArea area;
    json before, after;
    Harness_Run("{}", [&](const HarnessFrames&) {
        SignIn("ann@x.org", "pw");
        before = Global("grade_ranges");
        Script(ktl_Script_sc_load_preferences);
        after = Global("grade_ranges");
    });
    EXPECT_EQ(before, after);
    // A load that finds no file must not leave one behind.
    EXPECT_FALSE(area.Has(kPath));
}

}  // namespace

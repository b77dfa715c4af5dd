// The dashboard's day data read from the students' stored files: settings
// rows from their preferences, course work planned on the day, calendar
// events covering it and imported calendar events read with their zones.
#include <gtest/gtest.h>

#include <exception>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/core/AppIndices.h"
#include "app/core/Calls.h"
#include "app/core/LocalDate.h"
#include "app/core/Scripts.h"
#include "app/sync/SyncStamp.h"
#include "shared/TextCipher.h"
#include "tests/app/harness/Harness.h"
#include "tests/app/harness/SaveArea.h"
#include "tests/app/storage/AccountFixture.h"

namespace {
namespace TodayDataTestLocal {

using namespace accountfixture;
using tovarin::rt::Array;

constexpr int kSidebar = 6, kDashboard = 21, kHolder = 53, kStudent = 62, kPanel = 63;

// Turns a date into the app's day number, in which the next day is one more; the tests rely on
// this when they write day + 1.
double Day(int y, int m, int d) { return tovarin::core::LocalDayNumber({y, m, d}); }

// Opened as binary so that line ends reach the calendar reader exactly as stored. The folder and
// the name are joined as they are, so the folder must end in a separator. A file that can't be
// opened gives an empty text.
std::string Fixture(const std::string& name) {
    std::ifstream in(std::string(TOVARIN_DASHBOARD_ICS) + name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// A list inside a stored row is kept as the text of ds_list_write; this builds such text for task
// names and for progress flags. No values gives the text of an empty list.
std::string ListText(const std::vector<ZVRValue>& values) {
    const ZVRValue list = apptest::Builtin("ds_list_create");
    for (const ZVRValue& v : values) apptest::Builtin("ds_list_add", {list, v});
    const std::string text = tovarin::rt::TextOf(apptest::Builtin("ds_list_write", {list}));
    apptest::Builtin("ds_list_destroy", {list});
    return text;
}

// A stored course-work row: planned on `day` from `from` to `to`.
json Work(const std::string& name, double day, double from, double to, const std::string& tasks,
          const std::string& progress) {
    // The progress text goes to position 5 and the task names to 10, the reverse of the parameter
    // order. The day stands at 3 and 11, and the start and end minutes at 12 and 13.
    return json{name, "", 60, day, 1, progress, 0, 0, 0, -1, tasks, day, from, to};
}

// `panel` and `dashboard` are empty until Make fills them, so Show, Run and Record need Make
// first. File works without it.
struct Scene {
    SaveArea& area;
    ZVRValue panel;
    ZVRValue dashboard;
    // Changes only the day; the rows follow at the next Run.
    void Show(double day) const { Set(dashboard, "date_showing", N(day)); }
    // Writes the file into the save area and its index.
    void File(const std::string& path, const std::string& text) const {
        area.Write(path, text);
        apptest::Script(ktl_Script_sc_add_to_list_of_files, {Text(path)});
    }
    // Sidebar rows [name, username, show]; the dashboard shows `day`.
    void Make(const HarnessFrames& frames, const std::vector<std::tuple<std::string, std::string, bool>>& people,
              double day) {
        EnterDashboardAsTeacher(frames);
        // Made only when the lookup finds none, so there is never a second holder.
        if (tovarin::rt::Number(First(kHolder), -4) < 0) Create(kHolder, "la_9");
        std::vector<SidebarStudent> listed;
        for (const auto& [name, user, show] : people)
            listed.push_back({.name = name, .username = user, .colour = 255, .show = show});
        ListInSidebar(listed);
        dashboard = First(kDashboard);
        Set(dashboard, "known_colors", Array({}));
        // Has to come after `dashboard` is set, since Show writes to it.
        Show(day);
        panel = Create(kPanel, "la_9");
        Set(panel, "version", Text("today"));
    }
    // Each call runs the whole pass again and then reads one variable, so asking for two arrays
    // means two passes.
    json Run(const char* name) const {
        tovarin::rt::RunScript(ktl_Script_sc_dashboard_today_data, tovarin::rt::InstanceOf(panel));
        return ToJson(Get(panel, name));
    }
    // Element 5 of a day row is a ds_list handle, which says nothing in a comparison, so its
    // values are read out one by one. It looks at the rows the last Run left, so `row` must be an
    // index into those.
    json Record(int row) const {
        const ZVRValue list = tovarin::rt::Element(tovarin::rt::Element(Get(panel, "today_array"), row), 5);
        json out = json::array();
        const int n = int(tovarin::rt::Number(apptest::Builtin("ds_list_size", {list})));
        for (int i = 0; i < n; ++i) out.push_back(ToJson(apptest::Builtin("ds_list_find_value", {list, N(i)})));
        return out;
    }
};

// The JSON is enciphered first and the result then escaped for the server. The course and event
// files of these tests are plain JSON.
std::string Preferences(const json& j) { return tovarin::sync::SafeForServer(tovarin::shared::encipher(j.dump())); }

TEST(TodayData, SettingsAndRowsComeFromEachShownStudentsFiles) {
    SaveArea area;
    json settings, today, records;
    Harness_Run(R"({"tz": "UTC0"})", [&](const HarnessFrames& frames) {
        Scene scene{area, {}, {}};
        const double day = Day(2026, 3, 4);
        // The global breaks are what Cy's settings row must show, since the preferences below have
        // none.
        tovarin::rt::SetGlobal("breaks", Array({N(600), N(615)}));
        // bo: no preferences file; cy: preferences without breaks; dee: hidden.
        scene.File("cy/preferences.info", Preferences({{"time", {0, 1, 1, 1, 1, 1, 0, 480, 900}}}));
        const std::string tasks3 = ListText({Text("Read"), Text("Write"), Text("Check")});
        const std::string none = ListText({});
        // Only "1" and "2" are planned on the day shown. "0" lies one day later and must give no
        // row, and "2" has no task names.
        scene.File("bo/math.course", json{{"settings", {{"main", {"Math"}}}},
                                          {"content",
                                           {{"0", Work("Due today only", day + 1, 0, 0, none, ListText({N(0)}))},
                                            {"1", Work("Essay", day, 540, 600, tasks3, ListText({N(1), N(0), N(1)}))},
                                            {"2", Work("Quiz", day, 700, 720, none, ListText({N(1)}))}}}}
                                         .dump());
        // "Trip" began the day before and ends the day after, so it is found only if the whole
        // span is tested, not just its first day.
        scene.File("bo/cal.events",
                   json{{"neutral_events", {{"0", {day - 1, day + 1, 600, 700, "Trip", "", 0, false, false}}}},
                        {"impactful_events", {{"0", {day, day, 0, 1439, "Closed", "", 0, false, false}}}}}
                       .dump());
        scene.File("cy/x.course", json{{"settings", {{"main", {"Art"}}}}, {"content", json::object()}}.dump());
        scene.File("dee/y.course", json{{"settings", {{"main", {"Hidden"}}}}}.dump());
        scene.Make(frames, {{"Bo", "bo", true}, {"Nobody", "ghost", true}, {"Cy", "cy", true}, {"Dee", "dee", false}},
                   day);
        // The record is read after the second pass. Nothing changes between the two passes, so row
        // 0 is the same work in both.
        today = scene.Run("today_array");
        settings = scene.Run("settings_array");
        records = scene.Record(0);
    });
    const json defaults = {true, false, false, false, false, false, true};
    // A settings row is [sidebar row, breaks, day flags, start, end]. Bo, without preferences,
    // gets no breaks and the hours 540 to 960 (09:00 to 16:00). Cy is row 2 because the student
    // without files keeps row 1 but gets no settings.
    EXPECT_EQ(settings,
              (json{{0, json::array(), defaults, 540, 960}, {2, {600, 615}, {0, 1, 1, 1, 1, 1, 0}, 480, 900}}));
    ASSERT_EQ(today.size(), 4u) << today.dump();
    // Course work of the day only, then impactful before neutral events.
    EXPECT_EQ(today[0][2], "Math");
    EXPECT_EQ(today[0][6], (json{"Read", "Write", "Check"}));
    // The stored 1, 0, 1 come back as true or false, in step with the three task names.
    EXPECT_EQ(today[0][7], (json{true, false, true}));
    // Work without task names still gets one line to tick, "Completed", which carries its single
    // flag.
    EXPECT_EQ(today[1][6], (json{"Completed"}));
    EXPECT_EQ(today[1][7], (json{true}));
    EXPECT_EQ(today[2][2], "impactful_events");
    EXPECT_EQ(today[3][2], "neutral_events");
    EXPECT_EQ(today[3][4], 1);
    EXPECT_EQ(records[0], "Essay");
    EXPECT_EQ(records[12], 540);
}

TEST(TodayData, AnEventOverThreeDaysIsARowOnEachAndACourseWithoutSettingsEndsThePass) {
    SaveArea area;
    std::vector<size_t> counts;
    json ended;
    Harness_Run(R"({"tz": "UTC0"})", [&](const HarnessFrames& frames) {
        Scene scene{area, {}, {}};
        const double d3 = Day(2026, 3, 3);
        scene.File("bo/cal.events",
                   json{{"neutral_events", {{"0", {d3, d3 + 2, 600, 700, "Camp", "", 0, false, false}}}}}.dump());
        scene.Make(frames, {{"Bo", "bo", true}, {"Cy", "cy", true}}, d3 - 1);
        // Runs from the day before the event to the day after it, so five days give 0, 1, 1, 1, 0
        // rows.
        for (double d = d3 - 1; d <= d3 + 3; ++d) {
            scene.Show(d);
            counts.push_back(scene.Run("today_array").size());
        }
        // A broken course of cy's comes after bo's rows: those stay.
        scene.Show(d3);
        scene.File("cy/a.course", json{{"content", json::object()}}.dump());
        // This event lies on the day shown and would be a second row if the pass went on after
        // a.course.
        scene.File("cy/b.events",
                   json{{"neutral_events", {{"0", {d3, d3, 600, 700, "Lost", "", 0, false, false}}}}}.dump());
        ended = scene.Run("today_array");
    });
    EXPECT_EQ(counts, (std::vector<size_t>{0, 1, 1, 1, 0}));
    ASSERT_EQ(ended.size(), 1u);
    EXPECT_EQ(ended[0][0], 0);
}

struct IcsCase {
    const char* name;
    const char* file;
    int day[3];
    json rows;  // [label, start minute, end minute, summary] per row
};

// Adds one calendar file for Bo, runs the pass for `day` and returns only the rows that came from
// that file.
json IcsRows(Scene& scene, const std::string& file, double day) {
    // Each call gets a path of its own, so nothing kept from an earlier file can stand in for this
    // one.
    static int n = 0;
    const std::string path = "bo/f" + std::to_string(n++) + ".ics";
    scene.File(path, Fixture(file));
    scene.Show(day);
    json rows = json::array();
    const json today = scene.Run("today_array");
    // Takes the path out of the index so that the next case doesn't read this file again. The rows
    // of the run above are already gathered, and their records can still be read below.
    apptest::Script(ktl_Script_sc_remove_from_list_of_files, {Text(path)});
    for (size_t r = 0; r < today.size(); ++r) {
        if (today[r][1] != path) continue;
        const json rec = scene.Record(int(r));
        // The label comes from the day row; the start, end and summary come from the event's
        // record.
        rows.push_back({today[r][2], rec[2], rec[3], rec[4]});
    }
    return rows;
}

// Returns the messages the run showed.
json RunIcs(const char* tz, const std::vector<IcsCase>& cases) {
    SaveArea area;
    std::vector<json> got(cases.size());
    const std::string dump =
        // The clock at 1 March 2026: the weekly series lies in the span
        // around it (a year back and ahead), whatever day the test runs.
        Harness_Run(std::string(R"({"tz": ")") + tz + R"(", "debug": true, "clock": 1772366400000000})",
                    [&](const HarnessFrames& frames) {
                        Scene scene{area, {}, {}};
                        // Day 0 is only a placeholder: each case sets its own day before it runs.
                        scene.Make(frames, {{"Bo", "bo", true}}, 0);
                        for (size_t i = 0; i < cases.size(); ++i) {
                            got[i] =
                                IcsRows(scene, cases[i].file, Day(cases[i].day[0], cases[i].day[1], cases[i].day[2]));
                        }
                    });
    // The cases are compared after the run has ended, so one that differs does not keep the others
    // from being reported.
    for (size_t i = 0; i < cases.size(); ++i) EXPECT_EQ(got[i], cases[i].rows) << cases[i].name;
    return json::parse(dump)["messages"];
}

// Times are minutes of the local day. This zone is one hour ahead of UTC in winter and two in
// summer, so 15:00 UTC is 960 in March and 1020 in July. Midnight UTC, the Tokyo event, is 60. An
// event that comes before its calendar's name gets an empty label.
TEST(TodayData, ImportedCalendarsAreReadWithTheirZonesAndRepairs) {
    const json messages = RunIcs(
        "CET-1CEST,M3.5.0,M10.5.0/3",
        {{"an all-day event is one whole day",
          "days.ics",
          {2026, 3, 5},
          {{"Swim Club", 0, 1439, "Holiday"}, {"Swim Club", 1260, 1439, "Late show"}}},
         {"nothing of it the day after", "days.ics", {2026, 3, 6}, json::array()},
         {"a weekly rule repeats the next week", "days.ics", {2026, 3, 9}, {{"Swim Club", 480, 540, "Weekly"}}},
         {"UTC in winter", "utc.ics", {2026, 3, 10}, {{"Zones", 960, 1020, "Winter"}, {"Zones", 60, 120, "Tokyo"}}},
         {"UTC in summer", "utc.ics", {2026, 7, 10}, {{"Zones", 1020, 1080, "Summer"}}},
         {"a name after the first event",
          "late_name.ics",
          {2026, 3, 10},
          {{"", 540, 600, "First"}, {"Named", 660, 720, "Second"}}},
         {"a bad start skips its event only", "bad_date.ics", {2026, 3, 10}, {{"Broken", 540, 600, "Good"}}}});
    // Exactly one message, because bad_date.ics is in the index for a single pass: IcsRows takes
    // each file out again after its run.
    ASSERT_EQ(messages.size(), 1u) << messages.dump();
    EXPECT_NE(messages[0].dump().find("corrupt"), std::string::npos) << messages.dump();
    EXPECT_NE(messages[0].dump().find("2026AB10"), std::string::npos) << messages.dump();
    // With the local zone at UTC the winter event stays at 900, an hour less than above. Kolkata
    // is 330 minutes ahead, so a floating 09:30 there becomes 570 - 330 = 240, while the event
    // given in UTC stays at 570.
    RunIcs("UTC0",
           {{"a zoned start", "utc.ics", {2026, 3, 10}, {{"Zones", 900, 960, "Winter"}, {"Zones", 0, 60, "Tokyo"}}},
            {"floating in the calendar's zone, UTC as it is",
             "floating.ics",
             {2026, 3, 10},
             {{"Kolkata", 240, 300, "Floating"}, {"Kolkata", 570, 630, "Fixed"}}}});
}

// Day steps keep what they decoded: a file whose text is unchanged gives the
// same rows, one rewritten (even to the same length) is read again, and a
// bad value is reported on every pass as before.
TEST(TodayData, RepeatedStepsGiveTheSameRowsAndSeeEveryRewrite) {
    SaveArea area;
    std::vector<json> passes;
    json nested;
    const std::string dump = Harness_Run(R"({"tz": "UTC0", "debug": true})", [&](const HarnessFrames& frames) {
        Scene scene{area, {}, {}};
        const double day = Day(2026, 3, 10);
        // The titles used for the rewrite, "Trip" and "Tour", have the same length, so the two
        // files differ in content but not in size.
        const auto events = [&](const char* title) {
            return json{{"impactful_events", {{"0", {day, day, 600, 700, title, "", 0, false, false}}}}}.dump();
        };
        scene.File("bo/cal.events", events("Trip"));
        scene.File("bo/c.ics", Fixture("bad_date.ics"));
        scene.Make(frames, {{"Bo", "bo", true}}, day);
        const auto pass = [&] {
            json rows = scene.Run("today_array");
            // The list handle is replaced by the values it stands for, so that passes are compared
            // by content and not by handle numbers.
            for (size_t r = 0; r < rows.size(); ++r) rows[r][5] = scene.Record(int(r));
            passes.push_back(rows);
        };
        pass();
        pass();
        scene.File("bo/cal.events", events("Tour"));  // the same length
        pass();
        // The bad calendar is replaced under the same path: from here on no pass meets the bad
        // start.
        scene.File("bo/c.ics", Fixture("utc.ics"));
        pass();
        // A row holding a nested list is still read.
        scene.File("bo/cal.events",
                   json{{"impactful_events", {{"0", {day, day, 600, 700, "Nested", "", json{1, 2}, false}}}}}.dump());
        const json rows = scene.Run("today_array");
        // Without this check a run that gave no rows would make Record look up a row that isn't
        // there.
        nested = rows.size() > 0 ? scene.Record(0)[4] : json();
    });
    // Checked first because the lines below index into the passes and their first row.
    ASSERT_EQ(passes.size(), 4u);
    ASSERT_FALSE(passes[0].empty());
    EXPECT_EQ(passes[1], passes[0]);
    // The indices are pass, row, record (element 5) and, within the record, the title.
    EXPECT_EQ(passes[0][0][5][4], "Trip");
    EXPECT_EQ(passes[2][0][5][4], "Tour");
    // Picks the rows whose element 4 is 2, the imported calendar events, and leaves out the one
    // from cal.events.
    const auto summaries = [](const json& rows) {
        std::vector<std::string> out;
        for (const json& r : rows)
            if (r[4] == 2) out.push_back(r[5][4]);
        return out;
    };
    // Only cal.events was rewritten before this pass, so the calendar still gives its one sound
    // event.
    EXPECT_EQ(summaries(passes[2]), (std::vector<std::string>{"Good"}));
    EXPECT_EQ(summaries(passes[3]), (std::vector<std::string>{"Winter", "Tokyo"}));
    EXPECT_EQ(nested, "Nested");
    // The bad start was met by three passes.
    EXPECT_EQ(json::parse(dump)["messages"].size(), 3u) << json::parse(dump)["messages"].dump();
}

// A course file whose text is no JSON is skipped: read as a file without
// "settings" it would end the pass and hide every later student's day.
TEST(TodayData, ADamagedCourseFileIsSkippedAndThePassGoesOn) {
    SaveArea area;
    json today;
    Harness_Run(R"({"tz": "UTC0"})", [&](const HarnessFrames& frames) {
        Scene scene{area, {}, {}};
        const double day = Day(2026, 3, 4);
        // The text breaks off inside a string, so it can't be parsed at all; this differs from
        // sound JSON that merely lacks "settings".
        scene.File("bo/broken.course", "{\"settings\": {\"main\": [\"Ma");
        scene.File("cy/art.course",
                   json{{"settings", {{"main", {"Art"}}}},
                        {"content", {{"0", Work("Sketch", day, 540, 600, ListText({}), ListText({N(0)}))}}}}
                       .dump());
        scene.Make(frames, {{"Bo", "bo", true}, {"Cy", "cy", true}}, day);
        today = scene.Run("today_array");
    });
    ASSERT_EQ(today.size(), 1u) << today.dump();
    // Row 1 is Cy: Bo's damaged file adds nothing, and the student after him is still read.
    EXPECT_EQ(today[0][0], 1);
    EXPECT_EQ(today[0][2], "Art");
}

// A settings "main" that is no list (a number there would name some live
// list of the teacher's) gives the course work no course name; the work
// and every later student's day are still shown.
TEST(TodayData, AMainThatIsNoListGivesTheWorkNoCourseName) {
    // "missing" and "LIVE" are marks for the branches below; the other two are JSON texts, a plain
    // string and an object.
    const char* const mains[] = {"missing", R"("Math")", "LIVE", R"({"0":"Math"})"};
    for (const char* main : mains) {
        SCOPED_TRACE(main);
        SaveArea area;
        json today;
        bool ran = false;
        Harness_Run(R"({"tz": "UTC0"})", [&](const HarnessFrames& frames) {
            Scene scene{area, {}, {}};
            const double day = Day(2026, 3, 4);
            // A live list with a text of its own. In the "LIVE" case its number is stored as
            // "main", so a reader that took the number for a list would show "not this course" as
            // the course name.
            const ZVRValue unrelated = apptest::Builtin("ds_list_create", {});
            apptest::Builtin("ds_list_add", {unrelated, Text("not this course")});
            json settings = json::object();
            if (std::string(main) == "LIVE")
                settings["main"] = int(tovarin::rt::Number(unrelated));
            else if (std::string(main) != "missing")
                settings["main"] = json::parse(main);
            const json work = Work("Sum", day, 540, 600, ListText({}), ListText({N(0)}));
            // The settings and the work are sound apart from "main", so Bo's row must appear
            // whatever "main" holds.
            scene.File("bo/math.course", json{{"settings", settings}, {"content", {{"0", work}}}}.dump());
            scene.File("cy/art.course",
                       json{{"settings", {{"main", {"Art"}}}},
                            {"content", {{"0", Work("Sketch", day, 540, 600, ListText({}), ListText({N(0)}))}}}}
                           .dump());
            scene.Make(frames, {{"Bo", "bo", true}, {"Cy", "cy", true}}, day);
            // Caught here only so that every case reports.
            try {
                today = scene.Run("today_array");
                ran = true;
            } catch (const std::exception&) {
            }
        });
        EXPECT_TRUE(ran);
        // After an exception `today` was never filled, so the row checks are skipped and the next
        // case runs.
        if (!ran) continue;
        ASSERT_EQ(today.size(), 2u) << today.dump();
        // Bo's work keeps its row with an empty name, and Cy's after it has its own.
        EXPECT_EQ(today[0][2], "");
        EXPECT_EQ(today[1][2], "Art");
    }
}

}  // namespace TodayDataTestLocal
}  // namespace

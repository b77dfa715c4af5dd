// Due dates are calendar days in every machine zone: west of UTC (New York),
// at UTC and east of it (Tokyo), a day picked in the date picker is stored
// as that date's own day number, read back as it, and drawn on that date in
// the week and the month views; a course file written at UTC shows the same
// days in each zone, and the date picker's cells, the week's column heads
// and the month's cells name the same dates. Day numbers here are the
// stored ones: 46385 is Tuesday 29 December 2026 whatever the zone.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "app/core/AppIndices.h"
#include "tests/app/days/CourseBlockScene.h"
#include "tests/app/harness/SaveArea.h"

namespace {

using namespace blockscene;
using nlohmann::json;

constexpr int kDatePicker = 23, kMonthChip = 49;
constexpr double kMonday = 46384, kTuesday = 46385, kThursday = 46387;
// The first cell of December 2026's month grid: Sunday 29 November.
constexpr double kDecemberFirstCell = 46355;

const char* const kZones[] = {"UTC0", "America/New_York", "Asia/Tokyo"};

// 2026-12-28 12:00 UTC: Monday 28 December in all three zones (07:00 in New
// York, 21:00 in Tokyo).
std::string Fixture(const char* zone, const std::string& saved = "") {
    json f = {{"tz", zone}, {"clock", 1798459200000000}};
    if (!saved.empty()) f["save_area"] = {{"ann@x.org/k1.course", saved}};
    return f.dump();
}

// The flags of the draw_text calls a spy recorded: "x,y,text".
struct Drawn {
    double x, y;
    std::string text;
};
std::vector<Drawn> DrawnTexts(const apptest::BuiltinSpy& spy) {
    std::vector<Drawn> out;
    for (const std::string& call : spy.Calls()) {
        const size_t a = call.find(','), b = call.find(',', a + 1);
        if (a == std::string::npos || b == std::string::npos) continue;
        out.push_back({std::stod(call.substr(0, a)), std::stod(call.substr(a + 1, b - a - 1)), call.substr(b + 1)});
    }
    return out;
}
// The text drawn at (x, y), "" when none.
std::string TextAt(const std::vector<Drawn>& drawn, double x, double y) {
    for (const Drawn& d : drawn)
        if (std::abs(d.x - x) < 0.5 && std::abs(d.y - y) < 0.5) return d.text;
    return "";
}

// A column head's text: a weekday's name or a day of the month.
bool IsColumnHead(const std::string& text) {
    for (const char* name : {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"})
        if (text == name) return true;
    return !text.empty() && text.size() <= 2 && std::all_of(text.begin(), text.end(), ::isdigit);
}

void SignIn() {
    tovarin::rt::SetGlobal("accounts",
                           Array({Array({B(true), Text("Ann"), B(true), Text("ann@x.org"), Text("pw"), B(true)})}));
}

void LoadCourse() {
    const ZVRValue list = apptest::Builtin("ds_list_create");
    apptest::Builtin("ds_list_add", {list, Text("k1")});
    apptest::Script(ktl_Script_sc_load_courses, {list});
    apptest::Builtin("ds_list_destroy", {list});
}

// The loaded course shown alone in the sidebar, as the program shows it.
ZVRValue ShowLoadedCourse() {
    const ZVRValue course = First(kCourse);
    Set(course, "show", B(true));
    Set(course, "order", N(0));
    Set(course, "color", N(kColour));
    const ZVRValue selector = Count(kSelector) > 0 ? First(kSelector) : Make(kSelector);
    Set(selector, "list", Array({Array({N(1), Text("course"), course})}));
    return course;
}

// A course file as the program writes it at UTC: two assignments, due on
// Tuesday 29 and Thursday 31 December 2026, a manual plan from 1 to 31
// December, no weekday off.
std::string UtcCourseFile() {
    const std::string empty = "2F01000000000000";
    const std::string off = "0D0000000000000000000000";
    std::string weekdays = "2F01000007000000";
    for (int i = 0; i < 7; ++i) weekdays += off;
    const auto row = [&](const char* name, double due) {
        return json::array({name, "", 60, due, 0, empty, -1, 0, "", -1, empty, -1, 0, 0});
    };
    const json content = {{"0", row("Lab report", kTuesday)}, {"1", row("Essay", kThursday)}};
    const json main = json::array({"Biology", "", 46357, 46387, 2, "manual", 0, weekdays, 540, 960});
    return json({{"sync_time", {2026100}}, {"share", {false}}, {"content", content}, {"settings", {{"main", main}}}})
        .dump();
}

// Where each assignment is drawn: the week's column head over its block and
// the month cell under its chip.
struct Shown {
    std::vector<std::string> weekHeads;   // "Tuesday 29", by row
    std::vector<std::string> monthCells;  // the cell's day number, by row
    std::vector<double> blockDays, chipDays;
};

// The course loaded from the save area, shown in the week of today and the
// month of today.
Shown ShowInBothViews(const HarnessFrames& frames) {
    Shown shown;
    EnterPlanner(frames, 7);
    SignIn();
    LoadCourse();
    const ZVRValue course = ShowLoadedCourse();
    tovarin::rt::SetGlobal("only_due_dates_in_day_view", B(true));
    Replan(frames);
    const int rows = tovarin::rt::Length(Get(course, "course_content"));
    {
        apptest::BuiltinSpy text("draw_text", true);
        frames(1);
        const std::vector<Drawn> drawn = DrawnTexts(text);
        for (int r = 0; r < rows; ++r) {
            const ZVRValue block = BlockOfRow(r);
            if (Number(block) < 0) {
                shown.weekHeads.push_back("no block");
                continue;
            }
            shown.blockDays.push_back(Num(block, "start_date"));
            // The heads drawn over the block's column, top to bottom.
            const Screen s = OnScreen(block);
            std::vector<const Drawn*> heads;
            for (const Drawn& d : drawn)
                if (d.x > s.x && d.x < s.x + s.w && d.y < Num(First(kDaysBottom), "y") && IsColumnHead(d.text))
                    heads.push_back(&d);
            std::string head;
            std::stable_sort(heads.begin(), heads.end(), [](const Drawn* a, const Drawn* b) { return a->y < b->y; });
            for (const Drawn* d : heads) head += (head.empty() ? "" : " ") + d->text;
            shown.weekHeads.push_back(head);
        }
    }
    Enter(frames, kRoomMonth, 7, Number(tovarin::rt::Global("today")));
    Replan(frames);
    const ZVRValue month = First(kMonth);
    EXPECT_EQ(Num(month, "view_start_date"), kDecemberFirstCell);
    Set(month, "update", B(true));
    apptest::BuiltinSpy text("draw_text", true);
    frames(1);
    const std::vector<Drawn> drawn = DrawnTexts(text);
    const double cw = Num(month, "w") / 7, ch = Num(month, "h") / 6, headerH = Num(month, "header_h");
    for (int r = 0; r < rows; ++r) {
        std::string cell = "no chip";
        for (int i = 0; i < Count(kMonthChip); ++i) {
            const ZVRValue chip = Find(kMonthChip, i);
            if (Num(chip, "course_item") != r) continue;
            const double day = Num(chip, "start_date");
            shown.chipDays.push_back(day);
            const int c = int(day - Num(month, "view_start_date"));
            cell = TextAt(drawn, cw * (c % 7) + 3, headerH + ch * (c / 7));
        }
        shown.monthCells.push_back(cell);
    }
    return shown;
}

TEST(DueDateZones, ACourseFileWrittenAtUtcShowsTheSameDaysInEveryZone) {
    for (const char* zone : kZones) {
        SCOPED_TRACE(zone);
        SaveArea area;
        double today = -1;
        Shown shown;
        Harness_Run(Fixture(zone, UtcCourseFile()), [&](const HarnessFrames& frames) {
            today = Number(tovarin::rt::Global("today"));
            shown = ShowInBothViews(frames);
        });
        EXPECT_EQ(today, kMonday);
        EXPECT_EQ(shown.blockDays, (std::vector<double>{kTuesday, kThursday}));
        EXPECT_EQ(shown.weekHeads, (std::vector<std::string>{"Tuesday 29", "Thursday 31"}));
        EXPECT_EQ(shown.chipDays, (std::vector<double>{kTuesday, kThursday}));
        EXPECT_EQ(shown.monthCells, (std::vector<std::string>{"29", "31"}));
    }
}

// The picker as DatePickerTest sizes it: the field (255, 100) 100 x 20, the
// dropdown (200, 130) 210 x 230 with a 50 px header and 30 x 30 cells from
// y 180.
ZVRValue Picker(double date) {
    const ZVRValue p = apptest::Builtin("instance_create_layer", {N(255), N(100), Text("la_10"), N(kDatePicker)});
    Set(p, "w_min", N(100));
    Set(p, "h_min", N(20));
    Set(p, "w", N(210));
    Set(p, "h", N(230));
    Set(p, "header_h", N(50));
    Set(p, "date", N(date));
    return p;
}

TEST(DueDateZones, ADayPickedIsStoredAsItsDatesNumberAndDrawnOnThatDate) {
    for (const char* zone : kZones) {
        SCOPED_TRACE(zone);
        SaveArea area;
        double picked = -1, firstCell = -1, stored = -1;
        std::string cellLabel;
        Shown shown;
        Harness_Run(Fixture(zone), [&](const HarnessFrames& frames) {
            // The picker opened on today's month; a click on the cell that
            // reads "29" in the row of the 28th.
            const ZVRValue p = Picker(Number(tovarin::rt::Global("today")));
            Set(p, "mode", N(1));
            Set(p, "view_date", N(Number(tovarin::rt::Global("today"))));
            Set(p, "update", B(true));
            {
                apptest::BuiltinSpy text("draw_text", true);
                frames(1);
                firstCell = Num(p, "view_start_date");
                // Cell 30 (row 4, column 2): its label in the dropdown's image.
                cellLabel = TextAt(DrawnTexts(text), std::round(30 * 2 + 15), 50 + 30 * 4 + 15);
            }
            Harness_Act(
                R"([{"user_event": {"object": "ob_date_picker", "event": 11, "mouse_x": 275, "mouse_y": 315}}])");
            frames(1);
            picked = Num(p, "date");
            apptest::Builtin("instance_destroy", {p});

            // Stored in an assignment of a saved course and read back.
            SignIn();
            const ZVRValue course =
                MakeCourse({Named("Lab report").Due(picked), Named("Essay").Due(kThursday)}, 46357, 46387, "manual");
            Set(course, "unique_id", Text("k1"));
            apptest::Script(ktl_Script_sc_save_courses);
            apptest::Builtin("instance_destroy", {N(kCourse)});
            frames(1);
            shown = ShowInBothViews(frames);
        });
        EXPECT_EQ(firstCell, kDecemberFirstCell);
        EXPECT_EQ(cellLabel, "29");
        EXPECT_EQ(picked, kTuesday);
        const json file = json::parse(area.Read("ann@x.org/k1.course"));
        stored = file["content"]["0"][3].get<double>();
        EXPECT_EQ(stored, kTuesday);
        EXPECT_EQ(shown.weekHeads, (std::vector<std::string>{"Tuesday 29", "Thursday 31"}));
        EXPECT_EQ(shown.monthCells, (std::vector<std::string>{"29", "31"}));
    }
}

}  // namespace

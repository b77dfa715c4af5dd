// The date picker in three time zones (west of UTC, UTC, east of it): the
// field's text, the grid's first cell and its six rows, month steps with
// their limits (from the 31st into a shorter month), and clicks
// and wheel turns on its parts, played as real input.
//
// The picker is given round sizes so its parts have whole-pixel edges: the
// field (255, 100) 100 x 20, the dropdown (200, 130) 210 x 230 with a 50 px
// header (arrows 30 px), 30 x 30 cells from y 180 to 360, the no-date row
// from 360 to 390.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/core/LocalDate.h"
#include "tests/app/core/scripts/ScriptCalls.h"
#include "tests/app/pickers/PickerScene.h"

namespace {

using namespace pickertest;
using tovarin::core::LocalDate;
using tovarin::core::LocalDateOf;
using tovarin::core::LocalDayNumber;

const char* const kZones[] = {"EST5", "UTC0", "CET-1"};

std::string Fixture(const char* zone) { return json({{"tz", zone}, {"m_height", 20}}).dump(); }

// Opens it with a click on its field and lets one frame draw the dropdown.
void Open(Pointer& pointer, const HarnessFrames& frames) {
    pointer.Click(300, 110);
    frames(1);
}

LocalDate Shown(const ZVRValue& p) { return LocalDateOf(FieldNumber(p, "view_date")); }
LocalDate FirstCell(const ZVRValue& p) { return LocalDateOf(FieldNumber(p, "view_start_date")); }

TEST(DatePicker, TheFieldShowsTheDateAndTheGridStartsOnTheSundayOnOrBeforeTheFirst) {
    for (const char* zone : kZones) {
        SCOPED_TRACE(zone);
        std::vector<std::string> texts;
        LocalDate august{}, november{}, lastNovember{};
        double open = 0;
        Harness_Run(Fixture(zone), [&](const HarnessFrames& frames) {
            const ZVRValue p = DatePickerOn({2028, 2, 14});
            {
                apptest::BuiltinSpy text("draw_text", true);
                frames(1);
                // The controller's corner text is drawn in the same frame.
                for (const std::string& call : text.Calls())
                    if (call.rfind("5,5,", 0) != 0) texts.push_back(call);
            }
            Pointer pointer;
            SetField(p, "date", Num(LocalDayNumber({2027, 8, 20})));
            Open(pointer, frames);
            open = FieldNumber(p, "mode");
            august = FirstCell(p);
            SetField(p, "view_date", Num(LocalDayNumber({2025, 11, 3})));
            SetField(p, "update", ZVRValue::Bool(true));
            frames(1);
            november = FirstCell(p);
            lastNovember = LocalDateOf(FieldNumber(p, "view_start_date") + 41);
        });
        EXPECT_EQ(texts, (std::vector<std::string>{"305,100,Feb 14, 2028"}));
        EXPECT_EQ(open, 1);
        EXPECT_EQ(august, (LocalDate{2027, 8, 1}));  // the 1st is a Sunday
        EXPECT_EQ(november, (LocalDate{2025, 10, 26}));
        EXPECT_EQ(lastNovember, (LocalDate{2025, 12, 6}));  // six rows, whatever the month
    }
}

TEST(DatePicker, TheGridDrawsFortyTwoDaysForEveryMonth) {
    std::vector<size_t> counts;
    Harness_Run(Fixture("CET-1"), [&](const HarnessFrames& frames) {
        const ZVRValue p = DatePickerOn({2026, 2, 10});  // February 2026 fills four weeks exactly
        Pointer pointer;
        Open(pointer, frames);
        for (const LocalDate& d : {LocalDate{2026, 2, 10}, LocalDate{2026, 5, 10}}) {
            SetField(p, "view_date", Num(LocalDayNumber(d)));
            SetField(p, "update", ZVRValue::Bool(true));
            apptest::BuiltinSpy text("draw_text", true);
            frames(1);
            // The days are drawn into the dropdown's 210 px wide image below
            // its 50 px header (the field's text stands further right, in the room).
            size_t days = 0;
            for (const std::string& call : text.Calls()) {
                const size_t comma = call.find(',');
                if (std::stod(call) < 210 && std::stod(call.substr(comma + 1)) >= 50) ++days;
            }
            counts.push_back(days);
        }
    });
    EXPECT_EQ(counts, (std::vector<size_t>{42, 42}));
}

// A dropdown 175 px wide has 25 px columns, so every other column's centre
// (12.5, 62.5, ...) lies on a half pixel; the day numbers go where the
// runtime's round puts them, a half to the even pixel.
TEST(DatePicker, DayNumbersOnHalfPixelColumnCentresRoundToTheEvenPixel) {
    std::vector<double> firstRow;
    Harness_Run(Fixture("UTC0"), [&](const HarnessFrames& frames) {
        const ZVRValue p = DatePickerOn({2026, 6, 10});
        SetField(p, "w", Num(175));
        SetField(p, "h", Num(155));
        Pointer pointer;
        Open(pointer, frames);
        SetField(p, "update", ZVRValue::Bool(true));
        apptest::BuiltinSpy text("draw_text", true);
        frames(1);
        // The first grid row stands from y 50 (the header) to y 67.5.
        for (const std::string& call : text.Calls()) {
            const double x = std::stod(call), y = std::stod(call.substr(call.find(',') + 1));
            if (x < 175 && y >= 50 && y < 67.5) firstRow.push_back(x);
        }
    });
    EXPECT_EQ(firstRow, (std::vector<double>{12, 38, 62, 88, 112, 138, 162}));
}

// Month keys of the days a week into the grid and a week after the limit:
// a June view with the limit on 27 May may not go back, on 20 May it may.
// A step keeps the day of the month, cut to the adjacent month's length:
// from the 31st it never passes over a short month nor stays in its own.
TEST(DatePicker, MonthStepsKeepToTheLimitsAndLandInTheAdjacentMonth) {
    for (const char* zone : kZones) {
        SCOPED_TRACE(zone);
        LocalDate refused{}, allowed{}, forward{}, reached{}, stopped{}, back{};
        Harness_Run(Fixture(zone), [&](const HarnessFrames& frames) {
            Pointer pointer;
            const ZVRValue p = DatePickerOn({2026, 6, 15});
            SetField(p, "date_min", Num(LocalDayNumber({2026, 5, 27})));
            Open(pointer, frames);
            pointer.Click(365, 145);  // the previous arrow
            frames(1);
            refused = Shown(p);
            SetField(p, "date_min", Num(LocalDayNumber({2026, 5, 20})));
            pointer.Click(365, 145);
            frames(1);
            allowed = Shown(p);
            SetField(p, "view_date", Num(LocalDayNumber({2027, 1, 31})));
            SetField(p, "date_min", Num(-1));
            SetField(p, "update", ZVRValue::Bool(true));
            frames(1);
            pointer.Click(395, 145);  // the next arrow
            frames(1);
            forward = Shown(p);
            SetField(p, "date_max", Num(LocalDayNumber({2027, 3, 20})));
            pointer.Click(395, 145);
            frames(1);
            reached = Shown(p);
            pointer.Click(395, 145);
            frames(1);
            stopped = Shown(p);
            SetField(p, "view_date", Num(LocalDayNumber({2027, 3, 31})));
            SetField(p, "update", ZVRValue::Bool(true));
            frames(1);
            pointer.Click(365, 145);
            frames(1);
            back = Shown(p);
        });
        EXPECT_EQ(refused.month, 6);
        EXPECT_EQ(allowed.month, 5);
        EXPECT_EQ(forward, (LocalDate{2027, 2, 28}));
        EXPECT_EQ(reached, (LocalDate{2027, 3, 28}));
        EXPECT_EQ(stopped, (LocalDate{2027, 3, 28}));
        EXPECT_EQ(back, (LocalDate{2027, 2, 28}));
    }
}

struct Clicked {
    LocalDate date{};
    bool change = false, noDate = false, down = false, up = false;
    double mode = -1;
};

// Opens a picker on June 2026 (10 June chosen, nothing before 5 June) and
// clicks once at (x, y).
Clicked ClickAt(double x, double y) {
    Clicked c;
    Harness_Run(Fixture("UTC0"), [&](const HarnessFrames& frames) {
        const ZVRValue p = DatePickerOn({2026, 6, 10});
        SetField(p, "date_min", Num(LocalDayNumber({2026, 6, 5})));
        SetField(p, "allow_no_date", ZVRValue::Bool(true));
        Pointer pointer;
        Open(pointer, frames);
        SetField(p, "dropdown_changed_to_down", ZVRValue::Bool(false));
        pointer.Click(x, y);
        c = {LocalDateOf(FieldNumber(p, "date")),        Truthy(Field(p, "change")),
             Truthy(Field(p, "allow_no_date_value")),    Truthy(Field(p, "dropdown_changed_to_down")),
             Truthy(Field(p, "dropdown_changed_to_up")), FieldNumber(p, "mode")};
    });
    return c;
}

TEST(DatePicker, ClicksPickDaysByTheirCellsWithTheGridsEdgesInTheLastColumnAndRow) {
    struct Case {
        const char* name;
        double x, y;
        LocalDate date;
        bool change, noDate, up;
        double mode;
    } const cases[] = {
        {"a day of the second row", 295, 195 + 30, {2026, 6, 10}, true, false, false, 1},
        {"the grid's right edge: column 6", 410, 195, {2026, 6, 6}, true, false, false, 1},
        {"the grid's bottom edge: cell 41", 215, 360, {2026, 7, 11}, true, false, false, 1},
        {"a day before the limit keeps the date", 215, 195, {2026, 6, 10}, true, false, false, 1},
        {"the no-date row", 300, 375, {2026, 6, 10}, true, true, false, 1},
        {"the header's title", 230, 145, {2026, 6, 10}, false, false, false, 1},
        {"the gap between field and dropdown closes", 300, 125, {2026, 6, 10}, false, false, true, 0},
        {"beside the dropdown closes", 500, 200, {2026, 6, 10}, false, false, true, 0},
        {"the field closes", 300, 110, {2026, 6, 10}, false, false, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Clicked got = ClickAt(c.x, c.y);
        EXPECT_EQ(got.date, c.date);
        EXPECT_EQ(got.change, c.change);
        EXPECT_EQ(got.noDate, c.noDate);
        EXPECT_EQ(got.up, c.up);
        EXPECT_FALSE(got.down);
        EXPECT_EQ(got.mode, c.mode);
    }
}

// The wheel steps only over the dropdown itself (header and grid), and not
// under a message window.
TEST(DatePicker, TheWheelStepsOverTheHeaderButNotOverTheFieldOrTheNoDateRow) {
    struct Case {
        const char* name;
        double x, y;
        bool question;
        int month;
    } const cases[] = {
        {"over the header", 230, 145, false, 7},        {"over the grid", 300, 300, false, 7},
        {"over the field", 300, 110, false, 6},         {"over the no-date row", 300, 380, false, 6},
        {"under a question window", 230, 145, true, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int month = 0;
        Harness_Run(Fixture("UTC0"), [&](const HarnessFrames& frames) {
            const ZVRValue p = DatePickerOn({2026, 6, 10});
            SetField(p, "allow_no_date", ZVRValue::Bool(true));
            Pointer pointer;
            Open(pointer, frames);
            if (c.question) Question("update");
            pointer.MoveTo(c.x, c.y);
            pointer.Wheel("down");
            frames(1);
            month = Shown(p).month;
        });
        EXPECT_EQ(month, c.month);
    }
}

// A second click on the chosen day sets `change` again; choosing a day
// clears the no-date answer; the picker never clears its flags.
TEST(DatePicker, EveryDayClickReportsAChangeAndClearsTheNoDateAnswer) {
    std::vector<bool> changes;
    bool noDate = true;
    Harness_Run(Fixture("UTC0"), [&](const HarnessFrames& frames) {
        const ZVRValue p = DatePickerOn({2026, 6, 10});
        SetField(p, "allow_no_date_value", ZVRValue::Bool(true));
        Pointer pointer;
        Open(pointer, frames);
        pointer.Click(295, 225);
        changes.push_back(Truthy(Field(p, "change")));
        noDate = Truthy(Field(p, "allow_no_date_value"));
        SetField(p, "change", ZVRValue::Bool(false));  // the owner clears it
        pointer.Click(295, 225);
        changes.push_back(Truthy(Field(p, "change")));
    });
    EXPECT_EQ(changes, (std::vector<bool>{true, true}));
    EXPECT_FALSE(noDate);
}

}  // namespace

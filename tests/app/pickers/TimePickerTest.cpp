// The time picker: its text and the owners' conversion, the hand's angle
// arithmetic through real clicks and drags, its modes, and its picture.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "tests/app/core/scripts/ScriptCalls.h"
#include "tests/app/pickers/PickerScene.h"

namespace {

using namespace pickertest;

constexpr int kTimePicker = 67;
constexpr double kPi = 3.14159265358979323846;
// Where the face centre is put: whole pixels, so pointer offsets are exact.
constexpr double kCx = 300, kCy = 300;

double Eh() { return Number(Global("event_height_max")); }

// A picker whose face centre lies at (kCx, kCy), holding t minutes after midnight.
ZVRValue Picker(double t = 0, bool open = false) {
    const ZVRValue p = Make(kTimePicker, 0, 0, "la_12");
    const double w = FieldNumber(p, "w"), wMin = FieldNumber(p, "w_min"), h = FieldNumber(p, "h");
    SetField(p, "x", Num(kCx - wMin / 2));
    SetField(p, "y", Num(kCy - (FieldNumber(p, "h_min") + FieldNumber(p, "h_gap") + h - w / 2)));
    const double hours = std::floor(t / 60);
    SetField(p, "hour", Num(std::fmod(hours + 11, 12) + 1));
    SetField(p, "minute", Num(std::fmod(t, 60)));
    SetField(p, "pm", ZVRValue::Bool(hours >= 12));
    if (open) {
        SetField(p, "mode", Num(1));
        SetField(p, "selected", Num(90 - 30 * FieldNumber(p, "hour")));
    }
    return p;
}
double TimeOf(const ZVRValue& p) {
    return std::fmod(FieldNumber(p, "hour"), 12) * 60 + FieldNumber(p, "minute") +
           720 * (Truthy(Field(p, "pm")) ? 1 : 0);
}
// A point `radius` from the face centre at `degrees` counter-clockwise from 3 o'clock.
std::pair<double, double> At(double degrees, double radius) {
    return {kCx + std::round(radius * std::cos(degrees * kPi / 180)),
            kCy - std::round(radius * std::sin(degrees * kPi / 180))};
}
bool Modified(const ZVRValue& p, int i) { return Truthy(Element(Field(p, "modified"), i)); }

TEST(TimePicker, ShowsTheOwnersTimeAndGivesItBack) {
    struct Case {
        double t;
        const char* text;
    };
    const std::vector<Case> cases = {{75, "1:15 AM"},  {765, "12:45 PM"}, {1380, "11:00 PM"},
                                     {59, "12:59 AM"}, {0, "12:00 AM"},   {545, "9:05 AM"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::vector<std::string> texts;
        double back = -1;
        Harness_Run("{}", [&](const HarnessFrames& frames) {
            const ZVRValue p = Picker(c.t);
            {
                apptest::BuiltinSpy spy("draw_text", true);
                frames(1);
                texts = spy.Calls();
            }
            back = TimeOf(p);
        });
        bool shown = false;
        for (const std::string& call : texts) shown = shown || call.ends_with(std::string(",") + c.text);
        EXPECT_TRUE(shown);
        EXPECT_EQ(back, c.t);
    }
}

// Clicks and drags on the open face: hours mode first, minutes after.
TEST(TimePicker, TheHandSnapsToTheMarks) {
    struct Case {
        const char* name;
        bool minutes;   // start in minutes mode
        double dx, dy;  // pointer offset from the face centre
        bool drag;      // a drag from the 3 o'clock mark to the offset
        const char* field;
        double want;
    };
    const double R = 40;
    const std::vector<Case> cases = {
        {"hours, 120 degrees", false, At(120, R).first - kCx, At(120, R).second - kCy, false, "hour", 11},
        {"hours, 180 degrees", false, -R, 0, false, "hour", 9},
        {"hours, 330 degrees", false, At(330, R).first - kCx, At(330, R).second - kCy, false, "hour", 4},
        {"hours, 135 degrees goes to the even mark", false, -30, -30, false, "hour", 11},
        {"hours, 225 degrees goes to the even mark", false, -30, 30, false, "hour", 7},
        {"minutes, 0 degrees", true, R, 0, false, "minute", 15},
        {"minutes, 180 degrees", true, -R, 0, false, "minute", 45},
        {"minutes, a fine drag to 234 degrees", true, At(234, R).first - kCx, At(234, R).second - kCy, true, "minute",
         36},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        double got = -1;
        Harness_Run("{}", [&](const HarnessFrames& frames) {
            const ZVRValue p = Picker(0, true);
            if (c.minutes) SetField(p, "mode", Num(2));
            frames(1);
            Pointer pointer;
            if (c.drag)
                pointer.Drag(kCx + R, kCy, c.dx - R, c.dy);
            else
                pointer.Click(kCx + c.dx, kCy + c.dy);
            got = FieldNumber(p, c.field);
        });
        EXPECT_EQ(got, c.want);
    }
}

TEST(TimePicker, OpeningAtTwelvePointsTheHandUp) {
    double selected = 0, mode = -1;
    bool changeH = false, cleared = false;
    Harness_Run("{}", [&](const HarnessFrames& frames) {
        const ZVRValue p = Picker(0);  // 12:00 AM
        SetField(p, "modified", Array({ZVRValue::Bool(true), ZVRValue::Bool(true), ZVRValue::Bool(true)}));
        frames(1);
        Pointer().Click(FieldNumber(p, "x") + 5, FieldNumber(p, "y") + 5);
        selected = FieldNumber(p, "selected"), mode = FieldNumber(p, "mode");
        changeH = Truthy(Field(p, "change_h"));
        cleared = !Modified(p, 0) && !Modified(p, 1) && !Modified(p, 2);
    });
    EXPECT_EQ(mode, 1);
    EXPECT_EQ(selected, -270);
    EXPECT_TRUE(changeH);
    EXPECT_TRUE(cleared);
}

TEST(TimePicker, ClicksPickAndOnlyTheFieldOrOutsideClose) {
    double afterHour = -1, afterMinute = -1, selectedAtMinutes = 0, hour = 0, minute = -1, afterOutside = -1,
           afterField = -1;
    bool pm = false;
    Harness_Run("{}", [&](const HarnessFrames& frames) {
        const ZVRValue p = Picker(7 * 60 + 20, true);  // 7:20 AM
        frames(1);
        Pointer pointer;
        pointer.Click(kCx, kCy - 40);  // 12 o'clock
        afterHour = FieldNumber(p, "mode");
        selectedAtMinutes = FieldNumber(p, "selected");
        pointer.Click(kCx - 40, kCy);  // 45 minutes
        afterMinute = FieldNumber(p, "mode");
        const double middle = kCx, top = FieldNumber(p, "y") + FieldNumber(p, "h_min") + FieldNumber(p, "h_gap");
        pointer.Click(middle + 20, top + 10);  // PM zone
        hour = FieldNumber(p, "hour"), minute = FieldNumber(p, "minute"), pm = Truthy(Field(p, "pm"));
        pointer.Click(20, 20);
        afterOutside = FieldNumber(p, "mode");
        SetField(p, "mode", Num(2));
        pointer.Click(FieldNumber(p, "x") + 5, FieldNumber(p, "y") + 5);
        afterField = FieldNumber(p, "mode");
    });
    EXPECT_EQ(afterHour, 2);
    EXPECT_EQ(selectedAtMinutes, 90 - 6 * 20);
    EXPECT_EQ(afterMinute, 2);
    EXPECT_EQ(hour, 12);
    EXPECT_EQ(minute, 45);
    EXPECT_TRUE(pm);
    EXPECT_EQ(afterOutside, 0);
    EXPECT_EQ(afterField, 0);
}

// AM or PM by a click, then hour and minute by drags: the second drop closes.
TEST(TimePicker, TheSecondDropClosesOnceAllThreeArePicked) {
    double afterFirst = -1, afterSecond = -1, hour = 0, minute = -1;
    Harness_Run("{}", [&](const HarnessFrames& frames) {
        const ZVRValue p = Picker(0, true);
        frames(1);
        Pointer pointer;
        const double top = FieldNumber(p, "y") + FieldNumber(p, "h_min") + FieldNumber(p, "h_gap");
        pointer.Click(kCx - 20, top + 10);      // AM zone
        pointer.Drag(kCx + 40, kCy, -40, -40);  // from 3 to 12 o'clock
        afterFirst = FieldNumber(p, "mode");
        pointer.Drag(kCx + 40, kCy, -80, 0);  // to the 45-minute mark, through the centre
        afterSecond = FieldNumber(p, "mode");
        hour = FieldNumber(p, "hour"), minute = FieldNumber(p, "minute");
    });
    EXPECT_EQ(afterFirst, 2);
    EXPECT_EQ(afterSecond, 0);
    EXPECT_EQ(hour, 12);
    EXPECT_EQ(minute, 45);
}

// The "M" and "H" buttons switch the face only where they stand off it;
// the part of a button the face covers is the face.
TEST(TimePicker, TheModeButtonsSwitchTheFaceOnlyOffTheFace) {
    double toMinutes = -1, toHours = -1, onCoveredPart = -1, hourAfter = -1, selectedAtMinutes = 0, selectedAtHours = 0;
    Harness_Run("{}", [&](const HarnessFrames& frames) {
        const ZVRValue p = Picker(4 * 60 + 25, true);  // 4:25 AM, hours mode
        frames(1);
        const double w = FieldNumber(p, "w"), r = w / 2 - 2, off = r + w / 6.9 / 2;
        Pointer pointer;
        const auto m = At(45, off), h = At(135, off);
        pointer.Click(m.first, m.second);
        toMinutes = FieldNumber(p, "mode");
        selectedAtMinutes = FieldNumber(p, "selected");
        pointer.Click(h.first, h.second);
        toHours = FieldNumber(p, "mode");
        selectedAtHours = FieldNumber(p, "selected");
        // Inside the "M" disk but on the face: a click on the face picks an hour.
        const auto covered = At(45, r - 3);
        pointer.Click(covered.first, covered.second);
        onCoveredPart = FieldNumber(p, "mode");
        hourAfter = FieldNumber(p, "hour");
    });
    EXPECT_EQ(toMinutes, 2);
    EXPECT_EQ(selectedAtMinutes, 90 - 6 * 25);
    EXPECT_EQ(toHours, 1);
    EXPECT_EQ(selectedAtHours, 90 - 30 * 4);
    EXPECT_EQ(onCoveredPart, 2);
    EXPECT_EQ(hourAfter, 1);  // 45 degrees goes to the even mark, 60 degrees: 1 o'clock
}

TEST(TimePicker, PressesThatDoNothing) {
    struct Case {
        const char* name;
        int setup;  // 0: the drawn AM box outside its zone; 1: read-only field; 2: a question window
    };
    for (const Case& c : {Case{"inside the drawn AM box, outside its zone", 0}, Case{"read-only", 1},
                          Case{"under a question window", 2}}) {
        SCOPED_TRACE(c.name);
        double mode = -1, hour = -1;
        bool pm = true;
        Harness_Run("{}", [&](const HarnessFrames& frames) {
            const ZVRValue p = Picker(15 * 60, c.setup != 1);  // 3:00 PM
            if (c.setup == 1) SetField(p, "readonly", ZVRValue::Bool(true));
            if (c.setup == 2) Question("none");
            frames(1);
            Pointer pointer;
            const double top = FieldNumber(p, "y") + FieldNumber(p, "h_min") + FieldNumber(p, "h_gap");
            if (c.setup == 0) {
                ASSERT_GT(Eh() + 1, 22.0) << "the drawn box must reach below the 20 px zone";
                pointer.Click(kCx - 20, top + 22);
            } else if (c.setup == 1) {
                pointer.Click(FieldNumber(p, "x") + 5, FieldNumber(p, "y") + 5);
            } else {
                Harness_Act(json::array({{{"pointer", {kCx, kCy - 40}}},
                                         {{"button_down", "left"}},
                                         {{"steps", 1}},
                                         {{"button_up", "left"}},
                                         {{"steps", 1}}})
                                .dump());
            }
            mode = FieldNumber(p, "mode"), hour = FieldNumber(p, "hour"), pm = Truthy(Field(p, "pm"));
        });
        EXPECT_EQ(mode, c.setup == 1 ? 0 : 1);
        EXPECT_EQ(hour, 3);
        EXPECT_TRUE(pm);
    }
}

// Hover emphasis: a filled rectangle over the field, never on a read-only
// one; "draw_end" draws the picker a second time each frame.
TEST(TimePicker, EmphasisAndDrawingTwice) {
    std::vector<size_t> rectangles, lines;
    Harness_Run("{}", [&](const HarnessFrames& frames) {
        const ZVRValue p = Picker(0);
        Harness_Act(
            json::array({{{"pointer", {FieldNumber(p, "x") + 5, FieldNumber(p, "y") + 5}}}, {{"steps", 1}}}).dump());
        for (int variant = 0; variant < 3; ++variant) {
            SetField(p, "readonly", ZVRValue::Bool(variant == 1));
            SetField(p, "draw_rule", Text(variant == 2 ? "draw_end" : ""));
            apptest::BuiltinSpy rect("draw_rectangle", true), line("draw_line_width", true);
            frames(1);
            rectangles.push_back(rect.Calls().size());
            lines.push_back(line.Calls().size());
        }
    });
    EXPECT_EQ(rectangles, (std::vector<size_t>{1, 0, 2}));
    EXPECT_EQ(lines, (std::vector<size_t>{1, 1, 2}));
}

TEST(TimePicker, OpenInMinutesModeAtMinuteFifteen) {
    HarnessFrame f;
    double w = 0, eh = 0, e = 0;
    uint32_t primary = 0, ink = 0, accent = 0;
    Harness_Run("{}", [&](const HarnessFrames& frames) {
        const ZVRValue p = Picker(15, true);
        SetField(p, "mode", Num(2));
        SetField(p, "selected", Num(90 - 6 * 15));
        Harness_Act(json::array({{{"pointer", {20, 20}}}, {{"steps", 1}}}).dump());
        frames(1);
        w = FieldNumber(p, "w"), eh = Eh(), e = Number(Global("event_height_min"));
        primary = uint32_t(Number(Global("primary"))), ink = uint32_t(Number(Global("primary_inverse")));
        accent = uint32_t(FieldNumber(p, "color_accent"));
        f = Shot("time_picker_minutes");
    });
    // The centre dot (its right half lies under the hand).
    EXPECT_TRUE(Near(f.At(kCx - 3, kCy).value_or(0), ink, 8)) << std::hex << f.At(kCx - 3, kCy).value_or(0);
    // Between the centre dot and the 12 o'clock label: the face, no hand.
    EXPECT_TRUE(Near(f.At(kCx, kCy - 12).value_or(0), primary, 8));
    EXPECT_TRUE(Near(f.At(kCx - 20, kCy + 20).value_or(0), primary, 8));
    // The selection disk at 3 o'clock, below its "15" label: the accent
    // at half alpha over the face. The surface keeps the alpha it was drawn
    // with, so over the page the disk comes out paler than an even mix: every
    // channel lies between the face's and the accent's, nearer the face's.
    const double diskX = kCx + (w / 2 - eh), diskY = kCy + e + 2;
    const uint32_t disk = f.At(diskX, diskY).value_or(0);
    for (int shift : {0, 8, 16}) {
        const int a = Channel(accent, shift), p = Channel(primary, shift), d = Channel(disk, shift);
        EXPECT_LE(std::min(a, p), d) << std::hex << disk << " " << accent << " " << primary;
        EXPECT_LE(d, std::max(a, p));
        if (a != p) {
            EXPECT_GE(std::abs(d - a), std::abs(p - a) / 2 - 2) << std::hex << disk;
        }
    }
    EXPECT_NE(disk, primary);
    // Just outside the disk, the face again.
    EXPECT_TRUE(Near(f.At(diskX, kCy + e + 8).value_or(0), primary, 8));
}

}  // namespace

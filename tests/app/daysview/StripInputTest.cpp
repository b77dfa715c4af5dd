// The calendar event strip's input: a click on empty strip space makes a
// whole-day event on the clicked day in the calendar the account's
// permissions choose; a drag in the week view stretches the new event over
// the days between the press and the pointer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/core/AppIndices.h"
#include "tests/app/sidebar/EventDetailsScene.h"

namespace {

using namespace detailsscene;

// The strip 700 wide (100 px a day) from the room's own x.
ZVRValue Strip() {
    const ZVRValue strip = First(kDaysTop);
    Set(strip, "w", N(700));
    return strip;
}

// The layout pass asks the course-work area to redraw: hidden, the area
// keeps the request its drawing would clear.
void WatchLayout() {
    Set(First(kDaysBottom), "visible", B(false));
    Set(First(kDaysBottom), "update", B(false));
    Counts() = {};
}
bool LaidOut() { return Truthy(Get(First(kDaysBottom), "update")); }

TEST(StripInput, AClickMakesAnEventInTheCalendarThePermissionsChoose) {
    enum Calendar { kNoEvent, kInImpactful, kInNeutral };
    struct Case {
        const char* name;
        Who who;
        bool banned, busy;
        Calendar made;
        int replans;
    } const cases[] = {
        {"a press is banned", {}, true, false, kNoEvent, 0},
        {"student without 5 and 6", {true, false, false, false}, false, false, kNoEvent, 0},
        {"student with 5 only: impactful, re-planned", {true, true, false, false}, false, false, kInImpactful, 1},
        {"student with 6: neutral, laid out", {true, false, true, false}, false, false, kInNeutral, 0},
        {"student with both: neutral", {true, true, true, false}, false, false, kInNeutral, 0},
        {"teacher: neutral", {false, false, false, false}, false, false, kInNeutral, 0},
        {"teacher in the student's account: neutral", {true, false, false, true}, false, false, kInNeutral, 0},
        {"the panel shows an event", {}, false, true, kNoEvent, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CountChanges counting;
        int rows = -1, replans = -1;
        double calendar = 0, impactful = -1, neutral = -1, start = 0;
        bool laidOut = false, stillDown = false;
        Harness_Run("{}", [&](const HarnessFrames& frames) {
            EnterRoom(frames, kRoomDays);
            SignIn(c.who);
            const ZVRValue strip = Strip();
            if (c.busy) {
                EventSpec spec;
                spec.calendar = Neutral();
                const ZVRValue box = MakeEvent(spec);
                Set(box, "draw_array", Array({Array({N(-1), N(0), N(0), N(0), B(false)})}));
                Set(Panel(), "active_event", box);
            }
            Set(First(kPersistent), "ban_create_new_event", B(c.banned));
            const int before = Rows();
            Pointer(Num(strip, "x") + 250, Num(strip, "y") + 10);
            WatchLayout();
            UserEvent(strip, 11);
            rows = Rows() - before, replans = Counts().replans, laidOut = LaidOut();
            if (rows == 1) {
                calendar = Number(Element(Row(before), 6));
                start = Number(Element(Row(before), 0));
            }
            impactful = Number(Impactful()), neutral = Number(Neutral());
            stillDown = Truthy(Get(strip, "mouse_still_down"));
        });
        EXPECT_EQ(rows, c.made == kNoEvent ? 0 : 1);
        EXPECT_EQ(stillDown, c.made != kNoEvent);
        if (c.made != kNoEvent) {
            EXPECT_EQ(calendar, c.made == kInImpactful ? impactful : neutral);
            EXPECT_EQ(start, kS + 2);
            EXPECT_TRUE(laidOut);
        }
        EXPECT_EQ(replans, c.replans);
    }
}

TEST(StripInput, TheClickedDayAndTheBoxesTheClickLeavesAlone) {
    struct Case {
        const char* name;
        double dx;         // the pointer from the strip's left edge
        bool pieceNotEnd;  // the box's piece does not hold the event's end
        double day;        // offset of the made event's day, or -1 for none
    } const cases[] = {
        {"third column", 250, false, 2},
        {"the right edge is the last column", 700, false, 6},
        {"on the piece", 450, false, -1},
        {"in the indent of the piece that holds the end", 495, false, 4},
        {"at the right edge less the indent", 490, false, -1},
        {"the same place when the piece goes on", 495, true, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        double day = -2;
        Harness_Run("{}", [&](const HarnessFrames& frames) {
            EnterRoom(frames, kRoomDays);
            SignIn(Who{});
            const ZVRValue strip = Strip();
            // A piece over columns 4 (x 400 to 500) with a 10 px indent.
            EventSpec spec;
            spec.calendar = Neutral();
            const ZVRValue box = MakeEvent(spec);
            const int before = Rows();
            Pointer(Num(strip, "x") + c.dx, Num(strip, "y") + 10);
            // Placed after the frame, whose layout pass would place the box anew.
            Set(box, "indent", N(10));
            Set(box, "draw_array",
                Array({Array({N(400), N(5), N(100), N(0), B(c.pieceNotEnd)}),
                       Array({N(-1), N(0), N(0), N(0), B(false)})}));
            Set(strip, "draw_y_offset", N(0));
            UserEvent(strip, 11);
            day = Rows() > before ? Number(Element(Row(before), 0)) - kS : -1;
        });
        EXPECT_EQ(day, c.day);
    }
}

// Real presses and moves through the gesture object.
TEST(StripInput, AWeekViewDragStretchesTheNewEventOverTheDays) {
    struct Case {
        const char* name;
        int days;
        double from, to;  // pointer x in columns (0.5 is the middle of the first)
        int rows;
        double first, last;
    } const cases[] = {
        {"column 1 to 3", 7, 1.5, 3.5, 1, 1, 3},
        {"column 1 back to 0", 7, 1.5, 0.5, 1, 0, 1},
        {"past the left edge", 7, 1.5, -0.9, 1, -1, 1},
        {"the day view makes nothing", 1, 0.3, 0.8, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int rows = -1;
        double first = -99, last = -99;
        Harness_Run("{}", [&](const HarnessFrames& frames) {
            EnterRoom(frames, kRoomDays, c.days);
            SignIn(Who{});
            const ZVRValue strip = First(kDaysTop);
            Set(First(kDays), "view_start_date", N(kS));
            const double x = Num(strip, "x"), y = Num(strip, "y") + 10, column = Num(strip, "w") / c.days;
            const auto at = [&](double columns) { return std::to_string(int(x + columns * column)); };
            const int before = Rows();
            Harness_Act(R"([{"pointer": [)" + at(c.from) + ", " + std::to_string(int(y)) +
                        R"(]}, {"steps": 1}, {"button_down": "left"}, {"steps": 1}, {"pointer": [)" + at(c.from + 0.1) +
                        ", " + std::to_string(int(y)) + R"(]}, {"steps": 2}, {"pointer": [)" + at(c.to) + ", " +
                        std::to_string(int(y)) + R"(]}, {"steps": 2}, {"button_up": "left"}, {"steps": 1}])");
            rows = Rows() - before;
            const ZVRValue event = Get(Panel(), "active_event");
            if (rows == 1) {
                first = Num(event, "start_date") - kS, last = Num(event, "end_date") - kS;
                // The row holds the stretched dates too.
                EXPECT_EQ(Number(Element(Row(before), 1)) - kS, last);
            }
        });
        EXPECT_EQ(rows, c.rows);
        if (c.rows == 1) {
            EXPECT_EQ(first, c.first);
            EXPECT_EQ(last, c.last);
        }
    }
}

// A drag that began with no active event never moves one.
TEST(StripInput, ADragWithNoActiveEventAtItsStartMovesNothing) {
    double start = 0, end = 0;
    Harness_Run("{}", [&](const HarnessFrames& frames) {
        EnterRoom(frames, kRoomDays, 1);
        const ZVRValue strip = First(kDaysTop);
        Pointer(Num(strip, "x") + 10, Num(strip, "y") + 10);
        UserEvent(strip, 13);  // the day view: no click, no event
        EventSpec spec;
        spec.calendar = Neutral();
        const ZVRValue box = MakeEvent(spec);
        Set(Panel(), "active_event", box);
        Set(strip, "mouse_still_down", B(true));
        Pointer(Num(strip, "x") + 300, Num(strip, "y") + 10);
        UserEvent(strip, 14);
        start = Num(box, "start_date") - kS, end = Num(box, "end_date") - kS;
        Set(Panel(), "active_event", N(kNone));
    });
    EXPECT_EQ(start, 2);
    EXPECT_EQ(end, 2);
}

// Real presses: a click on an empty day opens the panel on a new event; a
// click elsewhere closes it, deletes the never-edited event and makes none.
TEST(StripInput, AClickAndAClickElsewhereLeaveNoTrace) {
    std::vector<double> starts;
    bool openAfterFirst = false, newAfterFirst = false, openAfterSecond = true;
    Harness_Run("{}", [&](const HarnessFrames& frames) {
        EnterRoom(frames, kRoomDays);
        SignIn(Who{});
        const ZVRValue strip = First(kDaysTop);
        const double x = Num(strip, "x"), y = Num(strip, "y") + 10, column = Num(strip, "w") / 7;
        const auto click = [&](double at) {
            Harness_Act(R"([{"pointer": [)" + std::to_string(int(at)) + ", " + std::to_string(int(y)) +
                        R"(]}, {"steps": 1}, {"button_down": "left"}, {"steps": 1}, {"button_up": "left"},
                           {"steps": 3}])");
        };
        click(x + 2.5 * column);
        openAfterFirst = Truthy(Get(Panel(), "open"));
        newAfterFirst = Truthy(Get(Panel(), "uninitiated"));
        click(x + 0.5 * column);
        openAfterSecond = Truthy(Get(Panel(), "open"));
        for (int i = 0; i < Rows(); ++i) starts.push_back(Number(Element(Row(i), 0)));
    });
    EXPECT_TRUE(openAfterFirst);
    EXPECT_TRUE(newAfterFirst);
    EXPECT_FALSE(openAfterSecond);
    EXPECT_EQ(starts, std::vector<double>{-1});
}

}  // namespace

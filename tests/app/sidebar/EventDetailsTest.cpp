// The event details panel: opening on an event, the Step's edits into the
// event and its store row, "All day" and its remembered times, the re-plan
// rule, "No School" under the student permissions, the press outside that
// closes it, and the view object that vanishes under it.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/core/AppIndices.h"
#include "tests/app/harness/SaveArea.h"
#include "tests/app/sidebar/EventDetailsScene.h"

namespace {

using namespace detailsscene;

// Drives the details panel through the harness and compares what its Step leaves in the event box,
// the store row and the child widgets. A test body enters a room, makes a box with MakeEvent,
// opens the panel on it and then sets fields on a child widget as a user's click or typing would.
// Such an edit takes effect only in a following frame, so frames(1) has to stand between the edit
// and the reads. Values are copied into locals inside the run and mostly checked after it. Times
// in events are minutes since midnight, while the two time widgets hold an hour from 1 to 12, a
// minute and a PM flag, which Picker carries as one comparable value.
struct Picker {
    double hour = -1, minute = -1;
    bool pm = false;
    bool operator==(const Picker&) const = default;
};
// Copies the widget's three fields so that they can be compared after the run. A default Picker
// has hour and minute -1, which matches none of the expected values, so a read that was not
// reached shows up as a failure.
Picker Read(const ZVRValue& picker) { return {Num(picker, "hour"), Num(picker, "minute"), Truthy(Get(picker, "pm"))}; }

// The cases cover the turns of the 12-hour clock. 825 is 13 * 60 + 45 and reads 1:45 PM, 0 reads
// 12:00 AM, 1439 reads 11:59 PM, and 750 stays at hour 12 with PM set instead of becoming 0:30.
// Only the 0 to 1439 event opens with "All day" ticked.
TEST(EventDetails, OpeningSetsTheChildrenFromTheEvent) {
    struct Case {
        const char* name;
        double start, end;
        bool impactful, readonly;
        Picker from, to;
        bool allDay;
    } const cases[] = {
        {"13:45-15:00, impactful", 825, 900, true, false, {1, 45, true}, {3, 0, true}, false},
        {"whole day, neutral", 0, 1439, false, false, {12, 0, false}, {11, 59, true}, true},
        {"12:30 PM, read-only", 750, 780, false, true, {12, 30, true}, {1, 0, true}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Picker from, to;
        // These start as the opposite of what the case expects, so a run that ends before the
        // reads fails instead of passing on a default.
        bool allDay = !c.allDay, noSchool = !c.impactful, focus = c.readonly, childrenReadonly = !c.readonly;
        std::vector<std::string> rules;
        Harness_Run("{}", [&](const HarnessFrames& frames) {
            EnterRoom(frames, kRoomDays);
            EventSpec spec;
            spec.calendar = c.impactful ? Impactful() : Neutral();
            spec.start = c.start, spec.end = c.end, spec.readonly = c.readonly;
            Open(frames, MakeEvent(spec), 400, 300);
            // Open has already run the frame after user event 2, so the children exist and hold
            // the event's values here.
            from = Read(Child("start_time_id")), to = Read(Child("end_time_id"));
            allDay = Truthy(Get(Child("all_day_id"), "value"));
            noSchool = Truthy(Get(Child("calendar_type_id"), "value"));
            focus = Truthy(Get(Child("title_id"), "active"));
            childrenReadonly = Truthy(Get(Child("description_id"), "readonly"));
            // Six children are asked for their draw rule, in the days room "draw_end" for all of
            // them. The month room test below expects an empty rule for the same six, so a child
            // added to the panel belongs in both lists.
            for (const char* child :
                 {"title_id", "description_id", "start_time_id", "end_time_id", "all_day_id", "calendar_type_id"})
                rules.push_back(TextOf(Get(Child(child), "draw_rule")));
        });
        EXPECT_EQ(from, c.from);
        EXPECT_EQ(to, c.to);
        EXPECT_EQ(allDay, c.allDay);
        EXPECT_EQ(noSchool, c.impactful);
        // A read-only event opens without the title field active, so typing does not land in it;
        // an editable one opens with the title ready for input.
        EXPECT_EQ(focus, !c.readonly);
        EXPECT_EQ(childrenReadonly, c.readonly);
        EXPECT_EQ(rules, std::vector<std::string>(6, "draw_end"));
    }
}

// In the month room the children draw in the normal Draw event.
TEST(EventDetails, InTheMonthRoomTheChildrenDrawNormally) {
    std::vector<std::string> rules;
    double object = 0, month = -1;
    Harness_Run("{}", [&](const HarnessFrames& frames) {
        EnterRoom(frames, kRoomMonth);
        // The panel's "object" is compared as a number with the month view's instance. The two
        // locals start at 0 and -1, so they cannot agree unless both were read.
        object = Number(Get(Panel(), "object")), month = Number(First(kMonth));
        EventSpec spec;
        // The object kind matters beyond the instance made: MakeEvent gives a month item an indent
        // of 10, where a day event gets 0.
        spec.calendar = Neutral(), spec.object = kMonthItem;
        Open(frames, MakeEvent(spec), 400, 300);
        for (const char* child :
             {"title_id", "description_id", "start_time_id", "end_time_id", "all_day_id", "calendar_type_id"})
            rules.push_back(TextOf(Get(Child(child), "draw_rule")));
    });
    EXPECT_EQ(object, month);
    EXPECT_EQ(rules, std::vector<std::string>(6, ""));
}

// One edit per case, made in a widget and seen by the next Step.
TEST(EventDetails, EveryEditReachesTheEventAndItsRowAtOnce) {
    // One edit and the complete state expected after it. The event starts as 10:00 to 11:30 (600
    // to 690) titled "Lab", so a case repeats those values wherever its edit must leave them
    // alone.
    struct Case {
        const char* name;
        std::function<void()> edit;
        double start, end;         // the event's times afterwards
        const char* title;         // the event's and its row's
        const char* description;   // the event's and its row's
        const char* partnerTitle;  // the link partner's
        bool allDay, uninitiated;
        Picker from, to;
    };
    // Returns the edit as a closure instead of doing it, because the case table is built before
    // the panel is open and Child can only find the widget later, inside the run. The [=] copies
    // the arguments, so the closure outlives this call. With 1, 0 and PM for the start, the Step
    // has to make 780 of it; that lies past the end at 690, so the end moves to 780 too and the
    // event has no length.
    const auto picker = [](const char* which, double hour, double minute, bool pm) {
        return [=] {
            Set(Child(which), "hour", N(hour));
            Set(Child(which), "minute", N(minute));
            Set(Child(which), "pm", B(pm));
        };
    };
    const Case cases[] = {
        {"title",
         [] { Set(Child("title_id"), "text_actual", Text("Exam")); },
         600,
         690,
         "Exam",
         "",
         "Exam",
         false,
         false,
         {10, 0, false},
         {11, 30, false}},
        {"description",
         [] { Set(Child("description_id"), "text", Text("room 4")); },
         600,
         690,
         "Lab",
         "room 4",
         "Lab",
         false,
         false,
         {10, 0, false},
         {11, 30, false}},
        {"start past the end pushes the end",
         picker("start_time_id", 1, 0, true),
         780,
         780,
         "Lab",
         "",
         "Lab",
         false,
         false,
         {1, 0, true},
         {1, 0, true}},
        {"end before the start pushes the start",
         picker("end_time_id", 9, 15, false),
         555,
         555,
         "Lab",
         "",
         "Lab",
         false,
         false,
         {9, 15, false},
         {9, 15, false}},
        {"a whole day's length ticks All day",
         [picker] {
             // Both pickers are set before the one frame that follows, so the Step sees the pair
             // together: 12:00 AM gives 0, 11:59 PM gives 1439, and that length ticks "All day"
             // without a click on it.
             picker("start_time_id", 12, 0, false)();
             picker("end_time_id", 11, 59, true)();
         },
         0,
         1439,
         "Lab",
         "",
         "Lab",
         true,
         false,
         {12, 0, false},
         {11, 59, true}},
        {"No School leaves the event new",
         [] {
             // The value alone is not a click; "change" marks it as one. This is the single case
             // that leaves "uninitiated" true, since the other edits make a new event count as
             // begun.
             Set(Child("calendar_type_id"), "value", B(true));
             Set(Child("calendar_type_id"), "change", B(true));
         },
         600,
         690,
         "Lab",
         "",
         "Lab",
         false,
         true,
         {10, 0, false},
         {11, 30, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        double start = -1, end = -1, rowStart = -1, rowEnd = -1;
        std::string title, rowTitle, description, rowDescription, partnerTitle, partnerDescription;
        bool allDay = !c.allDay, uninitiated = !c.uninitiated;
        Picker from, to;
        Harness_Run("{}", [&](const HarnessFrames& frames) {
            EnterRoom(frames, kRoomDays);
            EventSpec spec;
            spec.calendar = Neutral(), spec.start = 600, spec.end = 690;
            const ZVRValue box = MakeEvent(spec);
            // The partner comes from Make and not MakeEvent, so it gets no store row and Row(0)
            // remains the edited event's. Its title equals the event's at first and must follow
            // it, while its description "kept" differs and must survive a description edit.
            const ZVRValue partner = Make(kDayEvent);
            Set(partner, "title", Text("Lab"));
            Set(partner, "description", Text("kept"));
            Set(box, "link_id", partner);
            Open(frames, box, 400, 300);
            // Marked new, as a new event opens; "All day" the opposite of
            // what a time change must make of it.
            Set(Panel(), "uninitiated", B(true));
            // For an edit that changes no time, this also shows that a value set without "change"
            // moves nothing: in the title case the box is ticked here and the event still ends the
            // frame at 600 to 690.
            Set(Child("all_day_id"), "value", B(!c.allDay));
            // One frame only follows the edit, so event, row, partner and pickers all have to be
            // up to date within the same Step.
            c.edit();
            frames(1);
            start = Num(box, "start_time"), end = Num(box, "end_time");
            title = TextOf(Get(box, "title")), description = TextOf(Get(box, "description"));
            // EnterRoom emptied the store, so MakeEvent put this event at index 0. In a row, 2 and
            // 3 are the start and end times, 4 the title and 5 the description.
            const ZVRValue row = Row(0);
            rowStart = Number(Element(row, 2)), rowEnd = Number(Element(row, 3));
            rowTitle = TextOf(Element(row, 4)), rowDescription = TextOf(Element(row, 5));
            partnerTitle = TextOf(Get(partner, "title")), partnerDescription = TextOf(Get(partner, "description"));
            allDay = Truthy(Get(Child("all_day_id"), "value"));
            uninitiated = Truthy(Get(Panel(), "uninitiated"));
            from = Read(Child("start_time_id")), to = Read(Child("end_time_id"));
        });
        EXPECT_EQ(start, c.start);
        EXPECT_EQ(end, c.end);
        EXPECT_EQ(rowStart, c.start);
        EXPECT_EQ(rowEnd, c.end);
        EXPECT_EQ(title, c.title);
        EXPECT_EQ(rowTitle, c.title);
        EXPECT_EQ(description, c.description);
        EXPECT_EQ(rowDescription, c.description);
        EXPECT_EQ(partnerTitle, c.partnerTitle);
        EXPECT_EQ(partnerDescription, "kept");
        // A time change sets "All day" from the length; other edits leave it.
        if (c.start != 600 || c.end != 690) {
            // Left unchecked for the title, description and "No School" edits, whose box still
            // holds the opposite value set before the edit.
            EXPECT_EQ(allDay, c.allDay);
        }
        EXPECT_EQ(uninitiated, c.uninitiated);
        EXPECT_EQ(from, c.from);
        EXPECT_EQ(to, c.to);
    }
}

// Ticks "All day" (or unticks it) as a click on the box does.
void Tick(bool value) {
    // Both fields are needed. The Step takes "change" as the sign of a click, and with the value
    // alone the event's times stay as they are.
    Set(Child("all_day_id"), "value", B(value));
    Set(Child("all_day_id"), "change", B(true));
}

// Start and end as one list, so that a test can compare the pair in a single expectation.
std::vector<double> Times(const ZVRValue& box) { return {Num(box, "start_time"), Num(box, "end_time")}; }

// Follows one event through two openings. Ticking turns 600 to 690 into 0 to 1439, unticking in
// the same opening brings 600 to 690 back, and unticking after a second opening has only the
// default times to go to.
TEST(EventDetails, AllDayRemembersTheTimesWithinOneOpening) {
    std::vector<double> ticked, unticked, reopened;
    Picker to;
    Harness_Run("{}", [&](const HarnessFrames& frames) {
        EnterRoom(frames, kRoomDays);
        EventSpec spec;
        spec.calendar = Neutral(), spec.start = 600, spec.end = 690;
        const ZVRValue box = MakeEvent(spec);
        Open(frames, box, 400, 300);
        Tick(true);
        frames(1);
        ticked = Times(box);
        to = Read(Child("end_time_id"));
        Tick(false);
        frames(1);
        unticked = Times(box);
        // Ticked, closed and opened again: nothing is remembered any more,
        // and the event (not today) gets the default 10:00 to 16:00.
        Tick(true);
        frames(1);
        // User event 0 closes the panel and user event 2, run by Open, starts the new opening. The
        // box still holds 0 to 1439 at that point, so the earlier times could only come from the
        // panel's memory.
        UserEvent(Panel(), 0);
        Set(Panel(), "active_event", N(kNone));
        Open(frames, box, 400, 300);
        Tick(false);
        frames(1);
        reopened = Times(box);
    });
    EXPECT_EQ(ticked, (std::vector<double>{0, 1439}));
    EXPECT_EQ(to, (Picker{11, 59, true}));
    EXPECT_EQ(unticked, (std::vector<double>{600, 690}));
    // The end tells the two outcomes apart: 960 is the default 16:00, where remembered times would
    // give 690. The start is 600 either way.
    EXPECT_EQ(reopened, (std::vector<double>{600, 960}));
}

// Today, unticking with nothing remembered starts at the next half hour.
TEST(EventDetails, UntickingAllDayTodayStartsAtTheNextHalfHour) {
    // The clock is in microseconds. At 19:10 the next half hour is 19:30, or 1170, and the event
    // ends an hour later at 1230. At 10:05 it starts at 10:30, or 630, and keeps the default end
    // of 16:00. At 23:45 the next half hour would be 1440, beyond the day, so both times stop at
    // 1439.
    struct Case {
        const char* clock;  // UTC, 2026-01-01
        double start, end;
    } const cases[] = {
        {R"({"tz": "UTC0", "clock": 1767294600000000})", 1170, 1230},  // 19:10
        {R"({"tz": "UTC0", "clock": 1767261900000000})", 630, 960},    // 10:05
        {R"({"tz": "UTC0", "clock": 1767311100000000})", 1439, 1439},  // 23:45
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.clock);
        std::vector<double> times;
        Harness_Run(c.clock, [&](const HarnessFrames& frames) {
            EnterRoom(frames, kRoomDays);
            EventSpec spec;
            spec.calendar = Neutral(), spec.start = 0, spec.end = 1439;
            const ZVRValue box = MakeEvent(spec);
            // MakeEvent places the event on a fixed day of the shown week. Moving its start date
            // to "today" is what selects the clock-based start over the default 10:00.
            Set(box, "start_date", N(GlobalNum("today")));
            Open(frames, box, 400, 300);
            Tick(false);
            frames(1);
            times = Times(box);
        });
        EXPECT_EQ(times, (std::vector<double>{c.start, c.end}));
    }
}

// The layout pass asks the course-work area to redraw: hidden, the area
// keeps the request its drawing would clear.
void WatchLayout() {
    // Call this only once the opening has settled, since it also zeroes the counters; whatever is
    // seen afterwards then belongs to the edit under test.
    Set(First(kDaysBottom), "visible", B(false));
    Set(First(kDaysBottom), "update", B(false));
    Counts() = {};
}
// Means something only after WatchLayout, which cleared the flag and hid the area so that the
// request stays readable.
bool LaidOut() { return Truthy(Get(First(kDaysBottom), "update")); }

TEST(EventDetails, TimeChangesReplanUnlessTheEventIsNeutral) {
    struct Case {
        const char* name;
        bool neutral;
        int replans;
    } const cases[] = {
        {"neutral: the view is laid out again", true, 0},
        {"impactful: the plan is made again", false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Declared before Harness_Run because its hook is installed when the run starts. It is
        // made anew for each case, which also sets the counts back to zero.
        CountChanges counting;
        int replans = -1;
        bool laidOut = false;
        Harness_Run("{}", [&](const HarnessFrames& frames) {
            EnterRoom(frames, kRoomDays);
            EventSpec spec;
            spec.calendar = c.neutral ? Neutral() : Impactful();
            Open(frames, MakeEvent(spec), 400, 300);
            // Lets the work caused by opening the panel finish first, so that it is not counted as
            // the edit's.
            frames(2);
            WatchLayout();
            // The event runs from 13:00 to 14:00, so minute 30 makes the start 810, still before
            // the end at 840. Only one time moves, and one re-plan is the most the edit should
            // cause.
            Set(Child("start_time_id"), "minute", N(30));
            frames(1);
            replans = Counts().replans, laidOut = LaidOut();
        });
        EXPECT_EQ(replans, c.replans);
        EXPECT_TRUE(laidOut);
    }
}

// A panel made in another room (the year room) edits, but signals no view.
TEST(EventDetails, OutsideTheCalendarRoomsATimeChangeSignalsNothing) {
    CountChanges counting;
    Counted counted;
    double start = -1;
    Harness_Run("{}", [&](const HarnessFrames& frames) {
        EnterRoom(frames, kRoomYear);
        // The panel is made by hand here and addressed through this handle. It is opened by user
        // event 2 alone, without the pointer and draw_array that Open sets.
        const ZVRValue panel = Make(kPanel);
        EventSpec spec;
        spec.calendar = Impactful();
        const ZVRValue box = MakeEvent(spec);
        frames(2);
        Counts() = {};
        Set(panel, "active_event", box);
        UserEvent(panel, 2);
        Set(Get(panel, "start_time_id"), "minute", N(30));
        frames(1);
        // Copied inside the run, because Counts returns one shared object that later calls of the
        // hooks would go on changing.
        counted = Counts();
        start = Num(box, "start_time");
    });
    // 810 is 13:30, so the edit did reach the event. Without this check the two zeros below could
    // also mean that nothing had happened at all.
    EXPECT_EQ(start, 810);
    EXPECT_EQ(counted.layouts, 0);
    EXPECT_EQ(counted.replans, 0);
}

// The permission asked for is the one of the calendar the event would move to: 5 to go from
// neutral to impactful, 6 to go back. A teacher moves it with both switched off, also when working
// inside a student's account.
TEST(EventDetails, NoSchoolMovesTheEventUnderThePermissions) {
    struct Case {
        const char* name;
        Who who;
        bool fromImpactful;
        bool moved;
    } const cases[] = {
        {"teacher", {false, false, false, false}, false, true},
        {"student with both", {true, true, true, false}, true, true},
        {"student without 5", {true, false, true, false}, false, false},
        {"student without 6", {true, true, false, false}, true, false},
        {"teacher in the student's account", {true, false, false, true}, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        double calendar = 0, want = 0, accent = -1, colour = -2;
        bool value = false, wantValue = false;
        Harness_Run("{}", [&](const HarnessFrames& frames) {
            EnterRoom(frames, kRoomDays);
            SignIn(c.who);
            Set(Impactful(), "color", N(0x00C000));
            Set(Neutral(), "color", N(0x0000C0));
            EventSpec spec;
            spec.calendar = c.fromImpactful ? Impactful() : Neutral();
            const ZVRValue box = MakeEvent(spec);
            Open(frames, box, 400, 300);
            // Gives the calendar the event must end in. Moved from neutral, or refused while
            // impactful, gives impactful; the other two combinations give neutral.
            const ZVRValue target = c.moved != c.fromImpactful ? Impactful() : Neutral();
            wantValue = !c.fromImpactful;
            Set(Child("calendar_type_id"), "value", B(wantValue));
            Set(Child("calendar_type_id"), "change", B(true));
            frames(1);
            calendar = Number(Get(box, "calendar")), want = Number(target);
            value = Truthy(Get(Child("calendar_type_id"), "value"));
            accent = Num(Child("title_id"), "color_accent"), colour = Num(target, "color");
            // The row follows the event.
            EXPECT_EQ(Number(Element(Row(0), 6)), want);
        });
        EXPECT_EQ(calendar, want);
        // A refused change must not leave the tick standing: the Step puts the box back to the
        // state matching the event's calendar.
        EXPECT_EQ(value, c.moved ? wantValue : !wantValue);
        EXPECT_EQ(accent, colour);
    }
}

TEST(EventDetails, APressOnTheBorderKeepsThePanelOpenAndOneOutsideClosesIt) {
    struct Case {
        const char* name;
        double dx;  // from the panel's left edge, half-way down
        bool open;
    } const cases[] = {
        {"on the border", 0, true},
        {"one pixel outside", -1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bool open = !c.open;
        double active = 0;
        Harness_Run("{}", [&](const HarnessFrames& frames) {
            EnterRoom(frames, kRoomDays);
            EventSpec spec;
            spec.calendar = Neutral();
            const ZVRValue box = MakeEvent(spec);
            Open(frames, box, 400, 300);
            const ZVRValue p = Panel();
            // The position is read from the panel after Open, since that frame placed it. Pointer
            // runs a step of its own, so the press below finds the pointer already there.
            Pointer(Num(p, "x") + c.dx, Num(p, "y") + Num(p, "h") / 2);
            Harness_Act(R"([{"button_down": "left"}, {"steps": 1}, {"button_up": "left"}, {"steps": 1}])");
            open = Truthy(Get(p, "open"));
            active = Number(Get(p, "active_event"));
        });
        EXPECT_EQ(open, c.open);
        // Checks both directions at once: a closed panel has let go of its event, and an open one
        // still holds it.
        EXPECT_EQ(active == kNone, !c.open);
    }
}

// A panel taller than the days view, placed one step after opening: the
// bounds cross and the view's bottom edge wins, as the language's clamp has
// it, wherever the pointer was.
TEST(EventDetails, APanelTallerThanTheViewLiesOnItsBottomEdge) {
    for (const double pointerY : {150.0, 300.0, 600.0}) {
        SCOPED_TRACE(pointerY);
        double y = 0, want = 1;
        Harness_Run("{}", [&](const HarnessFrames& frames) {
            EnterRoom(frames, kRoomDays);
            EventSpec spec;
            spec.calendar = Neutral();
            Open(frames, MakeEvent(spec), 400, pointerY);
            // The view made 100 pixels shorter than the panel.
            const ZVRValue top = First(kObjectDaysTop), bottom = First(kObjectDaysBottom), panel = Panel();
            const double h = Num(panel, "h");
            // Sets the lower part's height so that the view ends at top y + h - 100. With a top of
            // 50 and a panel height of 500 the view ends at 450, and the panel must lie at 450 -
            // 500 = -50, which is 100 above the view's top.
            Set(bottom, "h", N(Num(top, "y") + h - 100 - Num(bottom, "y")));
            const double viewBottom = Num(bottom, "y") + Num(bottom, "h");
            // Open's frame has already placed the panel against the old height, so the alarm's
            // code is run again directly, with no frame between the resizing and the placing.
            tovarin::rt::ForEachWith(
                panel, [](CInstance* p) { tovarin::rt::RunScript(ktl_Object_ob_calendar_event_details_Alarm_0, p); });
            y = Num(panel, "y");
            want = viewBottom - Num(panel, "h");
        });
        EXPECT_NEAR(y, want, 0.01);
    }
}

// The boxes rebuilt under the open panel (as a sidebar visibility change
// does): the panel closes and saves without reading the gone box.
TEST(EventDetails, ABoxRebuiltUnderTheOpenPanelClosesIt) {
    SaveArea area;
    bool open = true, childrenGone = false, saved = false;
    double active = 0, h = 0, initial = -1;
    std::string title;
    Harness_Run("{}", [&](const HarnessFrames& frames) {
        EnterRoom(frames, kRoomDays);
        SignIn(Who{});
        EventSpec spec;
        spec.calendar = Neutral();
        Set(Holder(), "calendar_event", Array({}));
        const ZVRValue box = MakeEvent(spec);
        Open(frames, box, 400, 300);
        // The edit gets a frame of its own to reach the store row before the box disappears; the
        // row is then the only place the title can be read from.
        Set(Child("title_id"), "text_actual", Text("Kept"));
        frames(1);
        // The old child's id is kept because the panel's own reference is reset on closing. Both
        // are checked later: the instance must be gone and the reference must be kNone.
        const ZVRValue title0 = Child("title_id");
        UserEvent(First(kDaysTop), 0);
        frames(2);
        open = Truthy(Get(Panel(), "open"));
        active = Number(Get(Panel(), "active_event"));
        childrenGone = !Alive(title0) && Number(Child("title_id")) == kNone;
        h = Num(Panel(), "h"), initial = Num(Panel(), "h_initial");
        title = TextOf(Element(Row(0), 4));
        saved = area.Has("ann@x.org/calendar.events");
    });
    EXPECT_FALSE(open);
    EXPECT_EQ(active, kNone);
    EXPECT_TRUE(childrenGone);
    EXPECT_EQ(h, initial);
    EXPECT_EQ(title, "Kept");
    EXPECT_TRUE(saved);
}

}  // namespace

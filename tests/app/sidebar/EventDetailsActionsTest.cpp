// The event details panel's actions: its layout, the connector to the event's
// block, the close cross and the header drag, "Delete event" and "Import
// event" under the student permissions, and what every close leaves.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/core/AppIndices.h"
#include "tests/app/harness/SaveArea.h"
#include "tests/app/sidebar/EventDetailsScene.h"

namespace {

using namespace detailsscene;

// Plays the panel's actions against a scene built anew in each Harness_Run: enter a room, make an
// event, open the panel on it, then set the pointer and fire the panel's user events directly.
// Event 1 works out the connector, 3 the layout, 11 handles a click, and 13, 14 and 15 start, move
// and end a drag. Click positions are derived from PanelRect, so it has to be read after the panel
// is open. Results are copied into locals and mostly checked after the run; many locals start at
// the opposite of the expected value, so a run that never reaches them fails.
struct Rect {
    double x = 0, y = 0, w = 0, h = 0;
};
// Copies the numbers, so a Rect taken before a drag or a close still holds the old place.
Rect PanelRect() {
    const ZVRValue p = Panel();
    return {Num(p, "x"), Num(p, "y"), Num(p, "w"), Num(p, "h")};
}

// A click (user event 11) with the pointer at (x, y).
void ClickAt(double x, double y) {
    Pointer(x, y);
    UserEvent(Panel(), 11);
}

TEST(EventDetailsActions, TheLayoutSizesThePanelFromTheRowsAndTheDescription) {
    double w = 0, h = 0, grownH = 0, descriptionY = 0, grownDescriptionY = 0, noSchoolY = 0, grownNoSchoolY = 0;
    double list = 0;
    Harness_Run("{}", [&](const HarnessFrames& frames) {
        EnterRoom(frames, kRoomDays);
        // This height and the next one are fixed by the test, as is the description's below, so
        // that the total of 139 can be written as a constant.
        SetGlobal("event_height_max", N(18));
        SetGlobal("height_mid", N(24));
        EventSpec spec;
        spec.calendar = Neutral();
        Open(frames, MakeEvent(spec), 400, 300);
        Set(Child("description_id"), "h", N(36));
        // Setting a child's height moves nothing by itself; this event lays the panel out again
        // from the new sizes.
        UserEvent(Panel(), 3);
        w = Num(Panel(), "w"), h = Num(Panel(), "h");
        descriptionY = Num(Child("description_id"), "y"), noSchoolY = Num(Child("calendar_type_id"), "y");
        // The end picker's list open: the start picker's list height is added.
        Set(Child("end_time_id"), "mode", N(1));
        UserEvent(Panel(), 3);
        grownH = Num(Panel(), "h");
        grownDescriptionY = Num(Child("description_id"), "y"), grownNoSchoolY = Num(Child("calendar_type_id"), "y");
        // The extra height is the start picker's own height plus its gap, read from the scene
        // rather than written as a number.
        list = Num(Child("start_time_id"), "h") + Num(Child("start_time_id"), "h_gap");
    });
    EXPECT_EQ(w, 414);
    EXPECT_EQ(h, 139);
    EXPECT_GT(list, 0);
    EXPECT_EQ(grownH, 139 + list);
    // What lies below the pickers moves down by exactly the amount the panel grew, so nothing
    // overlaps the open list.
    EXPECT_EQ(grownDescriptionY, descriptionY + list);
    EXPECT_EQ(grownNoSchoolY, noSchoolY + list);
}

TEST(EventDetailsActions, TheConnectorJoinsTheNearestSidesOfPanelAndMonthItem) {
    struct Case {
        const char* name;
        // With a 140 wide piece and a 100 wide panel, a dx of -110 puts the panel's right edge 10
        // left of the piece, and a dx of 20 puts the panel wholly within its width.
        double dx, dy;  // the panel's 100 x 80 corner from the piece's left and top
        bool line;
        // Expected end points, from the item's piece (sx, sy, sw, eh, origin) and the panel.
        std::function<std::vector<double>(double sx, double top, double sw, double eh, const Rect& p)> ends;
    };
    const Case cases[] = {
        {"below", 0, 60, true,
         [](double sx, double top, double sw, double eh, const Rect& p) {
             return std::vector<double>{sx + sw / 2, top + eh, p.x + p.w / 2, p.y};
         }},
        {"above", 0, -100, true,
         [](double sx, double top, double sw, double, const Rect& p) {
             // The panel is 80 high and starts 100 above the item, so its bottom is 20 above the
             // item's top and the line joins those two edges.
             return std::vector<double>{sx + sw / 2, top, p.x + p.w / 2, p.y + p.h};
         }},
        {"right, at the item's right edge less its indent", 132, -10, true,
         [](double sx, double top, double sw, double eh, const Rect& p) {
             // The piece is 140 wide, so the line starts at sx + 130. The panel's left is at sx +
             // 132: still inside the piece, but past the indented edge, which is what makes this
             // case count as right.
             return std::vector<double>{sx + sw - 10, top + eh / 2, p.x, p.y + p.h / 2};
         }},
        {"left", -110, -10, true,
         [](double sx, double top, double, double eh, const Rect& p) {
             return std::vector<double>{sx, top + eh / 2, p.x + p.w, p.y + p.h / 2};
         }},
        {"overlapping", 20, -10, false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts as the wrong answer, so the check cannot pass on an untouched value.
        bool line = !c.line;
        std::vector<double> ends, want;
        Harness_Run("{}", [&](const HarnessFrames& frames) {
            EnterRoom(frames, kRoomMonth);
            const ZVRValue month = First(kMonth);
            EventSpec spec;
            spec.calendar = Neutral(), spec.object = kMonthItem;
            spec.px = 250, spec.py = 150, spec.pw = 140;
            const ZVRValue item = MakeEvent(spec);
            Open(frames, item, 400, 300);
            // The item's position is relative to the month view: its left is shifted by the view's
            // x, and its top by the view's y less the header height.
            const double ox = Num(month, "x"), top = 150 + Num(month, "y") - Num(month, "header_h");
            // Size and place are overridden only after opening, since the offsets in the cases
            // assume a panel of 100 by 80.
            Set(Panel(), "w", N(100));
            Set(Panel(), "h", N(80));
            Set(Panel(), "x", N(250 + ox + c.dx));
            Set(Panel(), "y", N(top + c.dy));
            // Recomputes the connector from the rectangle just set; without it the end points
            // would still belong to the place where the panel opened.
            UserEvent(Panel(), 1);
            line = Truthy(Get(Panel(), "draw_connector"));
            for (const char* end : {"draw_connector_x1", "draw_connector_y1", "draw_connector_x2", "draw_connector_y2"})
                ends.push_back(Num(Panel(), end));
            const double eh = Num(Neutral(), "event_height");
            // The overlapping case has no function for its ends, and calling an empty
            // std::function would throw.
            if (c.ends) want = c.ends(250 + ox, top, 140, eh, PanelRect());
        });
        EXPECT_EQ(line, c.line);
        // When no line is drawn the end points have no meaning, so they are left unchecked.
        if (c.line) {
            EXPECT_EQ(ends, want);
        }
    }
}

TEST(EventDetailsActions, TheCrossColumnClosesOnAClickAndDragsOnADragStart) {
    struct Case {
        const char* name;
        // The cross begins height_mid left of the panel's right edge. With a panel at x = 400, 414
        // wide, and a height_mid of 24, that is x = 790: 790 both closes and drags, 791 only
        // closes, 789 only drags.
        double dx;  // from x + w − height_mid
        bool closes, drags;
    } const cases[] = {
        {"the shared column", 0, true, true},
        {"inside the cross", 1, true, false},
        {"left of the cross", -1, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bool closed = !c.closes, dragging = !c.drags;
        Harness_Run("{}", [&](const HarnessFrames& frames) {
            EnterRoom(frames, kRoomDays);
            EventSpec spec;
            spec.calendar = Neutral();
            Open(frames, MakeEvent(spec), 400, 300);
            const Rect p = PanelRect();
            const double px = p.x + p.w - GlobalNum("height_mid") + c.dx, py = p.y + 2;
            // A drag start is judged by where the gesture began, not by the pointer, so both have
            // to be given the same point.
            Set(First(kGestures), "start_pos_x", N(px));
            Set(First(kGestures), "start_pos_y", N(py));
            // The drag start goes first because the click may close the panel, and a closed panel
            // could no longer show whether it would drag.
            UserEvent(Panel(), 13);
            dragging = Truthy(Get(Panel(), "dragging"));
            ClickAt(px, py);
            closed = !Truthy(Get(Panel(), "open"));
        });
        EXPECT_EQ(closed, c.closes);
        EXPECT_EQ(dragging, c.drags);
    }
}

TEST(EventDetailsActions, ADragByTheHeaderStopsAtTheViewsBounds) {
    Rect moved, stopped;
    double left = 0, bottom = 0;
    Harness_Run("{}", [&](const HarnessFrames& frames) {
        EnterRoom(frames, kRoomDays);
        EventSpec spec;
        spec.calendar = Neutral();
        Open(frames, MakeEvent(spec), 400, 300);
        const Rect p = PanelRect();
        // Grabs the header 10 right of and 5 below the panel's corner; the drag keeps this offset
        // to the pointer.
        Set(First(kGestures), "start_pos_x", N(p.x + 10));
        Set(First(kGestures), "start_pos_y", N(p.y + 5));
        UserEvent(Panel(), 13);
        // The pointer is now 30 right and 20 below the grab point, so a panel opened at (400, 300)
        // ends at (430, 320).
        Pointer(p.x + 40, p.y + 25);
        UserEvent(Panel(), 14);
        moved = PanelRect();
        // Unbounded, this would put the corner at (-10, 762) and most of the panel off the screen,
        // so both the left and the bottom bound have to act.
        Pointer(0, 767);
        UserEvent(Panel(), 14);
        stopped = PanelRect();
        UserEvent(Panel(), 15);
        left = Num(First(kDaysTop), "x");
        // The lower bound is the bottom edge of the bottom strip, the left one the x of the top
        // strip.
        bottom = Num(First(kDaysBottom), "y") + Num(First(kDaysBottom), "h");
        EXPECT_FALSE(Truthy(Get(Panel(), "dragging")));
    });
    EXPECT_EQ(moved.x, 430);
    EXPECT_EQ(moved.y, 320);
    EXPECT_EQ(stopped.x, left);
    EXPECT_EQ(stopped.y + stopped.h, bottom);
}

TEST(EventDetailsActions, DeleteMarksTheRowAndAsksTheViewForARelayout) {
    struct Case {
        const char* name;
        bool neutral;
    } const cases[] = {{"neutral: redraw only", true}, {"impactful: re-plan", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        double start = 0, active = 0;
        int alarm = -1, rows = 0;
        bool boxAlive = true, redrawOnly = !c.neutral, open = true;
        Harness_Run("{}", [&](const HarnessFrames& frames) {
            EnterRoom(frames, kRoomDays);
            EventSpec spec;
            spec.calendar = c.neutral ? Neutral() : Impactful();
            MakeEvent(spec);  // row 0 stays
            // Row 1, the one to be deleted; a delete that picks the wrong row would hit row 0.
            const ZVRValue box = MakeEvent(spec);
            Open(frames, box, 400, 300);
            const Rect p = PanelRect();
            // Three pixels inside the bottom right corner, where the panel has its "Delete event"
            // button.
            ClickAt(p.x + p.w - 3, p.y + p.h - 3);
            start = Number(Element(Row(1), 0));
            rows = Rows();
            boxAlive = Alive(box);
            // The relayout is not done in the click: it is left as alarm 10 on the days view, set
            // to go off after one step.
            alarm = tovarin::rt::Alarm(tovarin::rt::InstanceOf(First(kDays)), 10);
            redrawOnly = Truthy(Get(First(kDays), "only_redraw"));
            open = Truthy(Get(Panel(), "open"));
            active = Number(Get(Panel(), "active_event"));
            EXPECT_EQ(Number(Element(Row(0), 0)), kS + 2);
        });
        // A deleted event keeps its place in the store with a start date of -1, which is why the
        // row count below is still 2.
        EXPECT_EQ(start, -1);
        EXPECT_EQ(rows, 2);
        EXPECT_FALSE(boxAlive);
        EXPECT_EQ(alarm, 1);
        // A neutral event takes no study time, so the view need only redraw; deleting an impactful
        // one changes the free time and the flag must be off.
        EXPECT_EQ(redrawOnly, c.neutral);
        EXPECT_FALSE(open);
        EXPECT_EQ(active, kNone);
    }
}

// A new event never edited: "Delete event" deletes its row once, and the
// row before it is left alone.
TEST(EventDetailsActions, DeleteOnANeverEditedNewEventDeletesItOnce) {
    std::vector<double> starts;
    bool open = true;
    int boxes = -1;
    Harness_Run("{}", [&](const HarnessFrames& frames) {
        EnterRoom(frames, kRoomDays);
        EventSpec spec;
        spec.calendar = Neutral();
        MakeEvent(spec);
        // Counted before the new event is added, so a difference of 0 later means its box is gone
        // while the first event's remains.
        const int before = Count(kDayEvent);
        Pointer(400, 300);
        tovarin::rt::RunScript(ktl_Script_sc_ob_calendar_add_new, tovarin::rt::InstanceOf(Neutral()), {N(kS + 3)});
        frames(1);
        // Makes sure the scene is the intended one: the flag marks a new event nobody has edited
        // yet.
        EXPECT_TRUE(Truthy(Get(Panel(), "uninitiated")));
        const Rect p = PanelRect();
        ClickAt(p.x + p.w - 3, p.y + p.h - 3);
        for (int i = 0; i < Rows(); ++i) starts.push_back(Number(Element(Row(i), 0)));
        open = Truthy(Get(Panel(), "open"));
        boxes = Count(kDayEvent) - before;
    });
    // Row 0 keeps its start date and the new row 1 is marked. If the delete also ran as part of
    // closing the unedited event, row 0 could be marked as well.
    EXPECT_EQ(starts, (std::vector<double>{kS + 2, -1}));
    EXPECT_FALSE(open);
    EXPECT_EQ(boxes, 0);
}

// The google flag belongs to the calendar; read-only belongs to the event, so callers set it in
// their EventSpec too.
ZVRValue PublicCalendar() {
    const ZVRValue calendar = Make(kCalendar);
    Set(calendar, "unique_id", Text("g_holidays"));
    Set(calendar, "google", B(true));
    Set(calendar, "color", N(0x808000));
    return calendar;
}

// A refused delete or import changes nothing and shows no highlight under
// the pointer; an allowed one highlights and acts.
TEST(EventDetailsActions, DeleteAndImportFollowTheStudentPermissions) {
    enum Kind { kImpactful, kNeutral, kPublic };
    struct Case {
        const char* name;
        Kind kind;
        // In the cases the second flag grants permission 5, the third permission 6, and the fourth
        // is the teacher, who is allowed without either.
        Who who;
        bool allowed;
    } const cases[] = {
        {"impactful without 5", kImpactful, {true, false, true, false}, false},
        {"impactful with 5", kImpactful, {true, true, false, false}, true},
        {"neutral without 6", kNeutral, {true, true, false, false}, false},
        {"public without 6", kPublic, {true, true, false, false}, false},
        {"public with 6", kPublic, {true, false, true, false}, true},
        {"teacher in the student's account", kNeutral, {true, false, false, true}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bool acted = !c.allowed, highlighted = !c.allowed;
        Harness_Run("{}", [&](const HarnessFrames& frames) {
            EnterRoom(frames, kRoomDays);
            // The sign-in comes before the panel opens, so that the panel is built under the
            // permissions being tested.
            SignIn(c.who);
            EventSpec spec;
            spec.calendar = c.kind == kImpactful ? Impactful() : c.kind == kNeutral ? Neutral() : PublicCalendar();
            spec.readonly = c.kind == kPublic;
            const ZVRValue box = MakeEvent(spec);
            Open(frames, box, 400, 300);
            const Rect p = PanelRect();
            const double row = GlobalNum("event_height_max");
            Pointer(p.x + p.w - 3, p.y + p.h - 3);
            // The highlight exists only as drawn pixels, so one frame has to pass with the pointer
            // on the button before the picture is read.
            frames(1);
            // The highlight's left part, clear of the label's ink.
            const double left = p.x + p.w - Width("font_main", "Delete event") - 10;
            const std::optional<uint32_t> pixel = Harness_Frame().At(left + 2, p.y + p.h - row + 2);
            // Any colour but the panel's primary counts as the highlight; a point outside the
            // frame yields no pixel and counts as none.
            highlighted = pixel && *pixel != uint32_t(GlobalNum("primary"));
            ClickAt(p.x + p.w - 3, p.y + p.h - 3);
            // The button at this corner imports for a public event, which adds a second row, and
            // deletes for the others, which marks row 0 with -1.
            acted = c.kind == kPublic ? Rows() == 2 : Number(Element(Row(0), 0)) == -1;
            // Only a delete that went through closes the panel and removes the box; an import and
            // a refusal both leave them.
            EXPECT_EQ(Truthy(Get(Panel(), "open")), c.kind == kPublic || !c.allowed);
            EXPECT_EQ(Alive(box), c.kind == kPublic || !c.allowed);
        });
        EXPECT_EQ(acted, c.allowed);
        EXPECT_EQ(highlighted, c.allowed);
    }
}

TEST(EventDetailsActions, ImportCopiesAReadOnlyEventIntoTheNeutralCalendar) {
    CountChanges counting;
    std::vector<std::string> copied, wanted;
    bool onCopy = false, open = false, sourceReadonly = false, copyReadonly = true, childReadonly = true;
    bool laidOut = false;
    int replans = -1;
    // The two start out unequal so that their comparison fails if the run never reads them.
    double accent = -1, neutralColour = -2;
    Harness_Run("{}", [&](const HarnessFrames& frames) {
        EnterRoom(frames, kRoomDays);
        EventSpec spec;
        spec.calendar = PublicCalendar(), spec.readonly = true, spec.description = "bring food";
        spec.title = "Holiday";
        const ZVRValue source = MakeEvent(spec);
        Open(frames, source, 400, 300);
        // Hidden and not updating beforehand, so an update flag found set after the click must
        // come from the import.
        Set(First(kDaysBottom), "visible", B(false));
        Set(First(kDaysBottom), "update", B(false));
        // Cleared after opening, so that only what the click causes is counted.
        Counts() = {};
        const Rect p = PanelRect();
        ClickAt(p.x + p.w - 3, p.y + p.h - 3);
        replans = Counts().replans, laidOut = Truthy(Get(First(kDaysBottom), "update"));
        const ZVRValue copy = Get(Panel(), "active_event");
        // The panel must have moved on to a living event other than the one it was opened on.
        onCopy = Alive(copy) && Number(copy) != Number(source);
        open = Truthy(Get(Panel(), "open"));
        sourceReadonly = Truthy(Get(source, "readonly"));
        copyReadonly = Truthy(Get(copy, "readonly"));
        childReadonly = Truthy(Get(Child("title_id"), "readonly"));
        accent = Num(Child("calendar_type_id"), "color_accent"), neutralColour = Num(Neutral(), "color");
        // Columns 0 to 6, dates through calendar, are compared as text so that numbers, titles and
        // handles go through one comparison.
        for (int i = 0; i < 7; ++i) {
            copied.push_back(TextOf(apptest::Builtin("string", {Element(Row(1), i)})));
            wanted.push_back(TextOf(apptest::Builtin("string", {Element(Row(0), i)})));
        }
        // The calendar is the one column that must differ: the copy belongs to the neutral
        // calendar, not to the source's.
        wanted[6] = TextOf(apptest::Builtin("string", {Neutral()}));
    });
    EXPECT_EQ(copied, wanted);
    EXPECT_TRUE(onCopy);
    EXPECT_TRUE(open);
    EXPECT_TRUE(sourceReadonly);
    EXPECT_FALSE(copyReadonly);
    EXPECT_FALSE(childReadonly);
    EXPECT_EQ(accent, neutralColour);
    // Re-planned without the free time computed anew.
    EXPECT_TRUE(laidOut);
    EXPECT_EQ(replans, 0);
}

// Every close: the next click adds no event, the children go, the height
// comes back, and the calendars file is written even when nothing changed.
TEST(EventDetailsActions, ClosingResetsThePanelAndRewritesTheCalendarsFile) {
    SaveArea area;
    bool ban = false, childrenGone = false, written = false, connector = true;
    double h = 0, initial = -1;
    Harness_Run("{}", [&](const HarnessFrames& frames) {
        EnterRoom(frames, kRoomDays);
        SignIn(Who{});
        EventSpec spec;
        spec.calendar = Neutral();
        Open(frames, MakeEvent(spec), 400, 300);
        // Removed after the panel is open, so the file can only be there later if closing wrote
        // it.
        std::filesystem::remove(area.Path("ann@x.org/calendar.events"));
        std::vector<ZVRValue> children;
        // The children are collected while the panel is open, as they are to be tested for life
        // after the close.
        for (const char* child :
             {"title_id", "description_id", "start_time_id", "end_time_id", "all_day_id", "calendar_type_id"})
            children.push_back(Child(child));
        const Rect p = PanelRect();
        // Three pixels in from the top right corner, within the close cross.
        ClickAt(p.x + p.w - 3, p.y + 3);
        ban = Truthy(Get(First(kPersistent), "ban_create_new_event"));
        childrenGone = true;
        for (const ZVRValue& child : children) childrenGone = childrenGone && !Alive(child);
        h = Num(Panel(), "h"), initial = Num(Panel(), "h_initial");
        connector = Truthy(Get(Panel(), "draw_connector"));
        written = area.Has("ann@x.org/calendar.events");
    });
    EXPECT_TRUE(ban);
    EXPECT_TRUE(childrenGone);
    // The height is compared with the panel's own h_initial, so the test does not depend on how
    // tall this event made it.
    EXPECT_EQ(h, initial);
    EXPECT_FALSE(connector);
    EXPECT_TRUE(written);
}

}  // namespace

// Ticks in the catch-up window: a caught-up item leaves the list (its row
// goes, the rows below move up, a banner names it) and the courses are
// saved; a tick through a part of the list scrolled out of view is undone.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/app/courseevents/Counting.h"
#include "tests/app/courseevents/CourseEventScene.h"

namespace {

using namespace eventscene;
using tovarin::rt::Element;

// Builds a catch-up window of three rows by hand, ticks one box in the middle row and compares
// what the program left behind. Play sets up the rows, their checklists and the controller's
// lists, lets a frame pass, zeroes the tally and calls Tick, then copies the results into a Seen
// so that the tests can compare them after the harness run. The cases vary the middle item's
// planned day, its task flags, the box ticked and whether the pointer lies on the panel.
// CountingScope has to exist before Harness_Run starts, since its start hook puts the counters in
// place.
constexpr int kRow = 41, kScrollable = 63, kController = 54;
constexpr double kPanelX = 100, kPanelY = 50, kPanelW = 400, kPanelH = 300;

// `progress` is in stored task order, while `box` counts in the order shown, so the two indexes
// can differ.
struct Case {
    const char* name;
    double plannedFromToday;  // field 11, days after today
    std::vector<bool> progress;
    int box;             // the box the tap flips, unticked tasks first
    bool pointerInside;  // within the window's visible panel
    bool leaves;
};

// The counts start at -1, which no test expects, so a run that never reached the readings fails
// instead of matching. `undone` means something only while the middle row is alive; for a removed
// row it stays false.
struct Seen {
    bool middleAlive = true, undone = false;
    std::vector<double> orders;
    int listLength = -1, idsLength = -1, saves = -1, replans = -1;
    std::string banner;
    std::vector<bool> stored;
};

Seen Play(const Case& c) {
    CountingScope counting;
    Seen seen;
    Harness_Run(kThursdayNoon, [&](const HarnessFrames& frames) {
        apptest::Builtin("room_goto", {N(10)});
        frames(2);
        const ZVRValue panel = Make(kScrollable);
        for (auto [name, v] : {std::pair{"x", kPanelX}, {"y", kPanelY}, {"w", kPanelW}, {"h", kPanelH}})
            Set(panel, name, N(v));
        const double today = GlobalNum("today");
        const ZVRValue course = Make(kCourse);
        Set(course, "color", N(0x3366cc));
        ZVRValue content = Array({});
        for (int i = 0; i < 3; ++i) {
            std::vector<bool> flags = i == 1 ? c.progress : std::vector<bool>{false};
            ZVRValue row = RowOf(Named(i == 1 ? "Essay" : "Other").Tasks(flags));
            // Field 11 takes the planned day. The outer rows lie at yesterday with their one task
            // open, so they are expected to stay when the middle one goes.
            tovarin::rt::SetElement(row, 11, N(i == 1 ? today + c.plannedFromToday : today - 1));
            tovarin::rt::SetElement(content, i, row);
        }
        Set(course, "course_content", content);
        std::vector<ZVRValue> rows;
        ZVRValue ids = Array({}), entries = Array({});
        for (int i = 0; i < 3; ++i) {
            const ZVRValue row = Make(kRow);
            Set(row, "course", course);
            Set(row, "course_item", N(i));
            // The order starts equal to the row's index, so once the middle row is gone the
            // survivors, 0 and 2, must read 0 and 1.
            Set(row, "draw_order", N(i));
            Set(row, "x", N(kPanelX + 10));
            Set(row, "y", N(kPanelY + 10 + 60 * i));
            const ZVRValue list = Get(row, "tasks_id");
            const ZVRValue item = Element(content, i);
            Set(list, "ds_list_string", Element(item, 10));
            Set(list, "ds_progress_string", Element(item, 5));
            Set(list, "w", N(300));
            UserEvent(list, 2);
            UserEvent(list, 1);
            tovarin::rt::SetElement(ids, i, row);
            tovarin::rt::SetElement(entries, i, Array({course, N(i)}));
            rows.push_back(row);
        }
        // The two controller lists run in step: position i holds the row instance in one and its
        // [course, row index] pair in the other. A leaving item has to shorten both to 2.
        Set(First(kController), "list_of_tasks_to_get_back_on_track_ids", ids);
        Set(First(kController), "list_of_tasks_to_get_back_on_track", entries);
        Set(First(kController), "notification_text", Text(""));
        // The panel starts at x 100, so the pointer is at x 120 inside or x 80 outside. Its y is
        // 70 either way, within the panel's height, so x alone decides.
        PointerAt(c.pointerInside ? kPanelX + 20 : kPanelX - 20, kPanelY + 20);
        frames(1);

        const ZVRValue list = Get(rows[1], "tasks_id");
        const ZVRValue box = Box(list, c.box);
        const bool before = Truthy(Get(box, "value"));
        // Zeroed after the setup, so the tally holds what this one tick causes.
        g_tally = {};
        Tick(list, c.box);
        seen.saves = g_tally.saves, seen.replans = g_tally.replans;
        seen.middleAlive = Alive(rows[1]);
        // Tick both flipped the value and raised `change`, so an undone tick needs the old value
        // back and the flag lowered. The box belongs to the row's checklist and is read again only
        // if the row survived.
        if (seen.middleAlive) seen.undone = Truthy(Get(box, "value")) == before && !Truthy(Get(box, "change"));
        for (const ZVRValue& row : rows)
            if (Alive(row)) seen.orders.push_back(Num(row, "draw_order"));
        seen.listLength = Length(Get(First(kController), "list_of_tasks_to_get_back_on_track"));
        seen.idsLength = Length(Get(First(kController), "list_of_tasks_to_get_back_on_track_ids"));
        seen.banner = TextOf(Get(First(kController), "notification_text"));
        seen.stored = Flags(course, 1);
    });
    return seen;
}

TEST(CatchUp, ACaughtUpItemLeavesWithItsBannerAndTheRowsBelowMoveUp) {
    const std::vector<Case> cases = {
        {"overdue, its last task ticked", -2, {true, false}, 0, true, true},
        {"overdue, a task still open", -2, {false, false}, 0, true, false},
        {"due today, its last task ticked", 0, {false}, 0, true, true},
        {"planned after today, any tick", 3, {false, false}, 0, true, true},
        {"planned after today, an untick", 3, {true, false}, 1, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Seen seen = Play(c);
        // One save and no re-plan are expected whether the item leaves or stays.
        EXPECT_EQ(seen.saves, 1);
        EXPECT_EQ(seen.replans, 0);
        EXPECT_EQ(seen.middleAlive, !c.leaves);
        if (c.leaves) {
            EXPECT_EQ(seen.orders, std::vector<double>({0, 1}));
            EXPECT_EQ(seen.listLength, 2);
            EXPECT_EQ(seen.idsLength, 2);
            EXPECT_EQ(seen.banner, "You have completed Essay!");
        } else {
            EXPECT_EQ(seen.orders, std::vector<double>({0, 1, 2}));
            EXPECT_EQ(seen.listLength, 3);
            EXPECT_EQ(seen.banner, "");
        }
        // Boxes show the unticked tasks first, then the ticked ones.
        std::vector<size_t> order;
        // With {true, false} the first pass adds task 1 and the second task 0, giving {1, 0}. Box
        // 1 is therefore task 0, and unticking it must store {false, false}.
        for (bool ticked : {false, true})
            for (size_t i = 0; i < c.progress.size(); ++i)
                if (c.progress[i] == ticked) order.push_back(i);
        std::vector<bool> expected = c.progress;
        expected[order[size_t(c.box)]] = !expected[order[size_t(c.box)]];
        EXPECT_EQ(seen.stored, expected);
    }
}

// The same item and tick as "planned after today, any tick", which does leave the list. Just the
// pointer differs, so its place accounts for the row staying.
TEST(CatchUp, ATickThroughAPartScrolledOutOfViewIsUndone) {
    const Seen seen = Play({"outside", 3, {false, false}, 0, false, false});
    EXPECT_TRUE(seen.middleAlive);
    EXPECT_TRUE(seen.undone);
    EXPECT_EQ(seen.stored, std::vector<bool>({false, false}));
    EXPECT_EQ(seen.saves, 0);
    EXPECT_EQ(seen.banner, "");
}

}  // namespace

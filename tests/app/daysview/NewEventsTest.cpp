// New calendar events: the one-argument form makes a blank all-day event and
// opens the details panel on it, marked new; the six-argument form fills the
// row in order and only points the panel at it; the room decides the kind
// of view object.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/core/AppIndices.h"
#include "tests/app/core/scripts/ScriptCalls.h"
#include "tests/app/sidebar/EventDetailsScene.h"

namespace {

using namespace detailsscene;

// Turning each element into text lets one vector comparison cover numbers, strings and the
// calendar reference together. The length is compared as well, so an extra or absent element
// fails.
std::vector<std::string> RowTexts(int index) {
    std::vector<std::string> texts;
    const ZVRValue row = Row(index);
    for (int i = 0; i < Length(row); ++i) texts.push_back(TextOf(apptest::Builtin("string", {Element(row, i)})));
    return texts;
}
// Expected values go through the same string built-in as the row, so both sides are formatted
// alike.
std::string AsText(const ZVRValue& v) { return TextOf(apptest::Builtin("string", {v})); }

TEST(NewEvents, OneArgumentMakesABlankWholeDayEventAndOpensThePanelOnIt) {
    struct Case {
        const char* name;
        int room, kind;
        // Rows count from 0, so this is also the index the new event must get.
        int rowsBefore;
    } const cases[] = {
        {"days room, after one row", kRoomDays, kDayEvent, 1},
        {"month room, empty store", kRoomMonth, kMonthItem, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> row, want;
        double index = -1;
        bool isKind = false, open = false, uninitiated = false, onIt = false;
        Harness_Run("{}", [&](const HarnessFrames& frames) {
            EnterRoom(frames, c.room);
            EventSpec spec;
            spec.calendar = Impactful(), spec.object = c.kind;
            // With a row already stored, the new event must be appended at index 1, which shows
            // that the index isn't simply 0.
            for (int i = 0; i < c.rowsBefore; ++i) MakeEvent(spec);
            Pointer(400, 300);
            const ZVRValue calendar = Neutral();
            tovarin::rt::RunScript(ktl_Script_sc_ob_calendar_add_new, tovarin::rt::InstanceOf(calendar), {N(kS + 4)});
            // The event is reached through the panel, so the checks on its kind and index also
            // prove that the panel points at the new event.
            const ZVRValue event = Get(Panel(), "active_event");
            isKind = Number(Get(event, "object_index")) == c.kind;
            index = Num(event, "calendar_event_index");
            open = Truthy(Get(Panel(), "open"));
            uninitiated = Truthy(Get(Panel(), "uninitiated"));
            onIt = Alive(Child("title_id"));
            row = RowTexts(c.rowsBefore);
            // Both dates are the single argument, and the times 0 to 1439 span the whole day in
            // minutes. The calendar is known only inside the run, so the expected row is built
            // here.
            want = {AsText(N(kS + 4)), AsText(N(kS + 4)), "0", "1439", "", "", AsText(calendar), "0", "1"};
        });
        EXPECT_TRUE(isKind);
        EXPECT_EQ(index, c.rowsBefore);
        EXPECT_EQ(row, want);
        EXPECT_TRUE(open);
        EXPECT_TRUE(uninitiated);
        EXPECT_TRUE(onIt);
    }
}

TEST(NewEvents, SixArgumentsFillTheRowInOrderWithoutOpeningThePanel) {
    std::vector<std::string> row, want;
    // The two flags expected to be false start as true, so the test can't pass on untouched
    // values.
    bool active = false, open = true, uninitiated = true;
    Harness_Run("{}", [&](const HarnessFrames& frames) {
        EnterRoom(frames, kRoomDays);
        const ZVRValue calendar = Impactful();
        // The arguments are first and last date, start and end minute, then the two texts. They
        // fill elements 0 to 5 in that order; element 6 is the calendar the script runs on, not an
        // argument.
        tovarin::rt::RunScript(ktl_Script_sc_ob_calendar_add_new, tovarin::rt::InstanceOf(calendar),
                               {N(kS + 1), N(kS + 3), N(540), N(600), Text("Trip"), Text("bus at 8")});
        const ZVRValue event = Get(Panel(), "active_event");
        active = Alive(event) && Number(Get(event, "object_index")) == kDayEvent;
        open = Truthy(Get(Panel(), "open"));
        uninitiated = Truthy(Get(Panel(), "uninitiated"));
        row = RowTexts(0);
        want = {AsText(N(kS + 1)), AsText(N(kS + 3)), "540", "600", "Trip", "bus at 8", AsText(calendar), "0", "1"};
    });
    EXPECT_EQ(row, want);
    EXPECT_TRUE(active);
    EXPECT_FALSE(open);
    EXPECT_FALSE(uninitiated);
}

// In debug mode the log shows the step and then the new row's index, the
// index written straight after the words.
TEST(NewEvents, TheDebugLogShowsTheNewRowsIndex) {
    std::vector<std::string> lines;
    Harness_Run(R"({"debug": true})", [&](const HarnessFrames& frames) {
        EnterRoom(frames, kRoomDays);
        EventSpec spec;
        spec.calendar = Impactful(), spec.object = kDayEvent;
        // This event is made before the spy exists, so the spy records nothing from it, and it
        // pushes the new row to index 1.
        MakeEvent(spec);
        const apptest::BuiltinSpy spy("show_debug_message");
        tovarin::rt::RunScript(ktl_Script_sc_ob_calendar_add_new, tovarin::rt::InstanceOf(Neutral()), {N(kS + 4)});
        for (const std::string& line : spy.Calls())
            if (line.rfind("Add New", 0) == 0) lines.push_back(line);
    });
    EXPECT_EQ(lines, (std::vector<std::string>{"Add New 1", "Add New1"}));
}

}  // namespace

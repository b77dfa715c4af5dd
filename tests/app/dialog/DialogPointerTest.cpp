// The preferences driven by the pointer alone, through the gesture
// dispatcher: a page picked in the page list is shown, a check box of that
// page takes a click, and Cancel leaves, all after the page switch has put
// every other page's controls to sleep.
#include <gtest/gtest.h>

#include <string>

#include "app/core/AppIndices.h"
#include "tests/app/dialog/DialogScene.h"
#include "tests/app/harness/SaveArea.h"

namespace {

using namespace dialogtest;

std::string Point(double x, double y) { return "[" + std::to_string(int(x)) + ", " + std::to_string(int(y)) + "]"; }

// A press and release at a room point, a frame for each.
void ClickAt(double x, double y) {
    Harness_Act(R"([{"pointer": )" + Point(x, y) +
                R"(}, {"steps": 1}, {"button_down": "left"}, {"steps": 1}, {"button_up": "left"}, {"steps": 2}])");
}

TEST(DialogPointer, APagePickedInTheListTakesClicksAndCancelLeaves) {
    SaveArea area;
    std::string shown;
    bool ticked = false, darkBefore = true;
    double room = -1;
    Harness_Run(kFonts, [&](const HarnessFrames& frames) {
        SignedIn(false);
        Put(Controller(), "view_room", Num(kRoomBlankDialog));
        Open(frames, kRoomPreferences);
        frames(1);
        const ZVRValue w = Window();
        const ZVRValue list = Field(w, "navigation_id");
        const double rowHeight = FieldNumber(list, "item_height");
        // The second row: "Global time settings".
        ClickAt(FieldNumber(list, "x") + 10, FieldNumber(list, "y") + 1.5 * rowHeight);
        shown = TextOf(Element(Field(list, "items"), int(FieldNumber(list, "selected"))));
        // Its first break's box, awake now.
        const ZVRValue box = Element(Field(w, "break_enabled_id"), 0);
        const bool before = FieldFlag(box, "value");
        ClickAt(FieldNumber(box, "x") + FieldNumber(box, "h") / 2, FieldNumber(box, "y") + FieldNumber(box, "h") / 2);
        ticked = FieldFlag(box, "value") != before;
        darkBefore = Truthy(Global("dark_mode"));
        const ZVRValue cancel = Field(w, "button_1");
        ClickAt(FieldNumber(cancel, "x") + FieldNumber(cancel, "w") / 2,
                FieldNumber(cancel, "y") + FieldNumber(cancel, "h") / 2);
        room = Room();
    });
    EXPECT_EQ(shown, "Global time settings");
    EXPECT_TRUE(ticked);
    EXPECT_FALSE(darkBefore);
    EXPECT_EQ(room, kRoomBlankDialog);
}

}  // namespace

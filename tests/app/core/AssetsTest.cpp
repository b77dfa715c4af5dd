// The data file's assets: the indices other code names, persistence, parents,
// and the rooms with their layers and first-room order.
#include <set>
#include <string>
#include <vector>

#include "runtime/core/values/String.h"
#include "runtime/data/GameHeader.h"
#include "runtime/world/Object.h"
#include "runtime/world/RoomList.h"
#include "tests/app/harness/AppFixture.h"

namespace {

using Assets = AppTest;

// The rest of the code names objects by bare number, so a reordered object list would go unnoticed
// at build time; this table fails instead. It is a selection, not the full list, so an index it
// lacks is not covered.
TEST_F(Assets, EveryFixedObjectIndexMapsToItsName) {
    ASSERT_TRUE(LoadTovarin());
    struct Case {
        int index;
        const char* name;
    } const cases[] = {
        {4, "ob_button"},
        {6, "ob_calendar_course_selector"},
        {8, "ob_calendar"},
        {10, "ob_checkbox"},
        {11, "ob_checkboxes"},
        {20, "ob_course"},
        {25, "ob_day_course_event_partial"},
        {26, "ob_day_course_event"},
        {28, "ob_days_top"},
        {29, "ob_days"},
        {40, "ob_gestures"},
        {42, "ob_globals"},
        {44, "ob_info"},
        {47, "ob_month_calendar_event_day_window"},
        {48, "ob_month_calendar_event"},
        {51, "ob_month"},
        {53, "ob_persistent_events"},
        {54, "ob_persistent"},
        {57, "ob_scrollbar"},
        {60, "ob_smart_text"},
        {62, "ob_student"},
        {68, "ob_toolbar_icons"},
        {69, "ob_toolbar_text"},
        {71, "ob_view_picker"},
        {72, "ob_window_question"},
        {73, "ob_window_statement"},
        {74, "ob_window"},
        {75, "ob_year"},
    };
    // The ASSERT ends the test at the first index without an object, while a wrong name is only
    // recorded and the loop goes on to show the others.
    for (const Case& c : cases) {
        ASSERT_NE(Object_Name(c.index), nullptr) << c.index;
        EXPECT_STREQ(Object_Name(c.index), c.name) << c.index;
    }
}

TEST_F(Assets, PersistentAreExactlyTheRecordsAndControllers) {
    // 53, 54 and 20 are stated; 8 (calendars) and 62 (students) are inferred
    // from Room End destroying every instance that does not persist, and wait
    // for their subsystems to confirm.
    ASSERT_TRUE(LoadTovarin());
    // The comparison runs in both directions: an object in this set without the flag fails, and so
    // does one outside it that has the flag. Making another object persistent therefore means
    // adding its index here.
    const std::set<int> persistent = {8, 20, 53, 54, 62};
    std::vector<int> all;
    Object_List(all);
    // An empty or shortened list would let the loop below pass with little or nothing to check.
    ASSERT_GT(all.size(), 70u);
    for (int i : all) {
        const bool p = (Object_Data(i)->m_Flags & OBJECT_PERSISTENT) != 0;
        EXPECT_EQ(p, persistent.count(i) == 1) << Object_Name(i);
    }
}

TEST_F(Assets, ChildObjectsNameTheirParents) {
    ASSERT_TRUE(LoadTovarin());
    // Parents are stored as object indices: ob_day_course_event_partial (25) must point to
    // ob_day_course_event (26). A value of -1, as for 54, means no parent.
    EXPECT_EQ(Object_Data(25)->m_ParentIndex, 26);
    EXPECT_EQ(Object_Data(47)->m_ParentIndex, 48);
    EXPECT_EQ(Object_Data(54)->m_ParentIndex, -1);
}

TEST_F(Assets, RoomsByIndexAndEveryRoomNameIsARoomAsset) {
    ASSERT_TRUE(LoadTovarin());
    // The position in this array is the room index, so rooms[11] must be rm_login. The loop's 15
    // has to follow the array's length when a room is added.
    const char* rooms[] = {"rm_about",         "rm_start",        "rm_add_calendars",  "rm_add_student",
                           "rm_calendar_days", "rm_blank_dialog", "rm_calendar_month", "rm_calendar_year",
                           "rm_course_editor", "rm_dashboard",    "rm_back_on_track",  "rm_login",
                           "rm_preferences",   "rm_print",        "rm_student_wizard"};
    for (int i = 0; i < 15; ++i) {
        ASSERT_NE(Room_Name(i), nullptr) << i;
        EXPECT_STREQ(Room_Name(i), rooms[i]);
        ZVRValue name;
        ZVCreateString(&name, rooms[i]);
        // A room name shared with another asset kind would resolve to that kind.
        EXPECT_EQ(CallBuiltin("asset_get_type", {name}).val, 3.0) << rooms[i];
    }
}

TEST_F(Assets, TheReleaseFileRunsAtSixtyStepsWithDebugModeOff) {
    ASSERT_TRUE(LoadTovarin());
    ASSERT_NE(g_pZVHeader, nullptr);
    // Only the lowest bit of the header's first byte is tested; the other bits may take any value.
    EXPECT_EQ(g_pZVHeader[0] & 1, 1);  // debug_mode reads false
    EXPECT_EQ(CallBuiltin("game_get_speed", {ZVRValue{0.0}}).val, 60.0);
}

}  // namespace

// Instances and the collector in a running game: the room's instances survive
// collections, and one destroyed while collection is on is freed by the next.
#include <string>

#include "runtime/core/gc/GarbageCollector.h"
#include "runtime/core/gc/SlotTable.h"
#include "runtime/world/Instance.h"
#include "runtime/world/InstanceCommands.h"
#include "runtime/world/Room.h"
#include "runtime/world/RoomList.h"
#include "tests/runtime/run/events/EventsFixture.h"

namespace {

TEST_F(EventsTest, DestroyedInstancesAreFreedByTheCollectorAndLiveOnesKept) {
    StartGameFrom(std::string("{") + kEventsCode + R"(, "objects": [{"name": "ob_a", "events": []}],
        "rooms": [{"name": "rm_0", "instances": [{"object": "ob_a"}, {"object": "ob_a"}]}]})");
    ASSERT_TRUE(g_fGarbageCollection);
    CInstance* a = CInstance::Find(100001);
    CInstance* b = CInstance::Find(100002);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    // Each instance is an object of the collector's table.
    ASSERT_GE(a->m_slot, 0);
    ASSERT_GE(b->m_slot, 0);
    EXPECT_EQ(g_slotObjects.m_pObjects[a->m_slot], a);

    DoFullGC();
    EXPECT_EQ(CInstance::Find(100001), a);
    EXPECT_EQ(CInstance::Find(100002), b);
    EXPECT_EQ(g_slotObjects.m_pObjects[a->m_slot], a);

    const int32_t slot = a->m_slot;
    const int32_t before = g_slotObjects.m_count;
    Run_Room->DeleteInstance(a, true, true, true);
    EXPECT_EQ(CInstance::Find(100001), nullptr);
    DoFullGC();
    // Freed: its slot is given back (or taken by a new object, never by it).
    EXPECT_EQ(g_slotObjects.m_count, before - 1);
    EXPECT_NE(g_slotObjects.m_pObjects[slot], static_cast<ZVObjectBase*>(a));
    EXPECT_EQ(CInstance::Find(100002), b);
    EXPECT_EQ(Run_Room->m_pFirstActive, b);
}

// An instance destroyed during a frame leaves the room's lists and the id
// table within that frame, not only when the room ends.
TEST_F(EventsTest, AnInstanceDestroyedInAFrameLeavesTheIdTableByItsEnd) {
    StartGameFrom(std::string("{") + kEventsCode + R"(, "objects": [{"name": "ob_a", "events": []}],
        "rooms": [{"name": "rm_0", "instances": [{"object": "ob_a"}, {"object": "ob_a"}]}]})");
    CInstance* a = CInstance::Find(100001);
    CInstance* b = CInstance::Find(100002);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    const int count = CInstance::ms_ID2Instance.Count();
    Command_Destroy(a);
    Frame();
    EXPECT_EQ(CInstance::Find(100001), nullptr);
    EXPECT_EQ(CInstance::ms_ID2Instance.Count(), count - 1);
    EXPECT_EQ(Run_Room->m_pFirstActive, b);
    EXPECT_EQ(b->m_pNextActive, nullptr);
}

}  // namespace

// Removing a layer destroys the instances on it: their Destroy and Clean Up
// events run once, and the room's removal pass frees them.
#include <gtest/gtest.h>

#include "runtime/layers/Layer.h"
#include "runtime/world/Event.h"
#include "runtime/world/Instance.h"
#include "runtime/world/Room.h"
#include "tests/runtime/world/WorldFixture.h"

namespace {

class LayerRemoval : public WorldTest {};

TEST_F(LayerRemoval, DestroyEventsRunForTheInstancesOfARemovedLayer) {
    Load({Obj("A", -1, {{EVENT_DESTROY, 0, kCodeRecord}})});
    CRoom room;
    Run_Room = &room;
    CLayer* l = CLayerManager::AddLayer(&room, 0, false, "la_10");
    CInstance* a = room.AddInstance(0.0f, 0.0f, l, 0);
    CInstance* b = room.AddInstance(0.0f, 0.0f, l, 0);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    const int aid = a->i_id, bid = b->i_id;
    g_runs.clear();
    CLayerManager::RemoveLayer(&room, l->m_id);
    ASSERT_EQ(g_runs.size(), 2u);
    EXPECT_EQ(g_runs[0].type, EVENT_DESTROY);
    EXPECT_TRUE((g_runs[0].self == aid && g_runs[1].self == bid) || (g_runs[0].self == bid && g_runs[1].self == aid));
    EXPECT_EQ(room.m_layerCount, 0);
    CLayerManager::RemoveLayer(&room, l->m_id);  // gone: nothing more runs
    EXPECT_EQ(g_runs.size(), 2u);
    room.RemoveMarked(false);
    EXPECT_EQ(CInstance::Find(aid), nullptr);
    EXPECT_EQ(CInstance::Find(bid), nullptr);
    Run_Room = nullptr;
}

}  // namespace

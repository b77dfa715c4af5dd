// Instances on layers: dynamic layers by depth, the warnings, activation
// order, depth changes, and steady-state creation without allocation.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/core/memory/MemoryManager.h"
#include "runtime/core/support/Console.h"
#include "runtime/layers/Layer.h"
#include "runtime/world/Instance.h"
#include "runtime/world/Room.h"
#include "tests/support/core/CapturedOutput.h"

namespace {

using ConsoleCapture = ScopedCapture;
// Refers to the captured console text, which the warning tests search while a ConsoleCapture is in
// scope.
std::string& g_output = CapturedOutput::Output();

// Owns the room and the instances of one test. Make only creates an instance, while Add also puts
// it on a layer chosen by its depth, so tests that need a particular layer call Make and place the
// instance themselves.
class InstanceLayers : public ::testing::Test {
protected:
    // The body runs before the members are destroyed, so the room is still there to take the
    // instances out of. Tests may already have removed an instance or never added it, so
    // RemoveInstance gets those too.
    ~InstanceLayers() override {
        for (CInstance* i : made) {
            // Removal comes before the delete because an element on a layer keeps a pointer to its
            // instance.
            CLayerManager::RemoveInstance(&room, i);
            delete i;
        }
    }
    CInstance* Make(float depth) {
        // Static, so the ids keep rising from test to test and no two instances made here share
        // one. The room finds elements by instance id.
        static int next = 400000;
        auto* i = new CInstance(next++, -1);
        // Must be set before AddInstance, which picks the layer from it.
        i->i_depth = depth;
        made.push_back(i);
        return i;
    }
    CInstance* Add(float depth) {
        CInstance* i = Make(depth);
        CLayerManager::AddInstance(&room, i);
        return i;
    }
    // Looks the layer up by id at each call, so a deleted layer shows as null instead of a stale
    // pointer.
    CLayer* LayerOf(const CInstance* i) { return CLayerManager::GetLayerFromID(&room, i->i_layerid); }
    CLayerElementBase* ElementOf(const CInstance* i) { return room.m_InstanceElementLookup.Find(i->i_id); }

    CRoom room;
    std::vector<CInstance*> made;
};

TEST_F(InstanceLayers, DepthsTruncateTowardZeroOntoDynamicLayers) {
    struct Case {
        float depth;
        int layerDepth;
    } const cases[] = {{-0.5f, 0}, {10.7f, 10}, {-10.7f, -10}, {0.0f, 0}};
    for (const Case& c : cases) {
        CInstance* i = Add(c.depth);
        CLayer* l = LayerOf(i);
        ASSERT_NE(l, nullptr) << c.depth;
        EXPECT_TRUE(l->m_dynamic) << c.depth;
        EXPECT_EQ(l->m_depth, c.layerDepth) << c.depth;
        // The instance's own depth is rewritten to the layer's whole number, so 10.7 reads back as
        // 10.
        EXPECT_EQ(i->i_depth, float(c.layerDepth)) << c.depth;
        EXPECT_EQ(ElementOf(i)->m_layer, l);
    }
    EXPECT_EQ(LayerOf(made[0]), LayerOf(made[3]));  // -0.5 and 0 share depth 0
}

TEST_F(InstanceLayers, ADynamicLayerGoesWithItsLastInstanceAndIdsAreNotReused) {
    CInstance* a = Add(100);
    CInstance* b = Add(100);
    // Copied while the instance is on the layer, since the id is still needed after both instances
    // have left.
    const int shared = a->i_layerid;
    EXPECT_EQ(b->i_layerid, shared);
    CLayerManager::RemoveInstance(&room, a);
    EXPECT_NE(CLayerManager::GetLayerFromID(&room, shared), nullptr);
    CLayerManager::RemoveInstance(&room, b);
    EXPECT_EQ(CLayerManager::GetLayerFromID(&room, shared), nullptr);
    EXPECT_EQ(room.m_layerCount, 0);
    CInstance* c = Add(100);
    // Greater, not just different: the new layer at depth 100 must not get the id of the deleted
    // one.
    EXPECT_GT(c->i_layerid, shared);
}

TEST_F(InstanceLayers, SmallDepthChangesMoveALoneInstancesLayer) {
    CInstance* i = Add(0);
    const int id = i->i_layerid;
    // Writing the field moves nothing by itself; the call that follows does. From 0 to 15 is less
    // than 20, and no other instance shares the layer, so the layer itself can move.
    i->i_depth = 15;
    CLayerManager::ChangeInstanceDepth(&room, i);
    EXPECT_EQ(i->i_layerid, id);  // the same layer, moved
    EXPECT_EQ(LayerOf(i)->m_depth, 15);

    i->i_depth = 15.9f;  // the same integer depth: nothing happens
    CLayerManager::ChangeInstanceDepth(&room, i);
    EXPECT_EQ(LayerOf(i)->m_depth, 15);

    i->i_depth = 40;  // 20 or more away: a new layer, the old one deleted
    CLayerManager::ChangeInstanceDepth(&room, i);
    EXPECT_NE(i->i_layerid, id);
    EXPECT_EQ(CLayerManager::GetLayerFromID(&room, id), nullptr);
    EXPECT_EQ(LayerOf(i)->m_depth, 40);
    EXPECT_EQ(room.m_layerCount, 1);
}

// The step from 0 to 5 is small enough to move the lone layer, but that would leave two dynamic
// layers at depth 5. The instance joins the existing one instead, and its emptied layer goes.
TEST_F(InstanceLayers, ASmallDepthChangeMergesIntoADynamicLayerOfTheNewDepth) {
    CInstance* i = Add(0);
    CInstance* other = Add(5);
    const int lone = i->i_layerid;
    i->i_depth = 5;
    CLayerManager::ChangeInstanceDepth(&room, i);
    EXPECT_EQ(i->i_layerid, other->i_layerid);
    EXPECT_EQ(CLayerManager::GetLayerFromID(&room, lone), nullptr);
    EXPECT_EQ(LayerOf(i)->m_elementCount, 2);
    EXPECT_EQ(room.m_layerCount, 1);
}

TEST_F(InstanceLayers, AnInstanceLeavesANamedLayerForADynamicOne) {
    CLayer* named = CLayerManager::AddLayer(&room, 10, false, "la_10");
    CInstance* i = Make(0);
    CLayerManager::AddInstanceToLayer(&room, named, i);
    // Placing an instance on a given layer overwrites its depth, here 0, with the layer's 10.
    EXPECT_EQ(i->i_depth, 10.0f);
    // A step of 2 from a layer it has to itself would move a dynamic layer, but a named layer
    // keeps its depth and the instance leaves it.
    i->i_depth = 12;
    CLayerManager::ChangeInstanceDepth(&room, i);
    CLayer* now = LayerOf(i);
    ASSERT_NE(now, nullptr);
    EXPECT_NE(now, named);
    EXPECT_TRUE(now->m_dynamic);
    EXPECT_EQ(now->m_depth, 12);
    EXPECT_EQ(CLayerManager::GetLayerFromID(&room, named->m_id), named);  // stays, empty
    EXPECT_EQ(named->m_elementCount, 0);
}

TEST_F(InstanceLayers, TheFrameAppliesQueuedDepthChangesToTheCurrentRoom) {
    CRoom* const previous = Run_Room;
    // ChangeInstanceDepths takes no room and works on Run_Room. The old value is put back at the
    // end, because the fixture's room dies with the test.
    Run_Room = &room;
    CInstance* i = Add(0);
    i->i_depth = 3;
    InstanceList_Add(g_InstanceChangeDepth, g_InstanceChangeDepthCount, i);
    CLayerManager::ChangeInstanceDepths();
    EXPECT_EQ(g_InstanceChangeDepthCount, 0);
    EXPECT_EQ(LayerOf(i)->m_depth, 3);
    Run_Room = previous;
}

TEST_F(InstanceLayers, AddingTwiceWarnsAndAWrongLayerIsRefused) {
    CLayer* a = CLayerManager::AddLayer(&room, 0, false, "la_11");
    CLayer* b = CLayerManager::AddLayer(&room, 0, false, "la_12");
    CInstance* i = Make(0);
    CLayerManager::AddInstanceToLayer(&room, a, i);
    {
        ConsoleCapture capture;
        // Only the flag is cleared; the element and the layer id still tie the instance to layer
        // a, so the refusal has to come from those.
        i->m_InstFlags &= ~INSTANCE_ON_LAYER;  // as if the flag were lost
        EXPECT_EQ(CLayerManager::AddInstanceToLayer(&room, b, i), 0);
        EXPECT_NE(g_output.find("Attempting to add instance " + std::to_string(i->i_id) + " multiple times to a layer"),
                  std::string::npos)
            << g_output;
        // Put back so that the later removals see an instance whose flag agrees with its element.
        i->m_InstFlags |= INSTANCE_ON_LAYER;
    }
    EXPECT_EQ(b->m_elementCount, 0);
    {
        ConsoleCapture capture;
        CLayerManager::RemoveInstanceFromLayer(&room, b, i);
        EXPECT_NE(g_output.find("Layer system integrity compromised, instance " + std::to_string(i->i_id) +
                                " not on layer " + std::to_string(b->m_id)),
                  std::string::npos)
            << g_output;
    }
    EXPECT_EQ(a->m_elementCount, 1);
    EXPECT_EQ(i->i_layerid, a->m_id);
}

TEST_F(InstanceLayers, DeactivatedElementsGoToTheEndAndComeBack) {
    CLayer* l = CLayerManager::AddLayer(&room, 0, false, "la_10");
    CInstance* a = Make(0);
    CInstance* b = Make(0);
    CLayerManager::AddInstanceToLayer(&room, l, a);
    CLayerManager::AddInstanceToLayer(&room, l, b);
    auto* s = CLayerManager::GetNewSpriteElement();
    CLayerManager::AddNewElement(&room, l, s, true);
    // Instances enter at the front and the sprite went to the end, so the order is b, a, s.
    ASSERT_EQ(l->m_pFirstElement, ElementOf(b));
    b->m_InstFlags |= INSTANCE_DEACTIVATED;
    CLayerManager::UpdateInstanceActivation(&room, b);
    EXPECT_EQ(l->m_pLastElement, ElementOf(b));
    EXPECT_EQ(l->m_elementCount, 3);
    b->m_InstFlags &= ~INSTANCE_DEACTIVATED;
    CLayerManager::UpdateInstanceActivation(&room, b);
    EXPECT_EQ(l->m_pFirstElement, ElementOf(b));

    // The sort puts every deactivated one last.
    a->m_InstFlags |= INSTANCE_DEACTIVATED;
    b->m_InstFlags |= INSTANCE_DEACTIVATED;
    CLayerManager::SortDeactivatedInstances(l);
    // With both instances deactivated the sprite is the only active element left, so it must come
    // first.
    EXPECT_EQ(l->m_pFirstElement, s);
    EXPECT_EQ(l->m_elementCount, 3);
    a->m_InstFlags &= ~INSTANCE_DEACTIVATED;
    b->m_InstFlags &= ~INSTANCE_DEACTIVATED;
}

TEST_F(InstanceLayers, StoredAndDisconnectedInstanceElements) {
    CLayer* l = CLayerManager::AddDynamicLayer(&room, 3);
    auto* stored = CLayerManager::GetNewInstanceElement();
    // The element carries an instance id but no instance pointer, which is what makes it a stored
    // one.
    stored->m_instanceID = 777001;
    CLayerManager::AddNewElement(&room, l, stored, false);
    auto* other = CLayerManager::GetNewInstanceElement();
    other->m_instanceID = 777002;
    CLayerManager::AddNewElement(&room, l, other, false);
    CLayerManager::RemoveStorageInstanceFromLayer(&room, l, 777001);
    EXPECT_EQ(room.m_InstanceElementLookup.Find(777001), nullptr);
    EXPECT_EQ(l->m_elementCount, 1);
    // The last unbound element goes, and the emptied dynamic layer with it.
    CLayerManager::RemoveDisconnectedInstances(&room, l);
    // The layer is gone by now, so l must not be used after this point.
    EXPECT_EQ(room.m_layerCount, 0);
}

TEST_F(InstanceLayers, AnUnboundElementMadeForTheIdIsReused) {
    CLayer* l = CLayerManager::AddLayer(&room, 0, false, "la_10");
    auto* sprite = CLayerManager::GetNewSpriteElement();
    CLayerManager::AddNewElement(&room, l, sprite, true);
    CInstance* i = Make(0);
    auto* waiting = CLayerManager::GetNewInstanceElement();
    waiting->m_instanceID = i->i_id;
    CLayerManager::AddElementToLayer(&room, l, waiting, true);  // at the end
    // Takes the next element id by hand, as the element was placed with AddElementToLayer.
    waiting->m_id = CLayerManager::m_CurrentElementID++;
    CLayerManager::AddInstanceToLayer(&room, l, i);
    EXPECT_EQ(waiting->m_pInstance, i);
    // A newly made element would have gone to the front and raised the count to 3, so last place
    // and a count of 2 prove the reuse.
    EXPECT_EQ(l->m_pLastElement, waiting);  // where it stood
    EXPECT_EQ(l->m_elementCount, 2);
}

TEST_F(InstanceLayers, AReusedElementKeepsItsInstanceOnTheLayerItStandsOn) {
    CLayer* recorded = CLayerManager::AddLayer(&room, 5, false, "la_11");
    CLayer* asked = CLayerManager::AddLayer(&room, 0, false, "la_10");
    CInstance* i = Make(0);
    auto* waiting = CLayerManager::GetNewInstanceElement();
    waiting->m_instanceID = i->i_id;
    waiting->m_id = CLayerManager::m_CurrentElementID++;
    CLayerManager::AddElementToLayer(&room, recorded, waiting, false);
    // Naming the asked layer would leave the instance's layer id pointing at a
    // layer without its element: it takes the layer its element stands on.
    CLayerManager::AddInstanceToLayer(&room, asked, i);
    EXPECT_EQ(waiting->m_pInstance, i);
    EXPECT_EQ(i->i_layerid, recorded->m_id);
    // The depth comes from the layer the element stands on, 5, and not from the asked layer's 0.
    EXPECT_EQ(i->i_depth, 5.0f);
    EXPECT_EQ(asked->m_elementCount, 0);
    EXPECT_EQ(CLayerManager::GetLayerIDForInstance(&room, i->i_id), recorded->m_id);
}

TEST_F(InstanceLayers, SteadyCreationAndDestructionAllocatesNothing) {
    std::vector<CInstance*> batch;
    // The depths 0, 25, up to 175 all differ, so a cycle creates and deletes eight layers as well
    // as eight elements. The instances are made beforehand to keep their own allocation out of the
    // measurement.
    for (int k = 0; k < 8; ++k) batch.push_back(Make(float(k * 25)));
    auto cycle = [&] {
        // The whole batch is added before any is removed, so the warm-up already brings the pools
        // to their peak use.
        for (CInstance* i : batch) CLayerManager::AddInstance(&room, i);
        for (CInstance* i : batch) CLayerManager::RemoveInstance(&room, i);
    };
    cycle();  // warm-up
    // Read after the warm-up, when the pools have done their growing; equal counts at the end mean
    // that whatever was taken was also returned.
    const int32_t layerFree = CLayerManager::m_LayerPool.m_count;
    const int32_t elementFree = CLayerManager::m_InstanceElementPool.m_count;
    const int32_t layerGrow = CLayerManager::m_LayerPool.m_growCount;
    const int32_t elementGrow = CLayerManager::m_InstanceElementPool.m_growCount;
    const int64_t inUse = MemoryManager::m_InUse;
    const uint64_t total = MemoryManager::m_Total;
    // 1250 cycles of eight instances make 10000 creations and removals.
    for (int n = 0; n < 10000 / 8; ++n) cycle();
    EXPECT_EQ(CLayerManager::m_LayerPool.m_count, layerFree);
    EXPECT_EQ(CLayerManager::m_InstanceElementPool.m_count, elementFree);
    EXPECT_EQ(CLayerManager::m_LayerPool.m_growCount, layerGrow);
    EXPECT_EQ(CLayerManager::m_InstanceElementPool.m_growCount, elementGrow);
    EXPECT_EQ(MemoryManager::m_InUse, inUse);
    EXPECT_EQ(MemoryManager::m_Total, total);
    EXPECT_EQ(room.m_layerCount, 0);
}

}  // namespace

// A room's layer list: depth order with UI layers, element order inside a
// layer, room copies, and UI layers carried from one room to the next.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "runtime/core/values/String.h"
#include "runtime/layers/Layer.h"
#include "runtime/world/Instance.h"
#include "runtime/world/Room.h"

namespace {

std::vector<int> Depths(const CRoom& room) {
    std::vector<int> out;
    for (CLayer* l = room.m_pFirstLayer; l; l = l->m_pNext) out.push_back(l->m_depth);
    return out;
}

std::vector<int> Ids(const CLayer* l) {
    std::vector<int> out;
    for (CLayerElementBase* e = l->m_pFirstElement; e; e = e->m_pNext) out.push_back(e->m_id);
    return out;
}

CLayer* MakeUILayer(int depth) {
    auto* l = new CLayer();
    l->m_id = ++CLayerManager::m_CurrentLayerID;
    l->m_depth = depth;
    l->m_type = LAYER_SPACE_VIEW;
    return l;
}

TEST(LayerList, DepthOrderPutsUILayersFirstThenRisingDepths) {
    CRoom room;
    CLayer* a = CLayerManager::AddLayer(&room, 0, false, "a");
    CLayerManager::AddLayer(&room, 10, false);
    CLayerManager::AddLayer(&room, -50, false);
    CLayerManager::InsertLayerIntoActiveList(&room, MakeUILayer(100));
    CLayer* b = CLayerManager::AddLayer(&room, 0, false, "b");
    // Drawing walks from the end: the highest depth first, UI layers last.
    EXPECT_EQ(Depths(room), (std::vector<int>{100, -50, 0, 0, 10}));
    EXPECT_EQ(a->m_pNext, b);  // equal depths keep the order they came in
    EXPECT_EQ(room.m_layerCount, 5);
    EXPECT_EQ(room.m_pLastLayer->m_pNext, nullptr);
    EXPECT_EQ(room.m_pLastLayer->m_pPrev->m_depth, 0);
    EXPECT_TRUE(CLayerManager::IsLayerListInOrder(&room));
    room.m_pFirstLayer->m_type = LAYER_SPACE_ROOM;  // freed with the room, not carried on
}

TEST(LayerList, NewElementsGoAfterTheLeadingInstances) {
    CRoom room;
    CLayer* l = CLayerManager::AddLayer(&room, 0, false);
    auto* i1 = CLayerManager::GetNewInstanceElement();
    auto* s1 = CLayerManager::GetNewSpriteElement();
    auto* s2 = CLayerManager::GetNewSpriteElement();
    auto* i2 = CLayerManager::GetNewInstanceElement();
    CLayerManager::AddNewElement(&room, l, i1, false);
    CLayerManager::AddNewElement(&room, l, s1, false);
    CLayerManager::AddNewElement(&room, l, s2, false);
    CLayerManager::AddNewElement(&room, l, i2, false);
    // An instance goes to the front; a new non-instance element right after
    // the leading instances, before older ones.
    EXPECT_EQ(Ids(l), (std::vector<int>{i2->m_id, i1->m_id, s2->m_id, s1->m_id}));
    EXPECT_LT(s1->m_id, s2->m_id);
    CLayerManager::RemoveElement(&room, l, s2);
    EXPECT_EQ(Ids(l), (std::vector<int>{i2->m_id, i1->m_id, s1->m_id}));
    EXPECT_EQ(l->m_elementCount, 3);
}

TEST(LayerList, RoomCopyKeepsIdsOrderAndOwnsItsCells) {
    CRoom source;
    CLayer* dyn = CLayerManager::AddLayer(&source, 5, true);
    CLayer* named = CLayerManager::AddLayer(&source, 5, false, "la_10");
    auto* tm = CLayerManager::GetNewTilemapElement();
    tm->m_mapWidth = 2;
    tm->m_mapHeight = 1;
    tm->m_pTiles = new uint32_t[2]{4, 5};
    CLayerManager::AddNewElement(&source, named, tm, false);
    auto* bg = CLayerManager::GetNewBackgroundElement();
    bg->m_pBackground = new CBackKT2();
    bg->m_pBackground->m_index = 6;
    CLayerManager::AddNewElement(&source, named, bg, false);
    auto* inst = CLayerManager::GetNewInstanceElement();
    inst->m_instanceID = 100001;
    CLayerManager::AddNewElement(&source, dyn, inst, false);

    CRoom copy;
    CLayerManager::AddLayer(&copy, 1, false, "replaced");
    CLayerManager::DuplicateRoomLayers(&copy, &source);
    ASSERT_EQ(copy.m_layerCount, 2);
    CLayer* d = copy.m_pFirstLayer;
    CLayer* n = d->m_pNext;
    EXPECT_EQ(d->m_id, dyn->m_id);
    EXPECT_FALSE(d->m_dynamic);  // a copied dynamic layer is a normal one
    EXPECT_EQ(n->m_id, named->m_id);
    EXPECT_STREQ(n->m_pName, "la_10");
    EXPECT_NE(n->m_pName, named->m_pName);
    // The copy places each element by the ordering rules, so a group of
    // non-instance elements comes back reversed (the data room holds its
    // records reversed; the running room then holds them in record order).
    std::vector<int> reversed = Ids(named);
    std::reverse(reversed.begin(), reversed.end());
    EXPECT_EQ(Ids(n), reversed);
    EXPECT_EQ(Ids(d), Ids(dyn));
    const auto* tcopy = static_cast<CLayerTilemapElement*>(CLayerManager::GetElementFromID(&copy, tm->m_id));
    ASSERT_NE(tcopy, nullptr);
    ASSERT_NE(tcopy->m_pTiles, tm->m_pTiles);
    EXPECT_EQ(tcopy->m_pTiles[1], 5u);
    const auto* bcopy = static_cast<CLayerBackgroundElement*>(CLayerManager::GetElementFromID(&copy, bg->m_id));
    ASSERT_NE(bcopy, nullptr);
    EXPECT_NE(bcopy->m_pBackground, bg->m_pBackground);
    EXPECT_EQ(bcopy->m_pBackground->m_index, 6);
}

TEST(LayerList, UILayersWaitBetweenRoomsAndComeBackWhole) {
    ASSERT_EQ(CLayerManager::TransitioningUILayerCount(), 0);
    auto* left = new CRoom();
    CLayerManager::AddLayer(left, 0, false, "room");
    CLayer* ui = MakeUILayer(-10);
    CLayerManager::InsertLayerIntoActiveList(left, ui);
    auto* sprite = CLayerManager::GetNewSpriteElement();
    CLayerManager::AddNewElement(left, ui, sprite, false);
    const int uiID = ui->m_id;

    delete left;  // the room's own layers go, the UI layer waits
    EXPECT_EQ(CLayerManager::TransitioningUILayerCount(), 1);

    CRoom next;
    CLayerManager::AddLayer(&next, 50, false);
    CLayerManager::RestoreUILayers(&next);
    EXPECT_EQ(CLayerManager::TransitioningUILayerCount(), 0);
    ASSERT_EQ(next.m_layerCount, 2);
    CLayer* back = CLayerManager::GetLayerFromID(&next, uiID);
    ASSERT_EQ(back, ui);
    EXPECT_EQ(next.m_pFirstLayer, ui);
    EXPECT_EQ(CLayerManager::GetElementFromID(&next, sprite->m_id), sprite);
    EXPECT_EQ(sprite->m_layer, ui);

    // Restoring again with nothing waiting changes nothing.
    CLayerManager::RestoreUILayers(&next);
    EXPECT_EQ(next.m_layerCount, 2);
    ui->m_type = LAYER_SPACE_ROOM;  // freed with the room, not carried on
}

}  // namespace

namespace {

TEST(LayerList, AnInstanceDeletedOnItsLayerTakesItsElementWithIt) {
    CRoom room;
    auto* inst = new CInstance(100001, -1);
    room.AddInstance(inst);
    ASSERT_TRUE(inst->m_InstFlags & INSTANCE_ON_LAYER);
    CLayer* layer = CLayerManager::GetLayerFromID(&room, inst->i_layerid);
    ASSERT_NE(layer, nullptr);
    ASSERT_EQ(layer->m_elementCount, 1);
    // Deleted without the room's help: the layer must not keep pointing at it
    // (the room's own clean-up walks the elements later).
    delete inst;
    EXPECT_EQ(layer->m_elementCount, 0);
    EXPECT_EQ(layer->m_pFirstElement, nullptr);
}

}  // namespace

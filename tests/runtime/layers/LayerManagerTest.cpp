// The layer manager: list order and ids, element placement and lookups,
// deferred removal, layer removal and depth changes with merging.
#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "runtime/layers/Layer.h"
#include "runtime/layers/LayerRuntimeData.h"
#include "runtime/world/Instance.h"
#include "runtime/world/Room.h"

namespace {

// Follows m_pNext from the front, so expected vectors in the tests read front to back. The layers
// are compared by address, which tells two layers of equal depth apart.
std::vector<CLayer*> Layers(const CRoom& room) {
    std::vector<CLayer*> out;
    for (CLayer* l = room.m_pFirstLayer; l; l = l->m_pNext) out.push_back(l);
    return out;
}

std::vector<CLayerElementBase*> Elements(const CLayer* l) {
    std::vector<CLayerElementBase*> out;
    for (CLayerElementBase* e = l->m_pFirstElement; e; e = e->m_pNext) out.push_back(e);
    return out;
}

// Instances that are taken off their layers and freed with the test.
struct Instances {
    // Held by reference, so an Instances object has to be declared after its room; it is then
    // destroyed first and can still reach the room's layers.
    CRoom& room;
    std::vector<CInstance*> made;
    explicit Instances(CRoom& r) : room(r) {}
    // Each instance comes off its layer before it is deleted, so no element is left pointing at
    // freed memory. Instances that a test has already taken off, by RemoveInstance or by removing
    // their layer, pass through here as well.
    ~Instances() {
        for (CInstance* i : made) {
            CLayerManager::RemoveInstance(&room, i);
            delete i;
        }
    }
    CInstance* Make(float depth) {
        // Static, so ids run on across the tests of one process: 300000, 300001 and so on. Two
        // instances made here never share an id, which the lookups by instance id depend on.
        static int next = 300000;
        auto* i = new CInstance(next++, -1);
        // Set before the instance is added, because AddInstance is given no depth and has to find
        // the layer from the instance itself.
        i->i_depth = depth;
        made.push_back(i);
        return i;
    }
};

// Filled in call order by RecordDestroy and shared by the whole process, so a test clears it
// before it counts on the contents.
std::vector<int> g_destroyed;
void RecordDestroy(int id) { g_destroyed.push_back(id); }

TEST(LayerManager, UILayersFirstThenRoomLayersByRisingDepth) {
    CRoom room;
    CLayer* ten = CLayerManager::AddLayer(&room, 10, false);
    CLayer* zero = CLayerManager::AddLayer(&room, 0, false);
    CLayer* minus = CLayerManager::AddLayer(&room, -50, false);
    // The highest depth number of the four still ends up at the front, which shows that the
    // layer's space is compared before its depth.
    CLayer* ui = CLayerManager::AddLayer(&room, 100, "ui", LAYER_SPACE_GUI);
    EXPECT_EQ(Layers(room), (std::vector<CLayer*>{ui, minus, zero, ten}));

    // Equal depths keep their creation order; a layer moved to that depth
    // from a lower one ends after both, from a higher one before both.
    CLayer* zero2 = CLayerManager::AddLayer(&room, 0, false);
    EXPECT_EQ(Layers(room), (std::vector<CLayer*>{ui, minus, zero, zero2, ten}));
    // With false as the last argument the layer stays separate although others already have depth
    // 0. From -50 it rises past zero and zero2 and stops behind them; ten, falling from 10, stops
    // in front of them.
    CLayerManager::ChangeLayerDepth(&room, minus, 0, false);
    EXPECT_EQ(Layers(room), (std::vector<CLayer*>{ui, zero, zero2, minus, ten}));
    CLayerManager::ChangeLayerDepth(&room, ten, 0, false);
    EXPECT_EQ(Layers(room), (std::vector<CLayer*>{ui, ten, zero, zero2, minus}));
    EXPECT_TRUE(CLayerManager::IsLayerListInOrder(&room));
    // A UI layer outlives its room and would wait for the next one, so the test removes it before
    // the room goes.
    CLayerManager::RemoveLayer(&room, ui->m_id);
}

TEST(LayerManager, RunTimeIdsStayAboveTheWatermarkAndAreNeverReused) {
    CRoom room;
    const int32_t saved = CLayerManager::m_CurrentLayerID;
    const int32_t savedMark = CLayerManager::m_LayerIDWatermark;
    // The counter is behind the watermark on purpose: with 3 and 50 the next id is 51, not 4.
    // Removing layer 51 does not give its number back, so the following layer gets 52.
    CLayerManager::m_CurrentLayerID = 3;
    CLayerManager::SetLayerIndexWatermark(50);
    CLayer* a = CLayerManager::AddLayer(&room, 0, false);
    EXPECT_EQ(a->m_id, 51);
    CLayerManager::RemoveLayer(&room, 51);
    CLayer* b = CLayerManager::AddLayer(&room, 0, false);
    EXPECT_EQ(b->m_id, 52);
    EXPECT_EQ(CLayerManager::GetLayerFromID(&room, 51), nullptr);
    EXPECT_EQ(CLayerManager::GetLayerFromID(&room, 52), b);
    // The counter never goes back below 52, the highest id handed out here, so later tests cannot
    // meet these ids again. A saved value of 10 becomes 52, while 200 stays 200.
    CLayerManager::m_CurrentLayerID = saved > 52 ? saved : 52;
    CLayerManager::SetLayerIndexWatermark(savedMark);
}

TEST(LayerManager, DepthSearchesLookPastUILayers) {
    CRoom room;
    CLayer* ui = CLayerManager::AddLayer(&room, 100, "ui", LAYER_SPACE_VIEW);
    CLayerManager::AddLayer(&room, -50, false);
    CLayer* zero = CLayerManager::AddLayer(&room, 0, false);
    CLayerManager::AddLayer(&room, 10, false);
    // The UI layer at the front (depth 100) does not end the walk: the room
    // layer at 0 is found, and instances at 0 share one dynamic layer instead
    // of each making a new one.
    EXPECT_EQ(CLayerManager::GetLayerWithDepth(&room, 0, false), zero);
    // The last argument asks for a dynamic layer. The layer at 0 was added as a normal one, so the
    // same depth now yields null.
    EXPECT_EQ(CLayerManager::GetLayerWithDepth(&room, 0, true), nullptr);
    Instances made(room);
    CInstance* a = made.Make(0);
    CInstance* b = made.Make(0);
    CLayerManager::AddInstance(&room, a);
    CLayerManager::AddInstance(&room, b);
    EXPECT_EQ(a->i_layerid, b->i_layerid);
    EXPECT_NE(a->i_layerid, zero->m_id);  // a named layer of the depth is not joined
    // Four layers were added by hand, and the two instances add one dynamic layer between them. A
    // count of 6 would mean that the second instance had not found the first one's layer.
    EXPECT_EQ(room.m_layerCount, 5);
    CLayerManager::RemoveLayer(&room, ui->m_id);
}

TEST(LayerManager, ElementOrderAndLookups) {
    CRoom room;
    Instances made(room);
    CLayer* l = CLayerManager::AddLayer(&room, 0, false, "la_10");
    CInstance* i1 = made.Make(0);
    CLayerManager::AddInstanceToLayer(&room, l, i1);
    auto* s1 = CLayerManager::GetNewSpriteElement();
    CLayerManager::AddNewElement(&room, l, s1, true);
    auto* s2 = CLayerManager::GetNewSpriteElement();
    CLayerManager::AddNewElement(&room, l, s2, true);
    CInstance* i2 = made.Make(0);
    CLayerManager::AddInstanceToLayer(&room, l, i2);
    // AddInstanceToLayer makes the element itself, so the test fetches it through the room's map
    // from instance id to element.
    auto* e1 = room.m_InstanceElementLookup.Find(i1->i_id);
    auto* e2 = room.m_InstanceElementLookup.Find(i2->i_id);
    ASSERT_NE(e1, nullptr);
    ASSERT_NE(e2, nullptr);
    // A new instance at the very front; a non-instance element right after
    // the leading instances, before older ones.
    EXPECT_EQ(Elements(l), (std::vector<CLayerElementBase*>{e2, e1, s2, s1}));
    // Searched from the end.
    EXPECT_EQ(CLayerManager::GetFirstElementOfType(l, LAYER_ELEMENT_SPRITE), s1);
    EXPECT_EQ(CLayerManager::GetFirstElementOfType(l, LAYER_ELEMENT_TEXT), nullptr);

    // The optional out parameter receives the layer that holds the element. The same lookup also
    // leaves the element in the room's m_pLastElementLookedUp, so removal has to clear that
    // pointer or the next lookup could return a removed element.
    CLayer* found = nullptr;
    EXPECT_EQ(CLayerManager::GetElementFromID(&room, s2->m_id, &found), s2);
    EXPECT_EQ(found, l);
    EXPECT_EQ(room.m_pLastElementLookedUp, s2);
    EXPECT_EQ(CLayerManager::GetLayerIDForInstance(&room, i2->i_id), l->m_id);
    // A removed element leaves the cache and the map.
    CLayerManager::RemoveElement(&room, l, s2);
    EXPECT_EQ(room.m_pLastElementLookedUp, nullptr);
    EXPECT_EQ(CLayerManager::GetElementFromID(&room, s2->m_id), nullptr);
    EXPECT_EQ(l->m_elementCount, 3);
}

TEST(LayerManager, AddingAtADepthNeedsALayerUnlessDynamicOnesMayBeMade) {
    CRoom room;
    auto* s = CLayerManager::GetNewSpriteElement();
    // No layer has depth 40 and none may be made, so the call returns -1 and does not take the
    // element. It still belongs to the caller, and the next call adds the same s.
    EXPECT_EQ(CLayerManager::AddNewElementAtDepth(&room, 40, s, false, true), -1);
    EXPECT_EQ(room.m_layerCount, 0);
    const int id = CLayerManager::AddNewElementAtDepth(&room, 40, s, true, true);
    ASSERT_GE(id, 0);
    ASSERT_EQ(room.m_layerCount, 1);
    EXPECT_TRUE(room.m_pFirstLayer->m_dynamic);
    EXPECT_EQ(room.m_pFirstLayer->m_depth, 40);
    auto* t = CLayerManager::GetNewTextElement();
    // Making dynamic layers is forbidden again, but the one made for s already sits at 40, so the
    // call succeeds and the layer count stays at 1.
    EXPECT_GE(CLayerManager::AddNewElementAtDepth(&room, 40, t, false, true), 0);
    EXPECT_EQ(room.m_layerCount, 1);  // the layer of that depth takes it
}

TEST(LayerManager, AMarkedElementIsRemovedOnceByTheDeferredPass) {
    CRoom room;
    CRoom* const previous = Run_Room;
    // ProcessLayerElementDeletedList takes no room, so the test puts its own in Run_Room first.
    // The old pointer goes back at the end, since this room is a local and the global must not
    // outlive it.
    Run_Room = &room;
    auto* a = CLayerManager::GetNewSpriteElement();
    auto* b = CLayerManager::GetNewSpriteElement();
    CLayerManager::AddNewElementAtDepth(&room, 5, a, true, true);
    CLayerManager::AddNewElementAtDepth(&room, 5, b, true, true);
    // Both ids are read while the elements are still on the layer, because the lookups after
    // removal need the numbers and should not read them from a removed element.
    const int ida = a->m_id;
    const int idb = b->m_id;
    CLayerManager::MarkElementForRemoval(a);
    CLayerManager::MarkElementForRemoval(a);  // marked twice, listed once
    EXPECT_EQ(CLayerManager::PendingElementRemovals(), 1);
    CLayerManager::ProcessLayerElementDeletedList();
    EXPECT_EQ(CLayerManager::PendingElementRemovals(), 0);
    EXPECT_EQ(CLayerManager::GetElementFromID(&room, ida), nullptr);
    EXPECT_EQ(room.m_pFirstLayer->m_elementCount, 1);

    // Removing a marked element directly takes it out of the deferred set,
    // also without the unmark flag: the element leaves whole.
    CLayerManager::MarkElementForRemoval(b);
    // With both flags false the emptied layer stays in the room even though it is dynamic, so
    // m_pFirstLayer can still be read below. The deferred pass behaves differently and drops such
    // a layer.
    CLayerManager::RemoveElement(&room, room.m_pFirstLayer, b, false, false);
    EXPECT_EQ(CLayerManager::PendingElementRemovals(), 0);
    EXPECT_EQ(CLayerManager::GetElementFromID(&room, idb), nullptr);
    EXPECT_EQ(room.m_pFirstLayer->m_elementCount, 0);
    EXPECT_EQ(room.m_pFirstLayer->m_pFirstElement, nullptr);
    CLayerManager::ProcessLayerElementDeletedList();  // nothing left to do
    Run_Room = previous;
}

TEST(LayerManager, TheDeferredPassDropsAnEmptiedDynamicLayer) {
    CRoom room;
    CRoom* const previous = Run_Room;
    Run_Room = &room;
    auto* a = CLayerManager::GetNewSpriteElement();
    // The dynamic layer made here holds this one element, so the pass empties it and the layer
    // goes too. In the test before, the second sprite kept the layer alive.
    CLayerManager::AddNewElementAtDepth(&room, 7, a, true, true);
    CLayerManager::MarkElementForRemoval(a);
    CLayerManager::ProcessLayerElementDeletedList();
    EXPECT_EQ(room.m_layerCount, 0);
    Run_Room = previous;
}

TEST(LayerManager, UnknownKindIsRefusedBeforeAnythingChanges) {
    CRoom room;
    CLayer* l = CLayerManager::AddLayer(&room, 0, false);
    auto* s = CLayerManager::GetNewSpriteElement();
    CLayerManager::AddNewElement(&room, l, s, true);
    // 42 stands for an element kind the manager does not know. The kind has to be checked before
    // the list, the count or the id map is touched, otherwise the element would be left half
    // removed. The real kind is put back at the end so that the room can free the element
    // normally.
    s->m_type = 42;
    // The error is raised as a script error; outside running code it is only noted.
    try {
        CLayerManager::RemoveElement(&room, l, s, false, true);
    } catch (const std::exception&) {
    }
    EXPECT_EQ(CLayerManager::GetElementFromID(&room, s->m_id), s);
    EXPECT_EQ(l->m_elementCount, 1);
    s->m_type = LAYER_ELEMENT_SPRITE;
}

TEST(LayerManager, RemovingALayerDestroysItsInstancesOnce) {
    CRoom room;
    Instances made(room);
    // The recorder notes the id and deletes nothing, so a and b survive the removal of their
    // layer. Their flags can be checked afterwards, and made still frees them.
    CLayerManager::SetInstanceDestroyer(RecordDestroy);
    g_destroyed.clear();
    CLayer* l = CLayerManager::AddLayer(&room, 0, false, "la_11");
    CInstance* a = made.Make(0);
    CInstance* b = made.Make(0);
    CLayerManager::AddInstanceToLayer(&room, l, a);
    CLayerManager::AddInstanceToLayer(&room, l, b);
    auto* s = CLayerManager::GetNewSpriteElement();
    CLayerManager::AddNewElement(&room, l, s, true);
    const int sid = s->m_id;
    const int lid = l->m_id;
    CLayerManager::RemoveLayer(&room, lid);
    // Instances go to the front of the layer, so the list is b, a, and they are destroyed in that
    // order. Each id appears once.
    EXPECT_EQ(g_destroyed, (std::vector<int>{b->i_id, a->i_id}));
    EXPECT_EQ(a->m_InstFlags & INSTANCE_ON_LAYER, 0u);
    EXPECT_EQ(a->i_layerid, -1);
    EXPECT_EQ(CLayerManager::GetLayerFromID(&room, lid), nullptr);
    EXPECT_EQ(CLayerManager::GetElementFromID(&room, sid), nullptr);
    EXPECT_EQ(room.m_InstanceElementLookup.Count(), 0);
    EXPECT_EQ(room.m_layerCount, 0);
    // Uses the saved id, since l is gone by now. An unknown id must be ignored: the record still
    // holds two ids, not four.
    CLayerManager::RemoveLayer(&room, lid);  // a second call does nothing
    EXPECT_EQ(g_destroyed.size(), 2u);
    // The destroyer is shared by all rooms, so the recorder is taken out again before other tests
    // run.
    CLayerManager::SetInstanceDestroyer(nullptr);
}

TEST(LayerManager, MergingADynamicLayerKeepsTheTargetsGroups) {
    CRoom room;
    Instances made(room);
    // Target at 5: an active instance, a sprite, a deactivated instance.
    CLayer* target = CLayerManager::AddDynamicLayer(&room, 5);
    CInstance* tOff = made.Make(5);
    // The flags have to be set before the instance is added, because they decide its place:
    // deactivated instances stand behind the other elements, active ones in front.
    tOff->m_InstFlags |= INSTANCE_IN_DEACTIVATED_LIST | INSTANCE_DEACTIVATED;
    CLayerManager::AddInstanceToLayer(&room, target, tOff);
    auto* tSprite = CLayerManager::GetNewSpriteElement();
    CLayerManager::AddNewElement(&room, target, tSprite, true);
    CInstance* tOn = made.Make(5);
    CLayerManager::AddInstanceToLayer(&room, target, tOn);
    // Mover at 0 with the same three groups.
    CLayer* mover = CLayerManager::AddDynamicLayer(&room, 0);
    CInstance* mOff = made.Make(0);
    mOff->m_InstFlags |= INSTANCE_IN_DEACTIVATED_LIST | INSTANCE_DEACTIVATED;
    CLayerManager::AddInstanceToLayer(&room, mover, mOff);
    auto* mSprite = CLayerManager::GetNewSpriteElement();
    CLayerManager::AddNewElement(&room, mover, mSprite, true);
    CInstance* mOn = made.Make(0);
    CLayerManager::AddInstanceToLayer(&room, mover, mOn);
    // Merging removes the mover layer, so its id is kept for the lookup that follows.
    const int moverID = mover->m_id;

    // The target holds tOn, tSprite, tOff and the mover holds mOn, mSprite, mOff. Joining the
    // lists end to end would put an active instance behind a deactivated one. Instead each moved
    // element goes to the front of its own group, which gives mOn, tOn, mSprite, tSprite, mOff,
    // tOff.
    CLayerManager::ChangeLayerDepth(&room, mover, 5, true);
    EXPECT_EQ(CLayerManager::GetLayerFromID(&room, moverID), nullptr);
    EXPECT_EQ(room.m_layerCount, 1);
    // The cast to the base type lets elements found through the instance map stand in one vector
    // with the sprites.
    auto el = [&](CInstance* i) { return static_cast<CLayerElementBase*>(room.m_InstanceElementLookup.Find(i->i_id)); };
    EXPECT_EQ(Elements(target),
              (std::vector<CLayerElementBase*>{el(mOn), el(tOn), mSprite, tSprite, el(mOff), el(tOff)}));
    EXPECT_EQ(target->m_elementCount, 6);
    // Moved elements need their owner updated as well as their links: the instance carries the
    // layer's id and the sprite a pointer to the layer.
    EXPECT_EQ(mOn->i_layerid, target->m_id);
    EXPECT_EQ(mSprite->m_layer, target);
}

TEST(LayerManager, MovingAnElementRebindsItsInstance) {
    CRoom room;
    Instances made(room);
    CLayer* from = CLayerManager::AddLayer(&room, 0, false);
    CLayer* gui = CLayerManager::AddLayer(&room, 0, "gui", LAYER_SPACE_GUI);
    CInstance* i = made.Make(0);
    CLayerManager::AddInstanceToLayer(&room, from, i);
    // The move has to update the instance along with the element. A GUI layer sets both UI flags
    // on it, view and GUI, besides the flag for being on a layer.
    CLayerManager::MoveElement(&room, room.m_InstanceElementLookup.Find(i->i_id), gui);
    EXPECT_EQ(i->i_layerid, gui->m_id);
    EXPECT_EQ(i->m_InstFlags & (INSTANCE_ON_LAYER | INSTANCE_UI_VIEW | INSTANCE_UI_GUI),
              uint32_t(INSTANCE_ON_LAYER | INSTANCE_UI_VIEW | INSTANCE_UI_GUI));
    EXPECT_EQ(from->m_elementCount, 0);
    EXPECT_EQ(gui->m_elementCount, 1);
    // The instance comes off first, so removing the layer finds no instance to destroy; made
    // deletes it later.
    CLayerManager::RemoveInstance(&room, i);
    CLayerManager::RemoveLayer(&room, gui->m_id);
}

TEST(LayerManager, LayerCountsPositionsDepthsAndNames) {
    CRoom room;
    EXPECT_EQ(CLayerManager::GetNumLayersInRoom(nullptr), 0);
    EXPECT_EQ(CLayerManager::GetNthLayerInRoom(&room, 0), nullptr);
    CLayer* deep = CLayerManager::AddLayer(&room, 10, false, "deep");
    CLayer* near = CLayerManager::AddLayer(&room, -5, false, "near");
    EXPECT_EQ(CLayerManager::GetNumLayersInRoom(&room), 2);
    struct Case {
        int n;
        // Positions count from the front, where the lower depth stands: near at -5 is 0 and deep
        // at 10 is 1. A position past the end or below zero gives null.
        CLayer* layer;
    } const nth[] = {{0, near}, {1, deep}, {2, nullptr}, {-1, nullptr}};
    for (const Case& c : nth) EXPECT_EQ(CLayerManager::GetNthLayerInRoom(&room, c.n), c.layer) << c.n;
    EXPECT_EQ(CLayerManager::GetLayerDepth(&room, deep->m_id), 10);
    // An id that no layer has and a null room both answer -1 instead of failing.
    EXPECT_EQ(CLayerManager::GetLayerDepth(&room, deep->m_id + 1000), -1);
    EXPECT_EQ(CLayerManager::GetLayerDepth(nullptr, deep->m_id), -1);
    // The search by name ignores case, so "renamed" finds "Renamed". The old name no longer
    // matches, and a null name leaves the layer without one.
    CLayerManager::RenameLayer(near, "Renamed");
    EXPECT_EQ(CLayerManager::GetLayerFromName(&room, "renamed"), near);
    EXPECT_EQ(CLayerManager::GetLayerFromName(&room, "near"), nullptr);
    CLayerManager::RenameLayer(near, nullptr);
    EXPECT_EQ(near->m_pName, nullptr);
    // This form takes the layer's id instead of a pointer. Going from -5 to 20 carries near past
    // deep at 10, so it moves from position 0 to 1.
    CLayerManager::ChangeLayerDepth(&room, near->m_id, 20, false);
    EXPECT_EQ(CLayerManager::GetNthLayerInRoom(&room, 1), near);
}

TEST(LayerManager, AnOrderedElementRefusedByARoomLayerStaysWhole) {
    CRoom room;
    CLayer* ui = CLayerManager::AddLayer(&room, 0, "ui", LAYER_SPACE_GUI);
    CLayer* plain = CLayerManager::AddLayer(&room, 0, false);
    auto* first = CLayerManager::GetNewSpriteElement();
    // The order is set before the element is added, so it can take part in choosing the place.
    first->m_order = 1;
    CLayerManager::AddNewElement(&room, ui, first, true);
    auto* second = CLayerManager::GetNewSpriteElement();
    second->m_order = 2;
    CLayerManager::AddNewElement(&room, ui, second, true);
    ASSERT_EQ(Elements(ui), (std::vector<CLayerElementBase*>{second, first}));
    // Orders sort UI layers only: the move is refused and nothing changes.
    try {
        CLayerManager::MoveElement(&room, second, plain);
    } catch (const std::exception&) {
    }
    // A refused move must not unlink the element first. The list, both counts and the element's
    // layer pointer are compared because each could be changed on its own.
    EXPECT_EQ(Elements(ui), (std::vector<CLayerElementBase*>{second, first}));
    EXPECT_EQ(ui->m_elementCount, 2);
    EXPECT_EQ(plain->m_elementCount, 0);
    EXPECT_EQ(second->m_layer, ui);
    // So its removal leaves the rest of its layer in place.
    CLayerManager::RemoveElement(&room, ui, second, false, true);
    EXPECT_EQ(Elements(ui), (std::vector<CLayerElementBase*>{first}));
    CLayerManager::RemoveLayer(&room, ui->m_id);
}

// Global because the hook that fills it is a lambda without captures, which cannot reach a local
// of the test.
std::vector<int> g_sequencesFreed;

TEST(LayerManager, AddingWithRuntimeDataBuildsItForEveryKind) {
    const LayerRuntimeHooks saved = GetLayerRuntimeHooks();
    // Starts from a copy of the current hooks, so just the two sequence hooks change and the
    // others keep working. The saved set is put back at the end.
    LayerRuntimeHooks hooks = saved;
    hooks.makeSequenceInstance = [](CLayerSequenceElement*) { return 77; };
    hooks.freeSequenceInstance = [](int id) { g_sequencesFreed.push_back(id); };
    SetLayerRuntimeHooks(hooks);
    g_sequencesFreed.clear();
    CRoom room;
    CLayer* l = CLayerManager::AddLayer(&room, 0, false);
    auto* built = CLayerManager::GetNewSequenceElement();
    // The last argument asks for runtime data. The make hook returns 77, which the element stores
    // as its instance index, and the element's own id joins the room's m_seqInstances. With false
    // the element is added too, but its index stays -1 and it is not listed.
    const int id = CLayerManager::AddNewElement(&room, l, built, true);
    EXPECT_EQ(built->m_instanceIndex, 77);
    EXPECT_TRUE(built->m_bRuntimeDataInitialised);
    EXPECT_EQ(room.m_seqInstances, (std::vector<int32_t>{id}));
    auto* plain = CLayerManager::GetNewSequenceElement();
    CLayerManager::AddNewElement(&room, l, plain, false);
    EXPECT_EQ(plain->m_instanceIndex, -1);
    EXPECT_FALSE(plain->m_bRuntimeDataInitialised);
    // Removing the built element frees the sequence instance it was given.
    CLayerManager::RemoveElement(&room, l, built, false, true);
    // The free hook must receive 77, the sequence instance, and not the element's id. The room's
    // list is empty afterwards because plain never entered it.
    EXPECT_EQ(g_sequencesFreed, (std::vector<int>{77}));
    EXPECT_TRUE(room.m_seqInstances.empty());
    SetLayerRuntimeHooks(saved);
}

TEST(LayerManager, CloseAndAFirstInitLetTheScriptInstanceGo) {
    // Makes sure that the manager is running, whatever state an earlier test left it in; otherwise
    // Close would have nothing to end.
    CLayerManager::Init();
    CLayerManager::EnsureScriptInstance();
    ASSERT_NE(CLayerManager::m_pScriptInstance, nullptr);
    CLayerManager::Close();
    EXPECT_EQ(CLayerManager::m_pScriptInstance, nullptr);
    EXPECT_FALSE(CLayerManager::m_bInitialised);
    // One left while the manager was closed goes with its next first start.
    CLayerManager::EnsureScriptInstance();
    ASSERT_NE(CLayerManager::m_pScriptInstance, nullptr);
    // The manager is closed here, so this Init is a first start and drops the script instance. The
    // Init further down finds the manager already running and must leave the instance alone, as a
    // caller may hold it.
    CLayerManager::Init();
    EXPECT_EQ(CLayerManager::m_pScriptInstance, nullptr);
    // Later calls find the manager running and keep it.
    CLayerManager::EnsureScriptInstance();
    CLayerManager::Init();
    EXPECT_NE(CLayerManager::m_pScriptInstance, nullptr);
    // Clears the instance that the last Init kept, so it does not carry over into other tests.
    CLayerManager::DeleteScriptInstance();
}

}  // namespace

namespace {

// The room is deleted between the mark and the deferred pass. Freeing the element has to take it
// out of the deferred set, or a later pass would work on an element already back in its pool and
// perhaps in use again.
TEST(LayerManager, AMarkedElementFreedWithItsRoomLeavesTheDeferredSet) {
    auto* room = new CRoom();
    auto* s = CLayerManager::GetNewSpriteElement();
    CLayerManager::AddNewElementAtDepth(room, 9, s, true, true);
    CLayerManager::MarkElementForRemoval(s);
    ASSERT_EQ(CLayerManager::PendingElementRemovals(), 1);
    delete room;  // its layers and elements go back to the pools
    EXPECT_EQ(CLayerManager::PendingElementRemovals(), 0);
}

}  // namespace

namespace {

TEST(LayerManager, TargetRoomFallsBackToTheCurrentRoom) {
    CRoom current;
    CRoom* const previous = Run_Room;
    Run_Room = &current;
    const int32_t saved = CLayerManager::m_nTargetRoom;
    // Covers -1, another negative number and a large index with no room behind it. All three must
    // give the running room and not null. The target index and Run_Room are both global, so both
    // are restored afterwards.
    for (int target : {-1, 99999, -7}) {
        CLayerManager::m_nTargetRoom = target;
        EXPECT_EQ(CLayerManager::GetTargetRoomObj(), &current) << target;
    }
    CLayerManager::m_nTargetRoom = saved;
    Run_Room = previous;
}

}  // namespace

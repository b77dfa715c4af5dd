// Rooms from "ROOM", the running copy with its creation order, two-phase
// removal, activation, the room list and its order, and instance iteration.
#include <cmath>
#include <cstring>
#include <limits>

#include "runtime/collision/CollisionTree.h"
#include "runtime/core/code/Exception.h"
#include "runtime/data/DataFileView.h"
#include "runtime/layers/Camera.h"
#include "runtime/layers/Layer.h"
#include "runtime/physics/PhysicsWorld.h"
#include "runtime/run/startup/GameData.h"
#include "runtime/world/Instance.h"
#include "runtime/world/InstanceMotion.h"
#include "runtime/world/Object.h"
#include "runtime/world/ObjectLists.h"
#include "runtime/world/Room.h"
#include "runtime/world/RoomList.h"
#include "runtime/world/SpriteCollision.h"
#include "tests/runtime/world/WorldFixture.h"

namespace {

using Rooms = WorldTest;

// Sets only what the tests vary and leaves the rest of the record at its defaults. An object of -1
// makes a record without an object.
gamedata::RoomInstance Placed(int object, int id, int x = 0) {
    gamedata::RoomInstance i;
    i.objectIndex = object;
    i.id = id;
    i.x = x;
    return i;
}

TEST_F(Rooms, NewRoomDefaults) {
    CRoom room;
    EXPECT_EQ(room.m_speed, 30);
    EXPECT_EQ(room.m_width, 640);
    EXPECT_EQ(room.m_height, 480);
    EXPECT_FALSE(room.m_enableViews);
    // Views are switched off in a new room but already have a size. A loaded room relies on this
    // for the views its record does not list, as view 1 of the next test shows.
    for (CViewKT* v : room.m_Views) {
        EXPECT_FALSE(v->visible);
        EXPECT_EQ(v->wview, 640.0f);
        EXPECT_EQ(v->hport, 480);
        EXPECT_EQ(v->hborder, 32);
        EXPECT_EQ(v->vspeed, -1);
    }
}

TEST_F(Rooms, LoadedTemplateAndItsRunningCopy) {
    gamedata::RoomRecord r;
    r.name = "rm_main";
    r.caption = "Main";
    r.width = 800;
    r.speed = 50;
    r.viewsEnabled = true;
    gamedata::RoomView v;
    v.visible = true;
    v.wview = 320;
    r.views = {v};
    r.instances = {Placed(0, 100005, 10), Placed(-1, 100006), Placed(1, 100007, 30)};
    // The top byte is the alpha and the lower three the blend colour: 0x80 is 128, so alpha is
    // 128/255, about 0.502, and the blend is 0x112233.
    r.instances[0].colour = 0x80112233;
    r.instances[0].scaleX = 2;
    // This is the reverse of the order in storage, so the test can tell which of the two orders a
    // copy used.
    r.creationOrder = {100007, 100005};
    gamedata::RoomRecord other;
    other.name = "rm_other";
    other.instances = {Placed(0, 100008)};
    Load({Obj("A"), Obj("B")}, {r, other});
    // Room 0 heads the order, so the first copy made of it below counts as the first room's
    // creation.
    Room_SetOrder({0, 1});
    ASSERT_EQ(Room_Number(), 2);
    CRoom* tmpl = Room_Data(0);
    EXPECT_STREQ(tmpl->m_pName, "rm_main");
    EXPECT_STREQ(tmpl->m_pCaption, "Main");
    EXPECT_EQ(tmpl->m_width, 800);
    EXPECT_EQ(tmpl->m_speed, 50);
    EXPECT_TRUE(tmpl->m_enableViews);
    EXPECT_TRUE(tmpl->m_Views[0]->visible);
    EXPECT_EQ(tmpl->m_Views[0]->wview, 320.0f);
    EXPECT_EQ(tmpl->m_Views[1]->wview, 640.0f);
    ASSERT_NE(tmpl->m_pStorage, nullptr);
    // The template keeps all three records, the one without an object included, but has no live
    // instances; those are made when a running room is assigned from it.
    EXPECT_EQ(tmpl->m_pStorage->count, 3);
    EXPECT_EQ(tmpl->m_activeCount, 0);

    CRoom running;
    Run_Room = &running;
    running.Assign(tmpl, false, true);
    EXPECT_EQ(running.m_activeCount, 2);  // the record without an object is skipped
    CInstance* first = CInstance::Find(100005);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->m_pRoom, &running);
    EXPECT_EQ(first->i_x, 10.0f);
    EXPECT_EQ(first->i_imageblend, 0x112233u);
    EXPECT_NEAR(first->i_imagealpha, 128.0f / 255.0f, 1e-6);
    // This instance has a scale of 2 and an alpha below 1, so it must not be marked for plain
    // drawing.
    EXPECT_FALSE(first->m_InstFlags & INSTANCE_PLAIN_DRAW);
    // The first room's first creation uses the stored order.
    ASSERT_EQ(running.m_creationOrderCount, 2);
    EXPECT_EQ(running.m_pCreationOrder[0], 100007);
    // This flag is what makes the stored order a one-time matter: once it is set, the copy below
    // falls back to the storage order.
    EXPECT_TRUE(g_DoneFirstRoomCreation);
    Run_Room = nullptr;

    // Later copies use the storage order.
    CRoom again;
    Run_Room = &again;
    // Both copies take their instance ids from the same records, so the first copy's instances go
    // before the second makes its own under the same ids.
    running.ClearInstances(false);
    again.Assign(tmpl, false, true);
    ASSERT_EQ(again.m_creationOrderCount, 2);
    EXPECT_EQ(again.m_pCreationOrder[0], 100005);
    EXPECT_EQ(again.m_pCreationOrder[1], 100007);
    Run_Room = nullptr;
}

TEST_F(Rooms, RemoveMarkedRebuildsTheTreesOnceOnlyForLargeBatches) {
    gamedata::ObjectRecord solid = Obj("Solid");
    solid.solid = true;
    solid.sprite = 0;  // instances without a sprite have no box to enter in a tree
    Load({solid});
    // A stand-in for the sprite table: every sprite 4 x 4.
    const SpriteCollisionHooks savedHooks = g_SpriteCollision;
    const SpriteGeometryFn savedGeometry = g_pSpriteGeometry;
    g_SpriteCollision = SpriteCollisionHooks{};
    g_pSpriteGeometry = [](int, int* w, int* h, int* ox, int* oy, int* images) {
        *w = *h = 4;
        *ox = *oy = 0;
        *images = 1;
        return true;
    };
    CRoom room;
    Run_Room = &room;
    // The two sizes lie on either side of the limit: 300 removals are handled by one rebuild,
    // while 250 leave both counters where they were.
    for (int batch : {300, 250}) {
        // Ten instances more than the batch are added, so there are survivors to look for in the
        // tree afterwards.
        for (int i = 0; i < batch + 10; ++i) room.AddInstance(float(i), 0.0f, 0);
        int marked = 0;
        for (CInstance* i = room.m_pFirstActive; i && marked < batch; i = i->m_pNextActive, ++marked)
            i->m_InstFlags |= INSTANCE_REMOVED;
        // The flags were set directly on the instances, so the count that goes with them has to be
        // set by hand too. RemoveMarked brings it back to 0.
        CInstance::ms_markedCount = batch;
        // The counters run on over the whole program, so only their difference across the call
        // means anything.
        const int64_t rebuilds = CollisionTree_RebuildCount();
        const int64_t deletes = CollisionTree_DeleteCount();
        room.RemoveMarked(false);
        EXPECT_EQ(CollisionTree_RebuildCount() - rebuilds, batch >= 251 ? 1 : 0) << batch;
        EXPECT_EQ(CollisionTree_DeleteCount() - deletes, batch >= 251 ? 1 : 0) << batch;
        EXPECT_EQ(room.m_activeCount, 10) << batch;
        EXPECT_EQ(CollisionTree_Count(0), 10) << batch;  // the survivors are in the tree again
        EXPECT_EQ(CInstance::ms_markedCount, 0);
        // Removes the ten survivors, so that the next batch starts from an empty room.
        room.ClearInstances(false);
    }
    g_pSpriteGeometry = savedGeometry;
    g_SpriteCollision = savedHooks;
    Run_Room = nullptr;
}

TEST_F(Rooms, UpdateActiveMovesInstancesBetweenLists) {
    Load({Obj("A")});
    CRoom room;
    Run_Room = &room;
    CInstance* a = room.AddInstance(0.0f, 0.0f, 0);
    CInstance* b = room.AddInstance(0.0f, 0.0f, 0);
    // Deactivating leaves the instance where it is; the move between lists happens in
    // UpdateActive.
    a->Deactivate();
    room.UpdateActive();
    EXPECT_EQ(room.m_activeCount, 1);
    EXPECT_EQ(room.m_deactiveCount, 1);
    EXPECT_TRUE(a->m_InstFlags & INSTANCE_IN_DEACTIVATED_LIST);
    // The object's own list follows the active state as well, so walking it does not meet
    // deactivated instances.
    EXPECT_EQ(Object_Data(0)->m_OwnInstances.m_Count, 1);
    a->Activate();
    room.UpdateActive();
    // Coming back does not restore the old place: a was made first but now stands behind b in the
    // active list.
    EXPECT_EQ(room.m_pLastActive, a);  // appended after b
    EXPECT_EQ(room.m_pFirstActive, b);
    EXPECT_EQ(Object_Data(0)->m_OwnInstances.m_Count, 2);
    Run_Room = nullptr;
}

TEST_F(Rooms, ARoomsCopyOfItsLiveInstancesKeepsTheirVariables) {
    Load({Obj("A")});
    CRoom source;
    Run_Room = &source;
    CInstance* awake = source.AddInstance(5.0f, 0.0f, 0);
    CInstance* asleep = source.AddInstance(6.0f, 0.0f, 0);
    for (CInstance* i : {awake, asleep}) {
        RValue* v = i->InternalGetZVVar(2);
        v->kind = KIND_NUMBER;
        // The values depend on x, giving 5 * 10 = 50 and 6 * 10 = 60, so a mix-up between the two
        // instances would show.
        v->val = i->i_x * 10;
    }
    asleep->Deactivate();
    // The second instance has to be in the deactivated list before the copy is made, so that both
    // lists are covered.
    source.UpdateActive();
    CRoom copy;
    copy.Assign(&source, false, false);
    ASSERT_NE(copy.m_pFirstActive, nullptr);
    ASSERT_NE(copy.m_pFirstDeactive, nullptr);
    // The copy holds new instances under the old ids, so pointers tell them apart and ids do not.
    EXPECT_NE(copy.m_pFirstActive, awake);
    EXPECT_EQ(copy.m_pFirstActive->i_id, awake->i_id);
    ASSERT_NE(copy.m_pFirstActive->m_zvvarsMap, nullptr);
    EXPECT_EQ(copy.m_pFirstActive->InternalGetZVVar(2)->val, 50.0);
    ASSERT_NE(copy.m_pFirstDeactive->m_zvvarsMap, nullptr);
    EXPECT_EQ(copy.m_pFirstDeactive->InternalGetZVVar(2)->val, 60.0);
    copy.ClearInstances(false);
    Run_Room = nullptr;
}

TEST_F(Rooms, RoomOrderNavigation) {
    // No rooms are loaded here: going through the order works on the numbers alone. Neighbours
    // follow the order, so 1 comes after 3.
    Room_SetOrder({3, 1, 2});
    EXPECT_EQ(Room_Next(3), 1);
    EXPECT_EQ(Room_Next(1), 2);
    EXPECT_EQ(Room_Previous(2), 1);
    EXPECT_EQ(Room_Previous(1), 3);
    EXPECT_EQ(Room_First(), 3);
    EXPECT_EQ(Room_Last(), 2);
    // Past the order's ends, or a room not in it, is an error rather than a stray read.
    EXPECT_THROW(Room_Next(2), ZVKTLException);
    EXPECT_THROW(Room_Previous(3), ZVKTLException);
    EXPECT_THROW(Room_Next(9), ZVKTLException);
    Room_SetOrder({});
    EXPECT_EQ(Room_First(), -1);
    EXPECT_EQ(Room_Last(), -1);
    // Without any order the answer is -1, whereas a room missing from an existing order throws.
    EXPECT_EQ(Room_Next(3), -1);
    EXPECT_FALSE(isFirstRoom(nullptr));
    // The header's order is read only when it lies inside the header.
    uint8_t header[140] = {};
    // The count is at byte 128 and the entries of 4 bytes follow from 132. Two entries end at 132
    // + 8 = 140, exactly the size of the header.
    header[128] = 2;
    header[132] = 4;
    header[136] = 5;
    EXPECT_TRUE(Room_LoadOrder(header, sizeof header, 17));
    EXPECT_EQ(Room_First(), 4);
    // Three entries would need 144 bytes and there are only 140.
    header[128] = 3;
    EXPECT_FALSE(Room_LoadOrder(header, sizeof header, 17));
    // A refused order leaves none at all; the 4 and 5 read before must not stay in force.
    EXPECT_EQ(Room_First(), -1);
}

TEST_F(Rooms, AddDuplicateAndFind) {
    gamedata::RoomRecord a, b;
    a.name = "rm_a";
    b.name = "rm_a";
    b.instances = {Placed(0, 100003)};
    b.views.resize(1);
    b.viewsEnabled = true;
    gamedata::RoomRecord gap;
    gap.present = false;
    Load({Obj("A")}, {a, gap, b});
    EXPECT_EQ(Room_Number(), 3);
    EXPECT_EQ(CountRooms(), 2);
    EXPECT_EQ(Room_Find("rm_a"), 0);
    EXPECT_STREQ(Room_Name(1), "<undefined>");
    // An empty slot cannot be duplicated, and the failed attempt must not leave a new slot behind.
    EXPECT_EQ(Room_Duplicate(1), -1);
    EXPECT_EQ(Room_Number(), 3);
    const int copy = Room_Duplicate(2);
    EXPECT_EQ(copy, 3);
    EXPECT_STREQ(Room_Name(copy), "__newroom3");
    ASSERT_NE(Room_Data(copy)->m_pStorage, nullptr);
    EXPECT_NE(Room_Data(copy)->m_pStorage, Room_Data(2)->m_pStorage);  // a private copy
    // The records are copied with their ids, so the source room and its copy list the same
    // instance id.
    EXPECT_EQ(Room_Data(copy)->m_pStorage->records[0]->id, 100003);
    // The copy's view cameras are its own and no room end ever takes them.
    const int viewCamera = Room_Data(copy)->m_Views[0]->cameraID;
    ASSERT_NE(g_CM.GetCamera(viewCamera), nullptr);
    EXPECT_NE(viewCamera, Room_Data(2)->m_Views[0]->cameraID);
    EXPECT_FALSE(g_CM.GetCamera(viewCamera)->m_roomClone);
    EXPECT_EQ(Room_Add(), 4);
    EXPECT_EQ(Room_Data(4)->m_speed, 30);
    EXPECT_EQ(Room_Find(Room_Data(4)), 4);
    // Storage keeps whole positions, so 7.5 is stored as 7. The id returned is the new value of
    // room_maxid.
    const int id = Room_Data(4)->AddInstanceToStorage(0, 7.5f, 2.0f);
    EXPECT_EQ(Room_Data(4)->m_pStorage->records[0]->x, 7);
    EXPECT_EQ(id, room_maxid);
    EXPECT_TRUE(Room_Assign(0, 4));
    // Slot 1 is the gap. Unlike Path_Assign, which fills an empty slot with a new path, assigning
    // to a missing room fails.
    EXPECT_FALSE(Room_Assign(1, 4));
}

TEST_F(Rooms, DamagedRoomChunkIsRefused) {
    gamedata::RoomRecord r;
    r.name = "rm";
    r.instances = {Placed(0, 100002)};
    Load({Obj("A")}, {r});
    const auto chunk = FindChunk(m_file, "ROOM");
    uint32_t record;
    // As in the path chunk, the word after the count is the first record's offset from the start
    // of the file.
    std::memcpy(&record, m_file.data() + chunk.first + 4, 4);
    // An offset 4 bytes beyond the end of the file, so nothing can be read there.
    const uint32_t past = uint32_t(m_file.size()) + 4;
    for (uint32_t field : {0u, 44u, 48u}) {  // the name, the view list, the instance list
        // Each field is damaged in its own copy, so a refusal can only come from that one field.
        std::vector<uint8_t> damaged = m_file;
        std::memcpy(damaged.data() + record + field, &past, 4);
        // The bounds have to enclose the copy, since that is where the pointers given to Room_Load
        // lead.
        g_pWADBaseAddress = damaged.data();
        g_pWADEndAddress = damaged.data() + damaged.size();
        EXPECT_THROW(Room_Load(damaged.data() + chunk.first, chunk.second, damaged.data()), DataFileError) << field;
    }
}

TEST_F(Rooms, APhysicsRoomWithoutAUsableScaleIsRefused) {
    // A scale of 0 would shrink every length in pixels to 0 metres, and a negative one would turn
    // lengths negative.
    for (const float scale : {0.0f, -0.1f}) {
        gamedata::RoomRecord r;
        r.name = "rm";
        r.physics = true;
        r.pixelsToMetres = scale;
        EXPECT_THROW(Load({Obj("A")}, {r}), DataFileError) << scale;
    }
}

// The room keeps its gravity as whole numbers: a float that has none (NaN,
// an infinity, 2^31 and more in size) refuses the room, physics world or
// not, as a scale that is not above 0 does; converting it was undefined.
TEST_F(Rooms, AGravityNoWholeNumberHoldsIsRefused) {
    const float inf = std::numeric_limits<float>::infinity();
    for (const bool physics : {true, false}) {
        // 2147483648 is 2^31, one more than the largest 32-bit integer. Its negative does fit and
        // is accepted further down.
        for (const float bad : {std::nanf(""), inf, -inf, 2147483648.0f, -2.658e36f}) {
            for (const bool y : {false, true}) {
                gamedata::RoomRecord r;
                r.name = "rm";
                r.physics = physics;
                (y ? r.gravityY : r.gravityX) = bad;
                try {
                    Load({Obj("A")}, {r});
                    // Reached only when Load did not throw, so a value that is let through is
                    // reported along with its size.
                    ADD_FAILURE() << "gravity " << bad << " loaded";
                } catch (const DataFileError& e) {
                    // The message has to name the axis that is bad, since just one of the two is
                    // damaged in each round.
                    EXPECT_NE(std::string(e.what()).find(std::string("room physics gravity ") + (y ? "y " : "x ")),
                              std::string::npos)
                        << e.what();
                    EXPECT_NE(std::string(e.what()).find("is not a number between -2147483648 and 2147483647"),
                              std::string::npos)
                        << e.what();
                }
            }
        }
    }
    gamedata::RoomRecord r;
    r.name = "rm";
    r.physics = true;
    // These are the outermost floats that still fit. -2^31 is exact, and floats just below 2^31
    // are 128 apart, so the largest is 2^31 - 128 = 2147483520.
    r.gravityX = -2147483648.0f;
    r.gravityY = 2147483520.0f;
    Load({Obj("A")}, {r});
    EXPECT_EQ(Room_Data(0)->m_physicsGravityX, INT32_MIN);
    EXPECT_EQ(Room_Data(0)->m_physicsGravityY, 2147483520);
}

TEST_F(Rooms, PhysicsViewsAndLayersOfARoom) {
    gamedata::RoomRecord r;
    r.name = "rm_phys";
    r.physics = true;
    r.gravityX = 9.8f;
    r.gravityY = -2.5f;
    gamedata::RoomView v;
    v.visible = true;
    v.xview = 16;
    r.views = {v};
    Load({Obj("A")}, {r});
    CRoom* tmpl = Room_Data(0);
    // The fraction is cut off towards zero: 9.8 becomes 9 and -2.5 becomes -2, not -3.
    EXPECT_EQ(tmpl->m_physicsGravityX, 9);
    EXPECT_EQ(tmpl->m_physicsGravityY, -2);
    ASSERT_NE(tmpl->m_pPhysicsWorld, nullptr);
    // The world is given the whole number the room keeps, not the 9.8 of the record.
    EXPECT_EQ(tmpl->m_pPhysicsWorld->GetGravity().x, 9.0f);
    CCamera* camera = g_CM.GetCamera(tmpl->m_Views[0]->cameraID);
    ASSERT_NE(camera, nullptr);
    EXPECT_EQ(camera->m_viewX, 16.0f);

    CRoom running;
    Run_Room = &running;
    running.Assign(tmpl, false, true);
    ASSERT_NE(running.m_pPhysicsWorld, nullptr);
    // The running room has a world and cameras of its own, so what happens in play does not alter
    // the template.
    EXPECT_NE(running.m_pPhysicsWorld, tmpl->m_pPhysicsWorld);
    EXPECT_EQ(running.m_pPhysicsWorld->GetGravity().y, -2.0f);
    EXPECT_NE(running.m_Views[0]->cameraID, tmpl->m_Views[0]->cameraID);  // a clone
    // Instances go onto a dynamic layer of their depth, and leave it when removed.
    CInstance* a = running.AddInstance(0.0f, 0.0f, -5, 0);
    CInstance* b = running.AddInstance(0.0f, 0.0f, -5, 0);
    CInstance* c = running.AddInstance(0.0f, 0.0f, 10, 0);
    EXPECT_TRUE(a->m_InstFlags & INSTANCE_ON_LAYER);
    EXPECT_EQ(a->i_layerid, b->i_layerid);
    EXPECT_NE(a->i_layerid, c->i_layerid);
    ASSERT_EQ(running.m_layerCount, 2);
    EXPECT_EQ(running.m_pLastLayer->m_depth, 10);  // deepest last
    CLayer* layer = CLayerManager::GetLayerFromID(&running, a->i_layerid);
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->m_elementCount, 2);
    CLayer* top = CLayerManager::AddLayer(&running, -100, false, "la_top");
    CInstance* onTop = running.AddInstance(1.0f, 1.0f, top, 0);
    EXPECT_EQ(onTop->i_layerid, top->m_id);
    // Placed by layer, the instance takes its depth from that layer.
    EXPECT_EQ(onTop->i_depth, -100.0f);
    const int made = room_maxid;
    // The missing layer has to be noticed before an id is taken, or each failed call would use one
    // up.
    EXPECT_EQ(running.AddInstance(1.0f, 1.0f, static_cast<CLayer*>(nullptr), 0), nullptr);
    EXPECT_EQ(room_maxid, made);  // no id handed out
    // Flag and count are set together, as RemoveMarked expects. Only a is marked, so b remains as
    // the layer's one element.
    a->m_InstFlags |= INSTANCE_REMOVED;
    CInstance::ms_markedCount = 1;
    running.RemoveMarked(false);
    EXPECT_EQ(layer->m_elementCount, 1);
    Run_Room = nullptr;
}

TEST_F(Rooms, DestroyingARoomRunsCleanUpOfItsOrdinaryInstances) {
    // The object has code for event 12, and g_runs records what was run, on which instance.
    Load({Obj("A", -1, {{12, 0, kCodeRecord}})});
    auto* room = new CRoom();
    CInstance* plain = room->AddInstance(0.0f, 0.0f, 0);
    CInstance* persistent = room->AddInstance(0.0f, 0.0f, 0);
    CInstance* notStarted = room->AddInstance(0.0f, 0.0f, 0);
    CInstance* removed = room->AddInstance(0.0f, 0.0f, 0);
    // Just one of the four may run the event: the others are persistent, already removed, or lack
    // the created flag.
    plain->m_InstFlags |= INSTANCE_CREATED;
    persistent->m_InstFlags |= INSTANCE_CREATED | INSTANCE_PERSISTENT;
    removed->m_InstFlags |= INSTANCE_CREATED | INSTANCE_REMOVED;
    (void)notStarted;
    // The id is kept because the instance no longer exists once the room is deleted.
    const int plainId = plain->i_id;
    delete room;
    ASSERT_EQ(g_runs.size(), 1u);
    EXPECT_EQ(g_runs[0].self, plainId);
    EXPECT_EQ(g_runs[0].type, 12);
    EXPECT_EQ(Run_Room, nullptr);
    EXPECT_EQ(CInstance::Find(plainId), nullptr);  // the room's instances go with it
}

TEST_F(Rooms, DestroyingARoomLeavesTheCarriedInstancesAlive) {
    Load({Obj("A")});
    auto* room = new CRoom();
    CInstance* carried = room->AddInstance(0.0f, 0.0f, 0);
    carried->m_InstFlags |= INSTANCE_PERSISTENT;
    const int id = carried->i_id;
    // The persistent flag is set and the instance is entered in the carry list, which here is a
    // local array that the globals point to for the length of the delete.
    CInstance* list[1] = {carried};
    // An earlier test of this program may have started a game, whose carry
    // list this borrows and gives back.
    CInstance** const savedList = persinst;
    const int savedCount = persnumb;
    persinst = list;
    persnumb = 1;
    delete room;
    persinst = savedList;
    persnumb = savedCount;
    // Detached from the room, not freed: it keeps its object and its lists.
    EXPECT_EQ(carried->m_pRoom, nullptr);
    // The id can no longer be looked up although the instance still exists, so from here on only
    // the pointer leads to it.
    EXPECT_EQ(CInstance::Find(id), nullptr);
    EXPECT_EQ(carried->m_pObject, Object_Data(0));
    EXPECT_EQ(Object_Data(0)->m_OwnInstances.m_Count, 1);
    // No room owns the instance any more, so the test frees it.
    delete carried;
}

TEST_F(Rooms, ClearingManagedInstancesTakesThemOffTheirLayers) {
    gamedata::ObjectRecord managed = Obj("M");
    managed.managed = true;
    Load({managed, Obj("Plain")});
    CRoom room;
    Run_Room = &room;
    CLayer* layer = CLayerManager::AddLayer(&room, 0, false, "la_units");
    // Object 1 is the plain one, and both instances share a layer, so the clearing has to pick out
    // the right element from the list.
    CInstance* kept = room.AddInstance(0.0f, 0.0f, layer, 1);
    room.AddInstance(0.0f, 0.0f, layer, 0);
    room.ClearManagedInstances();
    EXPECT_EQ(room.m_activeCount, 1);
    // Walking the list tests the links themselves, which a stored element count would not show.
    int elements = 0;
    for (CLayerElementBase* e = layer->m_pFirstElement; e; e = e->m_pNext) ++elements;
    EXPECT_EQ(elements, 1);  // only the plain instance's element is left
    // The lookup from instance id to layer element must still know the instance that stays.
    EXPECT_EQ(room.m_InstanceElementLookup.Find(kept->i_id) != nullptr, true);
    Run_Room = nullptr;
}

TEST_F(Rooms, WithObjIteratorTargets) {
    // Object 1 has object 0 as its parent; object 2 is related to neither.
    Load({Obj("P"), Obj("C", 0), Obj("Other")});
    CRoom room;
    Run_Room = &room;
    CInstance* p = room.AddInstance(0.0f, 0.0f, 0);
    CInstance* c = room.AddInstance(0.0f, 0.0f, 1);
    CInstance* o = room.AddInstance(0.0f, 0.0f, 2);
    // Gathers what the iterator yields, in order. The current object is read first and Next called
    // after it; a null marks the end, so a target without instances gives an empty list.
    auto collect = [](int target, CInstance* self, bool deact) {
        std::vector<ZVObjectBase*> out;
        WithObjIterator it(target, self, nullptr, deact);
        for (ZVObjectBase* x = *it; x; it.Next(), x = *it) out.push_back(x);
        return out;
    };
    // A parent object stands for its children too, while the child alone does not bring in the
    // parent.
    EXPECT_EQ(collect(0, nullptr, false), (std::vector<ZVObjectBase*>{p, c}));
    EXPECT_EQ(collect(1, nullptr, false), (std::vector<ZVObjectBase*>{c}));
    // -3 walks all the active instances of the room and -1 gives only self.
    EXPECT_EQ(collect(-3, nullptr, false), (std::vector<ZVObjectBase*>{p, c, o}));
    EXPECT_EQ(collect(-1, o, false), (std::vector<ZVObjectBase*>{o}));
    // A number that is an instance's id selects that single instance instead of an object.
    EXPECT_EQ(collect(int(c->i_id), nullptr, false), (std::vector<ZVObjectBase*>{c}));
    EXPECT_TRUE(collect(-4, nullptr, false).empty());
    // There is no object 99 and no instance 100999: an unknown target gives nothing and is not an
    // error.
    EXPECT_TRUE(collect(99, nullptr, false).empty());
    EXPECT_TRUE(collect(100999, nullptr, false).empty());
    // A deactivated child: only with the deactivated list.
    c->Deactivate();
    room.UpdateActive();
    // Set to 0 so that the deactivation above, already carried out by UpdateActive, does not pass
    // for a change still under way.
    g_InstanceActivateDeactiveCount = 0;
    EXPECT_EQ(collect(0, nullptr, false), (std::vector<ZVObjectBase*>{p}));
    EXPECT_EQ(collect(0, nullptr, true), (std::vector<ZVObjectBase*>{p, c}));
    // Being activated this step: yielded without the deactivated list.
    c->Activate();
    EXPECT_EQ(collect(0, nullptr, false), (std::vector<ZVObjectBase*>{p, c}));
    Run_Room = nullptr;
    // With no current room, even the target for all instances yields nothing.
    EXPECT_TRUE(collect(-3, nullptr, false).empty());
    g_InstanceActivateDeactiveCount = 0;
}

}  // namespace

// The saved records of views, instances and rooms: their byte layout where it
// matters, round trips, and refusal of damaged or cut records.
#include <cstring>
#include <string>
#include <vector>

#include "runtime/core/code/Exception.h"
#include "runtime/core/values/Array.h"
#include "runtime/core/values/RValue.h"
#include "runtime/core/values/String.h"
#include "runtime/data/Buffer.h"
#include "runtime/world/Instance.h"
#include "runtime/world/Object.h"
#include "runtime/world/Room.h"
#include "tests/runtime/world/WorldFixture.h"

namespace {

using SavedRecords = WorldTest;

// `at` is a byte offset, not a field index, and at + 4 must stay inside the written data, so
// callers check the size first. The copy avoids reading an int32_t through a byte pointer that may
// not be aligned for it.
int32_t WordAt(const IBuffer& b, int at) {
    int32_t v;
    std::memcpy(&v, b.Data() + at, 4);
    return v;
}

// A read view over the first `size` bytes of what a buffer holds.
std::vector<uint8_t> Bytes(const IBuffer& b, int size) { return {b.Data(), b.Data() + size}; }

// Offset of the path marker in an instance record: 44 four-byte fields before it.
constexpr int kPathMarker = 44 * 4;

// The record is 17 four-byte words. The words at bytes 4, 8 and 12 hold xview, yview and wview as
// integers, so 320.9 is stored as 320, while angle keeps its fraction and reads back as 12.5.
TEST_F(SavedRecords, AViewKeepsWholeNumbersOfItsRectangle) {
    CViewKT v;
    v.visible = true;
    v.xview = 10.75f;
    v.yview = -3.5f;  // toward zero: -3
    v.wview = 320.9f;
    v.angle = 12.5f;
    v.cameraID = 7;
    v.reserved = 42;
    IBuffer b(0, eBuffer_Format_Grow, 1);
    v.Serialise(&b);
    ASSERT_EQ(b.UsedSize(), 17 * 4);
    EXPECT_EQ(WordAt(b, 4), 10);
    EXPECT_EQ(WordAt(b, 8), -3);
    EXPECT_EQ(WordAt(b, 12), 320);

    CViewKT back;
    // Writing left the position behind the record, so the read has to start again from byte 0.
    b.Seek(0);
    ASSERT_TRUE(back.DeSerialise(&b));
    EXPECT_TRUE(back.visible);
    EXPECT_EQ(back.xview, 10.0f);
    EXPECT_EQ(back.yview, -3.0f);
    EXPECT_EQ(back.wview, 320.0f);
    EXPECT_EQ(back.angle, 12.5f);
    EXPECT_EQ(back.cameraID, 7);
    EXPECT_EQ(back.reserved, 42);

    // A cut record leaves the view untouched.
    auto cut = Bytes(b, 16 * 4);
    // Just the last of the 17 words is missing. A reader that stored fields as it went would
    // already have changed xview when it failed, so the default values 0 and -1 show that nothing
    // is taken over before the whole record is known to be there.
    IBuffer shortBuffer(cut.data(), int(cut.size()));
    CViewKT untouched;
    EXPECT_FALSE(untouched.DeSerialise(&shortBuffer));
    EXPECT_EQ(untouched.xview, 0.0f);
    EXPECT_EQ(untouched.cameraID, -1);
}

// Without path state 3 words follow the 44 fixed ones, 188 bytes in all. With it there are 16: the
// marker, 13 words of path state beginning with path_index, the layer id and the variable count,
// 240 bytes in all.
TEST_F(SavedRecords, AnInstanceWithoutPathStateWritesOneZero) {
    Load({Obj("A")});
    CInstance inst(5.0f, 6.0f, 100001, 0, false);
    IBuffer b(0, eBuffer_Format_Grow, 1);
    inst.Serialise(&b);
    EXPECT_EQ(b.UsedSize(), kPathMarker + 3 * 4);  // marker, layer id, no variables
    EXPECT_EQ(WordAt(b, kPathMarker), 0);

    // Asking for the path data is what gives the instance path state, so the same instance now
    // writes marker 1 instead of 0.
    inst.GetPathData()->path_index = 3;
    IBuffer withPath(0, eBuffer_Format_Grow, 1);
    inst.Serialise(&withPath);
    EXPECT_EQ(withPath.UsedSize(), kPathMarker + 16 * 4);
    EXPECT_EQ(WordAt(withPath, kPathMarker), 1);
    EXPECT_EQ(WordAt(withPath, kPathMarker + 4), 3);
}

TEST_F(SavedRecords, PathPositionsAreClampedOnReading) {
    Load({Obj("A")});
    struct Case {
        float saved, expected;
    };
    // One value above the range 0 to 1, one below it and one inside, which has to come back
    // unchanged.
    for (Case c : {Case{1.5f, 1.0f}, Case{-0.2f, 0.0f}, Case{0.25f, 0.25f}}) {
        SCOPED_TRACE(c.saved);
        CInstance inst(0, 0, 100001, 0, false);
        inst.GetPathData()->path_position = c.saved;
        inst.GetPathData()->path_positionprevious = c.saved;
        IBuffer b(0, eBuffer_Format_Grow, 1);
        inst.Serialise(&b);
        b.Seek(0);
        // A new instance has no path state, so the path data found after the read was made from
        // the record.
        CInstance back(0, 0, 0, 0, false);
        ASSERT_TRUE(back.DeSerialise(&b, false));
        ASSERT_NE(back.i_pathdata, nullptr);
        EXPECT_EQ(back.i_pathdata->path_position, c.expected);
        EXPECT_EQ(back.i_pathdata->path_positionprevious, c.expected);
    }
}

TEST_F(SavedRecords, AnInstanceRoundTripsItsStateAndVariables) {
    Load({Obj("A"), Obj("B")});
    CInstance inst(12.5f, -4.0f, 100007, 1, false);
    // Two of these flags describe the instance itself, timeline running and persistent, and come
    // back. The other two record a place in lists of the running game and must be dropped by the
    // read.
    inst.m_InstFlags |= INSTANCE_TIMELINE_RUNNING | INSTANCE_IN_TREE | INSTANCE_OBJECT_CHANGED | INSTANCE_PERSISTENT;
    // A cleared flag has to survive the round trip just as the set ones do.
    inst.m_InstFlags &= ~INSTANCE_VISIBLE;
    inst.i_imageblend = 0x123456;
    inst.i_imagealpha = 0.5f;
    inst.i_hspeed = 3.25f;
    inst.i_timer[11] = 90;
    inst.i_layerid = 17;
    // Timeline fields live in the path data too, so setting them is enough to make the record
    // carry that block, though no path is set.
    inst.GetPathData()->timeline_index = 2;
    inst.GetPathData()->timeline_speed = -1.5f;
    RValue number{};
    number.kind = KIND_NUMBER;
    number.val = 8.5;
    *inst.InternalGetZVVar(3) = number;
    // The slots in use, 3, 4 and 9, have gaps between them. Each variable is saved with its slot
    // number, so it returns to the same slot.
    RValue* text = inst.InternalGetZVVar(9);
    ZVCreateString(text, "notes");
    RValue* list = inst.InternalGetZVVar(4);
    list->kind = KIND_ARRAY;
    list->pRefArray = ARRAY_RefAlloc();
    // ARRAY_Grow takes the highest index wanted, not a length: 1 makes room for items 0 and 1, and
    // the length read back is 2.
    ARRAY_Grow(list->pRefArray, 1);
    list->pRefArray->m_items[0] = number;
    // A trailing undefined item still counts towards the length, so the reader may not drop it.
    list->pRefArray->m_items[1].kind = KIND_UNDEFINED;
    IBuffer b(0, eBuffer_Format_Grow, 1);
    inst.Serialise(&b);

    b.Seek(0);
    CInstance back(0, 0, 0, 0, false);
    back.m_InstFlags |= INSTANCE_ON_LAYER;  // its own: kept
    ASSERT_TRUE(back.DeSerialise(&b, false));
    // The reader must use up exactly what the writer produced, because a room's record holds
    // several instances and a leftover byte would shift whatever follows.
    EXPECT_EQ(b.Remaining(), 0);
    EXPECT_EQ(back.i_id, 100007);
    EXPECT_EQ(back.i_objectindex, 1);
    EXPECT_EQ(back.i_x, 12.5f);
    EXPECT_EQ(back.i_y, -4.0f);
    EXPECT_EQ(back.i_imageblend, 0x123456u);
    EXPECT_EQ(back.i_imagealpha, 0.5f);
    EXPECT_EQ(back.i_hspeed, 3.25f);
    EXPECT_EQ(back.i_timer[11], 90);
    // Timers that were not set keep -1 through the round trip, so one running timer does not
    // disturb its neighbours.
    EXPECT_EQ(back.i_timer[0], -1);
    EXPECT_EQ(back.i_layerid, 17);
    EXPECT_EQ(back.i_lastframecount, -1.0f);
    ASSERT_NE(back.i_pathdata, nullptr);
    EXPECT_EQ(back.i_pathdata->timeline_index, 2);
    EXPECT_EQ(back.i_pathdata->timeline_speed, -1.5f);
    EXPECT_TRUE(back.m_InstFlags & INSTANCE_TIMELINE_RUNNING);
    EXPECT_TRUE(back.m_InstFlags & INSTANCE_PERSISTENT);
    EXPECT_FALSE(back.m_InstFlags & INSTANCE_VISIBLE);
    EXPECT_TRUE(back.m_InstFlags & INSTANCE_ON_LAYER);
    // Places in running lists the new instance does not have are not taken over.
    EXPECT_FALSE(back.m_InstFlags & INSTANCE_IN_TREE);
    EXPECT_FALSE(back.m_InstFlags & INSTANCE_OBJECT_CHANGED);
    EXPECT_EQ(back.InternalGetZVVar(3)->val, 8.5);
    EXPECT_STREQ(RValueStringText(back.InternalGetZVVar(9)), "notes");
    RValue* listBack = back.InternalGetZVVar(4);
    // The kind is asserted before pRefArray is used, since that pointer means nothing in a value
    // of another kind.
    ASSERT_EQ(listBack->kind, uint32_t(KIND_ARRAY));
    ASSERT_EQ(listBack->pRefArray->m_length, 2);
    EXPECT_EQ(listBack->pRefArray->m_items[0].val, 8.5);
    // Unlinked, it is in no object list.
    EXPECT_EQ(Object_Data(1)->m_OwnInstances.m_Count, 0);
}

TEST_F(SavedRecords, AnObjectValueInASaveComesBackUndefined) {
    // A struct is saved as its kind word alone: there is no object to restore.
    Load({Obj("A")});
    CInstance inst(0, 0, 100001, 0, false);
    IBuffer b(0, eBuffer_Format_Grow, 1);
    inst.Serialise(&b);
    // Rewrite the variable count to 1 and append slot 2 with a bare struct kind.
    std::vector<uint8_t> bytes = Bytes(b, b.UsedSize());
    const int32_t one = 1, slot = 2, structKind = KIND_STRUCT;
    // An instance without variables ends its record with the variable count, so the last four
    // bytes are that count, here raised from 0 to 1.
    std::memcpy(bytes.data() + bytes.size() - 4, &one, 4);
    // Adds the slot word and the kind word, 8 bytes, with no value behind them. A reader that
    // expected one would run out of data and refuse the record.
    for (int32_t w : {slot, structKind}) bytes.insert(bytes.end(), (const uint8_t*)&w, (const uint8_t*)&w + 4);
    IBuffer view(bytes.data(), int(bytes.size()));
    CInstance back(0, 0, 0, 0, false);
    ASSERT_TRUE(back.DeSerialise(&view, false));
    EXPECT_EQ(back.InternalGetZVVar(2)->kind, uint32_t(KIND_UNDEFINED));
}

// A room with two active instances and one deactivated one, saved.
struct SavedRoom {
    std::vector<uint8_t> bytes;
    // In the order of creation: the first two are active, the third is deactivated.
    int ids[3];
};

// Objects 0 and 1 must be loaded before the call. The room ends with this function, so the bytes
// and the ids are all that a test has to compare with.
SavedRoom SaveThreeInstanceRoom() {
    CRoom room;
    room.m_pCaption = ZVStrDup("Week");
    room.m_width = 1024;
    room.m_persistent = true;
    room.m_Views[2]->xview = 10.75f;
    CInstance* a = room.AddInstance(1.0f, 2.0f, 0);
    CInstance* b = room.AddInstance(3.0f, 4.0f, 1);
    CInstance* c = room.AddInstance(5.0f, 6.0f, 1);
    c->SetDeactivated(true);
    c->Deactivate();
    // The lists are brought up to date before saving, because their split into two active and one
    // deactivated instance is what the reading tests check.
    room.UpdateActive();
    SavedRoom saved{{}, {a->i_id, b->i_id, c->i_id}};
    IBuffer buffer(0, eBuffer_Format_Grow, 1);
    room.Serialise(&buffer);
    saved.bytes = Bytes(buffer, buffer.UsedSize());
    return saved;
}

TEST_F(SavedRecords, ARoomKeepsItsActiveAndDeactivatedInstances) {
    Load({Obj("A"), Obj("B")});
    SavedRoom saved = SaveThreeInstanceRoom();
    // Counted after the save, so that whatever the saved room did to the map is already in the
    // number and a later change can come from the read alone.
    const int mapCount = CInstance::ms_ID2Instance.Count();

    IBuffer view(saved.bytes.data(), int(saved.bytes.size()));
    auto* room = new CRoom();
    ASSERT_TRUE(room->DeSerialise(&view, false));
    EXPECT_EQ(view.Remaining(), 0);
    EXPECT_STREQ(room->m_pCaption, "Week");
    EXPECT_EQ(room->m_width, 1024);
    EXPECT_TRUE(room->m_persistent);
    EXPECT_EQ(room->m_Views[2]->xview, 10.0f);
    ASSERT_EQ(room->m_activeCount, 2);
    ASSERT_EQ(room->m_deactiveCount, 1);
    // The active list keeps its order: the instance made first is first again.
    EXPECT_EQ(room->m_pFirstActive->i_id, saved.ids[0]);
    EXPECT_EQ(room->m_pLastActive->i_id, saved.ids[1]);
    CInstance* deact = room->m_pFirstDeactive;
    EXPECT_EQ(deact->i_id, saved.ids[2]);
    EXPECT_TRUE(deact->m_InstFlags & INSTANCE_IN_DEACTIVATED_LIST);
    EXPECT_FALSE(room->m_pFirstActive->m_InstFlags & INSTANCE_IN_DEACTIVATED_LIST);
    // Read without linking: nothing of the running game knows the new instances.
    EXPECT_EQ(CInstance::ms_ID2Instance.Count(), mapCount);
    // Two of the three saved instances are of object 1, yet its list stays empty.
    EXPECT_EQ(Object_Data(1)->m_OwnInstances.m_Count, 0);
    // The instances are discarded before the room is deleted, and the empty g_runs afterwards
    // shows that neither step ran an event.
    room->DiscardInstances();
    delete room;
    EXPECT_TRUE(g_runs.empty());  // thrown away without any event
}

TEST_F(SavedRecords, ALinkedRoomEntersItsInstancesInTheRunningLists) {
    Load({Obj("A"), Obj("B")});
    SavedRoom saved = SaveThreeInstanceRoom();
    IBuffer view(saved.bytes.data(), int(saved.bytes.size()));
    CRoom room;
    ASSERT_TRUE(room.DeSerialise(&view, true));
    // Comparing pointers shows that the id leads to the instance just read. The deactivated one
    // can be found by its id as well, although it is not in its object's list.
    EXPECT_EQ(CInstance::Find(saved.ids[0]), room.m_pFirstActive);
    EXPECT_EQ(CInstance::Find(saved.ids[2]), room.m_pFirstDeactive);
    // Only the active instance of B joins B's list.
    EXPECT_EQ(Object_Data(1)->m_OwnInstances.m_Count, 1);
    room.DiscardInstances();
}

TEST_F(SavedRecords, ACutOrInflatedRoomIsRefusedWithoutTouchingTheGame) {
    Load({Obj("A"), Obj("B")});
    SavedRoom saved = SaveThreeInstanceRoom();
    const int mapCount = CInstance::ms_ID2Instance.Count();
    // Steps of 3 against four-byte words make the cuts fall at each offset within a word: 0, 3, 6
    // and 9 leave 0, 3, 2 and 1 bytes over. The full size is not among them.
    for (size_t cut = 0; cut < saved.bytes.size(); cut += 3) {
        SCOPED_TRACE(cut);
        IBuffer view(saved.bytes.data(), int(cut));
        auto* room = new CRoom();
        EXPECT_FALSE(room->DeSerialise(&view, false));
        // A cut late in the record may come after some instances were already made, so they are
        // thrown away before the room is deleted.
        room->DiscardInstances();
        delete room;
        EXPECT_EQ(CInstance::ms_ID2Instance.Count(), mapCount);
        EXPECT_EQ(Object_Data(1)->m_OwnInstances.m_Count, 0);
    }
    // Counts no buffer of this size can hold, in an empty room's record that
    // ends with its layer, active and deactivated counts.
    CRoom empty;
    IBuffer emptyBuffer(0, eBuffer_Format_Grow, 1);
    empty.Serialise(&emptyBuffer);
    const std::vector<uint8_t> base = Bytes(emptyBuffer, emptyBuffer.UsedSize());
    for (int fromEnd : {12, 8, 4}) {
        SCOPED_TRACE(fromEnd);
        // A fresh copy for each round leaves the other two counts intact, so each count is tested
        // by itself.
        std::vector<uint8_t> huge = base;
        // The largest int32_t is positive, so a test for negative counts would let it pass. The
        // reader has to compare the count with the bytes that are left.
        const int32_t tooMany = 0x7FFFFFFF;
        std::memcpy(huge.data() + huge.size() - size_t(fromEnd), &tooMany, 4);
        IBuffer view(huge.data(), int(huge.size()));
        CRoom room;
        EXPECT_FALSE(room.DeSerialise(&view, false));
        EXPECT_EQ(room.m_activeCount + room.m_deactiveCount, 0);  // refused before making anything
    }
}

TEST_F(SavedRecords, SavingAPhysicsRoomIsAnError) {
    CRoom room;
    room.m_physicsWorld = true;
    IBuffer b(0, eBuffer_Format_Grow, 1);
    // If nothing is thrown the message stays empty and the comparison at the end fails.
    std::string message;
    try {
        room.Serialise(&b);
    } catch (const ZVKTLException& e) {
        message = e.message();
    }
    EXPECT_EQ(message, "ERROR: game_save unavailable for rooms using physics");
}

}  // namespace

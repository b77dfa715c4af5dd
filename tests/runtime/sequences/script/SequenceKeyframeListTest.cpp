// The keyframe lists scripts read and write: a track's "keyframes" and a
// sequence's event keyframes, whole or by index, and who owns a keyframe
// that enters or leaves a store.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/core/objects/SharedPrototype.h"
#include "runtime/core/support/Error.h"
#include "runtime/core/values/Array.h"
#include "runtime/core/values/ZVRValue.h"
#include "runtime/sequences/SequenceEvents.h"
#include "runtime/sequences/SequenceKeys.h"
#include "runtime/sequences/SequenceManager.h"
#include "runtime/sequences/SequenceScript.h"
#include "runtime/sequences/SequenceTracks.h"
#include "runtime/sequences/script/SequenceKeyframeList.h"
#include "runtime/sprites/Sprite.h"
#include "tests/runtime/sequences/script/AccessorCall.h"
#include "tests/support/builtins/BuiltinCall.h"
#include "tests/support/core/MadeValues.h"

namespace {

using namespace builtincall;
using seqtest::Access;
using seqtest::Accessor;
using seqtest::kWhole;

RValue Struct(ZVObjectBase* obj) { return madevalues::StructOf(obj); }

// The keys of a store, in order.
std::vector<float> Keys(const CKeyFrameStoreBase* store) {
    // A null store gives an empty list, so a missing store and an empty one look the same here.
    // Tests that care about the difference check the pointer.
    std::vector<float> keys;
    for (int32_t i = 0; store && i < store->Count(); ++i) keys.push_back(store->At(i)->m_key);
    return keys;
}

// Makes keyframes through their script objects, called faces here, and passes them through the
// "keyframes" accessors. A keyframe outside any store belongs to its face; m_pStore tells which
// store, if any, holds it.
class SequenceKeyframeList : public BuiltinCallTest {
protected:
    void SetUp() override {
        BuiltinCallTest::SetUp();
        // Prototypes left from an earlier test would refer to objects of a runtime that is gone,
        // so they are dropped before anything is made.
        SequenceScript_ForgetPrototypes();
    }
    void TearDown() override {
        FINALIZE_Sequence_Main();
        // The prototypes made here go with this test's objects.
        SequenceScript_ForgetPrototypes();
        BuiltinCallTest::TearDown();
    }
    // Makes a keyframe of length 1 that is in no store yet. The type matters: a list accepts
    // keyframes of its own type and refuses others.
    CKeyframeObject* KeyframeAt(float key, int32_t type = SEQ_TRACK_GRAPHIC) {
        CKeyframeObject* k = Sequence_NewKeyframeObject(type);
        k->m_pKeyframe->m_key = key;
        k->m_pKeyframe->m_length = 1;
        return k;
    }
    // Gives the error that was raised, or an empty string when none was. An empty string doesn't
    // prove that anything was stored, since a plain number written whole is ignored without an
    // error.
    std::string WriteKeyframes(CSequenceTrackObject* track, RValue value, int64_t index = kWhole) {
        return Access(SequenceTrack_prop_SetKeyframes, track, &value, index);
    }
    // The result is handed to Keep, so tests don't free it, even when the getter raised and `out`
    // was never filled in.
    RValue ReadKeyframes(CSequenceTrackObject* track, int64_t index = kWhole, std::string* error = nullptr) {
        RValue out{};
        const std::string e = Access(SequenceTrack_prop_GetKeyframes, track, nullptr, index, &out);
        if (error) *error = e;
        return Keep(out);
    }
};

// Writing an array replaces the store's whole content and sorts it by key: 6, 2, 4 is read back as
// 2, 4, 6.
TEST_F(SequenceKeyframeList, AWholeListIsInstalledInKeyOrderWithOneKeyframePerKey) {
    CSequenceTrackObject* track = Sequence_NewTrackObject(SEQ_TRACK_GRAPHIC);
    CKeyframeObject* k6 = KeyframeAt(6);
    CKeyframeObject* k2 = KeyframeAt(2);
    CKeyframeObject* k4 = KeyframeAt(4);
    EXPECT_EQ(WriteKeyframes(track, Array({Struct(k6), Struct(k2), Struct(k4)})), "");
    const CKeyFrameStoreBase* store = track->m_pTrack->getKeyframes();
    EXPECT_EQ(Keys(store), (std::vector<float>{2, 4, 6}));
    RValue read = ReadKeyframes(track);
    ASSERT_EQ(KIND_OF(&read), KIND_ARRAY);
    ASSERT_EQ(read.pRefArray->m_length, 3);
    EXPECT_EQ(read.pRefArray->m_items[0].pObj, k2);  // the faces themselves
    EXPECT_EQ(read.pRefArray->m_items[2].pObj, k6);
    // Looks each keyframe up half a frame after its start, which falls within its length of 1:
    // frame 4.5 has to find the one at 4. This would fail if the list were sorted but the lookup
    // by frame were not updated to match.
    for (const float key : {2.0f, 4.0f, 6.0f}) {
        const Keyframe* found = store->At(store->GetKeyframeIndexAtFrame(key + 0.5f, 10));
        ASSERT_NE(found, nullptr) << key;
        EXPECT_EQ(found->m_key, key);
    }

    // Of equal keys the first stays; the other is its face's again, and k6,
    // left out, too.
    CKeyframeObject* a = KeyframeAt(3);
    CKeyframeObject* b = KeyframeAt(3);
    EXPECT_EQ(WriteKeyframes(track, Array({Struct(a), Struct(b), Struct(k2)})), "");
    // Three keyframes went in but two remain, as a and b share key 3. Position 1 must hold a, the
    // earlier of the two in the array.
    EXPECT_EQ(Keys(store), (std::vector<float>{2, 3}));
    EXPECT_EQ(store->At(1), a->m_pKeyframe);
    EXPECT_EQ(b->m_pKeyframe->m_pStore, nullptr);
    // The keyframe must outlive its removal from the store, because the script can still hold its
    // face and put it back.
    ASSERT_NE(k6->m_pKeyframe, nullptr);
    EXPECT_EQ(k6->m_pKeyframe->m_pStore, nullptr);
}

// Each case starts from a store holding just the keyframe at 1 and must leave it so. In the first
// case a valid keyframe comes before the bad entry, so entries have to be checked before any is
// installed.
TEST_F(SequenceKeyframeList, RefusedWritesChangeNothing) {
    CSequenceTrackObject* track = Sequence_NewTrackObject(SEQ_TRACK_GRAPHIC);
    CKeyframeObject* k1 = KeyframeAt(1);
    EXPECT_EQ(WriteKeyframes(track, Array({Struct(k1)})), "");
    const CKeyFrameStoreBase* store = track->m_pTrack->getKeyframes();
    // An index of kWhole writes the whole property. The store has one keyframe, so index 1 would
    // append and index 2 is the first that is refused.
    struct Case {
        const char* what;
        RValue value;
        int64_t index;
        const char* error;
    } cases[] = {
        {"entry not a keyframe", Array({Struct(KeyframeAt(5)), Num(3)}), kWhole,
         "Invalid value found in keyframe array passed to keyframes property"},
        {"keyframe of another type", Array({Struct(KeyframeAt(5, SEQ_TRACK_AUDIO))}), kWhole,
         "Invalid value found in keyframe array passed to keyframes property"},
        {"index past the end", Struct(KeyframeAt(5)), 2,
         "Array index 2 passed to keyframes property is invalid\nYou can only overwrite an existing entry or add a "
         "new one just following the existing entries"},
        {"indexed non-keyframe", Num(1), 0, "Parameter passed to keyframes property is not a keyframe"},
        {"a number whole", Num(4), kWhole, ""},
    };
    // The cases share one store, so a write that wrongly went through would also fail the cases
    // after it.
    for (Case& c : cases) {
        EXPECT_EQ(WriteKeyframes(track, c.value, c.index), c.error) << c.what;
        EXPECT_EQ(Keys(store), (std::vector<float>{1})) << c.what;
    }
    std::string error;
    ReadKeyframes(track, 1, &error);
    EXPECT_EQ(error, "trying to access index 1 from an array with 1 elements");
}

// An indexed write replaces the keyframe at that position, or appends when the index equals the
// count. A keyframe is in one store at a time, so writing it to another track moves it.
TEST_F(SequenceKeyframeList, IndexedWritesReplaceOrAppendAndMoveKeyframesBetweenStores) {
    CSequenceTrackObject* first = Sequence_NewTrackObject(SEQ_TRACK_GRAPHIC);
    CSequenceTrackObject* second = Sequence_NewTrackObject(SEQ_TRACK_GRAPHIC);
    CKeyframeObject* k1 = KeyframeAt(1);
    CKeyframeObject* k2 = KeyframeAt(2);
    EXPECT_EQ(WriteKeyframes(first, Struct(k1), 0), "");  // index 0 of an empty store appends
    EXPECT_EQ(WriteKeyframes(first, Struct(k2), 1), "");
    EXPECT_EQ(Keys(first->m_pTrack->getKeyframes()), (std::vector<float>{1, 2}));
    // Two appends leave a capacity of exactly 2, so the store grows by what it needs and keeps no
    // spare room.
    EXPECT_EQ(first->m_pTrack->getKeyframes()->Capacity(), 2);

    // Moving k2 to the other track takes it off the first.
    EXPECT_EQ(WriteKeyframes(second, Struct(k2), 0), "");
    EXPECT_EQ(Keys(first->m_pTrack->getKeyframes()), (std::vector<float>{1}));
    // The back pointer has to follow the move; the first track's list has already been checked to
    // have lost k2.
    EXPECT_EQ(k2->m_pKeyframe->m_pStore, second->m_pTrack->getKeyframes());
    // Replacing k1 leaves it to its face.
    EXPECT_EQ(WriteKeyframes(first, Struct(KeyframeAt(9)), 0), "");
    EXPECT_EQ(Keys(first->m_pTrack->getKeyframes()), (std::vector<float>{9}));
    EXPECT_EQ(k1->m_pKeyframe->m_pStore, nullptr);
}

// Reading and writing a linked track acts on the store of the track it leads to, and the linked
// track gets no store of its own.
TEST_F(SequenceKeyframeList, ALinkedTrackUsesTheKeyframesAtTheEndOfItsChain) {
    CSequenceTrackObject* linked = Sequence_NewTrackObject(SEQ_TRACK_GRAPHIC);
    CSequenceTrackObject* target = Sequence_NewTrackObject(SEQ_TRACK_GRAPHIC);
    // The link names the target by its track id, not by pointer.
    linked->m_pTrack->SetTag(new TagLink(target->m_pTrack->m_trackID));
    EXPECT_EQ(WriteKeyframes(linked, Array({Struct(KeyframeAt(4))})), "");
    EXPECT_EQ(Keys(target->m_pTrack->m_pKeyframes), (std::vector<float>{4}));
    EXPECT_EQ(linked->m_pTrack->m_pKeyframes, nullptr);
    RValue read = ReadKeyframes(linked);
    ASSERT_EQ(KIND_OF(&read), KIND_ARRAY);
    EXPECT_EQ(read.pRefArray->m_length, 1);

    // A track of a type without keyframes has no store.
    CSequenceTrackObject* group = Sequence_NewTrackObject(SEQ_TRACK_GROUP);
    RValue none = ReadKeyframes(group);
    // Without a store the read gives -1 instead of an empty array, while a write raises an error
    // even for an empty array.
    EXPECT_DOUBLE_EQ(REAL_RValue(&none), -1);
    EXPECT_EQ(WriteKeyframes(group, Array({})), "Track data is corrupted");
}

// Moment and message keyframes are kept in two separate stores of the sequence, each with its own
// accessor pair. A fresh sequence reads as an empty array, not as -1.
TEST_F(SequenceKeyframeList, ASequenceShowsItsEventKeyframes) {
    CSequence* sequence = g_SequenceManager.GetNewSequence();
    ZVObjectBase* face = g_SequenceManager.GetSequenceObject(sequence->m_id);
    ASSERT_NE(face, nullptr);
    RValue out{};
    EXPECT_EQ(Access(Sequence_prop_GetMomentKeyframes, face, nullptr, kWhole, &out), "");
    Keep(out);
    ASSERT_EQ(KIND_OF(&out), KIND_ARRAY);
    EXPECT_EQ(out.pRefArray->m_length, 0);

    // Kept by the fixture because the same array is written twice, first to the property that
    // accepts it and then to the one that must refuse it.
    RValue moments = Keep(Array({Struct(KeyframeAt(8, SEQ_KEYS_MOMENT_EVENT))}));
    EXPECT_EQ(Access(Sequence_prop_SetMomentKeyframes, face, &moments, kWhole), "");
    EXPECT_EQ(Keys(Sequence_MomentEvents(sequence)), (std::vector<float>{8}));
    // The array holds a moment keyframe, whose type doesn't fit the message store. The error names
    // the property that was written.
    EXPECT_EQ(Access(Sequence_prop_SetMessageEventKeyframes, face, &moments, kWhole),
              "Invalid value found in keyframe array passed to messageEventKeyframes property");
    EXPECT_EQ(Sequence_MessageEvents(sequence)->Count(), 0);
    RValue number = Num(3);
    // Index 0 would be a valid place to write, so the refusal comes from the value being a number.
    EXPECT_EQ(Access(Sequence_prop_SetMomentKeyframes, face, &number, 0),
              "Parameter passed to momentKeyframes property is not a keyframe");
}

// A store's own face: "keyframes" through the class's shared prototype.
TEST_F(SequenceKeyframeList, AStoreFaceReadsAndReplacesItsListButNotOneElement) {
    CSequenceTrackObject* track = Sequence_NewTrackObject(SEQ_TRACK_GRAPHIC);
    // The face is made for the track's own store, so writes through it can be checked directly on
    // `store`.
    CKeyFrameStoreBase* store = track->m_pTrack->Keys();
    CKeyframeStoreObject* face = Sequence_StoreFace(store, SEQ_TRACK_GRAPHIC);
    ASSERT_NE(face->m_pPrototype, nullptr);
    EXPECT_STREQ(face->m_pPrototype->m_className, "SequenceKeyframeStorePrototype");
    int count = 0;
    const SharedPrototypeProperty* props = SequenceKeyframeStore_Properties(&count);
    // Asserted, because props[0] is used for the name and for both accessors below.
    ASSERT_EQ(count, 1);
    EXPECT_STREQ(props[0].name, "keyframes");
    // The accessors come from the table and are cast back to the signature that Access calls.
    const auto get = reinterpret_cast<Accessor>(props[0].getter);
    const auto set = reinterpret_cast<Accessor>(props[0].setter);

    RValue list = Keep(Array({Struct(KeyframeAt(6)), Struct(KeyframeAt(2)), Struct(KeyframeAt(4))}));
    EXPECT_EQ(Access(set, face, &list, kWhole), "");
    EXPECT_EQ(Keys(store), (std::vector<float>{2, 4, 6}));
    RValue out{};
    EXPECT_EQ(Access(get, face, nullptr, kWhole, &out), "");
    Keep(out);
    ASSERT_EQ(KIND_OF(&out), KIND_ARRAY);
    EXPECT_EQ(out.pRefArray->m_length, 3);
    RValue one{};
    EXPECT_EQ(Access(get, face, nullptr, 1, &one), "");
    Keep(one);
    ASSERT_EQ(KIND_OF(&one), KIND_STRUCT);
    // The single element read is the face of the keyframe in the store, found by its position
    // after sorting: index 1 is the one at key 4.
    EXPECT_EQ(static_cast<CKeyframeObject*>(one.pObj)->m_pKeyframe, store->At(1));
    EXPECT_EQ(Access(get, face, nullptr, 3), "trying to access index 3 from an array with 3 elements");

    // One element is never written, even over an existing keyframe.
    RValue k9 = Struct(KeyframeAt(9));
    // The track's property accepts this kind of write. Here it is refused although index 0 exists
    // and k9 has the right type.
    EXPECT_EQ(Access(set, face, &k9, 0), "Can't currently set an individual element of the keyframes property");
    RValue bad = Keep(Array({Struct(KeyframeAt(1)), Num(5)}));
    EXPECT_EQ(Access(set, face, &bad, kWhole), "Invalid value found in keyframe array passed to keyframes property");
    RValue number = Num(3);
    EXPECT_EQ(Access(set, face, &number, kWhole), "");  // not an array: nothing changes
    // Checked once after all three writes: the indexed one, the array with a bad entry and the
    // plain number must each have left the list alone.
    EXPECT_EQ(Keys(store), (std::vector<float>{2, 4, 6}));
}

}  // namespace

// The "tracks" property of sequences and tracks: reads, indexed writes and
// whole-list writes, and who owns a track that leaves a list.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/core/gc/GCGeneration.h"
#include "runtime/core/gc/GCObjectContainer.h"
#include "runtime/core/gc/GarbageCollector.h"
#include "runtime/core/support/Error.h"
#include "runtime/core/values/Array.h"
#include "runtime/core/values/ZVRValue.h"
#include "runtime/sequences/SequenceKeys.h"
#include "runtime/sequences/SequenceManager.h"
#include "runtime/sequences/SequenceParameterTracks.h"
#include "runtime/sequences/SequenceScript.h"
#include "runtime/sequences/SequenceTracks.h"
#include "runtime/sequences/script/SequenceTrackList.h"
#include "runtime/sprites/Sprite.h"
#include "tests/runtime/sequences/script/AccessorCall.h"
#include "tests/support/builtins/BuiltinCall.h"

namespace {

using namespace builtincall;
using seqtest::Access;
using seqtest::Accessor;
using seqtest::kWhole;

RValue Face(CSequenceTrackObject* face) {
    RValue v{};
    v.kind = KIND_STRUCT;
    v.pObj = face;
    return v;
}

// The tracks of a list, first to last.
std::vector<const CSequenceBaseTrack*> ListOf(const CSequenceBaseTrack* first) {
    std::vector<const CSequenceBaseTrack*> out;
    for (; first; first = first->m_pNext) out.push_back(first);
    return out;
}

// A full collection with the global object and container as roots: every
// face no script value holds is freed.
void Collect() {
    CGCGeneration& oldest = g_GCGens[GC_NUM_GENERATIONS - 1];
    std::vector<ZVObjectBase*> added;
    for (ZVObjectBase* o : {g_pGlobal, static_cast<ZVObjectBase*>(g_pGCObjectContainer)})
        if (o && !oldest.IsRoot(o)) {
            oldest.InsertRoot(o);
            added.push_back(o);
        }
    IncrementalMarkAndSweep();
    for (ZVObjectBase* o : added) oldest.RemoveRoot(o);
}

class SequenceTrackList : public BuiltinCallTest {
protected:
    void SetUp() override {
        BuiltinCallTest::SetUp();
        // Prototypes another test made are not in this test's container.
        SequenceScript_ForgetPrototypes();
        m_savedCollection = g_fGarbageCollection;
        g_fGarbageCollection = true;
        // The sequence's face is a global object: it needs a container to
        // stay in, kept for the later tests (prototypes join it too).
        if (!g_pGCObjectContainer) g_pGCObjectContainer = new GCObjectContainer();
        sequence = g_SequenceManager.GetNewSequence();
        face = g_SequenceManager.GetSequenceObject(sequence->m_id);
        for (auto*& t : tracks) t = Sequence_NewTrackObject(SEQ_TRACK_GRAPHIC);
    }
    void TearDown() override {
        // The faces go with the collection after the test; those that still
        // own their tracks free them.
        FINALIZE_Sequence_Main();
        g_fGarbageCollection = m_savedCollection;
        BuiltinCallTest::TearDown();
    }
    std::string SetWhole(ZVObjectBase* owner, Accessor setter, std::vector<CSequenceTrackObject*> items) {
        std::vector<RValue> values;
        for (auto* t : items) values.push_back(Face(t));
        RValue array = Array(values);
        const std::string error = Access(setter, owner, &array, kWhole);
        FREE_RValue(&array);
        return error;
    }
    // What the whole read gives, as the tracks the faces hold.
    std::vector<const CSequenceBaseTrack*> ReadWhole(ZVObjectBase* owner, Accessor getter) {
        RValue r{};
        EXPECT_EQ(Access(getter, owner, nullptr, kWhole, &r), "");
        std::vector<const CSequenceBaseTrack*> out;
        if (KIND_OF(&r) == KIND_ARRAY)
            for (int32_t i = 0; i < r.pRefArray->m_length; ++i)
                out.push_back(static_cast<CSequenceTrackObject*>(r.pRefArray->m_items[i].pObj)->m_pTrack);
        FREE_RValue(&r);
        return out;
    }
    CSequence* sequence = nullptr;
    ZVObjectBase* face = nullptr;
    CSequenceTrackObject* tracks[3] = {};
    bool m_savedCollection = false;
};

TEST_F(SequenceTrackList, AnEmptyListReadsAsAnEmptyArrayAndItsIndexZeroRaises) {
    EXPECT_TRUE(ReadWhole(face, Sequence_prop_GetTracks).empty());
    EXPECT_EQ(Access(Sequence_prop_GetTracks, face, nullptr, 0),
              "trying to access index 0 from an array with 0 elements");
}

TEST_F(SequenceTrackList, AnIndexedWriteAppendsAtTheCountAndRefusesBeyondIt) {
    const RValue a = Face(tracks[0]), b = Face(tracks[1]), c = Face(tracks[2]);
    EXPECT_EQ(Access(Sequence_prop_SetTracks, face, &a, 0), "");
    EXPECT_EQ(Access(Sequence_prop_SetTracks, face, &b, 1), "");
    EXPECT_EQ(Access(Sequence_prop_SetTracks, face, &c, 3),
              "Array index 3 passed to tracks property is invalid\nYou can only overwrite an existing entry or add a "
              "new one just following the existing entries");
    EXPECT_EQ(Access(Sequence_prop_SetTracks, face, &c, -1).substr(0, 15), "Array index -1 ");
    const RValue number = Num(4);
    EXPECT_EQ(Access(Sequence_prop_SetTracks, face, &number, 0), "Parameter passed to tracks property is not a track");
    const std::vector<const CSequenceBaseTrack*> two = {tracks[0]->m_pTrack, tracks[1]->m_pTrack};
    EXPECT_EQ(ListOf(sequence->m_pTracks), two);
    EXPECT_EQ(tracks[1]->m_pTrack->m_pParentSequence, sequence);

    // Index 1 replaces b with c; b leaves detached, still held by its face.
    EXPECT_EQ(Access(Sequence_prop_SetTracks, face, &c, 1), "");
    const std::vector<const CSequenceBaseTrack*> replaced = {tracks[0]->m_pTrack, tracks[2]->m_pTrack};
    EXPECT_EQ(ListOf(sequence->m_pTracks), replaced);
    ASSERT_NE(tracks[1]->m_pTrack, nullptr);
    EXPECT_EQ(tracks[1]->m_pTrack->m_pParentSequence, nullptr);

    RValue one{};
    EXPECT_EQ(Access(Sequence_prop_GetTracks, face, nullptr, 1, &one), "");
    EXPECT_EQ(one.pObj, tracks[2]);  // the one face of the track, not a copy
}

TEST_F(SequenceTrackList, AWholeWriteOrdersASequencesListBackwardsAndATracksForwards) {
    EXPECT_EQ(SetWhole(face, Sequence_prop_SetTracks, {tracks[0], tracks[1], tracks[2]}), "");
    const std::vector<const CSequenceBaseTrack*> backwards = {tracks[2]->m_pTrack, tracks[1]->m_pTrack,
                                                              tracks[0]->m_pTrack};
    EXPECT_EQ(ReadWhole(face, Sequence_prop_GetTracks), backwards);

    CSequenceTrackObject* group = Sequence_NewTrackObject(SEQ_TRACK_GROUP);
    EXPECT_EQ(SetWhole(group, SequenceTrack_prop_SetTracks, {tracks[0], tracks[1], tracks[2]}), "");
    const std::vector<const CSequenceBaseTrack*> forwards = {tracks[0]->m_pTrack, tracks[1]->m_pTrack,
                                                             tracks[2]->m_pTrack};
    EXPECT_EQ(ReadWhole(group, SequenceTrack_prop_GetTracks), forwards);
    // They moved: the sequence's list is empty now.
    EXPECT_EQ(sequence->m_pTracks, nullptr);
    EXPECT_EQ(tracks[0]->m_pTrack->m_pParentTrack, group->m_pTrack);
}

TEST_F(SequenceTrackList, RefusedWholeWritesChangeNothing) {
    EXPECT_EQ(SetWhole(face, Sequence_prop_SetTracks, {tracks[0]}), "");
    const std::vector<const CSequenceBaseTrack*> before = ListOf(sequence->m_pTracks);

    RValue mixed = Array({Face(tracks[1]), Num(3)});
    EXPECT_EQ(Access(Sequence_prop_SetTracks, face, &mixed, kWhole),
              "Entry 1 in array passed to tracks property is not a track");
    FREE_RValue(&mixed);
    const RValue number = Num(3);
    EXPECT_EQ(Access(Sequence_prop_SetTracks, face, &number, kWhole), "");  // not an array: ignored
    EXPECT_EQ(ListOf(sequence->m_pTracks), before);

    // A track cannot take its own owner.
    CSequenceTrackObject* group = Sequence_NewTrackObject(SEQ_TRACK_GROUP);
    const RValue g = Face(group);
    EXPECT_EQ(Access(SequenceTrack_prop_SetTracks, tracks[0], &g, 0), "");
    EXPECT_EQ(SetWhole(group, SequenceTrack_prop_SetTracks, {tracks[0]}), "Sequence track has invalid parent");
    EXPECT_EQ(group->m_pTrack->m_pParentTrack, tracks[0]->m_pTrack);
    EXPECT_EQ(tracks[0]->m_pTrack->m_pChildren, group->m_pTrack);
}

TEST_F(SequenceTrackList, AnIndexedWriteMovesATrackFromAnotherSequence) {
    CSequence* other = g_SequenceManager.GetNewSequence();
    ZVObjectBase* otherFace = g_SequenceManager.GetSequenceObject(other->m_id);
    EXPECT_EQ(SetWhole(face, Sequence_prop_SetTracks, {tracks[0], tracks[1]}), "");
    const RValue b = Face(tracks[1]);
    EXPECT_EQ(Access(Sequence_prop_SetTracks, otherFace, &b, 0), "");
    EXPECT_EQ(ListOf(sequence->m_pTracks), std::vector<const CSequenceBaseTrack*>{tracks[0]->m_pTrack});
    EXPECT_EQ(ListOf(other->m_pTracks), std::vector<const CSequenceBaseTrack*>{tracks[1]->m_pTrack});
    EXPECT_EQ(tracks[1]->m_pTrack->m_pParentSequence, other);
}

TEST_F(SequenceTrackList, TracksLeftOutGoToTheCollectorOrAtOnceWhenItIsOff) {
    EXPECT_EQ(SetWhole(face, Sequence_prop_SetTracks, {tracks[0], tracks[1]}), "");
    // A track in the list with no face yet gets one on reading.
    CSequenceBaseTrack* bare = Sequence_AddTrack(sequence, Sequence_NewTrack(SEQ_TRACK_GRAPHIC), true);
    EXPECT_EQ(ReadWhole(face, Sequence_prop_GetTracks).size(), 3u);

    EXPECT_EQ(SetWhole(face, Sequence_prop_SetTracks, {tracks[0]}), "");
    ASSERT_NE(tracks[1]->m_pTrack, nullptr);  // collector on: its face owns it now
    EXPECT_EQ(tracks[1]->m_pTrack->m_pParentSequence, nullptr);
    EXPECT_EQ(ListOf(sequence->m_pTracks), std::vector<const CSequenceBaseTrack*>{tracks[0]->m_pTrack});
    EXPECT_EQ(Sequence_FindTrack(bare->m_trackID), bare);  // kept alive by its new face

    g_fGarbageCollection = false;
    EXPECT_EQ(SetWhole(face, Sequence_prop_SetTracks, {tracks[1]}), "");
    EXPECT_EQ(tracks[0]->m_pTrack, nullptr);  // destroyed; its face lets go
    EXPECT_EQ(ListOf(sequence->m_pTracks), std::vector<const CSequenceBaseTrack*>{tracks[1]->m_pTrack});
}

TEST_F(SequenceTrackList, ACollectedFaceFreesItsTrackOnlyWhileTheTrackIsInNoList) {
    CSequenceTrackObject* group = Sequence_NewTrackObject(SEQ_TRACK_GROUP);
    const int32_t listed = tracks[0]->m_pTrack->m_trackID;
    const int32_t underGroup = tracks[1]->m_pTrack->m_trackID;
    const int32_t groupID = group->m_pTrack->m_trackID;
    const int32_t loose = tracks[2]->m_pTrack->m_trackID;
    EXPECT_EQ(SetWhole(face, Sequence_prop_SetTracks, {tracks[0]}), "");
    EXPECT_EQ(SetWhole(group, SequenceTrack_prop_SetTracks, {tracks[1]}), "");
    g_fGarbageCollection = true;
    Collect();
    for (auto*& t : tracks) t = nullptr;  // freed: nothing held them
    EXPECT_EQ(Sequence_FindTrack(listed), sequence->m_pTracks);
    EXPECT_EQ(Sequence_FindTrack(loose), nullptr);
    // The group was in no list: it went, and its sub-track with it.
    EXPECT_EQ(Sequence_FindTrack(groupID), nullptr);
    EXPECT_EQ(Sequence_FindTrack(underGroup), nullptr);

    // The listed track gets a new face on the next read.
    RValue r{};
    EXPECT_EQ(Access(Sequence_prop_GetTracks, face, nullptr, 0, &r), "");
    ASSERT_EQ(KIND_OF(&r), KIND_STRUCT);
    EXPECT_EQ(static_cast<CSequenceTrackObject*>(r.pObj)->m_pTrack, sequence->m_pTracks);
}

}  // namespace

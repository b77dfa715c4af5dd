// Sequence instances under the collector: an element's instance lives while
// the element holds it, and keeps the instances its tracks drive alive.
#include <gtest/gtest.h>

#include "runtime/core/code/ContextStack.h"
#include "runtime/core/gc/GCGeneration.h"
#include "runtime/core/gc/GCObjectContainer.h"
#include "runtime/core/gc/GarbageCollector.h"
#include "runtime/core/gc/SlotTable.h"
#include "runtime/core/objects/ObjectBuiltins.h"
#include "runtime/core/objects/Structs.h"
#include "runtime/core/support/MainThread.h"
#include "runtime/core/values/Array.h"
#include "runtime/layers/Layer.h"
#include "runtime/sequences/AnimCurve.h"
#include "runtime/sequences/SequenceEvents.h"
#include "runtime/sequences/SequenceManager.h"
#include "runtime/sequences/SequenceScript.h"
#include "runtime/sequences/SequenceTracks.h"
#include "runtime/world/Instance.h"
#include "runtime/world/Object.h"
#include "runtime/world/Room.h"
#include "tests/support/CollectedWorldTest.h"

namespace {

class SequenceLifetime : public CollectedWorldTest {
protected:
    void SetUp() override {
        SetMainThread();
        // Prototypes an earlier test's runtime made went with it.
        SequenceScript_ForgetPrototypes();
        CollectedWorldTest::SetUp();
    }
    void TearDown() override {
        FINALIZE_Sequence_Main();
        CollectedWorldTest::TearDown();
    }
};

TEST_F(SequenceLifetime, TheElementsInstanceLivesUntilTheElementGoes) {
    CRoom room;
    CLayer* layer = CLayerManager::AddLayer(&room, 0, false, "seq");
    auto* e = CLayerManager::GetNewSequenceElement();
    CLayerManager::AddNewElement(&room, layer, e, false);
    CLayerManager::BuildElementRuntimeData(&room, layer, e);
    CSequenceInstance* inst = g_SequenceManager.GetInstanceFromID(e->m_instanceIndex);
    ASSERT_NE(inst, nullptr);
    Collect();
    ASSERT_TRUE(Alive(inst));
    EXPECT_EQ(g_SequenceManager.GetInstanceFromID(e->m_instanceIndex), inst);

    CLayerManager::RemoveElement(&room, layer, e, false, false);
    EXPECT_TRUE(room.m_seqInstances.empty());
    Collect();
    EXPECT_FALSE(Alive(inst));
}

TEST_F(SequenceLifetime, AnInstanceKeepsTheInstancesItsTracksDriveAlive) {
    CSequenceInstance* seq = g_SequenceManager.GetNewInstance();
    CInstance* driven = CInstance::Alloc(0, 0, 424242, g_DummyObjectIndex, false);
    CInstance::ms_ID2Instance.Insert(424242, driven);  // as a room would
    CSeqStackSnapshot path;
    path.items = {seq, driven};  // any path names the record
    seq->m_instanceInfoMap[path].drivenInstance = driven->i_id;
    ASSERT_TRUE(Alive(driven));
    ASSERT_EQ(CInstance::ms_ID2Instance.Find(424242), driven);
    Collect();
    ASSERT_TRUE(Alive(driven));
    EXPECT_EQ(CInstance::ms_ID2Instance.Find(424242), driven);

    seq->m_instanceInfoMap.clear();
    Collect();
    EXPECT_FALSE(Alive(driven));
}

// A sequence with one graphic track holding one keyframe with one key.
struct SmallSequence {
    CSequence* sequence = nullptr;
    CSequenceBaseTrack* track = nullptr;
    Keyframe* keyframe = nullptr;
    CTrackKey* key = nullptr;
};
SmallSequence MakeSmallSequence() {
    SmallSequence s;
    s.sequence = g_SequenceManager.GetNewSequence();
    s.track = Sequence_AddTrack(s.sequence, new CSequenceBaseTrack(SEQ_TRACK_GRAPHIC));
    s.key = new CGraphicTrackKey();
    s.key->m_channel = 0;
    s.keyframe = new Keyframe();
    s.keyframe->AddKey(0, s.key);
    s.track->Keys()->Add(s.keyframe);
    return s;
}

TEST_F(SequenceLifetime, ATrackHeldOnlyByItsSequenceLivesWhileTheSequenceLives) {
    SmallSequence s = MakeSmallSequence();
    const int32_t id = s.track->m_trackID;
    // Script faces made and dropped: they go, what the sequence holds stays.
    CSequenceTrackObject* trackFace = Sequence_TrackFace(s.track);
    Sequence_KeyframeFace(s.keyframe, SEQ_TRACK_GRAPHIC);
    Sequence_KeyFace(s.key, SEQ_TRACK_GRAPHIC);
    Collect();
    EXPECT_FALSE(Alive(trackFace));
    ASSERT_EQ(Sequence_FindTrack(id), s.track);
    ASSERT_EQ(s.track->getKeyframes()->At(0), s.keyframe);
    EXPECT_EQ(s.keyframe->FirstKey(), s.key);
    // A new face reads the same track.
    EXPECT_EQ(Sequence_TrackFace(s.track)->m_pTrack, s.track);
    Collect();
    EXPECT_EQ(Sequence_FindTrack(id), s.track);
}

TEST_F(SequenceLifetime, AFreedSequenceTakesItsTracksKeyframesAndKeysWithIt) {
    SmallSequence s = MakeSmallSequence();
    CSequenceBaseTrack* child = s.track->AddChild(new CSequenceBaseTrack(SEQ_TRACK_REAL));
    const int32_t trackID = s.track->m_trackID, childID = child->m_trackID;
    // Scripts still hold faces of everything inside.
    CSequenceTrackObject* trackFace = Sequence_TrackFace(s.track);
    CSequenceTrackObject* childFace = Sequence_TrackFace(child);
    CKeyframeObject* keyframeFace = Sequence_KeyframeFace(s.keyframe, SEQ_TRACK_GRAPHIC);
    CTrackKeyObject* keyFace = Sequence_KeyFace(s.key, SEQ_TRACK_GRAPHIC);
    global->Add("track", static_cast<ZVObjectBase*>(trackFace), 0);
    global->Add("child", static_cast<ZVObjectBase*>(childFace), 0);
    global->Add("keyframe", static_cast<ZVObjectBase*>(keyframeFace), 0);
    global->Add("key", static_cast<ZVObjectBase*>(keyFace), 0);

    g_SequenceManager.FreeSequence(s.sequence);
    EXPECT_EQ(Sequence_FindTrack(trackID), nullptr);
    EXPECT_EQ(Sequence_FindTrack(childID), nullptr);
    // The faces outlive what they showed and name nothing.
    Collect();
    ASSERT_TRUE(Alive(trackFace));
    EXPECT_EQ(trackFace->m_pTrack, nullptr);
    EXPECT_EQ(childFace->m_pTrack, nullptr);
    EXPECT_EQ(keyframeFace->m_pKeyframe, nullptr);
    EXPECT_EQ(keyFace->m_pKey, nullptr);

    for (const char* name : {"track", "child", "keyframe", "key"}) global->Add(name, 0.0, 0);
    Collect();
    EXPECT_FALSE(Alive(trackFace));
    EXPECT_FALSE(Alive(keyFace));
}

TEST_F(SequenceLifetime, ATrackTakenOutOfItsSequenceBelongsToItsFace) {
    SmallSequence s = MakeSmallSequence();
    CSequenceBaseTrack* other = Sequence_AddTrack(s.sequence, new CSequenceBaseTrack(SEQ_TRACK_GROUP));
    CSequenceTrackObject* face = Sequence_TrackFace(s.track);
    global->Add("track", static_cast<ZVObjectBase*>(face), 0);
    // The group track takes the graphic track's place; the graphic track is the face's now.
    ASSERT_EQ(Sequence_ReplaceTrack(s.sequence, other, 0), s.track);
    g_SequenceManager.FreeSequence(s.sequence);
    Collect();
    ASSERT_EQ(face->m_pTrack, s.track);
    EXPECT_EQ(s.track->getKeyframes()->At(0)->FirstKey(), s.key);
    // Dropping the face frees the track (the leak-checking build sees the rest).
    const int32_t id = s.track->m_trackID;
    global->Add("track", 0.0, 0);
    Collect();
    EXPECT_EQ(Sequence_FindTrack(id), nullptr);
}

TEST_F(SequenceLifetime, AStoresFaceNeverOwnsItsStore) {
    SmallSequence s = MakeSmallSequence();
    CKeyFrameStoreBase* store = s.track->getKeyframes();
    CKeyframeStoreObject* face = Sequence_StoreFace(store, SEQ_TRACK_GRAPHIC);
    EXPECT_EQ(Sequence_StoreFace(store, SEQ_TRACK_GRAPHIC), face);  // one face per store
    EXPECT_EQ(face->m_kind, OBJECT_KIND_KEYFRAMESTORE);
    // Dropped, the face goes and the store stays with its track.
    Collect();
    EXPECT_FALSE(Alive(face));
    ASSERT_EQ(s.track->getKeyframes(), store);
    EXPECT_EQ(store->At(0), s.keyframe);

    // Held, the faces outlive the stores their sequence took with it.
    CKeyframeStoreObject* held = Sequence_StoreFace(store, SEQ_TRACK_GRAPHIC);
    CKeyframeStoreObject* events = Sequence_StoreFace(Sequence_MessageEvents(s.sequence), SEQ_KEYS_MESSAGE_EVENT);
    global->Add("store", static_cast<ZVObjectBase*>(held), 0);
    global->Add("events", static_cast<ZVObjectBase*>(events), 0);
    g_SequenceManager.FreeSequence(s.sequence);
    Collect();
    ASSERT_TRUE(Alive(held));
    EXPECT_EQ(held->m_pStore, nullptr);
    EXPECT_EQ(events->m_pStore, nullptr);
    global->Add("store", 0.0, 0);
    global->Add("events", 0.0, 0);
    Collect();
    EXPECT_FALSE(Alive(held));
}

TEST_F(SequenceLifetime, FacesLetGoOfWhatTheyOwnBeforeTheCollectorsThreadFreesThem) {
    // With the collector's own thread, the main thread runs PreFree and that
    // thread deletes the face later: what a face owns must go in PreFree,
    // since the track map and the curve table are the main thread's.
    CSequenceTrackObject* track = Sequence_NewTrackObject(SEQ_TRACK_REAL);
    auto* curve = new CAnimCurve();
    CKeyframeObject* keyframe = Sequence_NewKeyframeObject(SEQ_TRACK_REAL);
    CTrackKeyObject* key = Sequence_NewKeyframeDataObject(SEQ_TRACK_REAL);
    static_cast<CRealTrackKey*>(key->m_pKey)->KeepEmbeddedCurve(curve);
    const int32_t id = track->m_pTrack->m_trackID;

    track->PreFree();
    keyframe->PreFree();
    key->PreFree();
    EXPECT_EQ(Sequence_FindTrack(id), nullptr);
    EXPECT_EQ(track->m_pTrack, nullptr);
    EXPECT_EQ(keyframe->m_pKeyframe, nullptr);
    EXPECT_EQ(key->m_pKey, nullptr);
    // The key let go of its curve too: nothing holds the faces or the curve now.
    Collect();
    EXPECT_FALSE(Alive(track));
    EXPECT_FALSE(Alive(key));
    EXPECT_FALSE(Alive(curve));
}

}  // namespace

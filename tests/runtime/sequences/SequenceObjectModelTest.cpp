// The sequence object model: track ids, names and tags with the link chain,
// a sequence's defaults, and the objects a sequence's instance tracks name.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "runtime/core/code/FunctionTable.h"
#include "runtime/sequences/SequenceEvents.h"
#include "runtime/sequences/SequenceLoad.h"
#include "runtime/sequences/SequenceManager.h"
#include "runtime/sequences/SequenceParameterTracks.h"
#include "runtime/sequences/SequenceScript.h"
#include "runtime/sequences/SequenceTracks.h"
#include "runtime/sprites/Sprite.h"
#include "tests/runtime/world/WorldFixture.h"

namespace {

// A track with one keyframe per key (at 0, 1, ...) holding a key of the type.
template <typename Key>
CSequenceBaseTrack* TrackWith(int32_t type, std::vector<Key*> keys) {
    // Builds the plain base class with the given type, not the class Sequence_NewTrack would
    // choose. Key i lands on channel 0 of a keyframe at position i with length 1. The keys go over
    // to the track, so a caller must not delete them or put one in twice.
    auto* track = new CSequenceBaseTrack(type);
    for (size_t i = 0; i < keys.size(); ++i) {
        Keyframe::Channels channels;
        channels.push_back({0, keys[i], 1});
        track->Keys()->AddKeyframeCommon(float(i), 1, false, false, channels);
    }
    return track;
}

// The object is named by index. A key with -1 names none and is skipped when ids are collected.
CInstanceTrackKey* ObjectKey(int32_t object) {
    auto* key = new CInstanceTrackKey();
    key->m_objectIndex = object;
    return key;
}

// Names the nested sequence by its manager id, so the sequence must come from the manager for the
// id to be found.
CSequenceTrackKey* SequenceKey(int32_t id) {
    auto* key = new CSequenceTrackKey();
    key->m_sequenceID = id;
    return key;
}

TEST(SequenceTracks, IdsAreNeverReusedAndTheMapForgetsDestroyedTracks) {
    auto* first = new CSequenceBaseTrack(SEQ_TRACK_GROUP);
    const int32_t id = first->m_trackID;
    EXPECT_EQ(Sequence_FindTrack(id), first);
    delete first;
    // The destructor takes the track out of the id map, so a lookup by an old id gives null and
    // not a dangling pointer.
    EXPECT_EQ(Sequence_FindTrack(id), nullptr);
    std::unique_ptr<CSequenceBaseTrack> second(new CSequenceBaseTrack(SEQ_TRACK_GROUP));
    // Ids come from a running counter that deleting does not turn back. The exact + 1 holds only
    // because no other track is made in between.
    EXPECT_EQ(second->m_trackID, id + 1);
    second->SetName("walk");
    EXPECT_STREQ(second->m_pName, "walk");
}

TEST(SequenceTracks, LinksLeadToTheLastTracksKeyframes) {
    std::unique_ptr<CSequenceBaseTrack> t1(new CSequenceBaseTrack(SEQ_TRACK_GRAPHIC));
    std::unique_ptr<CSequenceBaseTrack> t2(new CSequenceBaseTrack(SEQ_TRACK_GRAPHIC));
    std::unique_ptr<CSequenceBaseTrack> t3(new CSequenceBaseTrack(SEQ_TRACK_GRAPHIC));
    // A link stores the target's id, not a pointer. Here t1 leads to t2 and t2 to t3, and each
    // lookup follows the chain to its end.
    t1->SetTag(new TagLink(t2->m_trackID));
    t2->SetTag(new TagLink(t3->m_trackID));
    EXPECT_EQ(t1->GetLinkedKeyframes(), t3->Keys());
    EXPECT_EQ(t2->GetLinkedKeyframes(), t3->Keys());
    EXPECT_EQ(t3->GetLinkedKeyframes(), t3->Keys());
    EXPECT_EQ(t1->getKeyframes(), t3->Keys());  // what playback and drawing read

    // A link to an id not made yet uses the track's own keys until it is.
    const int32_t future = GetTrackID() + 1;
    t3->SetTag(new TagLink(future));
    EXPECT_EQ(t3->getLinkedTrack(), nullptr);
    // The last id given out plus one is the next track's id, so nothing else may make a track
    // between taking that number and this line. The link is looked up on each call, which is why
    // it starts to work without being set again.
    std::unique_ptr<CSequenceBaseTrack> t4(new CSequenceBaseTrack(SEQ_TRACK_GRAPHIC));
    ASSERT_EQ(t4->m_trackID, future);
    EXPECT_EQ(t3->getLinkedTrack(), t4.get());
    // A destroyed target is not followed.
    t4.reset();
    EXPECT_EQ(t3->getLinkedTrack(), nullptr);

    // A chain that loops back ends.
    t3->SetTag(new TagLink(t1->m_trackID));
    // The chain is now t1, t2, t3 and back to t1. The lookup has to stop by itself; the test asks
    // only for some store, not for which track's.
    EXPECT_NE(t1->GetLinkedKeyframes(), nullptr);
    // Tags are found by type, and removing one names the type as well, so the link can be taken
    // off without holding a pointer to it.
    t3->SetTag(new TagDisable());
    EXPECT_NE(t3->GetTag(SEQ_TAG_DISABLE), nullptr);
    t3->RemoveTag(SEQ_TAG_LINK);
    EXPECT_EQ(t3->GetTag(SEQ_TAG_LINK), nullptr);
}

template <typename Class>
bool Is(const CSequenceBaseTrack* track) {
    // A dynamic cast also accepts derived classes, so a true answer means this class or one built
    // on it. That is why the audio-effect track needs the opposite check on a plain real track
    // below.
    return dynamic_cast<const Class*>(track) != nullptr;
}

TEST(SequenceTracks, EachTypeMakesItsOwnClassWhichTheDataFileNamesByModel) {
    struct Case {
        int32_t type;
        const char* model;  // without the two-letter prefix the data file gives it
        bool (*isClass)(const CSequenceBaseTrack*);
    };
    const Case cases[] = {
        {SEQ_TRACK_GRAPHIC, "GraphicTrack", Is<CSequenceGraphicTrack>},
        {SEQ_TRACK_AUDIO, "AudioTrack", Is<CSequenceAudioTrack>},
        {SEQ_TRACK_REAL, "RealTrack", Is<CSequenceRealTrack>},
        {SEQ_TRACK_COLOUR, "ColourTrack", Is<CSequenceColorTrack>},
        {SEQ_TRACK_BOOL, "BoolTrack", Is<CSequenceBoolTrack>},
        {SEQ_TRACK_STRING, "StringTrack", Is<CSequenceStringTrack>},
        {SEQ_TRACK_SEQUENCE, "SequenceTrack", Is<CSequenceSequenceTrack>},
        {SEQ_TRACK_CLIPMASK, "ClipMaskTrack", Is<CSequenceClipMaskTrack>},
        {SEQ_TRACK_CLIPMASK_MASK, "ClipMask_Mask", Is<CSequenceClipMask_MaskTrack>},
        {SEQ_TRACK_CLIPMASK_SUBJECT, "ClipMask_Subject", Is<CSequenceClipMask_SubjectTrack>},
        {SEQ_TRACK_GROUP, "GroupTrack", Is<CSequenceGroupTrack>},
        {SEQ_TRACK_SPRITEFRAMES, "SpriteFramesTrack", Is<CSequenceSpriteFramesTrack>},
        {SEQ_TRACK_INSTANCE, "InstanceTrack", Is<CSequenceInstanceTrack>},
        {SEQ_TRACK_TEXT, "TextTrack", Is<CSequenceTextTrack>},
        {SEQ_TRACK_PARTICLE, "ParticleTrack", Is<CSequenceParticleTrack>},
        {SEQ_TRACK_AUDIOEFFECT, "AudioEffectTrack", Is<CSequenceAudioEffectTrack>},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.model);
        // The factory hands over an unattached track that the caller owns. Both parent pointers
        // are null until it is added to a sequence or another track.
        const std::unique_ptr<CSequenceBaseTrack> track(Sequence_NewTrack(c.type));
        ASSERT_NE(track, nullptr);
        EXPECT_EQ(track->m_type, c.type);
        EXPECT_TRUE(c.isClass(track.get()));
        EXPECT_EQ(track->m_pParentSequence, nullptr);
        EXPECT_EQ(track->m_pParentTrack, nullptr);
        // The joined string lives until the end of the whole expression, so the pointer stays
        // valid during the call.
        EXPECT_EQ(SequenceTrackTypeFromModel((std::string("KT") + c.model).c_str()), c.type);
    }
    // The audio-effect track is a real track too; the real track is no audio-effect track.
    const std::unique_ptr<CSequenceBaseTrack> real(Sequence_NewTrack(SEQ_TRACK_REAL));
    EXPECT_FALSE(Is<CSequenceAudioEffectTrack>(real.get()));
    // These numbers have no track class and the factory answers null, although SequenceNewKey does
    // make keys for 15 and 16. Code that loads tracks has to test for it.
    for (int32_t unused : {0, 12, 15, 16, 20}) EXPECT_EQ(Sequence_NewTrack(unused), nullptr) << unused;
}

TEST(SequenceDefaults, ANewSequencePlaysAtThirtyAtFullVolumeOnce) {
    CSequence s;
    EXPECT_EQ(s.m_playbackSpeed, 30);
    EXPECT_EQ(s.m_volume, 1);
    // Loop mode 0 is the one in which HandleSequenceWrapping holds the head at the end and reports
    // the sequence finished.
    EXPECT_EQ(s.m_loopmode, 0);
    EXPECT_EQ(s.m_pTracks, nullptr);
}

class SequenceObjectIDs : public WorldTest {
protected:
    void TearDown() override {
        // Clears the global manager's tables before the world goes, so sequences made here do not
        // stay for the next test.
        FINALIZE_Sequence_Main();
        WorldTest::TearDown();
    }
};

TEST_F(SequenceObjectIDs, EachObjectOnceThroughNestedSequencesAndSelfReference) {
    // Both come from the manager because the sequence keys below name them by id.
    CSequence* inner = g_SequenceManager.GetNewSequence();
    CSequence* outer = g_SequenceManager.GetNewSequence();
    Sequence_AddTrack(inner, TrackWith<CInstanceTrackKey>(SEQ_TRACK_INSTANCE, {ObjectKey(5), ObjectKey(2)}));
    // The outer sequence names itself and the inner one.
    Sequence_AddTrack(outer, TrackWith<CInstanceTrackKey>(SEQ_TRACK_INSTANCE,
                                                          {ObjectKey(2), ObjectKey(-1), ObjectKey(7), ObjectKey(2)}));
    // The sequence track sits inside a group, so the collection has to go down into child tracks
    // as well as along the top-level list.
    CSequenceBaseTrack* group = Sequence_AddTrack(outer, new CSequenceBaseTrack(SEQ_TRACK_GROUP));
    group->AddChild(
        TrackWith<CSequenceTrackKey>(SEQ_TRACK_SEQUENCE, {SequenceKey(outer->m_id), SequenceKey(inner->m_id)}));
    std::vector<int32_t> ids;
    // The outer instance track gives 2, skips -1, gives 7 and drops the second 2. The group then
    // leads back to the outer sequence, which is already being visited and must be skipped or the
    // walk would never end. The inner sequence adds 5, and its 2 is known already. Ids keep the
    // order in which they were first met.
    Sequence_GetObjectIDs(outer, ids);
    EXPECT_EQ(ids, (std::vector<int32_t>{2, 7, 5}));
}

}  // namespace

namespace {

// Does nothing when called, because the test compares only its id in the function table.
void EventTarget(RValue&, CInstance*, CInstance*, int, RValue*) {}

TEST(SequenceEvents, EventStoresAndFunctionBindings) {
    CSequence s;
    CKeyFrameStoreBase* messages = Sequence_MessageEvents(&s);
    ASSERT_NE(messages, nullptr);
    // Asking twice gives the same store, so keys added through one call are seen through the next.
    // Message and moment events have separate stores.
    EXPECT_EQ(Sequence_MessageEvents(&s), messages);
    EXPECT_NE(Sequence_MomentEvents(&s), messages);

    Function_Add("test_sequence_event_target", EventTarget, 0, false);
    // Starts at -1, the same value an unbound event gives, so the lookup has to succeed before the
    // id can be compared with anything.
    int id = -1;
    ASSERT_TRUE(Code_Function_Find("test_sequence_event_target", &id));
    // The pair gives an event number and a function name. The name has to be in the function table
    // already, since a name that cannot be found adds no binding.
    Sequence_AddEventToFunctionPair(&s, {3, "test_sequence_event_target"});
    EXPECT_EQ(Sequence_GetEventFunction(&s, 3), id);
    // An unknown name must not disturb the working binding of event 3. A negative event number and
    // a null name are dropped as well, so one entry remains.
    Sequence_AddEventToFunctionPair(&s, {3, "no_such_function_anywhere"});
    Sequence_AddEventToFunctionPair(&s, {-1, "test_sequence_event_target"});
    Sequence_AddEventToFunctionPair(&s, {4, nullptr});
    EXPECT_EQ(Sequence_GetEventFunction(&s, 3), id);
    // An event without a binding answers -1, which callers must not use as a function id.
    EXPECT_EQ(Sequence_GetEventFunction(&s, 4), -1);
    EXPECT_EQ(s.m_eventFunctions.size(), 1u);
}

}  // namespace

namespace {

// Follows the sibling links only, so tracks held under a listed track do not appear.
std::vector<int32_t> IdsOf(const CSequenceBaseTrack* first) {
    std::vector<int32_t> ids;
    for (const CSequenceBaseTrack* t = first; t; t = t->m_pNext) ids.push_back(t->m_trackID);
    return ids;
}

TEST(SequenceTrackLists, AddMovesATrackBetweenOwnersAndReplaceHandsBackTheOld) {
    CSequence s;
    CSequenceBaseTrack* a = Sequence_AddTrack(&s, new CSequenceBaseTrack(SEQ_TRACK_GROUP));
    CSequenceBaseTrack* b = Sequence_AddTrack(&s, new CSequenceBaseTrack(SEQ_TRACK_GROUP));
    // Passing false puts the track at the front of the list, which is why c comes before a and b.
    CSequenceBaseTrack* c = Sequence_AddTrack(&s, new CSequenceBaseTrack(SEQ_TRACK_GROUP), false);
    EXPECT_EQ(IdsOf(s.m_pTracks), (std::vector<int32_t>{c->m_trackID, a->m_trackID, b->m_trackID}));
    EXPECT_EQ(a->m_pParentSequence, &s);

    // Moving a under b takes it off the sequence's list.
    b->AddTrack(a, true);
    EXPECT_EQ(IdsOf(s.m_pTracks), (std::vector<int32_t>{c->m_trackID, b->m_trackID}));
    // A track has one owner at a time: gaining a parent track clears its parent sequence. If both
    // stayed set, two owners would hold the same track.
    EXPECT_EQ(a->m_pParentTrack, b);
    EXPECT_EQ(a->m_pParentSequence, nullptr);
    // Putting b under its own child would close a circle and cut both off from the sequence. The
    // call answers null and leaves b where it was.
    EXPECT_EQ(a->AddTrack(b, true), nullptr);  // b holds a: refused
    EXPECT_EQ(b->m_pParentSequence, &s);

    auto* d = new CSequenceBaseTrack(SEQ_TRACK_GROUP);
    // Two tracks are left, so the valid positions are 0 and 1. The refused call does not take d
    // over, and the next call can still use it.
    EXPECT_EQ(Sequence_ReplaceTrack(&s, d, 2), nullptr);  // past the end
    // The replaced track now belongs to the caller, so it is held here to be freed. The new one
    // takes its place in the list, with b still following.
    std::unique_ptr<CSequenceBaseTrack> old(Sequence_ReplaceTrack(&s, d, 0));
    ASSERT_EQ(old.get(), c);
    EXPECT_EQ(IdsOf(s.m_pTracks), (std::vector<int32_t>{d->m_trackID, b->m_trackID}));
    EXPECT_EQ(c->m_pParentSequence, nullptr);
    // The old track's sibling link has to be cut, or walking from it would still lead into the
    // sequence's list.
    EXPECT_EQ(c->m_pNext, nullptr);
    EXPECT_EQ(Sequence_ReplaceTrack(&s, nullptr, 0), nullptr);
    // The sequence must not take c when it refuses the position, because old still owns it and it
    // would be freed twice.
    EXPECT_EQ(Sequence_ReplaceTrack(&s, c, -1), nullptr);
}

}  // namespace

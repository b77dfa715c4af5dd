// Keyframe lookup, the playback rule, the frame and colour a graphic track
// draws with, and the sequence manager's tables and room records.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "runtime/data/DataFileView.h"
#include "runtime/layers/Layer.h"
#include "runtime/sequences/SequenceDraw.h"
#include "runtime/sequences/SequenceManager.h"
#include "runtime/sequences/SequenceTracks.h"
#include "runtime/sprites/Sprite.h"
#include "runtime/world/Room.h"
#include "runtime/world/RoomList.h"
#include "tests/runtime/world/WorldFixture.h"

namespace {

struct KeySpec {
    float position, length;
    bool stretch;
};

// The caller owns the returned store. The positions are given in ascending order, which a search
// by halving depends on.
CKeyFrameStoreBase* MakeStore(std::initializer_list<KeySpec> keys) {
    auto* store = new CKeyFrameStoreBase();
    for (const KeySpec& s : keys) {
        auto* k = new Keyframe();
        k->m_key = s.position;
        k->m_length = s.length;
        k->m_stretch = s.stretch;
        store->Add(k);
    }
    return store;
}

// The index of the keyframe found, -1 for none.
int Found(const CKeyFrameStoreBase& store, float frame, float length) {
    // The lookup result goes straight into IndexOf, so a lookup that finds nothing has to come out
    // of IndexOf as -1.
    return store.IndexOf(store.GetKeyframeAtFrame(frame, length));
}

TEST(KeyframeLookup, FindsTheKeyframeWhoseWindowHoldsTheFrame) {
    struct Case {
        std::initializer_list<KeySpec> keys;
        float frame, length;
        int want;
    };
    // A window runs from the position up to, but not including, position plus length. Keys at 0
    // and 10 with length 5 cover 0 to 5 and 10 to 15. Frame 15 is therefore outside both, and
    // finds the last key only when the sequence also ends at 15 and that key reaches the end. A
    // stretched key ignores its own length and runs to the next position.
    const Case cases[] = {
        {{}, 0, 10, -1},
        {{{0, 5, false}, {10, 5, false}}, 7, 15, -1},     // between two windows
        {{{0, 5, false}, {10, 5, false}}, 15, 15, 1},     // the head on the end shows the last key
        {{{0, 5, false}, {10, 5, false}}, 15, 20, -1},    // not the end of the sequence
        {{{0, 5, false}, {10, 4, false}}, 15, 15, -1},    // the last key ends before the end
        {{{0, 5, false}, {10, 5, false}}, 14.9f, 15, 1},  // inside
        {{{0, 5, false}, {10, 5, false}}, 0, 15, 0},
        {{{0, 5, false}, {10, 5, false}}, 5, 15, -1},      // the window's end is open
        {{{10, 1, true}, {20, 1, false}}, 19.99f, 30, 0},  // stretched to the next key
        {{{10, 1, true}, {20, 1, false}}, 20, 30, 1},
        {{{10, 1, true}, {20, 1, false}}, 9.99f, 30, -1},
        {{{0, 1, false}, {10, 1, true}}, 5000, 30, 1},  // a stretched last key has no end
        {{{3, 2, false}}, 4, 10, 0},                    // a single keyframe
        {{{3, 2, false}}, 2, 10, -1},
    };
    for (const Case& c : cases) {
        std::unique_ptr<CKeyFrameStoreBase> store(MakeStore(c.keys));
        EXPECT_EQ(Found(*store, c.frame, c.length), c.want) << "frame " << c.frame << " length " << c.length;
    }
}

TEST(KeyframeLookup, TheHalvingSearchFindsEveryKeyOfALongStore) {
    std::unique_ptr<CKeyFrameStoreBase> store(new CKeyFrameStoreBase());
    // Key i covers 3i to 3i + 2, leaving one free frame before the next key. The last window ends
    // at 110, well before the length of 200 passed below, so the rule for a head on the sequence's
    // end plays no part here.
    for (int i = 0; i < 37; ++i) {
        auto* k = new Keyframe();
        k->m_key = float(i * 3);
        k->m_length = 2;
        store->Add(k);
    }
    for (int i = 0; i < 37; ++i) {
        // For i = 2 the window is 6 to 8: frame 7.5 finds key 2, and frame 8.5 falls in the gap
        // before key 3 at 9.
        EXPECT_EQ(Found(*store, float(i * 3) + 1.5f, 200), i);
        EXPECT_EQ(Found(*store, float(i * 3) + 2.5f, 200), -1);  // the gap after each key
    }
}

TEST(SequenceWrapping, ClampWrapAndBounceByPlaybackType) {
    CSequence s;
    s.m_length = 10;
    struct Case {
        int mode;
        float head, direction;
        float wantHead, wantDirection;
        bool wantWrapped, wantFinished;
    };
    // Mode 0 holds the head to 0..10 and finishes only at the far end. Mode 1 wraps by the length:
    // 12 becomes 2 and -1 becomes 9. Mode 2 reflects: 12 becomes 8 with the direction turned, and
    // 23 passes both ends and comes back to 3 in its first direction. A head that is not a number
    // restarts at 0 without setting a flag.
    const Case cases[] = {
        {0, -3, 1, 0, 1, false, false}, {0, 12, 1, 10, 1, true, true},   {0, 4, 1, 4, 1, false, false},
        {1, 12, 1, 2, 1, true, false},  {1, -1, -1, 9, -1, true, false}, {2, 12, 1, 8, -1, true, false},
        {2, -2, -1, 2, 1, true, false}, {2, 23, 1, 3, 1, true, false},   {0, NAN, 1, 0, 1, false, false},
    };
    for (const Case& c : cases) {
        s.m_loopmode = c.mode;
        float head = c.head, direction = c.direction;
        // The flags start false for each case, so a wanted false means the call left them unset.
        // Head and direction are changed in place, hence the local copies.
        bool wrapped = false, finished = false;
        HandleSequenceWrapping(&s, &head, &direction, &wrapped, &finished);
        EXPECT_FLOAT_EQ(head, c.wantHead) << "mode " << c.mode << " head " << c.head;
        EXPECT_EQ(direction, c.wantDirection) << "mode " << c.mode << " head " << c.head;
        EXPECT_EQ(wrapped, c.wantWrapped) << "mode " << c.mode << " head " << c.head;
        EXPECT_EQ(finished, c.wantFinished) << "mode " << c.mode << " head " << c.head;
    }
}

class GraphicFrame : public ::testing::Test {
protected:
    // The key covers frames 10 to 30. With speed type 1 the sprite's speed is used directly as
    // sprite frames per sequence frame, so the picked frame is the local position modulo the four
    // frames until a test changes something.
    void SetUp() override {
        sequence.m_playbackSpeed = 1;
        sequence.m_length = 100;
        key.m_key = 10;
        key.m_length = 20;
        sprite.m_numFrames = 4;
        sprite.m_playbackSpeed = 1;
        sprite.m_playbackSpeedType = 1;
    }
    // The sprite, key, node and sequence are passed by address, so a test changes the fixture's
    // fields and calls this again to see the effect.
    int Frame(float head, float prev = 0) {
        return SequenceGraphicFrame(&sprite, &key, 0, 1, 100, &node, &sequence, head, prev);
    }
    CSequence sequence;
    Keyframe key;
    CSprite sprite;
    TrackEvalNode node;
};

TEST_F(GraphicFrame, TheLocalPositionTimesTheRatePicksTheFrame) {
    // The local position is 15.5 - 10 = 5.5. Modulo 4 that is 1.5, truncated to frame 1.
    EXPECT_EQ(Frame(15.5f), 1);  // local 5.5 of 4 frames
    EXPECT_EQ(Frame(10), 0);
    EXPECT_EQ(Frame(5), 0);   // before the key: raised to its position
    EXPECT_EQ(Frame(50), 0);  // after it: lowered to its end (local 20)
    EXPECT_EQ(Frame(13.9f), 3);
    sprite.m_numFrames = 1;
    EXPECT_EQ(Frame(15.5f), 0);
    // Frames per second against this sequence's speed.
    sprite.m_numFrames = 4;
    // With type 0 the rate is the sprite's speed divided by the sequence's: 2 / 4 = 0.5. Head 16
    // has local position 6 and shows frame 3.
    sprite.m_playbackSpeedType = 0;
    sprite.m_playbackSpeed = 2;
    sequence.m_playbackSpeed = 4;
    EXPECT_EQ(Frame(16), 3);  // 6 x 0.5
    // A sequence speed of zero cannot be divided by, so the rate stays 2 and local position 1
    // gives frame 2.
    sequence.m_playbackSpeed = 0;
    EXPECT_EQ(Frame(11), 2);  // the sprite's speed alone
}

TEST_F(GraphicFrame, ANegativeRateWrapsBackIntoTheFrames) {
    // Local position 1 at rate -1 gives -1. A plain remainder would stay negative and index
    // outside the sprite, so the frame count is added: -1 + 4 = 3.
    sprite.m_playbackSpeed = -1;
    EXPECT_EQ(Frame(11), 3);  // -1 with 4 frames
}

TEST_F(GraphicFrame, TheImageIndexOverrideIsTruncatedAndHeldToTheFrames) {
    sprite.m_numFrames = 5;
    // The node's image index counts only while this flag is set. It then replaces the frame from
    // the position, which would be 0 here, since local position 5 wraps within five frames.
    node.valueFlags = TrackEval::kImageIndexSet;
    // 7.9 truncates to 7 and is held to the last frame, 4. A negative index and one that is not a
    // number both give 0.
    for (auto [index, want] : std::vector<std::pair<float, int>>{{7.9f, 4}, {-2, 0}, {2.7f, 2}, {NAN, 0}}) {
        node.imageindex = index;
        EXPECT_EQ(Frame(15), want) << index;
    }
}

TEST_F(GraphicFrame, AFramesSequenceChoosesTheImageOfItsKeyframeAtThePosition) {
    auto* frames = new CSequence();
    frames->m_length = 8;
    frames->m_playbackSpeed = 1;
    frames->m_playbackSpeedType = 0;  // against this sequence's speed
    frames->m_loopmode = 1;
    auto* track = new CSequenceBaseTrack(SEQ_TRACK_SPRITEFRAMES);
    // The keys start at 0, 2, 4 and 6, and key i names image 3 - i. Index and image differ for
    // every key, so returning the key's index by mistake would fail.
    for (int i = 0; i < 4; ++i) {
        auto* k = new Keyframe();
        k->m_key = float(i * 2);
        k->m_length = 2;
        auto* image = new CSpriteFramesTrackKey();
        image->m_imageIndex = 3 - i;
        k->AddKey(0, image);
        track->Keys()->Add(k);
    }
    Sequence_AddTrack(frames, track);
    // This hook is static, shared by all sequences, and stays set after the test. It deletes the
    // track it is handed.
    CSequence::ms_freeTracks = [](CSequenceBaseTrack* t) { delete t; };
    sprite.m_pSequence = frames;
    // Local position 3 lies in key 1, from 2 to 4, which names image 2. For head 19 the position 9
    // wraps in the length of 8 to 1, so key 0 answers with image 3.
    EXPECT_EQ(Frame(13), 2);                        // local 3: key 1
    EXPECT_EQ(Frame(19), 3);                        // local 9 wraps to 1: key 0
    frames->m_pTracks->m_type = SEQ_TRACK_GRAPHIC;  // no sprite-frames track first
    EXPECT_EQ(Frame(13), 0);
}

TEST(SequenceColour, ElementColourTimesTheNodesFactorsClamped) {
    CLayerSequenceElement e;
    TrackEvalNode node;
    uint32_t colour;
    float alpha;
    // Doubling would take the channels past full. They are held at 255 and the alpha at 1, and the
    // alpha is returned apart from the colour, whose top byte stays 0.
    for (float& m : node.colourmultiply) m = 2;
    SequenceItemColour(&e, &node, true, &colour, &alpha);
    EXPECT_EQ(colour, 0xFFFFFFu);
    EXPECT_EQ(alpha, 1.0f);
    // Half red, a negative add on green, alpha below 0.
    e.m_blend = 0x0000FF80u;
    for (float& m : node.colourmultiply) m = 1;
    // The node's factors are ordered red, green, blue, alpha, so 1 is green and 3 is alpha, unlike
    // a colour key's elements, which start with alpha. Green falls below 0 and is held there,
    // leaving only the red 0x80.
    node.colouradd[1] = -2;
    node.colouradd[3] = -3;
    SequenceItemColour(&e, &node, true, &colour, &alpha);
    EXPECT_EQ(colour, 0x80u);
    EXPECT_EQ(alpha, 0.0f);  // graphics raise it to 0
    // Full alpha with -3 added is -2. With the flag false there is no lower limit, so the caller
    // has to cope with a negative alpha.
    SequenceItemColour(&e, &node, false, &colour, &alpha);
    EXPECT_EQ(alpha, -2.0f);  // texts and particles pass it on
}

class SequenceManagerTest : public WorldTest {
protected:
    void TearDown() override {
        // The manager is global, so its tables must be emptied here. Otherwise ids would carry
        // over and the tests that count on slot 0 being free would fail.
        FINALIZE_Sequence_Main();
        WorldTest::TearDown();
    }
};

TEST_F(SequenceManagerTest, SlotsAreReusedAndLookupsAreBounded) {
    std::vector<CSequenceInstance*> made;
    for (int i = 0; i < 5; ++i) made.push_back(g_SequenceManager.GetNewInstance());
    // Ids are slot numbers counted from 0. The capacity of 8 includes empty slots, so it is not a
    // count of live instances.
    EXPECT_EQ(made[4]->m_id, 4);
    EXPECT_EQ(g_SequenceManager.InstanceCapacity(), 8);
    // Freeing empties slot 3, and the next instance takes that slot before 5, the first one not
    // yet used. An id kept past its instance's end can therefore name a different instance later.
    g_SequenceManager.FreeInstance(made[3]);
    EXPECT_EQ(g_SequenceManager.GetInstanceFromID(3), nullptr);
    EXPECT_EQ(g_SequenceManager.GetNewInstance()->m_id, 3);
    EXPECT_EQ(g_SequenceManager.GetInstanceFromID(-1), nullptr);
    // 8 is one past the last slot. Out-of-range ids answer null instead of reading outside the
    // table.
    EXPECT_EQ(g_SequenceManager.GetInstanceFromID(8), nullptr);
    // Sequences have their own table: the first gets id 0 although five instances exist.
    CSequence* s = g_SequenceManager.GetNewSequence();
    EXPECT_EQ(s->m_id, 0);
    EXPECT_EQ(g_SequenceManager.GetSequenceFromID(0), s);
    // TearDown calls this again, so it has to work on tables that are already empty.
    FINALIZE_Sequence_Main();
    EXPECT_EQ(g_SequenceManager.InstanceCapacity(), 0);
    EXPECT_EQ(g_SequenceManager.SequenceCapacity(), 0);
}

TEST_F(SequenceManagerTest, PauseAndPlayOnlyChangeWhatTheyMust) {
    CSequenceInstance* inst = g_SequenceManager.GetNewInstance();
    inst->Play();
    EXPECT_FALSE(inst->m_paused);
    inst->Pause();
    // A second pause leaves the instance paused; the call sets the state and does not toggle it.
    inst->Pause();
    EXPECT_TRUE(inst->m_paused);
    inst->Play();
    EXPECT_FALSE(inst->m_paused);
}

TEST_F(SequenceManagerTest, EvaluationBuildsOneNodePerDrawableEnabledTrack) {
    CSequence* s = g_SequenceManager.GetNewSequence();
    s->m_length = 10;
    CSequence::ms_freeTracks = [](CSequenceBaseTrack* t) { delete t; };
    Sequence_AddTrack(s, new CSequenceBaseTrack(SEQ_TRACK_REAL));  // no node
    auto* group = Sequence_AddTrack(s, new CSequenceBaseTrack(SEQ_TRACK_GROUP));
    // The graphic child gets a node under the group's node and the colour child gets none, so the
    // group's node ends up with a single child.
    group->AddChild(new CSequenceBaseTrack(SEQ_TRACK_GRAPHIC));
    group->AddChild(new CSequenceBaseTrack(SEQ_TRACK_COLOUR));
    Sequence_AddTrack(s, new CSequenceBaseTrack(SEQ_TRACK_GRAPHIC))->m_enabled = false;
    Sequence_AddTrack(s, new CSequenceBaseTrack(SEQ_TRACK_TEXT))->m_visible = false;  // invisible keeps its node
    CLayerSequenceElement e;
    // The element names its sequence and its instance by id, and the instance names the sequence
    // too. All three links have to be in place before evaluation, which finds both objects through
    // the manager.
    e.m_sequenceIndex = s->m_id;
    CSequenceInstance* inst = g_SequenceManager.GetNewInstance();
    inst->m_sequence = s->m_id;
    e.m_instanceIndex = inst->m_id;
    // A set bit before the call makes the zero afterwards meaningful: evaluation has to clear the
    // flags it has dealt with.
    e.m_dirtyFlags = 1ull << 48;
    g_SequenceManager.EvaluateLayerSequenceElement(&e, true);
    EXPECT_EQ(e.m_dirtyFlags, 0u);
    const TrackEvalNode* n = inst->m_pActiveTracks;
    ASSERT_NE(n, nullptr);
    // The group's node comes first and the invisible text's node second. The real and the disabled
    // graphic track add none, so the list ends after two.
    ASSERT_NE(n->m_pChildren, nullptr);
    EXPECT_EQ(n->m_pChildren->m_pNext, nullptr);
    ASSERT_NE(n->m_pNext, nullptr);
    EXPECT_EQ(n->m_pNext->m_pNext, nullptr);
}

TEST_F(SequenceManagerTest, APackedRoomStartsWithItsSequenceElementsPlaying) {
    // These take ids 0 to 2, so of the ids in the room's list only 2 and 0 can be found. The
    // others are skipped without stopping the load.
    for (int i = 0; i < 3; ++i) g_SequenceManager.GetNewSequence();
    gamedata::RoomRecord r;
    r.name = "rm";
    r.sequences = {2, 7, -1, 0};  // 7 and -1 name no sequence
    Load({Obj("o")}, {r});
    CRoom* data = Room_Data(0);
    ASSERT_NE(data, nullptr);
    CLayer* layer = CLayerManager::GetLayerFromName(data, "Sequence");
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->m_depth, 0);
    ASSERT_EQ(layer->m_elementCount, 2);

    Run_Room = new CRoom();
    // The running room gets its layers from the loaded data first, and building the runtime data
    // then gives each sequence element its instance. The build works on the running room's layers,
    // so it must come second.
    Run_Room->Assign(data, false, true);
    CLayerManager::BuildRoomLayerRuntimeData(Run_Room);
    CLayer* running = CLayerManager::GetLayerFromName(Run_Room, "Sequence");
    ASSERT_NE(running, nullptr);
    std::vector<int> sequences;
    for (CLayerElementBase* el = running->m_pFirstElement; el; el = el->m_pNext) {
        auto* se = static_cast<CLayerSequenceElement*>(el);
        CSequenceInstance* inst = g_SequenceManager.GetInstanceFromID(se->m_instanceIndex);
        ASSERT_NE(inst, nullptr);
        EXPECT_EQ(inst->m_sequence, se->m_sequenceIndex);
        sequences.push_back(se->m_sequenceIndex);
        // The room's record lists element ids, not instance ids.
        EXPECT_NE(std::find(Run_Room->m_seqInstances.begin(), Run_Room->m_seqInstances.end(), se->m_id),
                  Run_Room->m_seqInstances.end());
    }
    // Sorting keeps the order of elements within the layer out of the comparison.
    std::sort(sequences.begin(), sequences.end());
    EXPECT_EQ(sequences, (std::vector<int>{0, 2}));
}

TEST_F(SequenceManagerTest, ADamagedSequenceListStopsTheLoad) {
    g_SequenceManager.GetNewSequence();
    gamedata::RoomRecord r;
    r.name = "rm";
    r.sequences = {0};
    gamedata::ObjectRecord o = Obj("o");
    // Writes the file, then makes the list claim far more ids than it holds.
    Load({o}, {r});
    // The first room's offset stands 4 bytes into the chunk, and the offset of its sequence list
    // 96 bytes into the record. Both count from the start of the file, so they are added to the
    // file's base.
    const auto room = FindChunk(m_file, "ROOM");
    uint32_t record, list;
    std::memcpy(&record, m_file.data() + room.first + 4, 4);
    std::memcpy(&list, m_file.data() + record + 96, 4);
    const uint32_t huge = 0x10000000;
    // The list begins with its count, so only the count changes. The loader must test it against
    // the file's size before reading ids, or it would run far past the buffer.
    std::memcpy(m_file.data() + list, &huge, 4);
    CRoom fresh;
    EXPECT_THROW(fresh.LoadFromChunk(DataFileView(m_file.data(), m_file.size()), record), DataFileError);
}

}  // namespace

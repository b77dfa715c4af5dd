// Playback of sequence elements: the head's advance and wrap each step, the
// evaluation tree kept between steps, the instances instance tracks make and
// drive, and the message, moment and step events of sequences.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "runtime/core/code/EventContext.h"
#include "runtime/core/objects/ObjectBuiltins.h"
#include "runtime/core/objects/ScriptRef.h"
#include "runtime/core/support/TimingSource.h"
#include "runtime/core/values/String.h"
#include "runtime/data/containers/DsMap.h"
#include "runtime/effects/ParticleSystems.h"
#include "runtime/effects/particles/ParticleTypes.h"
#include "runtime/layers/Layer.h"
#include "runtime/sequences/AnimCurve.h"
#include "runtime/sequences/SequenceDraw.h"
#include "runtime/sequences/SequenceEvents.h"
#include "runtime/sequences/SequenceManager.h"
#include "runtime/sequences/SequenceMessages.h"
#include "runtime/sequences/SequenceParameterTracks.h"
#include "runtime/sequences/SequenceTracks.h"
#include "runtime/world/Event.h"
#include "runtime/world/Instance.h"
#include "runtime/world/InstanceCommands.h"
#include "runtime/world/Room.h"
#include "tests/runtime/world/WorldFixture.h"

namespace {

// At this rate a speed given per second becomes a sixtieth of it per step: 15 moves the head by
// 0.25, 30 by 0.5.
constexpr float kFps = 60;
// A dirty bit outside the track-kind bits the tests set. Setting it on a paused element makes the
// next evaluation run instead of returning early.
constexpr uint64_t kHeadSetFlag = 1ull << 48;

// What the sequence methods and moments saw, in order.
std::vector<std::string> g_log;
// The event code writes the id of the current message's map here, through the slot registered in
// SetUp. It is -1 while no message is being delivered, so it can be read only from inside a method
// or event that the delivery runs.
int g_eventData = -1;

// Looks a key up in a message map and gives its value as text. A missing map or key comes back as
// a marker, so it shows up in the compared log line rather than as a crash; a value that is not a
// string is printed as a number.
std::string MapText(int map, const char* key) {
    CDS_Map* m = GetDsMap(map);
    if (!m) return "<no map>";
    RValue k{};
    ZVCreateString(&k, key);
    MapStore* s = m->Find(&k);
    // The key is needed for the lookup alone, so it is released here, ahead of the returns below.
    // The store found belongs to the map, not to the key.
    FREE_RValue(&k);
    if (!s) return "<none>";
    const char* t = RValueStringText(&s->m_value);
    return t ? t : std::to_string(s->m_value.val);
}

// The callback signature has no room for extra data, so the tag is a template argument and each
// tag gives a function of its own. Tag is an int, so a line starts with the character's code:
// Note<'b'> on instance 3 logs "98:3:...". The expected lines are built with std::to_string('b')
// for the same reason.
template <int Tag>
void Note(RValue& result, CInstance* self, CInstance*, int, RValue*) {
    // Methods of sequences receive the sequence instance through the CInstance* parameter, so it
    // is cast back before its id is read. A null self is logged as -1.
    auto* inst = reinterpret_cast<CSequenceInstance*>(self);
    std::string line = std::to_string(Tag) + ":" + std::to_string(inst ? inst->m_id : -1);
    // The message map exists during the call and no longer, so its texts are copied into the line
    // now.
    if (Tag == 'b') line += ":" + MapText(g_eventData, "message") + ":" + MapText(g_eventData, "event_type");
    g_log.push_back(line);
    result.kind = KIND_UNDEFINED;
}

// Wraps a native function in a method value. The object behind it is a CScriptRef, which the
// binding test further down relies on when it casts pObj.
RValue Method(void (*fn)(RValue&, CInstance*, CInstance*, int, RValue*)) {
    RValue v{};
    v.pObj = JS_SetupFunction(fn, -1, false);
    v.kind = KIND_STRUCT;
    return v;
}

// Returns the key as its base type. The caller casts it to the class belonging to the type passed
// in, so the two must agree: SEQ_TRACK_INSTANCE goes with CInstanceTrackKey, for example.
CTrackKey* KeyFor(int32_t type, int32_t channel) {
    CTrackKey* key = SequenceNewKey(type);
    key->m_channel = channel;
    return key;
}

// Puts the keys on channels 0, 1, 2 and so on in the order given, which for the single-key callers
// matches the channel 0 they set with KeyFor. The store keeps this very keyframe, so the returned
// pointer can be compared with the entries of a record's path.
Keyframe* AddKeyframe(CKeyFrameStoreBase* store, float at, float length, std::vector<CTrackKey*> keys) {
    auto* k = new Keyframe();
    k->m_key = at;
    k->m_length = length;
    for (size_t c = 0; c < keys.size(); ++c) k->AddKey(int32_t(c), keys[c]);
    EXPECT_NE(store->Add(k), nullptr);
    return k;
}

// A real parameter sub-track (position: two channels, interpolated) with
// keys at 0 and `end`.
CSequenceBaseTrack* Position(float x0, float y0, float end, float x1, float y1) {
    // With interpolation on, the value read tells where the head was: Position(0, 0, 60, 60, 0)
    // gives x 10 at head 10 and 11 at head 11. With equal ends, as in (30, 40, 20, 30, 40), the
    // head makes no difference.
    auto* t = new CSequenceRealTrack();
    t->m_builtinName = eBT_Position;
    t->interpolation = 1;
    // Adds one keyframe that carries x on channel 0 and y on channel 1, so both are keyed at the
    // same time.
    auto add = [&](float at, float x, float y) {
        Keyframe::Channels channels;
        for (int32_t c = 0; c < 2; ++c) {
            auto* k = static_cast<CRealTrackKey*>(SequenceNewKey(SEQ_TRACK_REAL));
            k->m_channel = c;
            k->m_value = c == 0 ? x : y;
            channels.push_back({c, k, 1});
        }
        t->Keys()->AddKeyframeCommon(at, 1, false, false, channels);
    };
    add(0, x0, y0);
    add(end, x1, y1);
    return t;
}

// A real parameter sub-track of the kind holding the values from 0 on.
CSequenceBaseTrack* Constant(int32_t kind, std::vector<float> values) {
    // One keyframe at 0 is enough for any head the tests use: its value is still read at head 10,
    // though the length passed is 1. The index in values is the channel, so {7, 9} as a position
    // means x 7 and y 9.
    auto* t = new CSequenceRealTrack();
    t->m_builtinName = kind;
    Keyframe::Channels channels;
    for (size_t c = 0; c < values.size(); ++c) {
        auto* k = static_cast<CRealTrackKey*>(SequenceNewKey(SEQ_TRACK_REAL));
        k->m_channel = int32_t(c);
        k->m_value = values[c];
        channels.push_back({int32_t(c), k, 1});
    }
    t->Keys()->AddKeyframeCommon(0, 1, true, false, channels);
    return t;
}

// Gives each test a room with one layer, two objects whose events are recorded, and the helpers
// that build sequences and elements. Tests go through the global managers, so whatever they leave
// there has to be undone in TearDown.
class SequencePlayback : public WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        g_log.clear();
        g_eventData = -1;
        SequenceEvents_SetEventDataSlot(&g_eventData);
        // The tests create tracks with new and hand them to a sequence, which releases them
        // through this hook.
        CSequence::ms_freeTracks = [](CSequenceBaseTrack* t) { delete t; };
        SequenceEvents_Link();
        g_GameTimer.SetFrameRate(kFps);
        // Both events run the recording code, so they end up in g_runs. Number 76 of EVENT_OTHER
        // is the one that receives broadcast messages.
        const std::vector<gamedata::ObjectEvent> events = {{EVENT_CREATE, 0, kCodeRecord},
                                                           {EVENT_OTHER, 76, kCodeRecord}};
        // The order fixes the object indices used throughout: A is 0 and B is 1.
        Load({Obj("A", -1, events), Obj("B", -1, events)});
        room = new CRoom();
        Run_Room = room;
        layer = CLayerManager::AddLayer(room, 0, false, "seq");
    }
    // Undoes SetUp from the inside out: queued events and the slot pointer first, then the
    // sequences and their instances, then the room, and the base fixture last.
    void TearDown() override {
        ResetMessageEvents();
        ResetMomentEvents();
        ResetSpriteMessageEvents();
        SequenceEvents_SetEventDataSlot(nullptr);
        FINALIZE_Sequence_Main();
        // The stack is global and supplies the start of each track path, so an entry left on it
        // would lengthen the paths of the next test.
        g_SeqStack.count = 0;
        // The global must not point at the room once that is deleted on the next line.
        Run_Room = nullptr;
        delete room;
        WorldTest::TearDown();
    }
    // Mode 0 plays once, 1 loops and 2 goes back and forth. Speed type 0 counts per second and 1
    // per step, so the defaults, 60 per second at 60 steps a second, move the head by 1 each step.
    CSequence* NewSequence(float length, int mode, float speed = 60, int speedType = 0) {
        CSequence* s = g_SequenceManager.GetNewSequence();
        s->m_length = length;
        s->m_loopmode = mode;
        s->m_playbackSpeed = speed;
        s->m_playbackSpeedType = speedType;
        return s;
    }
    // The sequence index and the head are filled in before the runtime data is built, because the
    // sequence instance is made then and starts from them. Changing the instance's head later
    // means writing to the instance, not to the element.
    CLayerSequenceElement* NewElement(const CSequence* s, float head = 0) {
        auto* e = CLayerManager::GetNewSequenceElement();
        e->m_sequenceIndex = s->m_id;
        e->m_headPosition = head;
        CLayerManager::AddNewElement(room, layer, e, false);
        CLayerManager::BuildElementRuntimeData(room, layer, e);
        return e;
    }
    // Valid once NewElement has built the runtime data. The instance belongs to the manager and
    // goes away with its element, so the pointer must not be used after RemoveElement.
    static CSequenceInstance* InstanceOf(const CLayerSequenceElement* e) {
        return g_SequenceManager.GetInstanceFromID(e->m_instanceIndex);
    }
    // An instance track of object keys: (key, length, object) each.
    static CSequenceBaseTrack* InstanceTrack(std::vector<std::tuple<float, float, int>> keys) {
        // Makes one keyframe per entry with a single key on channel 0. Two entries naming the same
        // object stay two keys, and so lead to two instances.
        auto* t = new CSequenceBaseTrack(SEQ_TRACK_INSTANCE);
        for (auto [at, length, object] : keys) {
            auto* k = static_cast<CInstanceTrackKey*>(KeyFor(SEQ_TRACK_INSTANCE, 0));
            k->m_objectIndex = object;
            AddKeyframe(t->Keys(), at, length, {k});
        }
        return t;
    }
    // All the texts go into one key. Calling this several times gives several keyframes, which is
    // how the order of delivery is tested.
    static void AddMessages(CSequence* s, float at, std::vector<std::string> texts) {
        auto* key = static_cast<CMessageEventKey*>(KeyFor(SEQ_KEYS_MESSAGE_EVENT, 0));
        key->m_events = std::move(texts);
        AddKeyframe(Sequence_MessageEvents(s), at, 1, {key});
    }
    // The messages broadcast to the instances of object A (their Broadcast Message runs).
    static int BroadcastsReceived() {
        // The count runs over everything recorded so far, so an unchanged number after a further
        // step means that step delivered nothing.
        int n = 0;
        for (const RunRecord& r : g_runs) n += r.type == EVENT_OTHER && r.number == 76;
        return n;
    }
    CRoom* room = nullptr;
    CLayer* layer = nullptr;
};

// Capacity is read after each allocation: the first makes room for 1, the second for 2, the third
// for 4, the fourth still fits, and the fifth takes it to 8.
TEST_F(SequencePlayback, ManagerTablesGrowByDoublingAndReuseFreedSlots) {
    std::vector<int32_t> capacities;
    std::vector<CSequenceInstance*> made;
    for (int i = 0; i < 5; ++i) {
        made.push_back(g_SequenceManager.GetNewInstance());
        capacities.push_back(g_SequenceManager.InstanceCapacity());
    }
    EXPECT_EQ(made[0]->m_id, 0);
    EXPECT_EQ(capacities, (std::vector<int32_t>{1, 2, 4, 4, 8}));
    // Slot 3 lies below slots never used yet (5 to 7), so getting id 3 back shows that a freed
    // slot is found again and its entry was cleared in between.
    g_SequenceManager.FreeInstance(made[3]);
    EXPECT_EQ(g_SequenceManager.GetInstanceFromID(3), nullptr);
    EXPECT_EQ(g_SequenceManager.GetNewInstance()->m_id, 3);
    EXPECT_EQ(g_SequenceManager.GetInstanceFromID(-1), nullptr);
    // With a capacity of 8 the last slot is 7, so 8 is the first id beyond the table. It has to
    // give null, just as -1 does.
    EXPECT_EQ(g_SequenceManager.GetInstanceFromID(8), nullptr);
    EXPECT_STREQ(made[0]->m_className, "SequenceInstance");

    // Shut-down empties both tables and the curve table.
    g_SequenceManager.GetNewSequence();
    ASSERT_NE(g_AnimCurveManager.GetNewCurve(), nullptr);
    // TearDown finalizes the sequences once more, so this call also has to work on tables that are
    // already empty.
    FINALIZE_Sequence_Main();
    FINALIZE_AnimCurves();
    EXPECT_EQ(g_SequenceManager.InstanceCapacity(), 0);
    EXPECT_EQ(g_SequenceManager.SequenceCapacity(), 0);
    EXPECT_EQ(g_SequenceManager.NumSequences(), 0);
    EXPECT_EQ(g_AnimCurveManager.TableSize(), 0);
    EXPECT_EQ(g_AnimCurveManager.LiveCount(), 0);
}

TEST_F(SequencePlayback, BuildRoomSequencesAddsTheLayerEvenWhenNoSequenceExists) {
    // The manager holds no sequence at this point, so none of the ids resolves and the layer must
    // come out empty, at depth 0.
    const int32_t ids[] = {3, -1, 12};
    g_SequenceManager.BuildRoomSequences(room, ids, 3);
    CLayer* l = CLayerManager::GetLayerFromName(room, "Sequence");
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(l->m_depth, 0);
    EXPECT_EQ(l->m_elementCount, 0);
}

TEST_F(SequencePlayback, PauseAndPlayTouchNoSoundWhenNothingChanges) {
    CSequenceInstance* inst = g_SequenceManager.GetNewInstance();
    // A voice id no sound has: touching it would show as a console line at
    // most, so the record's state is what tells.
    inst->m_audioInfoMap[CSeqStackSnapshot{}] = CSeqTrackAudioInfo{400123, 1, -1};
    // A new instance is already playing, so this Play changes nothing and must leave the audio
    // record as it is.
    inst->Play();
    EXPECT_FALSE(inst->m_paused);
    inst->Pause();
    EXPECT_TRUE(inst->m_paused);
    // The second Pause finds the instance paused already; like the first Play it has no change of
    // state to pass on to the sounds.
    inst->Pause();
    EXPECT_TRUE(inst->m_paused);
    EXPECT_EQ(inst->m_audioInfoMap.begin()->second.soundInstance, 400123);
}

TEST_F(SequencePlayback, HeadsAdvanceAndWrapByPlaybackMode) {
    // One step of one element: the set-up on the left, the expected head, direction and flags
    // after the step in the want fields.
    struct Case {
        const char* what;
        int mode;
        float length, speed;
        int speedType;
        float scale, direction, head;
        float wantHead, wantDirection;
        bool wantWrapped, wantFinished;
    };
    // The move is speed times scale times direction, and the wrap follows. Looping, 39.75 + 0.5 =
    // 40.25 becomes 0.25, and 85 drops two lengths to 5. Back and forth, 39 + 2 = 41 is reflected
    // to 39 with the direction turned, while 90 is reflected twice and gives 10, forwards again. A
    // negative scale moves the head back but leaves the direction as it was. Standing at 0 ends a
    // one-shot only when it runs backwards.
    const Case cases[] = {
        {"15 per second", 1, 40, 15, 0, 1, 1, 0, 0.25f, 1, false, false},
        {"1 per frame", 1, 40, 1, 1, 1, 1, 0, 1, 1, false, false},
        {"scale 0 holds", 1, 40, 1, 1, 0, 1, 5, 5, 1, false, false},
        {"negative scale runs back", 1, 40, 1, 1, -1, 1, 5, 4, 1, false, false},
        {"loop past the end", 1, 40, 30, 0, 1, 1, 39.75f, 0.25f, 1, true, false},
        {"loop far past the end", 1, 40, 85, 1, 1, 1, 0, 5, 1, true, false},
        {"ping-pong bounces at the end", 2, 40, 2, 1, 1, 1, 39, 39, -1, true, false},
        {"ping-pong bounces at 0", 2, 40, 1, 1, 1, -1, 0.5f, 0.5f, 1, true, false},
        {"ping-pong exactly at the end", 2, 40, 2, 1, 1, 1, 38, 40, -1, true, false},
        {"ping-pong two lengths on", 2, 40, 90, 1, 1, 1, 0, 10, 1, true, false},
        {"one-shot reaches the end", 0, 40, 30, 0, 1, 1, 39.75f, 40, 1, true, true},
        {"one-shot back past 0", 0, 40, 1, 1, 1, -1, 0.5f, 0, -1, true, true},
        {"one-shot forwards from 0", 0, 40, 0, 1, 1, 1, 0, 0, 1, false, false},
        // Without a length a one-shot ends at its first step (it ran on for ever).
        {"one-shot of length 0", 0, 0, 1, 1, 1, 1, 0, 0, 1, true, true},
        {"one-shot of a negative length", 0, -5, 1, 1, 1, 1, 0, -5, 1, true, true},
        {"one-shot of length 0 run back", 0, 0, 1, 1, 1, -1, 0, 0, -1, true, true},
    };
    for (const Case& c : cases) {
        // Each case has its own sequence and element, so flags left by one case can't reach the
        // next.
        CSequence* s = NewSequence(c.length, c.mode, c.speed, c.speedType);
        CLayerSequenceElement* e = NewElement(s, c.head);
        CSequenceInstance* inst = InstanceOf(e);
        ASSERT_NE(inst, nullptr);
        // Scale and direction belong to the instance, so they can be set only after NewElement has
        // built it, and before the single step below.
        inst->m_speedScale = c.scale;
        inst->m_headDirection = c.direction;
        g_SequenceManager.EvaluateLayerSequenceElement(e, false);
        EXPECT_FLOAT_EQ(inst->m_headPosition, c.wantHead) << c.what;
        // The last head is where the step began, not an adjusted value: after the loop from 39.75
        // to 0.25 it is still 39.75.
        EXPECT_FLOAT_EQ(inst->m_lastHeadPosition, c.head) << c.what;
        EXPECT_EQ(inst->m_headDirection, c.wantDirection) << c.what;
        EXPECT_EQ(inst->m_wrapped, c.wantWrapped) << c.what;
        EXPECT_EQ(inst->m_finished, c.wantFinished) << c.what;
    }
}

// Loops and ping-pongs have nothing to wrap into; a one-shot's head is held
// at the length and the sequence finishes, whichever way it ran.
TEST_F(SequencePlayback, ASequenceWithoutLengthLeavesALoopAloneAndEndsAOneShot) {
    // The wrapping function is called directly here, on a local sequence no manager knows, so that
    // heads an element would not normally reach can be tried. With no positive length there is
    // nothing to reduce a head by, which is why 6 has to stay 6.
    for (const float length : {0.0f, -3.0f}) {
        for (int mode : {1, 2}) {
            CSequence s;
            s.m_loopmode = mode;
            s.m_length = length;
            float head = 6, direction = 1;
            bool wrapped = false, finished = false;
            HandleSequenceWrapping(&s, &head, &direction, &wrapped, &finished);
            EXPECT_EQ(head, 6) << mode << " " << length;
            EXPECT_FALSE(wrapped || finished) << mode << " " << length;
        }
        struct Case {
            float head, direction, wantHead;
        };
        // Running forwards the one-shot stops at its length, even when that is -3; running
        // backwards from -2 it stops at 0. Both ends set wrapped and finished together.
        for (const Case& c : {Case{6, 1, length}, Case{-2, -1, 0}}) {
            CSequence s;
            s.m_loopmode = 0;
            s.m_length = length;
            float head = c.head, direction = c.direction;
            bool wrapped = false, finished = false;
            HandleSequenceWrapping(&s, &head, &direction, &wrapped, &finished);
            EXPECT_EQ(head, c.wantHead) << length << " from " << c.head;
            EXPECT_TRUE(wrapped && finished) << length << " from " << c.head;
        }
    }
}

TEST_F(SequencePlayback, AFinishedOneShotDeliversThatStepsMessagesAndThenStops) {
    // At 30 per second the head goes from 39.75 to 40.25 and is held at 40, exactly on the message
    // key, so the key at the end must count as passed.
    CSequence* s = NewSequence(40, 0, 30);
    AddMessages(s, 40, {"end"});
    RValue broadcast = Method(Note<'b'>);
    g_SequenceManager.SetEventMethod(s->m_id, SEQ_EVENT_BROADCAST_MESSAGE, &broadcast);
    CLayerSequenceElement* e = NewElement(s, 39.75f);
    CSequenceInstance* inst = InstanceOf(e);
    // An instance of object A, there to hear the broadcast through its recorded event.
    room->AddInstance(0, 0, 0);
    g_SequenceManager.UpdateInstancesForRoom(room);
    EXPECT_TRUE(inst->m_finished);
    EXPECT_EQ(inst->m_headPosition, 40);
    // The step that finishes still delivers its message: the objects hear it,
    // the finished instance itself no longer does.
    EXPECT_EQ(BroadcastsReceived(), 1);
    EXPECT_TRUE(g_log.empty());
    // The delivered message stays in the queue until the next update, which starts a new one. The
    // finished instance adds nothing to that, hence 0 below.
    EXPECT_EQ(MessageEventCount(), 1);
    g_SequenceManager.UpdateInstancesForRoom(room);
    EXPECT_EQ(inst->m_headPosition, 40);
    EXPECT_EQ(MessageEventCount(), 0);
    EXPECT_EQ(BroadcastsReceived(), 1);
}

TEST_F(SequencePlayback, APausedElementThatMovedIsEvaluatedOnceWithoutMovingItsHead) {
    CSequence* s = NewSequence(60, 1, 1, 1);
    auto* graphic = Sequence_AddTrack(s, new CSequenceBaseTrack(SEQ_TRACK_GRAPHIC));
    // The x of this track equals the head it was evaluated at, so posx shows whether, and for
    // which head, the node was last evaluated.
    graphic->AddChild(Position(0, 0, 60, 60, 0));
    auto* hidden = Sequence_AddTrack(s, new CSequenceBaseTrack(SEQ_TRACK_GRAPHIC));
    hidden->SetTag(new TagDisable());
    auto* last = Sequence_AddTrack(s, new CSequenceBaseTrack(SEQ_TRACK_TEXT));
    CLayerSequenceElement* e = NewElement(s, 10);
    CSequenceInstance* inst = InstanceOf(e);
    // Pausing before the first evaluation checks that the tree is built regardless. Without it a
    // paused sequence would have no nodes to draw from.
    inst->Pause();
    g_SequenceManager.EvaluateLayerSequenceElement(e, false);  // the first set-up, paused or not
    EXPECT_TRUE(inst->m_tracksSetUp);
    EXPECT_EQ(inst->m_headPosition, 10);
    TrackEvalNode* n = inst->m_pActiveTracks;
    ASSERT_NE(n, nullptr);
    // The disabled track takes no node: the text track has the second.
    ASSERT_NE(n->m_pNext, nullptr);
    EXPECT_EQ(n->m_pNext->m_pTrack, last);
    EXPECT_EQ(n->m_pNext->m_pNext, nullptr);
    EXPECT_FLOAT_EQ(n->posx, 10);

    // Paused and unchanged: nothing happens.
    // A mark only an evaluation would overwrite.
    n->posx = 999;
    // The dirty flags are 0 and the tracks are set up, so a paused instance has no reason to be
    // evaluated. The mark is checked after the next call.
    g_SequenceManager.EvaluateLayerSequenceElement(e, false);
    EXPECT_EQ(inst->m_headPosition, 10);
    // Moved by a script: evaluated, the head where it was, the unchanged node
    // not evaluated again.
    e->m_x = 5;
    // Writing m_x alone is not noticed while the instance is paused; the bit is what asks for the
    // evaluation.
    e->m_dirtyFlags = 1ull << eBT_Position;
    g_SequenceManager.EvaluateLayerSequenceElement(e, true);
    // The evaluation uses the flags up. If they stayed set, the paused element would be evaluated
    // again at every step.
    EXPECT_EQ(e->m_dirtyFlags, 0u);
    EXPECT_EQ(inst->m_headPosition, 10);
    // The mark survives because neither the node's track nor the head has changed, although the
    // element itself was evaluated.
    EXPECT_FLOAT_EQ(n->posx, 999);
    // Playing, the head moves and the node is evaluated again.
    inst->Play();
    // Now the head goes from 10 to 11, which makes the node out of date, and the mark is replaced
    // by the value at 11.
    g_SequenceManager.EvaluateLayerSequenceElement(e, false);
    EXPECT_EQ(inst->m_headPosition, 11);
    EXPECT_FLOAT_EQ(n->posx, 11);
}

// Nodes go by position: a track put in front takes the first node, which is
// evaluated for it at once even though the head stands still.
TEST_F(SequencePlayback, ANodeTakenOverByAnotherTrackIsEvaluatedForIt) {
    // The head is paused throughout, so a node that compared nothing but heads would keep the 5 of
    // its former track. The node has to notice that its track changed as well.
    CSequence* s = NewSequence(60, 1, 1, 1);
    Sequence_AddTrack(s, new CSequenceBaseTrack(SEQ_TRACK_GRAPHIC))->AddChild(Constant(eBT_Position, {5, 5}));
    CLayerSequenceElement* e = NewElement(s, 10);
    CSequenceInstance* inst = InstanceOf(e);
    inst->Pause();
    g_SequenceManager.EvaluateLayerSequenceElement(e, false);
    TrackEvalNode* first = inst->m_pActiveTracks;
    ASSERT_NE(first, nullptr);
    EXPECT_FLOAT_EQ(first->posx, 5);
    auto* front = new CSequenceBaseTrack(SEQ_TRACK_GRAPHIC);
    front->AddChild(Constant(eBT_Position, {40, 40}));
    // Passing false puts the track at the front of the list, so the existing track moves to second
    // place.
    Sequence_AddTrack(s, front, false);
    e->m_dirtyFlags = kHeadSetFlag;
    g_SequenceManager.EvaluateLayerSequenceElement(e, false);
    // The node object is the same as before and now stands for the new track. The old track's
    // value 5 is found again one node further on.
    EXPECT_EQ(inst->m_pActiveTracks, first);
    EXPECT_EQ(first->m_pTrack, front);
    EXPECT_FLOAT_EQ(first->posx, 40);
    ASSERT_NE(first->m_pNext, nullptr);
    EXPECT_FLOAT_EQ(first->m_pNext->posx, 5);
}

TEST_F(SequencePlayback, AChildCombinesItsValueWithTheValueItsParentHolds) {
    // The group's gain is creation-only: written once, then held by its node.
    CSequence* s = NewSequence(60, 1, 1, 1);
    CSequenceBaseTrack* group = Sequence_AddTrack(s, new CSequenceBaseTrack(SEQ_TRACK_GROUP));
    // Parameter tracks write into the node of the track they belong to and take none themselves.
    // That is why the group's first child node below is the audio track's, though this gain track
    // was added before it.
    CSequenceBaseTrack* parentGain = group->AddChild(Constant(eBT_Gain, {0.5f}));
    parentGain->m_appliesOnce = true;
    CSequenceBaseTrack* audio = group->AddChild(new CSequenceBaseTrack(SEQ_TRACK_AUDIO));
    audio->AddChild(Constant(eBT_Gain, {0.8f}));
    CLayerSequenceElement* e = NewElement(s, 0);
    g_SequenceManager.EvaluateLayerSequenceElement(e, false);
    CSequenceInstance* inst = InstanceOf(e);
    ASSERT_NE(inst->m_pActiveTracks, nullptr);
    TrackEvalNode* parent = inst->m_pActiveTracks;
    ASSERT_NE(parent->m_pChildren, nullptr);
    // Gains multiply down the tree: 0.5 from the group times 0.8 from the audio track is 0.4.
    EXPECT_FLOAT_EQ(parent->m_pChildren->gain, 0.4f);
    // In this second pass the group's gain is not written again. Its node must keep 0.5 all the
    // same, or the child would come out at 0.8.
    g_SequenceManager.EvaluateLayerSequenceElement(e, false);  // the head moved on
    EXPECT_FALSE(parent->Written(eBT_Gain));
    EXPECT_FLOAT_EQ(parent->gain, 0.5f);
    EXPECT_FLOAT_EQ(parent->m_pChildren->gain, 0.4f);
}

// Both keys name object 0 and share the length of 20 in halves, so the number of records and which
// instance is visible depend on the keyframe, not on the object.
TEST_F(SequencePlayback, TwoKeysOfOneObjectMakeTwoInstancesOnlyTheOneUnderTheHeadActive) {
    CSequence* s = NewSequence(20, 1, 1, 1);
    Sequence_AddTrack(s, InstanceTrack({{0, 10, 0}, {10, 10, 0}}));
    CLayerSequenceElement* e = NewElement(s, 2);
    CSequenceInstance* inst = InstanceOf(e);
    g_SequenceManager.EvaluateLayerSequenceElement(e, false);
    ASSERT_EQ(inst->m_instanceInfoMap.size(), 2u);
    // The pointers are collected now because the records go away with the sequence instance, and
    // the instances are looked at once more after that.
    std::vector<CInstance*> driven;
    for (const auto& [path, info] : inst->m_instanceInfoMap) {
        EXPECT_TRUE(info.owned);
        CInstance* i = CInstance::ms_ID2Instance.Find(info.drivenInstance);
        ASSERT_NE(i, nullptr);
        EXPECT_EQ(i->i_sequenceinst, inst);
        EXPECT_TRUE(i->m_InstFlags & INSTANCE_IN_SEQUENCE);
        driven.push_back(i);
    }
    // Tells whether the instance made for the given keyframe is visible. A path ends in the
    // keyframe and its key, so the keyframe is the last item but one.
    auto active = [&](int key) {
        const Keyframe* k = s->m_pTracks->Keys()->At(key);
        for (const auto& [path, info] : inst->m_instanceInfoMap)
            if (path.items[path.items.size() - 2] == k)
                return (CInstance::ms_ID2Instance.Find(info.drivenInstance)->m_InstFlags & INSTANCE_VISIBLE) != 0;
        return false;
    };
    EXPECT_TRUE(active(0));
    EXPECT_FALSE(active(1));
    // Placed directly on the instance, the head goes on from 12 to 13, inside the second key (10
    // to 20).
    inst->m_headPosition = 12;
    g_SequenceManager.EvaluateLayerSequenceElement(e, false);
    EXPECT_FALSE(active(0));
    EXPECT_TRUE(active(1));

    // Freeing the element destroys what the tracks made.
    CLayerManager::RemoveElement(room, layer, e, false, false);
    // Removal marks the instances and cuts their link to the sequence; the objects themselves can
    // still be read here.
    for (CInstance* i : driven) {
        EXPECT_TRUE(i->m_InstFlags & INSTANCE_REMOVED);
        EXPECT_EQ(i->i_sequenceinst, nullptr);
    }
}

TEST_F(SequencePlayback, AnOverrideByObjectMakesTheReplacementOnTheElementsLayer) {
    CSequence* s = NewSequence(20, 1, 1, 1);
    Sequence_AddTrack(s, InstanceTrack({{0, 20, 0}}));
    CLayerSequenceElement* e = NewElement(s);
    CSequenceInstance* inst = InstanceOf(e);
    {
        // The record is stored under a path that begins with what is on the stack. The sequence
        // must be pushed here as it is during evaluation, or the evaluation would not find this
        // record and would set up one of its own for object 0.
        g_SeqStack.Push(s);
        inst->SetupInstances(s->m_pTracks, 0, 1, -1);
        g_SeqStack.Pop();
    }
    ASSERT_EQ(inst->m_instanceInfoMap.size(), 1u);
    EXPECT_EQ(inst->m_instanceInfoMap.begin()->second.drivenInstance, -1);  // made at the first evaluation
    g_SequenceManager.EvaluateLayerSequenceElement(e, false);
    const CSeqTrackInstanceInfo& info = inst->m_instanceInfoMap.begin()->second;
    CInstance* made = CInstance::ms_ID2Instance.Find(info.drivenInstance);
    ASSERT_NE(made, nullptr);
    // The track names object 0; getting 1 shows that the override was used.
    EXPECT_EQ(made->i_objectindex, 1);
    EXPECT_TRUE(info.owned);
    // The track itself names no layer, so the instance has to take the one its element is on.
    EXPECT_EQ(made->i_layerid, layer->m_id);
}

TEST_F(SequencePlayback, AnOverrideByInstanceDrivesItAndNeverDestroysIt) {
    CSequence* s = NewSequence(20, 1, 1, 1);
    auto* track = Sequence_AddTrack(s, InstanceTrack({{0, 20, 0}}));
    // Both keys hold (30, 40), so the step from 0 to 1 has no influence on the position checked
    // below.
    track->AddChild(Position(30, 40, 20, 30, 40));
    CInstance* mine = room->AddInstance(0, 0, 1);
    // The override argument took the object index 1 in the test before this one and takes an
    // instance id here. The two are told apart by their range, so the id has to lie in that of
    // instances for this test to mean anything.
    ASSERT_GE(mine->i_id, 10000);
    CLayerSequenceElement* e = NewElement(s);
    // The position is set before the first evaluation, which takes it up without a dirty flag. The
    // results are 100 + 30 and 50 + 40.
    e->m_x = 100;
    e->m_y = 50;
    CSequenceInstance* inst = InstanceOf(e);
    g_SeqStack.Push(s);
    inst->SetupInstances(s->m_pTracks, 0, mine->i_id, -1);
    g_SeqStack.Pop();
    g_SequenceManager.EvaluateLayerSequenceElement(e, false);
    EXPECT_EQ(mine->i_sequenceinst, inst);
    // The track's position placed by the element's.
    EXPECT_FLOAT_EQ(mine->i_x, 130);
    EXPECT_FLOAT_EQ(mine->i_y, 90);
    CLayerManager::RemoveElement(room, layer, e, false, false);
    // The instance came from outside, so it is let go rather than destroyed: it is not marked as
    // removed, and the sequence flag is taken off it.
    EXPECT_FALSE(mine->m_InstFlags & INSTANCE_REMOVED);
    EXPECT_FALSE(mine->m_InstFlags & INSTANCE_IN_SEQUENCE);
}

TEST_F(SequencePlayback, AMirroredElementMirrorsItsInstancesByTheTracksRotation) {
    struct Case {
        // The element's scales and the instance's expected scales and angle.
        float xscale, yscale;
        float wantX, wantY, wantAngle;
    };
    // Vertically mirrored keeps the angle (it matches the track's 0); mirrored
    // the other way turns the instance half round with a negative x scale.
    const Case cases[] = {{1, -1, 1, -1, 0}, {-1, 1, -1, 1, -360}};
    for (const Case& c : cases) {
        CSequence* s = NewSequence(20, 1, 1, 1);
        Sequence_AddTrack(s, InstanceTrack({{0, 20, 0}}));
        CLayerSequenceElement* e = NewElement(s);
        e->m_xscale = c.xscale;
        e->m_yscale = c.yscale;
        // The scales are written directly into the element, so the bits that go with them are set
        // by hand.
        e->m_dirtyFlags = 1ull << eBT_Scale | 1ull << eBT_Rotation;
        g_SequenceManager.EvaluateLayerSequenceElement(e, false);
        CSequenceInstance* inst = InstanceOf(e);
        ASSERT_EQ(inst->m_instanceInfoMap.size(), 1u);
        CInstance* i = CInstance::ms_ID2Instance.Find(inst->m_instanceInfoMap.begin()->second.drivenInstance);
        ASSERT_NE(i, nullptr);
        EXPECT_FLOAT_EQ(i->i_imagescalex, c.wantX) << c.xscale;
        EXPECT_FLOAT_EQ(i->i_imagescaley, c.wantY) << c.xscale;
        // Angles are compared by whole turns: a difference of -360, 0 or 360 leaves a remainder of
        // 0, so an angle of 0 would match the expected -360 too.
        EXPECT_NEAR(std::fmod(i->i_imageangle - c.wantAngle, 360.0f), 0, 1e-3) << c.xscale;
    }
}

TEST_F(SequencePlayback, ANestedSequencesInstanceTrackIsSetUpAndDrivenUnderItsPath) {
    // The inner sequence is reached only through a key of the outer one; no element of its own is
    // made. Whatever appears at (7, 9) must therefore have been set up and driven through the
    // outer sequence's instance.
    CSequence* inner = NewSequence(20, 1, 1, 1);
    Sequence_AddTrack(inner, InstanceTrack({{0, 20, 0}}))->AddChild(Constant(eBT_Position, {7, 9}));
    CSequence* outer = NewSequence(40, 1, 1, 1);
    auto* nested = Sequence_AddTrack(outer, new CSequenceBaseTrack(SEQ_TRACK_SEQUENCE));
    auto* key = static_cast<CSequenceTrackKey*>(KeyFor(SEQ_TRACK_SEQUENCE, 0));
    key->m_sequenceID = inner->m_id;
    // The key spans 10 to 30, so the head at 15 after the step is inside it. A head outside would
    // leave the inner sequence undriven.
    const Keyframe* k = AddKeyframe(nested->Keys(), 10, 20, {key});
    CLayerSequenceElement* e = NewElement(outer, 14);
    CSequenceInstance* inst = InstanceOf(e);
    g_SequenceManager.EvaluateLayerSequenceElement(e, false);  // 14 -> 15
    ASSERT_EQ(inst->m_instanceInfoMap.size(), 1u);
    const auto& [path, info] = *inst->m_instanceInfoMap.begin();
    // Each level adds four items: sequence, track, keyframe and key. Two levels make eight.
    ASSERT_EQ(path.items.size(), 8u);
    // The first six items are known here. The last two are the inner track's keyframe and key,
    // which InstanceTrack made and did not hand out.
    const std::vector<const void*> head = {outer, nested, k, key, inner, inner->m_pTracks};
    EXPECT_EQ(std::vector<const void*>(path.items.begin(), path.items.begin() + 6), head);
    CInstance* driven = CInstance::ms_ID2Instance.Find(info.drivenInstance);
    ASSERT_NE(driven, nullptr);
    EXPECT_FLOAT_EQ(driven->i_x, 7);
    EXPECT_FLOAT_EQ(driven->i_y, 9);
    TrackEvalNode* n = inst->m_pActiveTracks;
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(n->sequenceID, inner->m_id);
    ASSERT_NE(n->m_pChildren, nullptr);
    EXPECT_EQ(n->m_pChildren->m_pTrack, inner->m_pTracks);
    // The node of the nested track refers to the same instance as the record, which ties the tree
    // and the record map together.
    EXPECT_EQ(n->m_pChildren->instanceID, driven->i_id);
    // Evaluation pushes a sequence when it goes in and has to pop it when it comes out, at both
    // levels.
    EXPECT_EQ(g_SeqStack.count, 0);
}

TEST_F(SequencePlayback, TextEffectsAreSwitchedOnByTheKindsWritten) {
    // The kind written, its channel values, and the four switches expected from them.
    struct Case {
        const char* what;
        int32_t kind;
        std::vector<float> values;
        bool effects, glow, outline, shadow;
    };
    const Case cases[] = {
        {"thickness", eBT_TextEffectThickness, {2}, true, false, false, false},
        {"no thickness", eBT_TextEffectThickness, {0}, false, false, false, false},
        {"glow", eBT_TextEffectGlowStart, {3}, true, true, false, false},
        {"no glow", eBT_TextEffectGlowStart, {0}, false, false, false, false},
        {"outline", eBT_TextEffectOutlineDist, {1}, true, false, true, false},
        {"no outline", eBT_TextEffectOutlineDist, {0}, false, false, false, false},
        {"soft shadow", eBT_TextEffectShadowSoftness, {1}, true, false, false, true},
        {"shadow offset", eBT_TextEffectShadowOffset, {0, 2}, true, false, false, true},
        {"no shadow offset", eBT_TextEffectShadowOffset, {0, 0}, false, false, false, false},
    };
    for (const Case& c : cases) {
        // A new sequence and element for each case gives a new node, so a switch turned on by one
        // case can't show in another.
        CSequence* s = NewSequence(10, 1, 1, 1);
        auto* text = Sequence_AddTrack(s, new CSequenceBaseTrack(SEQ_TRACK_TEXT));
        // The text key covers the whole length, so the track has a key under the head while its
        // effect parameters are evaluated.
        AddKeyframe(text->Keys(), 0, 10, {KeyFor(SEQ_TRACK_TEXT, 0)});
        text->AddChild(Constant(c.kind, c.values));
        CLayerSequenceElement* e = NewElement(s, 2);
        g_SequenceManager.EvaluateLayerSequenceElement(e, false);
        const TrackEvalNode* n = InstanceOf(e)->m_pActiveTracks;
        ASSERT_NE(n, nullptr) << c.what;
        // The switches follow the value, not the mere presence of a track: 0 leaves them off. For
        // the shadow offset one channel that isn't 0 is enough, as {0, 2} shows, and the general
        // switch goes on with any of the others.
        const TextEffectParams& fx = *n->textEffects;
        EXPECT_EQ(fx.effectsEnabled, c.effects) << c.what;
        EXPECT_EQ(fx.glowEnabled, c.glow) << c.what;
        EXPECT_EQ(fx.outlineEnabled, c.outline) << c.what;
        EXPECT_EQ(fx.dropShadowEnabled, c.shadow) << c.what;
    }
}

TEST_F(SequencePlayback, ALoopingParticleTrackBurstsAgainAtEachWrapAndGoesWithItsElement) {
    // With 4 per step and a length of 10 the wrap comes in the third step, leaving two steps in
    // which nothing may burst.
    CSequence* s = NewSequence(10, 1, 4, 1);
    auto* track = Sequence_AddTrack(s, new CSequenceBaseTrack(SEQ_TRACK_PARTICLE));
    auto* key = static_cast<CParticleTrackKey*>(KeyFor(SEQ_TRACK_PARTICLE, 0));
    key->m_systemIndex = 99;  // no such asset: an empty system
    AddKeyframe(track->Keys(), 0, 10, {key});
    CLayerSequenceElement* e = NewElement(s, 0);
    CSequenceInstance* inst = InstanceOf(e);
    g_SequenceManager.EvaluateLayerSequenceElement(e, false);  // 0 -> 4
    ASSERT_EQ(inst->m_particleInfoMap.size(), 1u);
    const int32_t ps = inst->m_particleInfoMap.begin()->second.particleSystem;
    ASSERT_TRUE(ParticleSystem_Exists(ps));
    RParticleSystem* system = RParticleSystemManager::Get(ps);
    // The system's own drawing and updating are off because the sequence does both; left on, the
    // particles would be handled twice in a step.
    EXPECT_FALSE(system->automatic_draw);
    EXPECT_FALSE(system->automatic_update);
    // A burst emitter that never bursts by its own timer.
    SEmitter* emitter = system->emitters[size_t(ParticleSystem_Emitter_Create(ps))];
    emitter->mode = kEmitterBurst;
    emitter->number = 5;
    emitter->parttype = ParticleType_Create();
    // An interval this long can't run out within three steps, so any particles counted below come
    // from the wrap.
    emitter->interval_min = emitter->interval_max = emitter->interval_left = 1e9;
    g_SequenceManager.EvaluateLayerSequenceElement(e, false);  // 4 -> 8
    EXPECT_EQ(emitter->particles.count, 0);
    g_SequenceManager.EvaluateLayerSequenceElement(e, false);  // 8 -> 12, which is 2
    EXPECT_TRUE(inst->m_wrapped);
    // Exactly one burst of 5, made in the system the track already had: the id checked next is the
    // one from the first step.
    EXPECT_EQ(emitter->particles.count, 5);
    EXPECT_EQ(inst->m_particleInfoMap.begin()->second.particleSystem, ps);

    CLayerManager::RemoveElement(room, layer, e, false, false);
    EXPECT_FALSE(ParticleSystem_Exists(ps));
}

TEST_F(SequencePlayback, ALoopPassingItsEndDeliversItsMessagesInPassingOrder) {
    // The head covers 30 to 40 and then 0 to 10, so it passes 35 and 38 before 5 and does not get
    // as far as 12.
    CSequence* s = NewSequence(40, 1, 20, 1);
    AddMessages(s, 5, {"five"});
    AddMessages(s, 12, {"twelve"});
    AddMessages(s, 35, {"thirty-five"});
    AddMessages(s, 38, {"thirty-eight"});
    RValue broadcast = Method(Note<'b'>);
    g_SequenceManager.SetEventMethod(s->m_id, SEQ_EVENT_BROADCAST_MESSAGE, &broadcast);
    CLayerSequenceElement* e = NewElement(s, 30);
    const int id = InstanceOf(e)->m_id;
    g_SequenceManager.UpdateInstancesForRoom(room);  // 30 -> 50, which is 10
    const std::string tail = ":" + std::to_string(id);
    // Builds the line that Note<'b'> logs: the tag's code, the instance id, the message and the
    // event type.
    auto line = [&](const char* m) { return std::to_string('b') + tail + ":" + m + ":sequence event"; };
    EXPECT_EQ(g_log, (std::vector<std::string>{line("thirty-five"), line("thirty-eight"), line("five")}));
    EXPECT_EQ(g_eventData, -1);  // the map is gone after each delivery

    // Backwards the keys come in descending order.
    g_log.clear();
    // Going back 20 from 39 ends at 19, so 38 and 35 are passed without a wrap and 12 is not
    // reached.
    InstanceOf(e)->m_headDirection = -1;
    InstanceOf(e)->m_headPosition = 39;
    g_SequenceManager.UpdateInstancesForRoom(room);  // 39 -> 19
    EXPECT_EQ(g_log, (std::vector<std::string>{line("thirty-eight"), line("thirty-five")}));
}

TEST_F(SequencePlayback, EachStringOfAKeyIsItsOwnBroadcastAndNewInstancesMissIt) {
    CSequence* s = NewSequence(40, 1, 1, 1);
    // The key lies exactly at the head's starting point and still counts as passed in the step
    // from 0 to 1.
    AddMessages(s, 0, {"a", "b", "c"});
    RValue broadcast = Method(Note<'b'>);
    g_SequenceManager.SetEventMethod(s->m_id, SEQ_EVENT_BROADCAST_MESSAGE, &broadcast);
    NewElement(s, 0);
    CInstance* listener = room->AddInstance(0, 0, 0);
    // Each receipt by the first listener makes a new instance of A, which
    // does not hear the message being delivered.
    std::vector<int> made;
    // The test on self keeps the new instances from making more of their own when they hear the
    // later strings, which would upset the counts below.
    g_onRecord = [&](CInstance* self, CInstance*) {
        if (self == listener && Current_Event_Type == EVENT_OTHER) made.push_back(room->AddInstance(0, 0, 0)->i_id);
    };
    g_SequenceManager.UpdateInstancesForRoom(room);
    // The hook refers to local variables, so it is cleared before the test can leave through an
    // assertion.
    g_onRecord = nullptr;
    ASSERT_EQ(g_log.size(), 3u);
    EXPECT_NE(g_log[0].find(":a:"), std::string::npos);
    EXPECT_NE(g_log[1].find(":b:"), std::string::npos);
    EXPECT_NE(g_log[2].find(":c:"), std::string::npos);
    // Three broadcasts, each heard once by the listener and by none of the
    // instances made while it was delivered... except those made by an
    // earlier string, which hear the later ones.
    std::vector<int> heard;
    for (const RunRecord& r : g_runs)
        if (r.type == EVENT_OTHER && r.number == 76) heard.push_back(r.self);
    ASSERT_EQ(made.size(), 3u);
    // The listener hears all three strings. The instance made during the first hears the second
    // and third, so 2; the one made during the third hears none.
    EXPECT_EQ(std::count(heard.begin(), heard.end(), listener->i_id), 3);
    EXPECT_EQ(std::count(heard.begin(), heard.end(), made[0]), 2);
    EXPECT_EQ(std::count(heard.begin(), heard.end(), made[2]), 0);
}

TEST_F(SequencePlayback, APausedInstanceHearsOnlyItsLifeEvents) {
    CSequence* s = NewSequence(40, 1, 1, 1);
    AddMessages(s, 0, {"m"});
    RValue step = Method(Note<'s'>), broadcast = Method(Note<'b'>), create = Method(Note<'c'>),
           destroy = Method(Note<'d'>), cleanup = Method(Note<'u'>);
    g_SequenceManager.SetEventMethod(s->m_id, SEQ_EVENT_STEP, &step);
    g_SequenceManager.SetEventMethod(s->m_id, SEQ_EVENT_BROADCAST_MESSAGE, &broadcast);
    g_SequenceManager.SetEventMethod(s->m_id, SEQ_EVENT_CREATE, &create);
    g_SequenceManager.SetEventMethod(s->m_id, SEQ_EVENT_DESTROY, &destroy);
    g_SequenceManager.SetEventMethod(s->m_id, SEQ_EVENT_CLEANUP, &cleanup);
    // Two elements of one sequence share its methods, so the id in each line is what tells whose
    // method ran.
    CLayerSequenceElement* playing = NewElement(s, 0);
    CLayerSequenceElement* paused = NewElement(s, 0);
    CSequenceInstance* p = InstanceOf(paused);
    p->Pause();
    const std::string pid = ":" + std::to_string(p->m_id), qid = ":" + std::to_string(InstanceOf(playing)->m_id);
    // Drops whatever was logged while the elements were being made, since their methods were
    // already set by then.
    g_log.clear();
    g_SequenceManager.UpdateInstancesForRoom(room);
    g_SequenceManager.PerformInstanceEvents(room, EVENT_STEP, 0);
    g_SequenceManager.PerformInstanceEvents(room, EVENT_STEP, 2);  // no method: nothing
    // The message was delivered in the update above, and this event must not deliver it a second
    // time.
    g_SequenceManager.PerformInstanceEvents(room, EVENT_OTHER, 75);
    // Only the playing one hears its message (once) and its step.
    EXPECT_EQ(g_log,
              (std::vector<std::string>{std::to_string('b') + qid + ":m:sequence event", std::to_string('s') + qid}));
    g_log.clear();
    // The destroy event is raised by hand, and the removal that follows adds the clean-up. Both
    // reach the instance although it is paused.
    g_SequenceManager.HandleInstanceEvent(p, SEQ_EVENT_DESTROY, 0);
    CLayerManager::RemoveElement(room, layer, paused, false, false);
    EXPECT_EQ(g_log, (std::vector<std::string>{std::to_string('d') + pid, std::to_string('u') + pid}));
    for (RValue* v : {&step, &broadcast, &create, &destroy, &cleanup}) FREE_RValue(v);
}

TEST_F(SequencePlayback, MomentsCallTheirFunctionWithTheInstanceAsSelf) {
    // At 2 per step the head goes from 0 to 2 and passes the moment at 1 in the first update.
    CSequence* s = NewSequence(40, 1, 2, 1);
    auto* key = static_cast<CMomentEventKey*>(KeyFor(SEQ_KEYS_MOMENT_EVENT, 0));
    RValue moment = Method(Note<'m'>);
    key->SetEvent(&moment);
    // The key keeps a reference of its own: the local one is given up here, before the update that
    // calls the function.
    FREE_RValue(&moment);
    AddKeyframe(Sequence_MomentEvents(s), 1, 1, {key});
    CLayerSequenceElement* e = NewElement(s, 0);
    g_SequenceManager.UpdateInstancesForRoom(room);
    EXPECT_EQ(g_log, (std::vector<std::string>{std::to_string('m') + ":" + std::to_string(InstanceOf(e)->m_id)}));
}

// Holds bare addresses that are compared and not followed, so it doesn't matter what kind of
// object each self is.
std::vector<const void*> g_selves;
void NoteSelf(RValue& result, CInstance* self, CInstance*, int, RValue*) {
    g_selves.push_back(self);
    result.kind = KIND_UNDEFINED;
}

TEST_F(SequencePlayback, MethodsBoundToAnotherSelfRunWithTheSequenceInstanceAsSelf) {
    g_selves.clear();
    CSequence* s = NewSequence(40, 1, 2, 1);
    // A struct unrelated to the sequence. It would be the recorded self if the binding were
    // followed.
    ZVObjectBase* other = ZVObjectBase::Alloc(0, KIND_UNSET, OBJECT_KIND_STRUCT);
    RValue bound{};
    bound.pObj = other;
    bound.kind = KIND_STRUCT;
    // The method is passed by value, but the copy points to the same script reference, so the
    // binding is seen by all holders of the method.
    auto bind = [&](RValue method) {
        COPY_RValue(&static_cast<CScriptRef*>(method.pObj)->m_boundSelf, &bound);
        return method;
    };
    auto* key = static_cast<CMomentEventKey*>(KeyFor(SEQ_KEYS_MOMENT_EVENT, 0));
    RValue moment = bind(Method(NoteSelf));
    key->SetEvent(&moment);
    AddKeyframe(Sequence_MomentEvents(s), 1, 1, {key});
    RValue step = bind(Method(NoteSelf));
    g_SequenceManager.SetEventMethod(s->m_id, SEQ_EVENT_STEP, &step);
    CLayerSequenceElement* e = NewElement(s, 0);
    g_SequenceManager.UpdateInstancesForRoom(room);
    // The update has run the moment and this call runs the step method, so two entries are
    // expected, one from each way of calling.
    g_SequenceManager.PerformInstanceEvents(room, EVENT_STEP, 0);
    const void* instance = InstanceOf(e);
    // Both calls have to see the sequence instance rather than the struct the methods are bound
    // to.
    EXPECT_EQ(g_selves, (std::vector<const void*>{instance, instance}));
    // The methods stay bound for whoever else holds them.
    EXPECT_EQ(static_cast<CScriptRef*>(step.pObj)->m_boundSelf.pObj, other);
    FREE_RValue(&moment);
    FREE_RValue(&step);
}

}  // namespace

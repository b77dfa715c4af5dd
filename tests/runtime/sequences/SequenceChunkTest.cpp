// The "SEQN" chunk read whole: message and moment keyframes, tracks in
// their list order with tags, links, owned and embedded curves and the keys
// of every type, event functions and their binding, empty slots, unknown
// track models, a sprite's own sequence and damaged chunks.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "runtime/core/code/CodeSources.h"
#include "runtime/core/code/FunctionTable.h"
#include "runtime/core/code/Methods.h"
#include "runtime/core/support/Console.h"
#include "runtime/data/DataFileView.h"
#include "runtime/run/startup/Modules.h"
#include "runtime/sequences/AnimCurve.h"
#include "runtime/sequences/SequenceEvents.h"
#include "runtime/sequences/SequenceLoad.h"
#include "runtime/sequences/SequenceManager.h"
#include "runtime/sequences/SequenceParameterTracks.h"
#include "runtime/sprites/Sprite.h"
#include "runtime/sprites/SpriteTable.h"
#include "tests/runtime/sequences/SequenceChunkFixture.h"
#include "tests/runtime/sprites/SpriteFixture.h"
#include "tools/gamedata/CurveSequenceEffectChunks.h"
#include "tools/gamedata/GameDataWriter.h"

using namespace gamedata;
using namespace seqtest;

namespace {

// Built-ins told apart by their routine.
template <int N>
void Builtin(RValue& result, CInstance*, CInstance*, int, RValue*) {
    result.val = N;
}

// Follows m_pNext from the given track and does not go down into m_pChildren, so a parent's
// sub-tracks need a call of their own. A null start gives an empty vector.
std::vector<const CSequenceBaseTrack*> List(const CSequenceBaseTrack* first) {
    std::vector<const CSequenceBaseTrack*> out;
    for (; first; first = first->m_pNext) out.push_back(first);
    return out;
}

// The loaders fill global tables, so TearDown empties the sequences, curves, functions and sprites
// again. The tests count on this when they look up their first sequence as id 0. Track ids are not
// assumed to start over, so a test that needs them reads GetTrackID() before it loads.
class SequenceChunk : public ::testing::Test {
protected:
    void SetUp() override { g_fInhibitDefaultOutput = true; }
    void TearDown() override {
        FINALIZE_Sequence_Main();
        FINALIZE_AnimCurves();
        FINALIZE_Code_Function();
        Sprite_Init();
        g_fInhibitDefaultOutput = false;
    }
    // The id is the slot of the record in the vector given to Write, with absent records counted:
    // in {a, gap, b} the last one is Sequence(2).
    const CSequence* Sequence(int32_t id) const { return g_SequenceManager.GetSequenceFromID(id); }
};

// With a sequence length of 100, a key 0.0001 short of the end is moved to 100, while 99.999,
// which is 0.001 short, stays where it is. The records come latest first, so the test also shows
// that the store ends up sorted by key.
TEST_F(SequenceChunk, MessageAndMomentKeyframesSnapToTheEndAndHaveNoLength) {
    SequenceRecord s;
    s.name = "seq";
    s.length = 100;
    // A message channel's fields are a count followed by that many texts, here 2 and two strings.
    const SequenceChannelRecord messages{0, {int32_t(2), std::string("first"), std::string("second")}};
    // The three keyframes cover a count of two, a count of one whose text is null, and a count of
    // zero. Each is given a length of 5 to show that the loader drops it.
    s.messages = {Keyframe1(99.9999f, 5, {messages}), Keyframe1(99.999f, 5, {{1, {int32_t(1), nullptr}}}),
                  Keyframe1(20, 5, {{0, {int32_t(0)}}})};
    // A moment channel of 3 is followed by one name: the next channel reads right.
    s.moments = {Keyframe1(99.99995f, 5, {{0, {int32_t(3), std::string("fn_moment")}}, {4, {int32_t(0)}}}),
                 Keyframe1(50, 5, {{2, {int32_t(1), std::string("fn_other")}}})};
    SeqFile f = Write({s});
    Load(f);

    const CKeyFrameStoreBase* m = Sequence(0)->m_pMessageEvents;
    ASSERT_NE(m, nullptr);
    ASSERT_EQ(m->Count(), 3);
    // The keyframe at 20 was written last and comes out first.
    EXPECT_EQ(m->At(0)->m_key, 20);
    EXPECT_EQ(m->At(1)->m_key, 99.999f);
    EXPECT_EQ(m->At(2)->m_key, 100);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(m->At(i)->m_length, 0);
    // FirstKey() returns the common key base. The cast is unchecked and relies on this store
    // holding message keys, as the moment store below holds CMomentEventKey.
    const auto* last = static_cast<const CMessageEventKey*>(m->At(2)->FirstKey());
    ASSERT_EQ(last->m_events.size(), 2u);
    EXPECT_EQ(last->m_events[1], "second");
    // A missing text is an entry of its own.
    EXPECT_EQ(static_cast<const CMessageEventKey*>(m->At(1)->FirstKey())->m_channel, 1);
    EXPECT_EQ(static_cast<const CMessageEventKey*>(m->At(1)->FirstKey())->m_events.size(), 1u);

    const CKeyFrameStoreBase* moments = Sequence(0)->m_pMomentEvents;
    ASSERT_EQ(moments->Count(), 2);
    EXPECT_EQ(moments->At(1)->m_key, 100);
    EXPECT_EQ(moments->At(1)->m_length, 0);
    ASSERT_EQ(moments->At(1)->m_channels.size(), 2u);
    EXPECT_EQ(static_cast<const CMomentEventKey*>(moments->At(1)->m_channels[0].key)->m_eventName, "fn_moment");
    EXPECT_EQ(moments->At(1)->m_channels[1].channel, 4);
    EXPECT_EQ(static_cast<const CMomentEventKey*>(moments->At(0)->FirstKey())->m_eventName, "fn_other");
}

// Each list is built by putting the newer track at the head, so records {A, position} list as
// position, A, and the children A1, A2 list as A2, A1. Ids follow the reading order instead: A,
// A1, A2, position get firstID to firstID + 3.
TEST_F(SequenceChunk, TracksAndSubTracksListInReverseRecordOrderWithTheirFields) {
    SequenceRecord s;
    s.name = "seq";
    SequenceTrackRecord a = Track("KTGroupTrack", "A");
    a.subTracks = {Track("KTGroupTrack", "A1"), Track("KTGroupTrack", "A2")};
    SequenceTrackRecord b = Track("KTRealTrack", "position");
    b.builtinName = 14;
    b.traits = 3;
    b.appliesOnce = 1;
    b.interpolation = 0;
    b.tags = {{2}, {1}, {9}};  // disable, invisible, and a kind that makes no tag
    s.tracks = {a, b};
    SeqFile f = Write({s});
    // This must be read before Load, which moves the counter on for each track it makes. The first
    // track then gets the value after the present one.
    const int32_t firstID = GetTrackID() + 1;
    Load(f);

    const auto top = List(Sequence(0)->m_pTracks);
    ASSERT_EQ(top.size(), 2u);
    EXPECT_STREQ(top[0]->m_pName, "position");
    EXPECT_STREQ(top[1]->m_pName, "A");
    const auto subs = List(top[1]->m_pChildren);
    ASSERT_EQ(subs.size(), 2u);
    EXPECT_STREQ(subs[0]->m_pName, "A2");
    EXPECT_STREQ(subs[1]->m_pName, "A1");
    // Ids in record order, a parent before its children.
    EXPECT_EQ(top[1]->m_trackID, firstID);
    EXPECT_EQ(subs[1]->m_trackID, firstID + 1);
    EXPECT_EQ(top[0]->m_trackID, firstID + 3);

    // The dynamic_cast checks that the model string chose the class; a track of another class
    // would give null here.
    const auto* real = dynamic_cast<const CSequenceRealTrack*>(top[0]);
    ASSERT_NE(real, nullptr);
    EXPECT_EQ(real->m_builtinName, 14);
    EXPECT_EQ(real->m_traits, 3);
    EXPECT_TRUE(real->m_appliesOnce);
    EXPECT_EQ(real->interpolation, 0);
    EXPECT_NE(real->GetTag(SEQ_TAG_DISABLE), nullptr);
    EXPECT_NE(real->GetTag(SEQ_TAG_INVISIBLE), nullptr);
    EXPECT_EQ(real->GetTag(SEQ_TAG_LINK), nullptr);
}

TEST_F(SequenceChunk, EveryKeyTypeReadsItsChannelRecord) {
    SequenceRecord s;
    s.name = "seq";
    // The model string doubles as the track's name, so the lookup below can find a track by model
    // whatever its place in the reversed list. The fields go into channel 0 of one keyframe at 0.
    auto keyed = [](const std::string& model, std::vector<SequenceField> fields) {
        SequenceTrackRecord t = Track(model, model);
        t.keyframes = {Keyframe1(0, 1, {{0, std::move(fields)}})};
        return t;
    };
    // The order matters to the line after this list, which adds a keyframe to tracks[3]: graphic
    // is 0, audio 1, colour 2 and bool 3.
    s.tracks = {
        keyed("KTGraphicTrack", {int32_t(7)}),
        keyed("KTAudioTrack", {int32_t(3), int32_t(4), int32_t(1)}),
        keyed("KTColourTrack", {int32_t(0x40000080), int32_t(0), int32_t(-1)}),
        keyed("KTBoolTrack", {int32_t(256)}),
        keyed("KTStringTrack", {std::string("words")}),
        keyed("KTSequenceTrack", {int32_t(5)}),
        keyed("KTSpriteFramesTrack", {int32_t(6)}),
        keyed("KTInstanceTrack", {int32_t(8)}),
        keyed("KTTextTrack", {std::string("hello"), int32_t(2), int32_t(0x0201), int32_t(9), int32_t(1), int32_t(4)}),
        keyed("KTParticleTrack", {int32_t(11)}),
    };
    // A second bool keyframe whose value has its lowest byte set.
    s.tracks[3].keyframes.push_back(Keyframe1(5, 1, {{0, {int32_t(0x101)}}}));
    SeqFile f = Write({s});
    Load(f);

    // Walks the top-level tracks by name and takes the first key of the keyframe at the index. The
    // index is 1 just for the second bool keyframe.
    auto key = [&](const char* name, int32_t index = 0) -> const CTrackKey* {
        for (const CSequenceBaseTrack* t = Sequence(0)->m_pTracks; t; t = t->m_pNext)
            if (std::strcmp(t->m_pName, name) == 0) return t->m_pKeyframes->At(index)->FirstKey();
        return nullptr;
    };
    EXPECT_EQ(static_cast<const CGraphicTrackKey*>(key("KTGraphicTrack"))->m_spriteIndex, 7);
    const auto* audio = static_cast<const CAudioTrackKey*>(key("KTAudioTrack"));
    EXPECT_EQ(audio->m_soundIndex, 3);
    EXPECT_EQ(audio->m_emitterIndex, 4);
    EXPECT_EQ(audio->m_playbackMode, 1);
    const auto* colour = static_cast<const CColorTrackKey*>(key("KTColourTrack"));
    // The colour is written as a signed word and read back unsigned with all its bits kept. The
    // two fields after it, 0 and -1, stand for no embedded curve and no curve id, so Curve() is
    // null.
    EXPECT_EQ(colour->m_colour, 0x40000080u);
    EXPECT_EQ(colour->Curve(), nullptr);
    // The value is decided by the lowest byte of the word: 256 is 0x100, whose lowest byte is 0,
    // so it reads false although the word is not zero. 0x101 reads true.
    EXPECT_FALSE(static_cast<const CBoolTrackKey*>(key("KTBoolTrack"))->m_value);
    EXPECT_TRUE(static_cast<const CBoolTrackKey*>(key("KTBoolTrack", 1))->m_value);
    EXPECT_EQ(static_cast<const CStringTrackKey*>(key("KTStringTrack"))->m_value, "words");
    EXPECT_EQ(static_cast<const CSequenceTrackKey*>(key("KTSequenceTrack"))->m_sequenceID, 5);
    EXPECT_EQ(static_cast<const CSpriteFramesTrackKey*>(key("KTSpriteFramesTrack"))->m_imageIndex, 6);
    EXPECT_EQ(static_cast<const CInstanceTrackKey*>(key("KTInstanceTrack"))->m_objectIndex, 8);
    const auto* text = static_cast<const CTextTrackKey*>(key("KTTextTrack"));
    EXPECT_STREQ(text->m_pText, "hello");
    EXPECT_FALSE(text->m_wrap);  // only 1 is true
    // Both alignments share one word. In 0x0201 the low byte, 1, is the horizontal one and the
    // next byte, 2, the vertical one.
    EXPECT_EQ(text->AlignmentH(), 1);
    EXPECT_EQ(text->AlignmentV(), 2);
    EXPECT_EQ(text->m_fontIndex, 9);
    EXPECT_EQ(text->m_wrapMode, 1);
    EXPECT_EQ(text->m_origin, 4);
    EXPECT_EQ(static_cast<const CParticleTrackKey*>(key("KTParticleTrack"))->m_systemIndex, 11);
}

// Three kinds of curve meet here. The curve chunk's curve takes id 0, the curve among the track's
// resources joins the same table as id 1, and the curve inside a key record gets id -1 and belongs
// to no table slot.
TEST_F(SequenceChunk, OwnedCurvesJoinTheTableAndEmbeddedKeyCurvesStayOutsideIt) {
    SequenceRecord s;
    s.name = "seq";
    SequenceTrackRecord real = Track("KTRealTrack", "rotation");
    // The second resource has a model the loader does not turn into a curve; it is passed over, so
    // the track ends up with one curve.
    real.resources = {{"KTAnimCurve", LinearCurve(0, 1)}, {"KTSomethingElse", {}}};
    // The fields are the value, a flag of 1 saying that a curve follows in the record, and the
    // curve id, which is -1 because the embedded curve is used.
    SequenceChannelRecord withCurve{0, {0.5f, int32_t(1), int32_t(-1)}, LinearCurve(2, 4)};
    // The second keyframe has the flag at 0 and names curve 0, the one from the curve chunk.
    real.keyframes = {Keyframe1(0, 10, {withCurve}), Keyframe1(10, 1, {{0, {3.0f, int32_t(0), int32_t(0)}}})};
    s.tracks = {real};
    SeqFile f = Write({s}, {LinearCurve(7, 9)});
    Load(f);

    const CSequenceBaseTrack* t = Sequence(0)->m_pTracks;
    ASSERT_EQ(t->m_curves.size(), 1u);
    const CAnimCurve* owned = t->m_curves[0];
    EXPECT_EQ(owned->id, 1);  // after the curve chunk's
    EXPECT_EQ(g_AnimCurveManager.GetCurveFromID(1), owned);
    EXPECT_EQ(t->GetCurve(1), owned);
    const auto* first = static_cast<const CRealTrackKey*>(t->m_pKeyframes->At(0)->FirstKey());
    ASSERT_NE(first->Curve(), nullptr);
    EXPECT_EQ(first->Curve()->id, -1);
    // The embedded curve runs from 2 at 0 to 4 at 1, so half-way it gives 3.
    EXPECT_NEAR(first->Curve()->channels[0]->Evaluate(0.5f), 3, 1e-5);
    const auto* second = static_cast<const CRealTrackKey*>(t->m_pKeyframes->At(1)->FirstKey());
    EXPECT_EQ(second->m_value, 3);
    // Curve 0 is there to be found because the fixture's Load hands over the curve chunk before
    // the sequence chunk.
    EXPECT_EQ(second->Curve(), g_AnimCurveManager.GetCurveFromID(0));
}

// Loading keeps names, and the later preparation turns them into methods. The functions have to be
// in the function table before that step, so they are added first.
TEST_F(SequenceChunk, EventFunctionsBindOnlyKnownFunctionsOfEventsZeroToSix) {
    Function_Add("fn_create", Builtin<1>, 0, false);
    Function_Add("fn_step", Builtin<2>, 0, false);
    Function_Add("fn_moment", Builtin<3>, 0, false);
    int create = -1, step = -1, moment = -1;
    ASSERT_TRUE(Code_Function_Find("fn_create", &create));
    ASSERT_TRUE(Code_Function_Find("fn_step", &step));
    ASSERT_TRUE(Code_Function_Find("fn_moment", &moment));
    SequenceRecord s;
    s.name = "seq";
    // Two of the six entries bind: event 0 to fn_create and event 3 to fn_step. Events -1 and 7
    // are out of range, fn_nowhere is not in the table, and event 1 has an empty name. The unknown
    // name for event 3 does not stop the later entry for the same event.
    s.eventFunctions = {{0, "fn_create"}, {-1, "fn_step"},  {3, "fn_nowhere"},
                        {3, "fn_step"},   {7, "fn_create"}, {1, ""}};
    s.moments = {Keyframe1(4, 0, {{0, {int32_t(1), std::string("fn_moment")}}}),
                 Keyframe1(8, 0, {{0, {int32_t(1), std::string("fn_missing")}}})};
    SeqFile f = Write({s});
    Load(f);

    // Before preparation: no methods, the moment keys hold their names.
    for (int event = 0; event < 8; ++event) EXPECT_EQ(g_SequenceManager.GetEventMethod(0, event), nullptr);
    // This pointer is taken before the preparation and read again after it, so the test relies on
    // the moment keys being changed in place rather than replaced.
    const CKeyFrameStoreBase* moments = Sequence(0)->m_pMomentEvents;
    auto momentKey = [&](int i) { return static_cast<const CMomentEventKey*>(moments->At(i)->FirstKey()); };
    EXPECT_EQ(momentKey(0)->m_eventName, "fn_moment");
    // An event value of -1 means that no function is bound.
    EXPECT_EQ(momentKey(0)->m_event.val, -1);

    // The start prepares the module: methods for events 0 and 3 only.
    ASSERT_TRUE(Modules_Prepare(module::kSequenceMain));
    const RValue* onCreate = g_SequenceManager.GetEventMethod(0, 0);
    ASSERT_NE(onCreate, nullptr);
    // MethodGetIndex gives the function's place in the function table, the same number
    // Code_Function_Find wrote above.
    EXPECT_EQ(MethodGetIndex(onCreate), create);
    const RValue* onStep = g_SequenceManager.GetEventMethod(0, 3);
    ASSERT_NE(onStep, nullptr);
    EXPECT_EQ(MethodGetIndex(onStep), step);
    for (int event : {1, 2, 4, 5, 6, 7}) EXPECT_EQ(g_SequenceManager.GetEventMethod(0, event), nullptr) << event;
    EXPECT_EQ(MethodGetIndex(&momentKey(0)->m_event), moment);
    EXPECT_TRUE(momentKey(0)->m_eventName.empty());
    // An unknown name binds nothing, and the name goes all the same.
    EXPECT_EQ(momentKey(1)->m_event.val, -1);
    EXPECT_TRUE(momentKey(1)->m_eventName.empty());
}

TEST_F(SequenceChunk, EmptySlotsStayEmptyAndNamesFindTheLowestSlot) {
    SequenceRecord a, gap, b;
    a.name = "twin";
    // An absent record still takes up a slot, so the sequence after it keeps id 2 and does not
    // move down to 1.
    gap.present = false;
    b.name = "twin";
    SeqFile f = Write({a, gap, b});
    Load(f);
    EXPECT_TRUE(Sequence_Exists(0));
    EXPECT_FALSE(Sequence_Exists(1));
    EXPECT_TRUE(Sequence_Exists(2));
    EXPECT_EQ(Sequence(2)->m_id, 2);
    // Slots 0 and 2 share the name; the search gives the lower one.
    EXPECT_EQ(Sequence_Find("twin"), 0);
    std::vector<int> ids;
    Sequence_List(ids);
    EXPECT_EQ(ids, (std::vector<int>{0, 2}));
}

// The linked track gives its keyframe away at load: the target's store then holds keys 0 and 10.
// Asking the linked track for its count goes through the link, so it answers 2 although its own
// store is missing or empty.
TEST_F(SequenceChunk, ALinkedTrackPutsItsKeyframesIntoTheTargetsStore) {
    SequenceRecord s;
    s.name = "seq";
    SequenceTrackRecord target = Track("KTGraphicTrack", "target");
    target.keyframes = {Keyframe1(0, 5, {{0, {int32_t(1)}}})};
    SequenceTrackRecord linked = Track("KTGraphicTrack", "linked");
    linked.keyframes = {Keyframe1(10, 5, {{0, {int32_t(2)}}})};
    s.tracks = {target, linked};
    // The link names the target's id in this load's numbering: the next id given out.
    s.tracks[1].tags = {{0, GetTrackID() + 1}};
    // Nothing may make a track between the tag above and this load, or the id in the tag would no
    // longer be the target's.
    SeqFile g = Write({s});
    Load(g);

    const auto tracks = List(Sequence(0)->m_pTracks);
    ASSERT_EQ(tracks.size(), 2u);
    // The list is in reverse record order, so the linked track, written second, is at the head.
    const CSequenceBaseTrack* loadedLinked = tracks[0];
    const CSequenceBaseTrack* loadedTarget = tracks[1];
    EXPECT_EQ(loadedLinked->getLinkedTrack(), loadedTarget);
    EXPECT_TRUE(loadedLinked->m_pKeyframes == nullptr || loadedLinked->m_pKeyframes->Count() == 0);
    ASSERT_EQ(loadedTarget->m_pKeyframes->Count(), 2);
    EXPECT_EQ(loadedTarget->m_pKeyframes->At(1)->m_key, 10);
    EXPECT_EQ(loadedLinked->getKeyframeCount(), 2);
}

// An unknown model ends the reading of its sequence, since the tracks and event functions after it
// are not reached. The sequence stays with the track it already has, and the next slot loads as
// usual.
TEST_F(SequenceChunk, AnUnknownTrackModelEndsThatSequenceAndKeepsWhatCameBefore) {
    SequenceRecord broken;
    broken.name = "broken";
    broken.tracks = {Track("KTGroupTrack", "kept"), Track("KTNoSuchTrack", "unknown"), Track("KTGroupTrack", "lost")};
    broken.eventFunctions = {{0, "fn_any"}};
    SequenceRecord next;
    next.name = "next";
    next.tracks = {Track("KTGroupTrack", "fine")};
    SeqFile f = Write({broken, next});
    // The output hook is a plain function pointer, so the lambda cannot capture; the lines have to
    // be static, and are cleared in case the test runs more than once in a process.
    static std::vector<std::string> lines;
    lines.clear();
    g_pOutputFunc = [](const char* text) { lines.emplace_back(text); };
    Load(f);
    // The hook is taken off before the first ASSERT, which could leave the test early.
    g_pOutputFunc = nullptr;
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("KTNoSuchTrack"), std::string::npos) << lines[0];

    const auto tracks = List(Sequence(0)->m_pTracks);
    ASSERT_EQ(tracks.size(), 1u);
    EXPECT_STREQ(tracks[0]->m_pName, "kept");
    EXPECT_TRUE(Sequence(0)->m_eventFunctions.empty());
    ASSERT_NE(Sequence(1), nullptr);
    EXPECT_STREQ(Sequence(1)->m_pTracks->m_pName, "fine");
}

// Every case must throw DataFileError and leave no slot and no curve behind, even when the damage
// lies in the second sequence and the first one is whole.
TEST_F(SequenceChunk, DamagedChunksAreRefusedAndLeaveTheTablesAsTheyWere) {
    // The first sequence owns a curve that would become id 0, which makes a curve left over from a
    // failed load visible. The second gives the cases a record to damage behind an intact one.
    auto base = [] {
        SequenceRecord s;
        s.name = "seq";
        SequenceTrackRecord real = Track("KTRealTrack", "position");
        real.resources = {{"KTAnimCurve", LinearCurve(0, 1)}};
        real.keyframes = {Keyframe1(0, 1, {{0, {1.0f, int32_t(0), int32_t(-1)}}})};
        s.tracks = {real};
        SequenceRecord second;
        second.name = "second";
        second.tracks = {Track("KTGroupTrack", "g")};
        return Write({s, second});
    };
    struct Case {
        const char* what;
        void (*damage)(SeqFile&);
    };
    const Case cases[] = {
        {"a track count past the chunk", [](SeqFile& f) { f.Put(f.Record(1) + 44, 1000000); }},
        {"a slot offset past the file", [](SeqFile& f) { f.Put(f.chunk + 8, uint32_t(f.bytes.size()) + 64); }},
        {"a string without its end",
         [](SeqFile& f) {
             // The file's last byte stops being a zero, and the record's first word, the name's
             // offset, is then pointed at that byte. The text starts with x and reaches the end of
             // the file without a terminator.
             f.bytes.back() = 'x';
             f.Put(f.Record(1), uint32_t(f.bytes.size()) - 1);
         }},
        {"a track list that runs over the next record", [](SeqFile& f) { f.Put(f.Record(0) + 44, 2); }},
        {"a keyframe count past the chunk",
         [](SeqFile& f) {
             // The real track's keyframe count follows its interpolation word,
             // 12 bytes before the 20-byte keyframe and its 16-byte channel.
             f.Put(f.Record(1) - 8 - 36 - 4, 0x7FFFFFFF);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SeqFile f = base();
        c.damage(f);
        EXPECT_THROW(Load(f), DataFileError);
        EXPECT_EQ(g_SequenceManager.SequenceCapacity(), 0);
        EXPECT_EQ(g_AnimCurveManager.GetCurveFromID(0), nullptr);
        // An undamaged file still loads afterwards.
        SeqFile good = base();
        Load(good);
        EXPECT_EQ(Sequence(1)->m_pTracks->m_pName, std::string("g"));
        // The next case expects an empty sequence table and no curve 0, so the good file's
        // contents must go before the loop comes round.
        FINALIZE_Sequence_Main();
        FINALIZE_AnimCurves();
    }
}

TEST_F(SequenceChunk, ASpriteReadsTheFramesTrackOfItsOwnSequence) {
    SpriteRecord r = BitmapRecord("spr_frames", 8, 8, 3);
    r.frames = {0, 1, 2};
    SpriteSequenceHeader q;
    q.name = "frames";
    q.length = 6;
    q.xorigin = 4;
    q.yorigin = 3;
    SequenceTrackRecord frames = Track("KTSpriteFramesTrack", "frames");
    // Image 2 shows for 2 units and image 0 for the next 4, which together fill the length of 6.
    frames.keyframes = {Keyframe1(0, 2, {{0, {int32_t(2)}}}), Keyframe1(2, 4, {{0, {int32_t(0)}}})};
    r.sequence = q;
    r.sequenceContents.tracks = {frames};
    SpriteFile f(
        {{0, 0, 8, 8, 0, 0, 8, 8, 8, 8, 0}, {8, 0, 8, 8, 0, 0, 8, 8, 8, 8, 0}, {16, 0, 8, 8, 0, 0, 8, 8, 8, 8, 0}},
        {r});
    f.Load();
    const CSprite* s = Sprite_Data(0);
    ASSERT_NE(s, nullptr);
    ASSERT_NE(s->m_pSequence, nullptr);
    EXPECT_EQ(s->m_xOrigin, 4);
    const auto* track = dynamic_cast<const CSequenceSpriteFramesTrack*>(s->m_pSequence->m_pTracks);
    ASSERT_NE(track, nullptr);
    ASSERT_EQ(track->m_pKeyframes->Count(), 2);
    EXPECT_EQ(CKeyFrameStore<const CSpriteFramesTrackKey*>::KeyOf(track->m_pKeyframes->At(0))->m_imageIndex, 2);
    // Position 3 lies in the keyframe that starts at 2 and lasts 4. It shows image 0 and is (3 -
    // 2) / 4 = 0.25 of the way through.
    EXPECT_EQ(track->getValue(3), 0.25f);
}

}  // namespace

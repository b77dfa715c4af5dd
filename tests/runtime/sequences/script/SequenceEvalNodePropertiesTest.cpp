// The properties scripts read and write on an evaluation node, and the
// "activeTracks" lists of instances and nodes.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "runtime/core/objects/SharedPrototype.h"
#include "runtime/core/support/Error.h"
#include "runtime/core/values/Array.h"
#include "runtime/core/values/ZVRValue.h"
#include "runtime/sequences/SequenceKeys.h"
#include "runtime/sequences/SequenceManager.h"
#include "runtime/sequences/SequenceParameterTracks.h"
#include "runtime/sequences/SequenceScript.h"
#include "runtime/sequences/SequenceTracks.h"
#include "runtime/sequences/script/SequenceEvalNodeProperties.h"
#include "runtime/sequences/script/SequenceInstanceProperties.h"
#include "tests/runtime/sequences/script/AccessorCall.h"
#include "tests/support/builtins/BuiltinCall.h"

namespace {

using namespace builtincall;
using seqtest::Access;
using seqtest::Accessor;
using seqtest::kWhole;

// A script's integer literal (0xFF0000FF and the like are 64-bit integers).
RValue Int64(int64_t i) {
    RValue v{};
    v.kind = KIND_INT64;
    v.v64 = i;
    return v;
}

// Shifts a 64-bit one, because shifting a plain int by 32 or more would be undefined.
uint64_t Bit(int kind) { return uint64_t(1) << kind; }

// The getter (or setter) of a node property by name.
Accessor NodeAccessor(const char* name, bool setter) {
    int32_t count = 0;
    const SharedPrototypeProperty* props = SequenceEvalNode_Properties(&count);
    // An unknown name and a property without the wanted accessor both end as nullptr. Access calls
    // what it is given without a check, so Set and Get need a name that has that accessor.
    for (int32_t i = 0; i < count; ++i)
        if (std::strcmp(props[i].name, name) == 0)
            return reinterpret_cast<Accessor>(setter ? props[i].setter : props[i].getter);
    return nullptr;
}

std::vector<double> Numbers(const RValue& v) {
    std::vector<double> out;
    // Anything but an array gives an empty list, so a comparison with the expected numbers fails
    // instead of reading through a wrong pointer.
    if (KIND_OF(&v) != KIND_ARRAY || !v.pRefArray) return out;
    for (int32_t i = 0; i < v.pRefArray->m_length; ++i) out.push_back(REAL_RValue(&v.pRefArray->m_items[i]));
    return out;
}

// Gives each test nodes with their script faces, and reads and writes properties by name through
// the real accessors. The tracks and nodes made by NodeOf belong to the fixture, while faces are
// obtained from SequenceEvalNode_Face.
class SequenceEvalNodeProperties : public BuiltinCallTest {
protected:
    void SetUp() override {
        BuiltinCallTest::SetUp();
        SequenceEvalNode_ForgetPrototype();  // made under another test's runtime
    }
    void TearDown() override {
        // Nodes go before tracks because each node made by NodeOf points at its track.
        for (TrackEvalNode* n : nodes) delete n;
        for (CSequenceBaseTrack* t : tracks) delete t;
        FINALIZE_Sequence_Main();
        BuiltinCallTest::TearDown();
    }
    // The face of a new node of a new track of the type.
    CSequenceEvalNodeObject* NodeOf(int32_t type) {
        // The type matters to the tests, since many properties only work on a node whose m_pTrack
        // has the right type.
        tracks.push_back(Sequence_NewTrack(type));
        auto* node = new TrackEvalNode();
        node->m_pTrack = tracks.back();
        nodes.push_back(node);
        return SequenceEvalNode_Face(node);
    }
    // Takes over the value: Access works on a shallow copy and leaves the original with its
    // caller, so it is freed here once the setter has run. Pass a freshly made value and don't use
    // it again. The result is the raised error's text, or "" for none.
    std::string Set(ZVObjectBase* face, const char* name, RValue value, int64_t index = kWhole) {
        const std::string error = Access(NodeAccessor(name, true), face, &value, index);
        FREE_RValue(&value);
        return error;
    }
    // The result is handed to Keep, so tests use it without freeing it. An error is dropped unless
    // the caller passes a string for it, so a test that expects a failure must ask.
    RValue Get(ZVObjectBase* face, const char* name, int64_t index = kWhole, std::string* error = nullptr) {
        RValue r{};
        const std::string e = Access(NodeAccessor(name, false), face, nullptr, index, &r);
        if (error) *error = e;
        return Keep(r);
    }
    double Read(ZVObjectBase* face, const char* name) {
        RValue r = Get(face, name);
        return REAL_RValue(&r);
    }
    std::vector<CSequenceBaseTrack*> tracks;
    std::vector<TrackEvalNode*> nodes;
};

TEST_F(SequenceEvalNodeProperties, TheListHasEveryPropertyInOrder) {
    int32_t count = 0;
    const SharedPrototypeProperty* props = SequenceEvalNode_Properties(&count);
    // The count and a few positions pin the list's order: inserting a property shifts those after
    // it, and 52 is the last index of 53 entries.
    ASSERT_EQ(count, 53);
    EXPECT_STREQ(props[0].name, "posx");
    EXPECT_STREQ(props[14].name, "matrix");
    EXPECT_STREQ(props[33].name, "coreColour");
    EXPECT_STREQ(props[52].name, "activeTracks");
    // The per-type values and the links are read-only.
    for (const char* name : {"spriteIndex", "instanceID", "sequence", "track", "parent", "activeTracks"})
        EXPECT_EQ(NodeAccessor(name, true), nullptr) << name;
    CSequenceEvalNodeObject* face = NodeOf(SEQ_TRACK_GRAPHIC);
    EXPECT_STREQ(face->m_className, "SequenceEvalNode");
    ASSERT_NE(face->m_pPrototype, nullptr);
    EXPECT_STREQ(face->m_pPrototype->m_className, "SequenceEvalNodePrototype");
    EXPECT_EQ(SequenceEvalNode_Face(face->m_pNode), face);  // one face per node
}

TEST_F(SequenceEvalNodeProperties, TransformWritesRebuildTheMatrix) {
    // Each case writes its properties in order and then checks three rows of the matrix; row 2 is
    // not compared. The kind is one whose bit the writes must have set.
    struct Case {
        const char* what;
        std::vector<std::pair<const char*, double>> writes;
        float row0[4], row1[4], row3[4];
        int kind;
    } cases[] = {
        {"posx", {{"posy", 2}, {"posx", 7}}, {1, 0, 0, 0}, {0, 1, 0, 0}, {7, 2, 0, 1}, eBT_Position},
        {"rotation", {{"rotation", 180}}, {-1, 0, 0, 0}, {0, -1, 0, 0}, {0, 0, 0, 1}, eBT_Rotation},
        {"origin with scale",
         {{"scalex", 3}, {"posy", 5}, {"posx", 1}, {"xorigin", 4}},
         {3, 0, 0, 0},
         {0, 1, 0, 0},
         {-12 + 1, 5, 0, 1},
         eBT_Origin},
    };
    for (const Case& c : cases) {
        CSequenceEvalNodeObject* face = NodeOf(SEQ_TRACK_GRAPHIC);
        // Earlier values must survive later writes: in the first case posy 2 is still in the
        // matrix after posx is set to 7. With an origin, the offset is scaled before the position
        // is added, so posx 1, scalex 3 and xorigin 4 give 1 - 3 * 4 = -11.
        for (const auto& [name, v] : c.writes) EXPECT_EQ(Set(face, name, Num(v)), "") << c.what;
        // The 16 floats lie row by row, so row 3, which holds the translation, starts at element
        // 12. The comparison allows 1e-5 because the sine of 180 degrees is not exactly 0 in
        // floating point.
        const float* m = face->m_pNode->matrix.m;
        for (int i = 0; i < 4; ++i) {
            EXPECT_NEAR(m[i], c.row0[i], 1e-5) << c.what << " row 0 " << i;
            EXPECT_NEAR(m[4 + i], c.row1[i], 1e-5) << c.what << " row 1 " << i;
            EXPECT_NEAR(m[12 + i], c.row3[i], 1e-5) << c.what << " row 3 " << i;
        }
        EXPECT_TRUE(face->m_pNode->writtenKinds & Bit(c.kind)) << c.what;
    }
    // The origin write also tells the graphic update the origin is set.
    CSequenceEvalNodeObject* face = NodeOf(SEQ_TRACK_GRAPHIC);
    Set(face, "yorigin", Num(2));
    // Masks both origin bits, so the check also proves that writing yorigin leaves the x bit
    // clear.
    EXPECT_EQ(face->m_pNode->valueFlags & (TrackEval::kXOriginSet | TrackEval::kYOriginSet), TrackEval::kYOriginSet);
    EXPECT_DOUBLE_EQ(Read(face, "yorigin"), 2);
    // A scalar used with an index raises and changes nothing.
    EXPECT_EQ(Set(face, "posx", Num(9), 0), "trying to index a property which is not an array");
    EXPECT_EQ(face->m_pNode->posx, 0);
}

TEST_F(SequenceEvalNodeProperties, MatrixReadsAndWrites) {
    CSequenceEvalNodeObject* face = NodeOf(SEQ_TRACK_GRAPHIC);
    std::vector<RValue> fifteen;
    for (int i = 0; i < 15; ++i) fifteen.push_back(Num(i));
    // One element short is refused as a whole, and the next check shows that no kind was marked as
    // written.
    EXPECT_EQ(Set(face, "matrix", Array(fifteen)), "Invalid array passed to matrix property");
    EXPECT_EQ(face->m_pNode->writtenKinds, 0u);
    EXPECT_EQ(Set(face, "matrix", Num(1), 16), "Trying to access index 16 from an array with 16 elements");
    EXPECT_EQ(Set(face, "matrix", Num(1), -1), "Trying to access index -1 from an array with 16 elements");
    std::string error;
    Get(face, "matrix", 16, &error);
    // The getter's message starts with a small letter and the setter's with a capital; the tests
    // compare the exact text.
    EXPECT_EQ(error, "trying to access index 16 from an array with 16 elements");

    std::vector<RValue> sixteen;
    // Each element holds its own index, so a transposed or shifted copy would be noticed.
    for (int i = 0; i < 16; ++i) sixteen.push_back(Num(i));
    EXPECT_EQ(Set(face, "matrix", Array(sixteen)), "");
    RValue whole = Get(face, "matrix");
    const std::vector<double> m = Numbers(whole);
    ASSERT_EQ(m.size(), 16u);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(m[size_t(i)], i);
    // Writing the whole matrix marks exactly these three kinds, though posx keeps its old value.
    EXPECT_EQ(face->m_pNode->writtenKinds, Bit(eBT_Rotation) | Bit(eBT_Position) | Bit(eBT_Scale));
    EXPECT_EQ(face->m_pNode->posx, 0);  // the transform fields stay
    EXPECT_EQ(Set(face, "matrix", Num(2.5), 5), "");
    // The result is stored in a variable first because REAL_RValue takes an address.
    EXPECT_DOUBLE_EQ(REAL_RValue(&(whole = Get(face, "matrix", 5))), 2.5);
}

TEST_F(SequenceEvalNodeProperties, BlendColoursRunAlphaRedGreenBlue) {
    CSequenceEvalNodeObject* face = NodeOf(SEQ_TRACK_GRAPHIC);
    // An integer is 0xAARRGGBB, blue in the lowest byte.
    struct Case {
        // For example 0xFF00FF00 has alpha FF, red 00, green FF and blue 00, which reads as {1, 0,
        // 1, 0}.
        int64_t packed;
        std::vector<double> read;
    } cases[] = {{0xFF00FF00, {1, 0, 1, 0}}, {0xFF0000FF, {1, 0, 0, 1}}, {0x00FF0000, {0, 1, 0, 0}}};
    for (const Case& c : cases) {
        // Written under one spelling and read under the other, which shows that both reach the
        // same value.
        EXPECT_EQ(Set(face, "colormultiply", Int64(c.packed)), "");
        EXPECT_EQ(Numbers(Get(face, "colourmultiply")), c.read) << std::hex << c.packed;
    }
    EXPECT_TRUE(face->m_pNode->writtenKinds & Bit(eBT_BlendMultiply));

    // Scripts count alpha, red, green, blue, while the node stores red, green, blue, alpha. Script
    // index 3 is therefore element 2 of the block.
    EXPECT_EQ(Set(face, "colouradd", Num(0.5), 3), "");
    EXPECT_FLOAT_EQ(face->m_pNode->colouradd[2], 0.5f);  // blue
    EXPECT_TRUE(face->m_pNode->writtenKinds & Bit(eBT_BlendAdd));
    EXPECT_EQ(Set(face, "coloradd", Array({Num(0.25), Num(1), Num(0), Num(0.5)})), "");
    EXPECT_EQ(Numbers(Get(face, "coloradd")), (std::vector<double>{0.25, 1, 0, 0.5}));
    EXPECT_FLOAT_EQ(face->m_pNode->colouradd[3], 0.25f);  // alpha is last in the block

    // These messages use a fixed name, colorAdd or colorMultiply, whichever spelling the script
    // wrote.
    EXPECT_EQ(Set(face, "coloradd", Array({Num(1), Num(1)})), "Invalid array passed to colorAdd property");
    EXPECT_EQ(Set(face, "colourmultiply", Array({Num(1)})), "Invalid array passed to colorMultiply property");
    EXPECT_EQ(Set(face, "colouradd", Num(1), 4), "Trying to access index 4 from an array with 4 elements");
    std::string error;
    Get(face, "colouradd", 4, &error);
    EXPECT_EQ(error, "trying to access index 4 from an array with 4 elements");
}

TEST_F(SequenceEvalNodeProperties, PerTypeValuesNeedTheirTrackType) {
    CSequenceEvalNodeObject* audio = NodeOf(SEQ_TRACK_AUDIO);
    // The field is set directly on the node, so the -1 read back comes from the track's type and
    // not from a missing value.
    audio->m_pNode->spriteIndex = 3;
    EXPECT_DOUBLE_EQ(Read(audio, "spriteIndex"), -1);
    EXPECT_DOUBLE_EQ(Read(audio, "frameSizeX"), -1);
    CSequenceEvalNodeObject* graphic = NodeOf(SEQ_TRACK_GRAPHIC);
    graphic->m_pNode->spriteIndex = 3;
    EXPECT_DOUBLE_EQ(Read(graphic, "spriteIndex"), 3);
    RValue ref = Get(graphic, "instanceID");
    EXPECT_EQ(KIND_OF(&ref), KIND_REF);
    // The low 32 bits of the reference hold the id, here -4; the casts drop the upper half before
    // the sign is restored.
    EXPECT_EQ(int32_t(uint32_t(ref.v64)), -4);
    EXPECT_DOUBLE_EQ(Read(graphic, "sequence"), -1);

    CSequenceEvalNodeObject* text = NodeOf(SEQ_TRACK_TEXT);
    text->m_pNode->frameSizeX = 120;
    EXPECT_DOUBLE_EQ(Read(text, "frameSizeX"), 120);
    EXPECT_EQ(Set(text, "lineSpacing", Num(4)), "");
    EXPECT_TRUE(text->m_pNode->writtenKinds & Bit(eBT_LineSpacing));
    // On the wrong track type a write is ignored without an error, so a script gets no sign of it.
    EXPECT_EQ(Set(graphic, "lineSpacing", Num(4)), "");
    EXPECT_EQ(graphic->m_pNode->writtenKinds, 0u);  // not a text track: nothing
}

TEST_F(SequenceEvalNodeProperties, TextEffectsApplyToTextTracksOnly) {
    CSequenceEvalNodeObject* text = NodeOf(SEQ_TRACK_TEXT);
    CSequenceEvalNodeObject* graphic = NodeOf(SEQ_TRACK_GRAPHIC);
    EXPECT_EQ(Set(text, "thickness", Num(2)), "");
    EXPECT_DOUBLE_EQ(Read(text, "thickness"), 2);
    EXPECT_TRUE(text->m_pNode->writtenKinds & Bit(eBT_TextEffectThickness));
    EXPECT_EQ(Set(graphic, "thickness", Num(2)), "");
    EXPECT_DOUBLE_EQ(Read(graphic, "thickness"), 0);
    // A graphic node has a textEffects block too, so this looks past the getter to show that the
    // write never reached it.
    EXPECT_EQ(graphic->m_pNode->textEffects->thickness, 0);
    EXPECT_EQ(Numbers(Get(graphic, "coreColour")), (std::vector<double>{0, 0, 0, 0}));
    // Off a text track a colour has no components to run out of: 0 at any index.
    for (const char* colour : {"coreColour", "shadowColor"})
        for (int64_t index : {0, 3, 4, -1, 100}) {
            std::string error;
            RValue read = Get(graphic, colour, index, &error);
            EXPECT_EQ(error, "") << colour << "[" << index << "]";
            ASSERT_EQ(KIND_OF(&read), KIND_NUMBER) << colour << "[" << index << "]";
            EXPECT_DOUBLE_EQ(REAL_RValue(&read), 0) << colour << "[" << index << "]";
        }
    std::string outOfRange;
    // On a text track the range is enforced: the same index 4 that read 0 above now raises.
    Get(text, "coreColour", 4, &outOfRange);
    EXPECT_EQ(outOfRange, "trying to access index 4 from an array with 4 elements");

    // Channels keep the low 8 bits of value x 255: 1.5 gives 382, so 126.
    EXPECT_EQ(Set(text, "coreColour", Num(1.5), 1), "");
    // Index 1 is red, kept in the lowest byte; 382 - 256 = 126.
    EXPECT_EQ(text->m_pNode->textEffects->coreColour & 0xFF, 126u);
    // Alpha is not part of the packed colour: index 0 goes to a float of its own.
    EXPECT_EQ(Set(text, "coreColour", Num(0.5), 0), "");
    EXPECT_FLOAT_EQ(text->m_pNode->textEffects->coreAlpha, 0.5f);
    EXPECT_TRUE(text->m_pNode->writtenKinds & Bit(eBT_TextEffectCoreColour));
    // Unlike the blend colours, the message here repeats the spelling the script used.
    EXPECT_EQ(Set(text, "coreColour", Array({Num(1), Num(1), Num(0)})), "Invalid array passed to coreColour property");
    EXPECT_EQ(Set(text, "glowColor", Array({Num(1)})), "Invalid array passed to glowColor property");
    EXPECT_EQ(Set(text, "shadowColour", Num(1), 4), "Trying to access index 4 from an array with 4 elements");

    // Whole: alpha then red, green, blue into bytes 0, 1, 2 with the top byte clear.
    EXPECT_EQ(Set(text, "outlineColour", Array({Num(0.25), Num(1), Num(0), Num(0.2)})), "");
    // Red 1 gives FF in byte 0, green 0 gives 00, and blue 0.2 gives 51, or 33 in hex, in byte 2.
    // The alpha of 0.25 is kept apart, which leaves the top byte clear.
    EXPECT_EQ(text->m_pNode->textEffects->outlineColour, 0x003300FFu);
    EXPECT_EQ(Numbers(Get(text, "outlineColour")), (std::vector<double>{0.25, 1, 0, 51 / 255.0}));
    // An integer is 0xAARRGGBB.
    EXPECT_EQ(Set(text, "glowColour", Num(double(int32_t(0x80112233)))), "");
    EXPECT_EQ(text->m_pNode->textEffects->glowColour, 0x00332211u);
    EXPECT_NEAR(text->m_pNode->textEffects->glowAlpha, 128 / 255.0, 1e-6);

    EXPECT_EQ(Set(text, "effectsEnabled", Num(1)), "");
    EXPECT_DOUBLE_EQ(Read(text, "effectsEnabled"), 1);
    EXPECT_EQ(Set(graphic, "effectsEnabled", Num(1)), "");
    EXPECT_DOUBLE_EQ(Read(graphic, "effectsEnabled"), 0);
}

TEST_F(SequenceEvalNodeProperties, AWriteLastsUntilTheNextEvaluation) {
    CSequenceEvalNodeObject* face = NodeOf(SEQ_TRACK_GRAPHIC);
    Set(face, "xorigin", Num(6));
    Set(face, "gain", Num(0.25));
    EXPECT_DOUBLE_EQ(Read(face, "gain"), 0.25);
    // Makes sure something was marked before the evaluation, or the zero checks after it would
    // prove nothing.
    ASSERT_NE(face->m_pNode->writtenKinds, 0u);
    // The track has no keys, so the evaluation clears the marks and puts xorigin back to 0.
    tracks.front()->EvaluateTrack(0, 10, face->m_pNode, 0);
    EXPECT_EQ(face->m_pNode->writtenKinds, 0u);
    EXPECT_EQ(face->m_pNode->valueFlags, 0u);
    EXPECT_DOUBLE_EQ(Read(face, "xorigin"), 0);
}

TEST_F(SequenceEvalNodeProperties, ActiveTracksListTheNodesAndTheirChildren) {
    CSequenceInstance* inst = g_SequenceManager.GetNewInstance();
    ASSERT_NE(inst, nullptr);
    RValue none{};
    EXPECT_EQ(Access(SequenceInstance_prop_GetActiveTracks, inst, nullptr, kWhole, &none), "");
    Keep(none);
    ASSERT_EQ(KIND_OF(&none), KIND_ARRAY);
    // An instance without an evaluation tree gives an empty array, not undefined.
    EXPECT_EQ(none.pRefArray->m_length, 0);

    tracks.push_back(Sequence_NewTrack(SEQ_TRACK_GROUP));
    tracks.push_back(Sequence_NewTrack(SEQ_TRACK_GRAPHIC));
    // Builds two top-level nodes linked by m_pNext, the first with one child. They are not added
    // to the fixture's nodes, because the instance gets the tree and SetEvalTree(nullptr) ends it
    // below.
    auto* first = new TrackEvalNode();
    first->m_pTrack = tracks[0];
    first->m_pNext = new TrackEvalNode();
    TrackEvalNode* child = first->AddChild(new TrackEvalNode());
    child->m_pTrack = tracks[1];
    inst->SetEvalTree(first);

    RValue list{};
    EXPECT_EQ(Access(SequenceInstance_prop_GetActiveTracks, inst, nullptr, kWhole, &list), "");
    Keep(list);
    ASSERT_EQ(KIND_OF(&list), KIND_ARRAY);
    // Two, not three: the list covers one level, and the child appears only in its parent's own
    // list.
    ASSERT_EQ(list.pRefArray->m_length, 2);
    EXPECT_EQ(list.pRefArray->m_items[0].pObj, SequenceEvalNode_Face(first));
    EXPECT_EQ(list.pRefArray->m_items[1].pObj, SequenceEvalNode_Face(first->m_pNext));
    EXPECT_EQ(Access(SequenceInstance_prop_GetActiveTracks, inst, nullptr, 2),
              "trying to access index 2 from an array with 2 elements");

    CSequenceEvalNodeObject* parent = SequenceEvalNode_Face(first);
    RValue children = Get(parent, "activeTracks");
    ASSERT_EQ(KIND_OF(&children), KIND_ARRAY);
    ASSERT_EQ(children.pRefArray->m_length, 1);
    CSequenceEvalNodeObject* childFace = SequenceEvalNode_Face(child);
    EXPECT_EQ(children.pRefArray->m_items[0].pObj, childFace);
    EXPECT_EQ(Get(childFace, "parent").pObj, parent);
    // A top-level node has no parent node and reads -1.
    EXPECT_DOUBLE_EQ(Read(parent, "parent"), -1);
    // Asking for the face passes ownership of tracks[1] to it. That track was added last, so
    // pop_back removes the right one and TearDown won't delete it a second time; tracks[0] stays
    // with the fixture.
    EXPECT_EQ(Get(childFace, "track").pObj, Sequence_TrackFace(tracks[1]));
    tracks.pop_back();  // the track's face owns it now

    // A face outlives its node: it then reads and writes nothing.
    inst->SetEvalTree(nullptr);
    // Dropping the tree must clear the face's pointer, as scripts may still hold the face.
    EXPECT_EQ(childFace->m_pNode, nullptr);
    EXPECT_EQ(Set(childFace, "posx", Num(3)), "");
    RValue gone = Get(childFace, "posx");
    // Undefined tells a lost node apart from the -1 or 0 that a live node gives for a value it
    // lacks.
    EXPECT_EQ(KIND_OF(&gone), KIND_UNDEFINED);
}

}  // namespace

// The properties scripts read and write on keyframe data by kind: whole
// numbers, text layout, values and curves, colours, messages and nested
// sequences, and a value written by a script reaching a playing track.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "runtime/core/objects/SharedPrototype.h"
#include "runtime/core/values/ZVRValue.h"
#include "runtime/sequences/AnimCurve.h"
#include "runtime/sequences/SequenceKeys.h"
#include "runtime/sequences/SequenceManager.h"
#include "runtime/sequences/SequenceParameterTracks.h"
#include "runtime/sequences/SequenceScript.h"
#include "runtime/sequences/SequenceTracks.h"
#include "runtime/sequences/script/SequenceKeyDataProperties.h"
#include "tests/runtime/sequences/script/AccessorCall.h"
#include "tests/support/builtins/BuiltinCall.h"

namespace {

using namespace builtincall;
using seqtest::Access;
using seqtest::Accessor;
using seqtest::kWhole;

// Reaches the accessors through the property table of each keyframe kind, by name, as opposed to
// calling them directly. Values read are held until the end of the test, so tests can compare them
// without freeing anything.
class SequenceKeyData : public BuiltinCallTest {
protected:
    void SetUp() override {
        BuiltinCallTest::SetUp();
        SequenceKeyData_ForgetPrototypes();  // made under another test's runtime
    }
    void TearDown() override {
        // The values read are released first, while the sequences and curves they may refer to
        // still exist.
        for (RValue& v : m_read) FREE_RValue(&v);
        FINALIZE_Sequence_Main();
        FINALIZE_AnimCurves();
        BuiltinCallTest::TearDown();
    }
    // Looks the name up in the table for the type and gives its setter or getter. A name that is
    // not in the table, or a table of count 0, gives null, which callers have to check.
    static Accessor Find(int32_t type, const char* name, bool setter) {
        int32_t count = 0;
        const SharedPrototypeProperty* props = SequenceKeyData_Properties(type, &count);
        for (int32_t i = 0; i < count; ++i)
            if (std::strcmp(props[i].name, name) == 0)
                return reinterpret_cast<Accessor>(setter ? props[i].setter : props[i].getter);
        return nullptr;
    }
    // Writes the property of the face (whole or at an index); the error raised.
    std::string Write(CTrackKeyObject* d, const char* name, RValue value, int64_t index = kWhole) {
        // The table is chosen by the type stored in the object, so the same name, such as "value",
        // can lead to different accessors for real, string and bool keys.
        Accessor set = Find(d->m_type, name, true);
        // EXPECT and not ASSERT, because a gtest ASSERT can't be used in a function that returns a
        // value. The null case is therefore handled on the next line.
        EXPECT_NE(set, nullptr) << name;
        const std::string error = set ? Access(set, d, &value, index) : "no such property";
        // The value is freed whether or not the property was found, so callers hand it over in
        // every case.
        FREE_RValue(&value);
        return error;
    }
    // Reads the property (held until the test ends); `error` gets what it raised.
    RValue Read(CTrackKeyObject* d, const char* name, int64_t index = kWhole, std::string* error = nullptr) {
        Accessor get = Find(d->m_type, name, false);
        EXPECT_NE(get, nullptr) << name;
        RValue out{};
        const std::string raised = get ? Access(get, d, nullptr, index, &out) : "no such property";
        if (error) *error = raised;
        // Arrays go to the sweep; strings and the rest are freed at the end.
        if (KIND_OF(&out) == KIND_ARRAY) return Keep(out);
        // The fixture keeps this copy and frees it in TearDown. The caller gets the same value to
        // look at and must not free it.
        m_read.push_back(out);
        return out;
    }
    std::vector<RValue> m_read;
    // Reads a property as a number. Errors raised by the getter are not reported here, so pass
    // `error` to Read when one is expected.
    double Number(CTrackKeyObject* d, const char* name, int64_t index = kWhole) {
        const RValue v = Read(d, name, index);
        return REAL_RValue(&v);
    }
};

// Checks the names and their order, with "channel" first in each list. The particle kind comes
// both before and after the instance kind, which would reveal a prototype shared between them by
// mistake.
TEST_F(SequenceKeyData, EachKindHasItsOwnListAfterTheChannel) {
    struct Case {
        int32_t type;
        const char* prototype;
        std::vector<const char*> properties;
    };
    const Case cases[] = {
        {SEQ_TRACK_GRAPHIC, "SequenceGraphicKeyframeDataPrototype", {"channel", "spriteIndex"}},
        {SEQ_TRACK_AUDIO,
         "SequenceAudioKeyframeDataPrototype",
         {"channel", "soundIndex", "emitterIndex", "playbackMode"}},
        {SEQ_TRACK_TEXT,
         "SequenceTextKeyframeDataPrototype",
         {"channel", "text", "wrap", "wrapMode", "alignmentV", "alignmentH", "origin", "fontIndex"}},
        {SEQ_TRACK_COLOUR, "SequenceColourKeyframeDataPrototype", {"channel", "color", "colour", "curve"}},
        {SEQ_TRACK_REAL, "SequenceRealKeyframeDataPrototype", {"channel", "value", "curve"}},
        {SEQ_KEYS_MESSAGE_EVENT, "SequenceMessageEventKeyframeDataPrototype", {"channel", "events"}},
        {SEQ_KEYS_MOMENT_EVENT, "SequenceKeyframeDataPrototype", {"channel"}},
        // Made after one another in either order, each keeps its own class.
        {SEQ_TRACK_PARTICLE, "SequenceParticleKeyframeDataPrototype", {"channel", "particleSystemIndex"}},
        {SEQ_TRACK_INSTANCE, "SequenceInstanceKeyframeDataPrototype", {"channel", "objectIndex"}},
        {SEQ_TRACK_PARTICLE, "SequenceParticleKeyframeDataPrototype", {"channel", "particleSystemIndex"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.prototype);
        CTrackKeyObject* d = Sequence_NewKeyframeDataObject(c.type);
        ASSERT_NE(d, nullptr);
        ASSERT_NE(d->m_pPrototype, nullptr);
        EXPECT_STREQ(d->m_pPrototype->m_className, c.prototype);
        int32_t count = 0;
        const SharedPrototypeProperty* props = SequenceKeyData_Properties(c.type, &count);
        // An assertion, so that the loop below can't run past the end of the expected list when
        // the counts differ.
        ASSERT_EQ(size_t(count), c.properties.size());
        for (int32_t i = 0; i < count; ++i) EXPECT_STREQ(props[i].name, c.properties[size_t(i)]);
    }
}

// Fractions are cut off and not rounded: 7.9 is stored as 7. Each case also checks the default
// value, that a write moves the change index, and that an indexed write is refused.
TEST_F(SequenceKeyData, WholeNumbersAreStoredAsThirtyTwoBitIntegers) {
    struct Case {
        int32_t type;
        const char* property;
        double start;
    };
    const Case cases[] = {
        {SEQ_TRACK_GRAPHIC, "spriteIndex", -1},
        {SEQ_TRACK_INSTANCE, "objectIndex", -1},
        {SEQ_TRACK_PARTICLE, "particleSystemIndex", -1},
        {SEQ_TRACK_AUDIO, "soundIndex", -1},
        {SEQ_TRACK_AUDIO, "emitterIndex", -1},
        {SEQ_TRACK_AUDIO, "playbackMode", 0},
        {SEQ_TRACK_TEXT, "origin", 0},
        {SEQ_TRACK_TEXT, "fontIndex", -1},
        {SEQ_TRACK_SPRITEFRAMES, "imageIndex", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.property);
        CTrackKeyObject* d = Sequence_NewKeyframeDataObject(c.type);
        EXPECT_DOUBLE_EQ(Number(d, c.property), c.start);
        // Taken before the write, because the test requires growth and not a particular number;
        // keys may have been changed while being set up.
        const int32_t before = d->m_pKey->changeIndex;
        EXPECT_EQ(Write(d, c.property, Num(7.9)), "");
        EXPECT_DOUBLE_EQ(Number(d, c.property), 7);
        EXPECT_GT(d->m_pKey->changeIndex, before);
        // Index 0 is refused as well, and the value has to remain 7, not become 3.
        EXPECT_EQ(Write(d, c.property, Num(3), 0), "trying to index a property which is not an array");
        EXPECT_DOUBLE_EQ(Number(d, c.property), 7);
    }
}

// Covers the text key's packed alignment and its two wrap properties, then the plain string and
// bool keys, whose property is called "value".
TEST_F(SequenceKeyData, TextKeysKeepTheirLayoutInOneAlignmentWord) {
    CTrackKeyObject* d = Sequence_NewKeyframeDataObject(SEQ_TRACK_TEXT);
    auto* key = static_cast<CTextTrackKey*>(d->m_pKey);
    EXPECT_EQ(Write(d, "alignmentH", Num(1)), "");
    EXPECT_EQ(Write(d, "alignmentV", Num(2)), "");
    // The horizontal part is in the low byte and the vertical part in the next one: 1 + (2 << 8) =
    // 0x201. Writing the second part must not disturb the first.
    EXPECT_EQ(key->m_alignment, 0x201);
    const RValue v = Read(d, "alignmentV");
    EXPECT_EQ(KIND_OF(&v), KIND_INT32);
    EXPECT_EQ(INT32_RValue(&v), 2);
    EXPECT_DOUBLE_EQ(Number(d, "alignmentH"), 1);
    EXPECT_EQ(Write(d, "wrapMode", Num(5)), "");
    // 5 reads back as 1, so wrapMode doesn't keep arbitrary whole numbers the way origin or
    // fontIndex do.
    EXPECT_DOUBLE_EQ(Number(d, "wrapMode"), 1);
    EXPECT_EQ(Write(d, "wrap", Num(0.7)), "");
    // 0.7 reads back as 1. Cutting off the fraction, as for whole-number properties, would have
    // given 0.
    EXPECT_DOUBLE_EQ(Number(d, "wrap"), 1);
    EXPECT_EQ(Write(d, "text", Num(12)), "");  // converted to a string
    EXPECT_STREQ(key->m_pText, "12");
    EXPECT_EQ(Text(Read(d, "text")), "12");

    CTrackKeyObject* s = Sequence_NewKeyframeDataObject(SEQ_TRACK_STRING);
    EXPECT_EQ(Write(s, "value", Str("hello")), "");
    EXPECT_EQ(Text(Read(s, "value")), "hello");
    CTrackKeyObject* b = Sequence_NewKeyframeDataObject(SEQ_TRACK_BOOL);
    EXPECT_EQ(Write(b, "value", Num(2)), "");
    EXPECT_DOUBLE_EQ(Number(b, "value"), 1);
}

// The value and the curve exclude each other: writing a value resets the curve to -1. A curve can
// be written as a struct or as its id, and reads back as a struct while one is set.
TEST_F(SequenceKeyData, ARealKeyHoldsAValueOrACurve) {
    CTrackKeyObject* d = Sequence_NewKeyframeDataObject(SEQ_TRACK_REAL);
    EXPECT_DOUBLE_EQ(Number(d, "value"), 0);
    EXPECT_DOUBLE_EQ(Number(d, "curve"), -1);
    CAnimCurve* curve = g_AnimCurveManager.GetNewCurve();
    RValue c{};
    c.pObj = curve;
    c.kind = KIND_STRUCT;
    EXPECT_EQ(Write(d, "curve", c), "");
    RValue read = Read(d, "curve");
    ASSERT_EQ(KIND_OF(&read), KIND_STRUCT);
    EXPECT_EQ(read.pObj, curve);
    EXPECT_EQ(Write(d, "value", Num(2.5)), "");
    EXPECT_DOUBLE_EQ(Number(d, "value"), 2.5);
    EXPECT_DOUBLE_EQ(Number(d, "curve"), -1);  // a value drops the curve
    EXPECT_EQ(Write(d, "curve", Num(curve->id)), "");
    EXPECT_EQ(static_cast<CRealTrackKey*>(d->m_pKey)->Curve(), curve);
    // No curve has this id, so the write raises, and the next line checks that the earlier curve
    // is still in place.
    EXPECT_EQ(Write(d, "curve", Num(curve->id + 5)), "Invalid curve passed to curve property of keyframe channel");
    EXPECT_EQ(static_cast<CRealTrackKey*>(d->m_pKey)->Curve(), curve);
}

// Scripts see four numbers from 0 to 1 in the order alpha, red, green, blue, while the key packs
// them into one 32-bit word with alpha at the top and red at the bottom.
TEST_F(SequenceKeyData, ColoursAreAlphaRedGreenBlueInZeroToOne) {
    CTrackKeyObject* d = Sequence_NewKeyframeDataObject(SEQ_TRACK_COLOUR);
    auto* key = static_cast<CColorTrackKey*>(d->m_pKey);
    EXPECT_EQ(Write(d, "colour", Array({Num(1), Num(1), Num(0), Num(0)})), "");
    // Alpha 1 gives the top byte 0xFF and red 1 the lowest byte 0xFF; green and blue are 0, hence
    // 0xFF0000FF.
    EXPECT_EQ(key->m_colour, 0xFF0000FFu);
    EXPECT_DOUBLE_EQ(Number(d, "color", 1), 1);
    RValue whole = Read(d, "color");
    ASSERT_EQ(KIND_OF(&whole), KIND_ARRAY);
    ASSERT_EQ(whole.pRefArray->m_length, 4);
    EXPECT_DOUBLE_EQ(REAL_RValue(&whole.pRefArray->m_items[0]), 1);
    EXPECT_DOUBLE_EQ(REAL_RValue(&whole.pRefArray->m_items[2]), 0);
    EXPECT_EQ(Write(d, "colour", Num(0.5), 0), "");
    // 0.5 * 255 is 127.5, and the fraction is cut off.
    EXPECT_EQ(key->m_colour >> 24, 127u);
    EXPECT_EQ(Write(d, "colour", Int32(300), 2), "");
    // Index 2 is green, held in bits 8 to 15. 300 is far above 1 and is limited to 255, so it
    // can't spill into the neighbouring bytes.
    EXPECT_EQ((key->m_colour >> 8) & 0xFF, 255u);
    EXPECT_EQ(Write(d, "colour", Num(1), 4),
              "Specified array index 4 out of range trying to set colour track key value");
    // An array with one number is refused as a whole; a missing component is not filled in.
    EXPECT_EQ(Write(d, "colour", Array({Num(1)})), "Invalid array passed to color property");
    std::string error;
    Read(d, "colour", 4, &error);
    EXPECT_EQ(error, "trying to access index 4 from an array with 4 elements");
}

// An indexed write may replace an entry or add one directly after the last, so the list never gets
// a gap. With two entries index 2 appends; with three, index 4 is refused.
TEST_F(SequenceKeyData, MessagesAreStringsStoredAtOrJustAfterTheEnd) {
    CTrackKeyObject* d = Sequence_NewKeyframeDataObject(SEQ_KEYS_MESSAGE_EVENT);
    EXPECT_EQ(Write(d, "events", Array({Str("a"), Str("b")})), "");
    EXPECT_EQ(Write(d, "events", Str("c"), 2), "");
    EXPECT_EQ(Texts(Read(d, "events")), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(Text(Read(d, "events", 1)), "b");
    EXPECT_EQ(Write(d, "events", Str("e"), 4),
              "Array index 4 passed to events property is invalid\nYou can only overwrite an existing entry or add a "
              "new one just following the existing entries");
    // The first entry is a valid string, but the second is a number, and that is enough to refuse
    // the array.
    EXPECT_EQ(Write(d, "events", Array({Str("x"), Num(1)})),
              "Entry 1 in array passed to events property is not a string");
    std::string error;
    Read(d, "events", 3, &error);
    // The count of 3 in the message also shows that the two refused writes left the list as it
    // was.
    EXPECT_EQ(error, "Trying to access entry 3 in an array with 3 elements");
}

// The key starts with -1, accepts the id of an existing sequence and refuses anything else,
// including a string.
TEST_F(SequenceKeyData, ASequenceKeyNamesALiveSequence) {
    CTrackKeyObject* d = Sequence_NewKeyframeDataObject(SEQ_TRACK_SEQUENCE);
    EXPECT_DOUBLE_EQ(Number(d, "sequence"), -1);
    // No sequence has been made yet in this test, so id 3 names nothing.
    EXPECT_EQ(Write(d, "sequence", Num(3)), "Invalid sequence passed to sequence property of keyframe channel");
    CSequence* s = g_SequenceManager.GetNewSequence();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(Write(d, "sequence", Num(s->m_id)), "");
    RValue read = Read(d, "sequence");
    ASSERT_EQ(KIND_OF(&read), KIND_STRUCT);
    // The read gives the script-side object, which carries the id and is distinct from the
    // CSequence.
    EXPECT_EQ(static_cast<CSequenceObject*>(read.pObj)->m_sequenceID, s->m_id);
    EXPECT_EQ(Write(d, "sequence", Str("no")), "Invalid sequence passed to sequence property of keyframe channel");
}

// Samples the track, changes the key through the script property, then samples the same frame
// again. A result kept from the first sampling must not survive the write.
TEST_F(SequenceKeyData, AValueWrittenByAScriptReachesTheTrackThatSampledIt) {
    CSequenceRealTrack track;
    CTrackKeyObject* d = Sequence_NewKeyframeDataObject(SEQ_TRACK_REAL);
    d->m_pKey->m_channel = 0;
    Keyframe::Channels channels{{0, d->m_pKey, 1}};
    // The keyframe starts at 0 and has length 10, so frame 5, sampled below, falls inside it.
    ASSERT_TRUE(track.Keys()->AddKeyframeCommon(0, 10, false, false, channels));
    // -1 is neither of the expected results, so getValue has to fill v in for the check to pass.
    float v = -1;
    ASSERT_TRUE(track.getValue(0, 5, 100, &v));
    EXPECT_EQ(v, 0);
    EXPECT_EQ(Write(d, "value", Num(4)), "");
    ASSERT_TRUE(track.getValue(0, 5, 100, &v));
    EXPECT_EQ(v, 4);
}

}  // namespace

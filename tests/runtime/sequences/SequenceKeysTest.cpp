// Key data: the starting values and how script values are stored into keys,
// with the errors of the stores that refuse.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "runtime/core/code/Exception.h"
#include "runtime/sequences/SequenceKeys.h"
#include "runtime/sequences/SequenceTracks.h"
#include "tests/support/builtins/BuiltinCall.h"

namespace {

using builtincall::Array;
using builtincall::Int32;

// The message of the error the store raises ("" when none).
template <typename F>
std::string RaisedBy(F&& store) {
    // Only ZVKTLException is turned into text. An exception of another type leaves this function
    // and fails the test that called it.
    try {
        store();
    } catch (const ZVKTLException& e) {
        return e.message();
    }
    return "";
}

// Errors raise exceptions, as in running code.
class SequenceKeys : public builtincall::BuiltinCallTest {};

// Owns one script value and frees it at the end of the scope, so the strings and arrays made below
// are released even when an assertion returns early. It must not be copied, because both copies
// would free the same value.
struct Value {
    RValue v;
    explicit Value(RValue value) : v(value) {}
    ~Value() { FREE_RValue(&v); }
};

TEST_F(SequenceKeys, NewKeysStartWithTheirDefaults) {
    // Types 15 and 16 are in this list although Sequence_NewTrack makes no track for them, so
    // having a key does not imply having a track class.
    for (int32_t type : {1, 2, 3, 4, 5, 6, 7, 13, 14, 15, 16, 17, 18, 19}) {
        std::unique_ptr<CTrackKey> key(SequenceNewKey(type));
        ASSERT_NE(key, nullptr) << type;
        EXPECT_EQ(key->m_channel, -1) << type;
    }
    // The factory answers null for a type that has no key, so a caller has to test the result
    // before using it.
    EXPECT_EQ(SequenceNewKey(SEQ_TRACK_GROUP), nullptr);
    CAudioTrackKey audio;
    EXPECT_EQ(audio.m_soundIndex, -1);
    EXPECT_EQ(audio.m_emitterIndex, -1);
    EXPECT_EQ(audio.m_playbackMode, 0);
    CColorTrackKey colour;
    EXPECT_EQ(colour.m_colour, 0xFFFFFFFFu);
    EXPECT_EQ(colour.m_curveId, -1);
    CTextTrackKey text;
    EXPECT_EQ(text.m_fontIndex, -1);
    EXPECT_EQ(text.m_origin, 0);
}

TEST_F(SequenceKeys, ARealValueDropsTheCurveAndABadCurveIsRefused) {
    CRealTrackKey key;
    EXPECT_EQ(key.m_value, 0);
    EXPECT_EQ(key.Curve(), nullptr);
    // The curve fields are set by hand with no curve behind them. SetValue has to clear both, or
    // the key would still claim a curve beside its plain value.
    key.m_curveId = 0;
    key.m_curveEmbedded = true;
    Value two(Num(2.5));
    key.SetValue(&two.v);
    EXPECT_EQ(key.m_value, 2.5f);
    EXPECT_FALSE(key.m_curveEmbedded);
    EXPECT_EQ(key.m_curveId, -1);

    // No curve has this id. The refused store must leave the key as it was, which is why the value
    // and the curve id are read again afterwards.
    Value beyond(Num(1e6));
    EXPECT_EQ(RaisedBy([&] { key.SetCurve(&beyond.v); }), kInvalidCurveError);
    EXPECT_EQ(key.m_curveId, -1);
    EXPECT_EQ(key.m_value, 2.5f);
}

TEST_F(SequenceKeys, ColourStoresAndReads) {
    struct Case {
        const char* what;
        std::vector<double> whole;  // empty: start from the default
        int32_t index;              // -1: no element store
        RValue element;
        uint32_t expected;
    };
    // Elements come in the order alpha, red, green, blue, while the packed colour has alpha in the
    // top byte and red in the lowest. Reals are scaled by 255 and truncated: 0.25 gives 63.75,
    // stored as 0x3F. Too large a result is held at 255 instead of wrapping: 400 scales to 102000,
    // whose low byte alone would be 0x70.
    const Case cases[] = {
        {"alpha and green", {1, 0, 1, 0}, -1, Num(0), 0xFF00FF00u},
        {"opaque red", {1, 1, 0, 0}, -1, Num(0), 0xFF0000FFu},
        {"a quarter alpha", {}, 0, Num(0.25), 0x3FFFFFFFu},
        {"half alpha", {}, 0, Num(0.5), 0x7FFFFFFFu},
        {"blue beyond a byte", {0, 0, 0, 0}, 3, Num(400), 0x00FF0000u},
        {"an integer is not scaled", {0, 0, 0, 0}, 2, Int32(300), 0x0000FF00u},
        {"a negative element is the largest byte", {0, 0, 0, 0}, 1, Num(-1), 0x000000FFu},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CColorTrackKey key;
        // With no whole colour the key keeps its default 0xFFFFFFFF, so the alpha cases change the
        // top byte and leave the other three at FF.
        if (!c.whole.empty()) {
            std::vector<RValue> items;
            for (double d : c.whole) items.push_back(Num(d));
            Value array(Array(items));
            key.SetColour(&array.v);
        }
        // The store takes a pointer to a value it may change, and the case table is const, so it
        // gets a copy.
        RValue element = c.element;
        if (c.index >= 0) key.SetElement(c.index, &element);
        EXPECT_EQ(key.m_colour, c.expected);
    }
    CColorTrackKey key;
    Value red(Array({Num(1), Num(1), Num(0), Num(0)}));
    key.m_curveId = 0;
    key.SetColour(&red.v);
    EXPECT_EQ(key.m_curveId, -1);  // a whole colour drops the curve
    // Reading undoes the scaling: the red byte 255 comes back as 1.
    EXPECT_DOUBLE_EQ(key.Element(1), 1);
    EXPECT_DOUBLE_EQ(key.Element(2), 0);

    // A colour array needs four elements. This one is refused before anything is written, so the
    // opaque red stored above remains.
    Value three(Array({Num(1), Num(1), Num(0)}));
    EXPECT_EQ(RaisedBy([&] { key.SetColour(&three.v); }), kInvalidColourArrayError);
    EXPECT_EQ(key.m_colour, 0xFF0000FFu);
    RValue half = Num(0.5);
    EXPECT_EQ(RaisedBy([&] { key.SetElement(4, &half); }),
              "Specified array index 4 out of range trying to set colour track key value");
}

TEST_F(SequenceKeys, TextAlignmentAndWrapMode) {
    CTextTrackKey key;
    // Both alignments share one number, horizontal in the low byte and vertical in the next: 2 + 1
    // * 256 = 258. Setting one must leave the other alone.
    key.SetAlignmentH(2);
    key.SetAlignmentV(1);
    EXPECT_EQ(key.m_alignment, 258);
    EXPECT_EQ(key.AlignmentH(), 2);
    EXPECT_EQ(key.AlignmentV(), 1);
    key.SetAlignmentH(0x1FF);  // only the low byte is kept
    EXPECT_EQ(key.m_alignment, 0x1FF);
    // The read does not return the raw field: a stored 7 reads as 1.
    key.m_wrapMode = 7;
    EXPECT_EQ(key.WrapModeRead(), 1);
}

TEST_F(SequenceKeys, EventsAreStringsStoredAtOrJustAfterTheEnd) {
    CMessageEventKey key;
    Value list(Array({Str("a"), Str("b")}));
    key.SetEvents(&list.v);
    EXPECT_EQ(key.m_events, (std::vector<std::string>{"a", "b"}));

    // The first entry is a good string and the second is not. The old list must survive whole, so
    // "x" may not be stored before every entry has passed.
    Value mixed(Array({Str("x"), Num(3)}));
    EXPECT_EQ(RaisedBy([&] { key.SetEvents(&mixed.v); }), "Entry 1 in array passed to events property is not a string");
    EXPECT_EQ(key.m_events, (std::vector<std::string>{"a", "b"}));

    Value c(Str("c"));
    // Index 2 equals the count of two and appends, while index 0 overwrites. With three events
    // held, index 4 would leave a gap at 3 and is refused.
    key.SetEvent(2, &c.v);
    key.SetEvent(0, &c.v);
    EXPECT_EQ(key.m_events, (std::vector<std::string>{"c", "b", "c"}));
    EXPECT_NE(RaisedBy([&] { key.SetEvent(4, &c.v); }).find("Array index 4 passed to events property is invalid"),
              std::string::npos);
    RValue number = Num(1);
    EXPECT_EQ(RaisedBy([&] { key.SetEvent(0, &number); }), kEventNotStringError);
    EXPECT_EQ(key.EventCount(), 3);
}

}  // namespace

// The properties scripts read and write on tracks: their classes, names,
// tags, links, clip-mask parts and interpolation.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "runtime/core/objects/SharedPrototype.h"
#include "runtime/core/support/Error.h"
#include "runtime/core/values/ZVRValue.h"
#include "runtime/sequences/SequenceKeys.h"
#include "runtime/sequences/SequenceManager.h"
#include "runtime/sequences/SequenceParameterTracks.h"
#include "runtime/sequences/SequenceScript.h"
#include "runtime/sequences/SequenceTracks.h"
#include "runtime/sequences/script/SequenceTrackProperties.h"
#include "tests/runtime/sequences/script/AccessorCall.h"
#include "tests/support/builtins/BuiltinCall.h"
#include "tests/support/core/MadeValues.h"

namespace {
namespace SequenceTrackPropertiesTestLocal {

using namespace builtincall;
using seqtest::Access;
using seqtest::Accessor;
using seqtest::kWhole;

RValue Struct(ZVObjectBase* obj) { return madevalues::StructOf(obj); }

class SequenceTrackProperties : public BuiltinCallTest {
protected:
    void SetUp() override {
        BuiltinCallTest::SetUp();
        SequenceTrack_ForgetPrototypes();  // made under another test's runtime
    }
    void TearDown() override {
        FINALIZE_Sequence_Main();
        BuiltinCallTest::TearDown();
    }
    // A new track of the type, held by its face (which frees it with itself).
    CSequenceTrackObject* Track(int32_t type) { return Sequence_NewTrackObject(type); }

    static Accessor Find(const CSequenceTrackObject* face, const char* name, bool setter) {
        int32_t count = 0;
        const SharedPrototypeProperty* props = SequenceTrack_Properties(face->m_pTrack->m_type, &count);
        for (int32_t i = 0; i < count; ++i)
            if (std::strcmp(props[i].name, name) == 0)
                return reinterpret_cast<Accessor>(setter ? props[i].setter : props[i].getter);
        return nullptr;
    }
    // Calls an accessor as the runtime does; the error raised ("" none).
    static std::string Call(Accessor fn, ZVObjectBase* obj, const RValue* value, int64_t index, RValue* out) {
        return Access(fn, obj, value, index, out);
    }
    std::string Set(CSequenceTrackObject* face, const char* name, RValue value, int64_t index = kWhole) {
        RValue out{};
        const std::string error = Call(Find(face, name, true), face, &value, index, &out);
        FREE_RValue(&out);
        FREE_RValue(&value);
        return error;
    }
    RValue Get(CSequenceTrackObject* face, const char* name) {
        RValue out{};
        EXPECT_EQ(Call(Find(face, name, false), face, nullptr, kWhole, &out), "") << name;
        return Keep(out);
    }
    double Read(CSequenceTrackObject* face, const char* name) {
        RValue r = Get(face, name);
        return REAL_RValue(&r);
    }
};

TEST_F(SequenceTrackProperties, EachTrackTypeSharesThePrototypeOfItsClass) {
    struct Case {
        int32_t type;
        const char* prototype;
        int32_t count;
    } cases[] = {
        {SEQ_TRACK_GRAPHIC, "SequenceTrackPrototype", 10},
        {SEQ_TRACK_GROUP, "SequenceTrackPrototype", 10},
        {SEQ_TRACK_CLIPMASK, "SequenceClipMaskTrackPrototype", 12},
        {SEQ_TRACK_REAL, "SequenceRealTrackPrototype", 11},
        {SEQ_TRACK_AUDIOEFFECT, "SequenceAudioEffectTrackPrototype", 11},
        {SEQ_TRACK_COLOUR, "SequenceColourPrototype", 11},
    };
    for (const Case& c : cases) {
        CSequenceTrackObject* a = Track(c.type);
        CSequenceTrackObject* b = Track(c.type);
        ASSERT_NE(a->m_pPrototype, nullptr) << c.type;
        EXPECT_STREQ(a->m_pPrototype->m_className, c.prototype) << c.type;
        EXPECT_EQ(a->m_pPrototype, b->m_pPrototype) << c.type;
        EXPECT_STREQ(a->m_className, SequenceTrackClassName(c.type)) << c.type;  // the built-ins' names stay
        int32_t count = 0;
        EXPECT_STREQ(SequenceTrack_Properties(c.type, &count)[0].name, "type");
        EXPECT_EQ(count, c.count) << c.type;
    }
}

TEST_F(SequenceTrackProperties, NameTypeAndTraits) {
    CSequenceTrackObject* t = Track(SEQ_TRACK_REAL);
    EXPECT_DOUBLE_EQ(Read(t, "type"), SEQ_TRACK_REAL);
    EXPECT_EQ(Set(t, "name", Str("position")), "");
    RValue name = Get(t, "name");
    EXPECT_EQ(RValueStringText(&name), std::string("position"));
    FREE_RValue(&name);
    EXPECT_DOUBLE_EQ(Read(t, "subType"), eBT_Position);
    EXPECT_EQ(Set(t, "name", Str("not a builtin")), "");
    EXPECT_DOUBLE_EQ(Read(t, "subType"), 0);
    EXPECT_EQ(Set(t, "name", Num(12)), "");  // any value is taken as its text
    EXPECT_STREQ(t->m_pTrack->m_pName, "12");

    EXPECT_EQ(Set(t, "traits", Num(3.7)), "");
    RValue traits = Get(t, "traits");
    EXPECT_EQ(KIND_OF(&traits), KIND_INT32);
    EXPECT_EQ(traits.v32, 3);
    EXPECT_EQ(Set(t, "traits", Num(5), 0), "trying to index a property which is not an array");
    EXPECT_EQ(t->m_pTrack->m_traits, 3);
}

TEST_F(SequenceTrackProperties, VisibleAndEnabledGoThroughTags) {
    struct Case {
        const char* property;
        int32_t tag;
    } cases[] = {{"visible", SEQ_TAG_INVISIBLE}, {"enabled", SEQ_TAG_DISABLE}};
    for (const Case& c : cases) {
        CSequenceTrackObject* t = Track(SEQ_TRACK_GRAPHIC);
        EXPECT_EQ(Set(t, c.property, Num(1)), "");
        EXPECT_EQ(t->m_pTrack->GetTag(c.tag), nullptr) << c.property;  // true on a shown track adds nothing
        EXPECT_EQ(Set(t, c.property, Num(0)), "");
        EXPECT_NE(t->m_pTrack->GetTag(c.tag), nullptr) << c.property;
        EXPECT_DOUBLE_EQ(Read(t, c.property), 0);
        EXPECT_EQ(Set(t, c.property, Num(1)), "");
        EXPECT_EQ(t->m_pTrack->GetTag(c.tag), nullptr) << c.property;
        EXPECT_DOUBLE_EQ(Read(t, c.property), 1);
    }
    // A hidden track's flag follows, so drawing and playback skip it.
    CSequenceTrackObject* t = Track(SEQ_TRACK_GRAPHIC);
    Set(t, "enabled", Num(0));
    EXPECT_FALSE(t->m_pTrack->enabled());
}

TEST_F(SequenceTrackProperties, LinkedTrackIsTheLinkTarget) {
    CSequenceTrackObject* a = Track(SEQ_TRACK_GRAPHIC);
    CSequenceTrackObject* b = Track(SEQ_TRACK_GRAPHIC);
    EXPECT_DOUBLE_EQ(Read(a, "linked"), 0);
    EXPECT_DOUBLE_EQ(Read(a, "linkedTrack"), -1);
    a->m_pTrack->SetTag(new TagLink(b->m_pTrack->m_trackID));
    EXPECT_DOUBLE_EQ(Read(a, "linked"), 1);
    EXPECT_EQ(Get(a, "linkedTrack").pObj, b);
}

TEST_F(SequenceTrackProperties, MaskAndSubjectTakeTheirPlace) {
    CSequenceTrackObject* clip = Track(SEQ_TRACK_CLIPMASK);
    CSequenceTrackObject* subject = Track(SEQ_TRACK_CLIPMASK_SUBJECT);
    CSequenceTrackObject* mask1 = Track(SEQ_TRACK_CLIPMASK_MASK);
    CSequenceTrackObject* mask2 = Track(SEQ_TRACK_CLIPMASK_MASK);
    EXPECT_DOUBLE_EQ(Read(clip, "mask"), -1);
    EXPECT_EQ(Set(clip, "mask", Struct(subject)), "Attempting to set mask track to an invalid value");
    EXPECT_EQ(Set(clip, "subject", Struct(mask1)), "Attempting to set subject track to an invalid value");
    EXPECT_EQ(Set(clip, "mask", Num(3)), "Attempting to set mask track to an invalid value");
    EXPECT_EQ(clip->m_pTrack->m_pChildren, nullptr);

    EXPECT_EQ(Set(clip, "subject", Struct(subject)), "");
    EXPECT_EQ(Set(clip, "mask", Struct(mask1)), "");  // no mask yet: at the front
    EXPECT_EQ(clip->m_pTrack->m_pChildren, mask1->m_pTrack);
    EXPECT_EQ(mask1->m_pTrack->m_pNext, subject->m_pTrack);
    EXPECT_EQ(Get(clip, "mask").pObj, mask1);
    EXPECT_EQ(Get(clip, "subject").pObj, subject);

    // A new mask takes the old one's place; the old one leaves whole.
    EXPECT_EQ(Set(clip, "mask", Struct(mask2)), "");
    EXPECT_EQ(clip->m_pTrack->m_pChildren, mask2->m_pTrack);
    EXPECT_EQ(mask2->m_pTrack->m_pNext, subject->m_pTrack);
    EXPECT_EQ(mask2->m_pTrack->m_pParentTrack, clip->m_pTrack);
    ASSERT_NE(mask1->m_pTrack, nullptr);
    EXPECT_EQ(mask1->m_pTrack->m_pParentTrack, nullptr);
    EXPECT_EQ(mask1->m_pTrack->m_pNext, nullptr);
}

TEST_F(SequenceTrackProperties, InterpolationTakesZeroOrOne) {
    CSequenceTrackObject* t = Track(SEQ_TRACK_COLOUR);
    auto* p = static_cast<CSequenceParameterTrack*>(t->m_pTrack);
    EXPECT_EQ(Set(t, "interpolation", Num(1)), "");
    EXPECT_EQ(p->interpolation, 1);
    for (double v : {2.0, -1.0}) {
        Console().clear();
        EXPECT_EQ(Set(t, "interpolation", Num(v)), "");
        EXPECT_EQ(p->interpolation, 1);
        EXPECT_EQ(Console(),
                  "Trying to set interpolation property of track to out-of-bounds value " + std::to_string(v) + "\n");
    }
    EXPECT_DOUBLE_EQ(Read(t, "interpolation"), 1);
}

}  // namespace SequenceTrackPropertiesTestLocal
}  // namespace

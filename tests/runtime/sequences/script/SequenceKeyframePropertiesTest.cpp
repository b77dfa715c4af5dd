// The properties scripts read and write on keyframes and the channel of keyframe data.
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
#include "runtime/sequences/script/SequenceKeyDataProperties.h"
#include "runtime/sequences/script/SequenceKeyframeProperties.h"
#include "tests/runtime/sequences/script/AccessorCall.h"
#include "tests/support/builtins/BuiltinCall.h"
#include "tests/support/core/MadeValues.h"

namespace {
namespace SequenceKeyframePropertiesTestLocal {

using namespace builtincall;
using seqtest::Access;
using seqtest::Accessor;
using seqtest::kWhole;

Accessor Find(const SharedPrototypeProperty* props, int32_t count, const char* name, bool setter) {
    for (int i = 0; i < count; ++i)
        if (std::strcmp(props[i].name, name) == 0)
            return reinterpret_cast<Accessor>(setter ? props[i].setter : props[i].getter);
    return nullptr;
}

// Calls an accessor as the runtime does; the error raised ("" none) and the number read.
std::string Call(Accessor fn, ZVObjectBase* obj, const RValue* value, int64_t index, double* read = nullptr) {
    RValue result{};
    const std::string error = Access(fn, obj, value, index, &result);
    if (read) *read = REAL_RValue(&result);
    FREE_RValue(&result);
    return error;
}

class SequenceKeyframeProperties : public BuiltinCallTest {
protected:
    void SetUp() override {
        BuiltinCallTest::SetUp();
        SequenceKeyframe_ForgetPrototypes();  // made under another test's runtime
        SequenceKeyData_ForgetPrototypes();
    }
    void TearDown() override {
        FINALIZE_Sequence_Main();
        BuiltinCallTest::TearDown();
    }
    double Read(ZVObjectBase* obj, Accessor getter) {
        double d = 0;
        EXPECT_EQ(Call(getter, obj, nullptr, kWhole, &d), "");
        return d;
    }
};

TEST_F(SequenceKeyframeProperties, KeyframeFieldsReadAndWrite) {
    CKeyframeObject* k = Sequence_NewKeyframeObject(SEQ_TRACK_GRAPHIC);
    ASSERT_NE(k, nullptr);
    ASSERT_NE(k->m_pPrototype, nullptr);
    EXPECT_STREQ(k->m_pPrototype->m_className, "SequenceKeyframePrototype");
    EXPECT_STREQ(k->m_className, SequenceKeyframeClassName(SEQ_TRACK_GRAPHIC, false));
    int count = 0;
    const SharedPrototypeProperty* props = SequenceKeyframe_Properties(&count);
    struct Case {
        const char* property;
        double written, read;
    } cases[] = {{"frame", 12.5, 12.5}, {"length", 3, 3}, {"stretch", 1, 1}, {"disabled", 0.7, 1}, {"disabled", 0, 0}};
    for (const Case& c : cases) {
        const RValue v = Num(c.written);
        EXPECT_EQ(Call(Find(props, count, c.property, true), k, &v, kWhole), "") << c.property;
        EXPECT_DOUBLE_EQ(Read(k, Find(props, count, c.property, false)), c.read) << c.property;
    }
    EXPECT_FLOAT_EQ(k->m_pKeyframe->m_key, 12.5f);
    EXPECT_TRUE(k->m_pKeyframe->m_stretch);
    const RValue v = Num(40);
    EXPECT_EQ(Call(Find(props, count, "frame", true), k, &v, 0), "trying to index a property which is not an array");
    EXPECT_FLOAT_EQ(k->m_pKeyframe->m_key, 12.5f);
}

TEST_F(SequenceKeyframeProperties, ChannelIsAPlainNumberOfTheKey) {
    CTrackKeyObject* d = Sequence_NewKeyframeDataObject(SEQ_KEYS_MOMENT_EVENT);
    ASSERT_NE(d, nullptr);
    ASSERT_NE(d->m_pPrototype, nullptr);
    EXPECT_STREQ(d->m_pPrototype->m_className, "SequenceKeyframeDataPrototype");
    int32_t count = 0;
    const SharedPrototypeProperty* props = SequenceKeyData_Properties(SEQ_KEYS_MOMENT_EVENT, &count);
    ASSERT_EQ(count, 1);
    EXPECT_DOUBLE_EQ(Read(d, Find(props, count, "channel", false)), -1);
    const RValue v = Num(7.9);
    EXPECT_EQ(Call(Find(props, count, "channel", true), d, &v, kWhole), "");
    EXPECT_EQ(d->m_pKey->m_channel, 7);
}

TEST_F(SequenceKeyframeProperties, AKeyframeMovedOrStretchedByAScriptReachesItsTrack) {
    CSequenceRealTrack track;
    track.interpolation = 1;
    for (float key : {0.0f, 10.0f}) {
        auto* k = static_cast<CRealTrackKey*>(SequenceNewKey(SEQ_TRACK_REAL));
        k->m_channel = 0;
        k->m_value = key;
        Keyframe::Channels channels{{0, k, 1}};
        ASSERT_TRUE(track.Keys()->AddKeyframeCommon(key, 1, false, false, channels));
    }
    float v = -1;
    ASSERT_TRUE(track.getValue(0, 5, 100, &v));
    ASSERT_FLOAT_EQ(v, 5);
    CKeyframeObject* face = Sequence_KeyframeFace(track.Keys()->At(1), SEQ_TRACK_REAL);
    int count = 0;
    const SharedPrototypeProperty* props = SequenceKeyframe_Properties(&count);
    const RValue twenty = Num(20);
    EXPECT_EQ(Call(Find(props, count, "frame", true), face, &twenty, kWhole), "");
    ASSERT_TRUE(track.getValue(0, 5, 100, &v));
    EXPECT_FLOAT_EQ(v, 2.5f);
    const RValue on = Num(1);
    Keyframe* first = track.Keys()->At(0);
    first->m_length = 1;
    EXPECT_EQ(Call(Find(props, count, "stretch", true), Sequence_KeyframeFace(first, SEQ_TRACK_REAL), &on, kWhole), "");
    ASSERT_TRUE(track.getValue(0, 5, 100, &v));
    EXPECT_FLOAT_EQ(v, 0);  // held up to the next keyframe
}

class KeyframeChannels : public SequenceKeyframeProperties {
protected:
    void SetUp() override {
        SequenceKeyframeProperties::SetUp();
        int count = 0;
        const SharedPrototypeProperty* props = SequenceKeyframe_Properties(&count);
        get = Find(props, count, "channels", false);
        set = Find(props, count, "channels", true);
        keyframe = Sequence_NewKeyframeObject(SEQ_TRACK_GRAPHIC);
    }
    CTrackKeyObject* Key(int32_t type = SEQ_TRACK_GRAPHIC) { return Sequence_NewKeyframeDataObject(type); }
    static RValue Struct(ZVObjectBase* obj) { return madevalues::StructOf(obj); }
    std::string Put(const RValue& value, int64_t index = kWhole) { return Call(set, keyframe, &value, index); }
    // The faces read whole, or the error of reading one channel.
    std::vector<ZVObjectBase*> Whole() {
        ZVRValue i{};
        i.v64 = kWhole;
        ZVRValue* a[] = {&i};
        ZVRValue result{};
        get(reinterpret_cast<CInstance*>(keyframe), nullptr, result, 1, a);
        std::vector<ZVObjectBase*> out;
        if (KIND_OF(&result) == KIND_ARRAY && result.pRefArray)
            for (int32_t n = 0; n < result.pRefArray->m_length; ++n) out.push_back(result.pRefArray->m_items[n].pObj);
        Keep(result);
        result.kind = KIND_UNDEFINED;
        return out;
    }
    std::string One(int64_t channel, ZVObjectBase** found) {
        ZVRValue i{};
        i.v64 = channel;
        ZVRValue* a[] = {&i};
        ZVRValue result{};
        std::string error;
        try {
            get(reinterpret_cast<CInstance*>(keyframe), nullptr, result, 1, a);
        } catch (const ZVKTLException& e) {
            error = e.message();
        }
        *found = KIND_OF(&result) == KIND_STRUCT ? result.pObj : nullptr;
        result.kind = KIND_UNDEFINED;
        return error;
    }
    Accessor get = nullptr;
    Accessor set = nullptr;
    CKeyframeObject* keyframe = nullptr;
};

TEST_F(KeyframeChannels, ChannelsAreListedInChannelOrderAndFoundByNumber) {
    CTrackKeyObject* d2 = Key();
    CTrackKeyObject* d0 = Key();
    EXPECT_EQ(Put(Struct(d2), 2), "");
    EXPECT_EQ(Put(Struct(d0), 0), "");
    EXPECT_EQ(d2->m_pKey->m_channel, 2);
    EXPECT_EQ(Whole(), (std::vector<ZVObjectBase*>{d0, d2}));
    ZVObjectBase* found = nullptr;
    EXPECT_EQ(One(5, &found), "Channel with index 5 not found in keyframe");
    EXPECT_EQ(One(2, &found), "");
    EXPECT_EQ(found, d2);

    // Renumbering a key leaves it where the keyframe put it.
    CTrackKeyObject* d = Key();
    EXPECT_EQ(Put(Struct(d), 3), "");
    int32_t count = 0;
    const SharedPrototypeProperty* data = SequenceKeyData_Properties(SEQ_TRACK_GRAPHIC, &count);
    const RValue seven = Num(7);
    EXPECT_EQ(Call(Find(data, count, "channel", true), d, &seven, kWhole), "");
    EXPECT_EQ(One(3, &found), "");
    EXPECT_EQ(found, d);
    EXPECT_EQ(One(7, &found), "Channel with index 7 not found in keyframe");
}

TEST_F(KeyframeChannels, AWholeArrayReplacesTheChannelsAndTheLaterOfOneChannelStays) {
    CTrackKeyObject* old = Key();
    EXPECT_EQ(Put(Struct(old), 4), "");
    CTrackKeyObject* x = Key();
    CTrackKeyObject* y = Key();
    x->m_pKey->m_channel = y->m_pKey->m_channel = 1;
    RValue both = Keep(Array({Struct(x), Struct(y)}));
    EXPECT_EQ(Put(both), "");
    EXPECT_EQ(Whole(), (std::vector<ZVObjectBase*>{y}));
    // The keys left out are their faces' again.
    ASSERT_NE(x->m_pKey, nullptr);
    EXPECT_EQ(x->m_pKey->m_pKeyframe, nullptr);
    ASSERT_NE(old->m_pKey, nullptr);
    EXPECT_EQ(old->m_pKey->m_pKeyframe, nullptr);

    struct Case {
        const char* what;
        RValue value;
        int64_t index;
        const char* error;
    } cases[] = {
        {"indexed number", Num(1), 0, "Parameter passed to channels property is not a keyframe channel"},
        {"indexed key of another kind", Struct(Key(SEQ_TRACK_AUDIO)), 0,
         "Parameter passed to channels property is not a keyframe channel"},
        {"entry not a key", Keep(Array({Struct(x), Num(2)})), kWhole,
         "Entry 1 in array passed to channels property is not an keyframe channel"},
        {"a number whole", Num(3), kWhole, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Put(c.value, c.index), c.error) << c.what;
        EXPECT_EQ(Whole(), (std::vector<ZVObjectBase*>{y})) << c.what;
    }
}

TEST_F(KeyframeChannels, KeysGoWithTheStoreThatHoldsTheirKeyframe) {
    CTrackKeyObject* d = Key();
    EXPECT_EQ(Put(Struct(d), 0), "");
    CSequenceBaseTrack* track = Sequence_NewTrack(SEQ_TRACK_GRAPHIC);
    track->Keys()->PutAt(0, keyframe->m_pKeyframe);
    delete track;  // takes its store, the keyframe and its key
    EXPECT_EQ(keyframe->m_pKeyframe, nullptr);
    EXPECT_EQ(d->m_pKey, nullptr);
    EXPECT_EQ(Put(Struct(Key()), 0), "");  // a face without its keyframe does nothing
}

}  // namespace SequenceKeyframePropertiesTestLocal
}  // namespace

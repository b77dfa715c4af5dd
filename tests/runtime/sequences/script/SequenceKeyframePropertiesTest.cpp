// The properties scripts read and write on keyframes and keyframe data.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "runtime/core/objects/SharedPrototype.h"
#include "runtime/core/support/Error.h"
#include "runtime/core/values/ZVRValue.h"
#include "runtime/sequences/SequenceKeys.h"
#include "runtime/sequences/SequenceManager.h"
#include "runtime/sequences/SequenceScript.h"
#include "runtime/sequences/SequenceTracks.h"
#include "runtime/sequences/script/SequenceKeyframeProperties.h"
#include "tests/support/builtins/BuiltinCall.h"

namespace {

using namespace builtincall;
using Accessor = ZVRValue& (*)(CInstance*, CInstance*, ZVRValue&, int, ZVRValue**);
constexpr int64_t kWhole = int64_t(ARRAY_INDEX_NONE);

Accessor Find(const SharedPrototypeProperty* props, int count, const char* name, bool setter) {
    for (int i = 0; i < count; ++i)
        if (std::strcmp(props[i].name, name) == 0)
            return reinterpret_cast<Accessor>(setter ? props[i].setter : props[i].getter);
    return nullptr;
}

// Calls an accessor as the runtime does; the error raised ("" none) and the number read.
std::string Call(Accessor fn, ZVObjectBase* obj, const RValue* value, int64_t index, double* read = nullptr) {
    ZVRValue v{};
    if (value) static_cast<RValue&>(v) = *value;
    ZVRValue i{};
    i.v64 = index;
    ZVRValue* setterArgs[] = {&v, &i};
    ZVRValue* getterArgs[] = {&i};
    ZVRValue result{};
    std::string error;
    try {
        fn(reinterpret_cast<CInstance*>(obj), nullptr, result, value ? 2 : 1, value ? setterArgs : getterArgs);
    } catch (const ZVKTLException& e) {
        error = e.message();
    }
    if (read) *read = REAL_RValue(&result);
    return error;
}

class SequenceKeyframeProperties : public BuiltinCallTest {
protected:
    void SetUp() override {
        BuiltinCallTest::SetUp();
        SequenceKeyframe_ForgetPrototypes();  // made under another test's runtime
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
    int count = 0;
    const SharedPrototypeProperty* props = SequenceKeyframeData_Properties(&count);
    ASSERT_EQ(count, 1);
    EXPECT_DOUBLE_EQ(Read(d, Find(props, count, "channel", false)), -1);
    const RValue v = Num(7.9);
    EXPECT_EQ(Call(Find(props, count, "channel", true), d, &v, kWhole), "");
    EXPECT_EQ(d->m_pKey->m_channel, 7);
}

}  // namespace

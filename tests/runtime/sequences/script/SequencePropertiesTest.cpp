// The header and event properties of a sequence's script face.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "runtime/core/objects/SharedPrototype.h"
#include "runtime/core/values/Array.h"
#include "runtime/core/values/ZVRValue.h"
#include "runtime/sequences/SequenceManager.h"
#include "runtime/sequences/SequenceScript.h"
#include "runtime/sprites/Sprite.h"
#include "tests/support/builtins/BuiltinCall.h"

namespace {
namespace SequencePropertiesTestLocal {

using namespace builtincall;
using Accessor = ZVRValue& (*)(CInstance*, CInstance*, ZVRValue&, int, ZVRValue**);

// The accessor of a named property (the getter, or the setter).
Accessor Find(const char* name, bool setter) {
    int32_t count = 0;
    const SharedPrototypeProperty* list = Sequence_Properties(&count);
    for (int32_t i = 0; i < count; ++i)
        if (std::strcmp(list[i].name, name) == 0)
            return reinterpret_cast<Accessor>(setter ? list[i].setter : list[i].getter);
    return nullptr;
}

RValue Get(const char* name, ZVObjectBase* obj) {
    ZVRValue i{};
    i.v64 = int64_t(ARRAY_INDEX_NONE);
    ZVRValue* args[] = {&i};
    ZVRValue result{};
    Find(name, false)(reinterpret_cast<CInstance*>(obj), nullptr, result, 1, args);
    return result;
}

void Set(const char* name, ZVObjectBase* obj, RValue value) {
    ZVRValue v{};
    static_cast<RValue&>(v) = value;
    ZVRValue i{};
    i.v64 = int64_t(ARRAY_INDEX_NONE);
    ZVRValue* args[] = {&v, &i};
    ZVRValue result{};
    Find(name, true)(reinterpret_cast<CInstance*>(obj), nullptr, result, 2, args);
    FREE_RValue(&result);
    FREE_RValue(&v);
}

double Number(const char* name, ZVObjectBase* obj) {
    RValue r = Get(name, obj);
    const double d = REAL_RValue(&r);
    FREE_RValue(&r);
    return d;
}

class SequenceProperties : public BuiltinCallTest {
protected:
    void SetUp() override {
        BuiltinCallTest::SetUp();
        sequence = g_SequenceManager.GetNewSequence();
        face = g_SequenceManager.GetSequenceObject(sequence->m_id);
    }
    void TearDown() override {
        FINALIZE_Sequence_Main();
        BuiltinCallTest::TearDown();
    }
    CSequence* sequence = nullptr;
    ZVObjectBase* face = nullptr;
};

TEST_F(SequenceProperties, RefusedHeaderSettingsKeepTheirValues) {
    sequence->m_loopmode = 1;
    Console().clear();
    Set("loopmode", face, Num(3));
    EXPECT_EQ(sequence->m_loopmode, 1);
    EXPECT_EQ(Console(), "Trying to set loopmode property of sequence to out-of-bounds value 3.000000\n");
    Set("length", face, Num(-5));
    EXPECT_DOUBLE_EQ(Number("length", face), 0);
    Set("name", face, Num(7));  // any value is taken as its text
    EXPECT_STREQ(sequence->m_pName, "7");
}

TEST_F(SequenceProperties, EventMembersReadMinusOneUntilAMethodIsStored) {
    const char* const names[] = {"event_create",     "event_destroy",  "event_clean_up",     "event_step",
                                 "event_step_begin", "event_step_end", "event_async_system", "event_broadcast_message"};
    for (int32_t event = 0; event < 8; ++event) {
        ASSERT_NE(Find(names[event], false), nullptr) << names[event];
        EXPECT_DOUBLE_EQ(Number(names[event], face), -1) << names[event];
        Set(names[event], face, Num(100 + event));
        // What the member holds is what the manager runs for that event.
        const RValue* stored = g_SequenceManager.GetEventMethod(sequence->m_id, event);
        ASSERT_NE(stored, nullptr) << names[event];
        EXPECT_DOUBLE_EQ(REAL_RValue(stored), 100 + event);
        EXPECT_DOUBLE_EQ(Number(names[event], face), 100 + event);
    }
    Set("event_step", face, Undef());
    EXPECT_EQ(g_SequenceManager.GetEventMethod(sequence->m_id, SEQ_EVENT_STEP), nullptr);
    EXPECT_DOUBLE_EQ(Number("event_step", face), -1);
}

}  // namespace SequencePropertiesTestLocal
}  // namespace

// The nine-slice script struct: its properties, their index and array
// errors, the tile-mode message, which changes mark the cache dirty, and
// settings shared between a struct and the sprites that use them.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "runtime/core/code/Exception.h"
#include "runtime/core/support/Console.h"
#include "runtime/core/support/Error.h"
#include "runtime/core/support/MainThread.h"
#include "runtime/core/values/Array.h"
#include "runtime/core/values/RValue.h"
#include "runtime/core/values/ZVRValue.h"
#include "runtime/sprites/NineSliceStruct.h"
#include "runtime/sprites/Sprite.h"
#include "tests/support/core/MadeValues.h"

namespace {

using ::testing::HasSubstr;
using Prop = ZVRValue& (*)(CInstance*, CInstance*, ZVRValue&, int, ZVRValue**);

// Each test starts with fresh settings wrapped in a new script struct. `obj` is the struct the
// property functions are called on, while `data` points at the same settings, so a test can write
// through a setter and look at the stored field directly, or the other way round.
class NineSliceStruct : public ::testing::Test {
protected:
    void SetUp() override {
        SetMainThread();
        text().clear();
        g_fInhibitDefaultOutput = true;
        // The lambda captures nothing, so it can only reach the collected text through the static
        // behind text(). That string lives on from test to test, which is why it is cleared here
        // and again before each property call.
        g_pOutputFunc = [](const char* t) { text() += t; };
        RValue v;
        NineSliceScript_ToValue(v, new CNineSliceData(), false);
        // The kind is checked before pObj is read, because the static_cast below checks nothing
        // itself.
        ASSERT_EQ(KIND_OF(&v), uint32_t(KIND_STRUCT));
        obj = static_cast<CNineSliceObject*>(v.pObj);
        data = NineSliceScript_FromValue(v);
    }
    void TearDown() override {
        ZVObjectBase::Free(obj, false);  // its slot first, as the collector does
        g_pOutputFunc = nullptr;
        g_fInhibitDefaultOutput = false;
    }
    static std::string& text() {
        static std::string t;
        return t;
    }
    static RValue Index(int64_t i) { return madevalues::Kind(KIND_INT64, i); }
    // Runs a getter (index argument 0); the error text when it raises one.
    std::string Get(Prop getter, ZVRValue& result, int64_t index = int64_t(ARRAY_INDEX_NONE)) {
        // An index is passed on each call. ARRAY_INDEX_NONE stands for plain access to the
        // property, and any other number for access with brackets.
        RValue idx = Index(index);
        ZVRValue* args[1] = {static_cast<ZVRValue*>(&idx)};
        aborterror = 0;  // a reported error silences later ones
        text().clear();
        // An error can arrive in two ways, as a thrown exception or as text sent to the output
        // hook. Both come back as the returned string, so an empty string means that neither
        // happened.
        try {
            getter(reinterpret_cast<CInstance*>(obj), nullptr, result, 1, args);
        } catch (const ZVKTLException& e) {
            aborterror = 0;
            return e.message();
        }
        aborterror = 0;
        return text();
    }
    // Runs a setter (value argument 0, index argument 1).
    std::string Set(Prop setter, RValue value, int64_t index = int64_t(ARRAY_INDEX_NONE)) {
        RValue idx = Index(index);
        ZVRValue* args[2] = {static_cast<ZVRValue*>(&value), static_cast<ZVRValue*>(&idx)};
        // A setter has the same signature as a getter and so needs a result to refer to, but what
        // lands in it is not looked at.
        ZVRValue scratch;
        aborterror = 0;
        text().clear();
        try {
            setter(reinterpret_cast<CInstance*>(obj), nullptr, scratch, 1, args);
        } catch (const ZVKTLException& e) {
            aborterror = 0;
            return e.message();
        }
        aborterror = 0;
        return text();
    }
    static RValue Num(double d) { return madevalues::Number(d); }
    // A script array of numbers (the caller frees it).
    static RValue Array(const std::vector<double>& values) {
        RValue r;
        r.kind = KIND_ARRAY;
        r.flags = 0;
        r.pRefArray = ARRAY_RefAlloc();
        // Filled from the highest index down, so the first write is already at the last position
        // and the later ones fall below it. With no values the loop does not run and the array
        // stays as allocated.
        for (int i = int(values.size()) - 1; i >= 0; --i) {
            RValue v = Num(values[i]);
            SET_RValue(&r, &v, nullptr, i);
        }
        return r;
    }

    CNineSliceObject* obj = nullptr;
    CNineSliceData* data = nullptr;
};

TEST_F(NineSliceStruct, IsANineSliceStructWithItsPrototype) {
    EXPECT_EQ(obj->m_kind, OBJECT_KIND_NINESLICE);
    EXPECT_STREQ(obj->m_className, "NineSlice");
    ASSERT_EQ(obj->m_pPrototype, g_pNineSlicePrototype);
    EXPECT_STREQ(g_pNineSlicePrototype->m_className, "NineSlicePrototype");
    RValue plain = Num(3);
    EXPECT_EQ(NineSliceScript_FromValue(plain), nullptr);
}

TEST_F(NineSliceStruct, BordersAndEnabledReadBackAndRefuseAnIndex) {
    // The pointer to member ties each getter and setter pair to the one field it must reach, so a
    // setter that wrote to a neighbouring border would fail here.
    struct Case {
        Prop get, set;
        int32_t CNineSliceData::*field;
    };
    const Case cases[] = {{NineSlice_prop_GetLeft, NineSlice_prop_SetLeft, &CNineSliceData::left},
                          {NineSlice_prop_GetTop, NineSlice_prop_SetTop, &CNineSliceData::top},
                          {NineSlice_prop_GetRight, NineSlice_prop_SetRight, &CNineSliceData::right},
                          {NineSlice_prop_GetBottom, NineSlice_prop_SetBottom, &CNineSliceData::bottom}};
    for (const Case& c : cases) {
        // Cleared first, since otherwise the Dirty() check below could pass on a flag left from
        // the previous border.
        data->cache.dirty = false;
        // 12.7 tells truncation from rounding: rounding would store 13.
        EXPECT_EQ(Set(c.set, Num(12.7)), "");
        EXPECT_EQ(data->*c.field, 12);  // converted to a whole number
        EXPECT_TRUE(data->Dirty());
        ZVRValue got;
        EXPECT_EQ(Get(c.get, got), "");
        EXPECT_EQ(REAL_RValue(&got), 12);
        // Index 0 is refused too, so it is not treated as a harmless way to name the single value.
        EXPECT_THAT(Get(c.get, got, 0), HasSubstr("trying to index a property which is not an array"));
        EXPECT_THAT(Set(c.set, Num(3), 1), HasSubstr("trying to index a property which is not an array"));
        // The refused write of 3 must leave the earlier 12 in place.
        EXPECT_EQ(data->*c.field, 12);
    }
    // Switching the drawing on and off keeps the cache.
    data->cache.dirty = false;
    EXPECT_EQ(Set(NineSlice_prop_SetEnabled, Num(1)), "");
    EXPECT_TRUE(data->enabled);
    EXPECT_FALSE(data->Dirty());
    ZVRValue on;
    EXPECT_EQ(Get(NineSlice_prop_GetEnabled, on), "");
    EXPECT_EQ(REAL_RValue(&on), 1);
    EXPECT_THAT(Get(NineSlice_prop_GetEnabled, on, 2), HasSubstr("trying to index a property which is not an array"));
}

TEST_F(NineSliceStruct, TilemodeFromAnArrayChecksEachMode) {
    RValue modes = Array({0, 1, 2, 3, 7});
    data->cache.dirty = false;
    // The whole text is compared, so exactly one message is expected: only the 7 is reported. It
    // is stored as 0, and the four valid modes before it are kept.
    EXPECT_EQ(Set(NineSlice_prop_SetTilemode, modes),
              "Invalid mode (7) passed to tilemode property in nineslice, defaulting to stretch mode\n");
    const int32_t want[5] = {0, 1, 2, 3, 0};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(data->tilemode[i], want[i]) << i;
    EXPECT_TRUE(data->Dirty());
    // The source array is freed before the property is read back, so the result cannot lean on it.
    FREE_RValue(&modes);
    // Read back as a new array of five.
    ZVRValue all;
    EXPECT_EQ(Get(NineSlice_prop_GetTilemode, all), "");
    ASSERT_EQ(KIND_OF(&all), uint32_t(KIND_ARRAY));
    ASSERT_EQ(all.pRefArray->m_length, 5);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(REAL_RValue(&all.pRefArray->m_items[i]), want[i]) << i;

    // Four ones would overwrite the stored zeros if elements were copied before the length was
    // checked; tilemode[0] staying 0 shows that the check comes first.
    RValue short4 = Array({1, 1, 1, 1});
    EXPECT_THAT(Set(NineSlice_prop_SetTilemode, short4),
                HasSubstr("Array passed to tilemode property is too small - should have 5 elements"));
    EXPECT_EQ(data->tilemode[0], 0);
    FREE_RValue(&short4);
    // A number is no array: ignored.
    EXPECT_EQ(Set(NineSlice_prop_SetTilemode, Num(2)), "");
    EXPECT_EQ(data->tilemode[0], 0);
}

TEST_F(NineSliceStruct, TilemodeByIndexStaysWithinFive) {
    EXPECT_EQ(Set(NineSlice_prop_SetTilemode, Num(2), 4), "");
    EXPECT_EQ(data->tilemode[4], 2);
    ZVRValue one;
    EXPECT_EQ(Get(NineSlice_prop_GetTilemode, one, 4), "");
    EXPECT_EQ(REAL_RValue(&one), 2);
    // Index 4 above is the last valid one, so 5 and -1 are the nearest misses on either side. The
    // message names -1 as an index, so -1 is not mistaken for ARRAY_INDEX_NONE.
    EXPECT_THAT(Get(NineSlice_prop_GetTilemode, one, 5),
                HasSubstr("trying to access index 5 from an array with 5 elements"));
    EXPECT_THAT(Set(NineSlice_prop_SetTilemode, Num(1), -1),
                HasSubstr("trying to access index -1 from an array with 5 elements"));
}

TEST_F(NineSliceStruct, SettingsOutliveWhicheverHolderGoesFirst) {
    // Shared by two sprites and the struct: freeing the sprites leaves the
    // struct's settings alive, and the struct's edits reach a live sprite.
    auto a = std::make_unique<CSprite>();
    auto b = std::make_unique<CSprite>();
    a->Set_NineSliceData(data);
    b->Set_NineSliceData(data);
    // One holder goes while `b` and the struct still use the settings. The write that follows goes
    // through the struct, and `b` must see the 9 through its own pointer.
    a.reset();
    EXPECT_EQ(Set(NineSlice_prop_SetLeft, Num(9)), "");
    EXPECT_EQ(b->m_pNineSlice->left, 9);
    b.reset();
    ZVRValue left;
    EXPECT_EQ(Get(NineSlice_prop_GetLeft, left), "");
    EXPECT_EQ(REAL_RValue(&left), 9);
    // A sprite copied from another gets settings of its own.
    auto c = std::make_unique<CSprite>();
    c->Set_NineSliceData(data);
    CSprite d;
    // Assign copies the values, so `left` is still 9, but into a separate object. The copy starts
    // dirty, so it does not rely on a cache built for the source.
    ASSERT_TRUE(d.Assign(c.get()));
    ASSERT_NE(d.m_pNineSlice, data);
    EXPECT_EQ(d.m_pNineSlice->left, 9);
    EXPECT_TRUE(d.m_pNineSlice->Dirty());
}

}  // namespace

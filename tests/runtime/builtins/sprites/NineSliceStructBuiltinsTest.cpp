// The sprite built-ins over the nine-slice script struct, as start-up
// installs it: a created struct attached to two sprites shares its settings,
// and reading them back gives a struct over the same settings.
#include <gtest/gtest.h>

#include "runtime/builtins/sprites/SpriteFunctions.h"
#include "runtime/core/support/MainThread.h"
#include "runtime/core/values/RValue.h"
#include "runtime/sprites/NineSliceStruct.h"
#include "runtime/sprites/Sprite.h"
#include "runtime/sprites/SpriteTable.h"
#include "tests/support/core/MadeValues.h"

namespace {
namespace NineSliceStructBuiltinsTestLocal {

RValue Num(double d) { return madevalues::Number(d); }

TEST(NineSliceStructBuiltins, CreatedSettingsAreSharedByTheSpritesTheyAreSetOn) {
    SetMainThread();
    Sprite_Init();
    const int a = Sprite_Add(new CSprite(), "spr_a");
    const int b = Sprite_Add(new CSprite(), "spr_b");
    RValue made;
    made.kind = KIND_UNDEFINED;
    made.flags = 0;
    F_SpriteNineSliceCreate(made, nullptr, nullptr, 0, nullptr);
    ASSERT_EQ(KIND_OF(&made), uint32_t(KIND_STRUCT));
    EXPECT_STREQ(made.pObj->m_className, "NineSlice");
    CNineSliceData* settings = NineSliceScript_FromValue(made);
    ASSERT_NE(settings, nullptr);
    RValue result;
    result.kind = KIND_UNDEFINED;
    result.flags = 0;
    for (const int sprite : {a, b}) {
        RValue args[2] = {Num(sprite), made};
        F_SpriteSetNineSlice(result, nullptr, nullptr, 2, args);
        EXPECT_EQ(Sprite_Data(sprite)->m_pNineSlice, settings) << sprite;
    }
    RValue args[1] = {Num(b)};
    RValue got;
    got.kind = KIND_UNDEFINED;
    got.flags = 0;
    F_SpriteGetNineSlice(got, nullptr, nullptr, 1, args);
    ASSERT_EQ(KIND_OF(&got), uint32_t(KIND_STRUCT));
    EXPECT_EQ(NineSliceScript_FromValue(got), settings);
    // Freeing a sprite leaves the settings to the other and the structs.
    Sprite_Delete(a);
    settings->left = 7;
    EXPECT_EQ(Sprite_Data(b)->m_pNineSlice->left, 7);
    ZVObjectBase::Free(got.pObj, false);
    ZVObjectBase::Free(made.pObj, false);
    EXPECT_EQ(Sprite_Data(b)->m_pNineSlice->left, 7);
    Sprite_Init();
}

}  // namespace NineSliceStructBuiltinsTestLocal
}  // namespace

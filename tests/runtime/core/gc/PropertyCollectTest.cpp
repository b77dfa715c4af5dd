// Native property objects are collectable like any struct: one kept in a
// live struct's member survives collections and still runs its getter, and
// one whose member was overwritten is freed by the collector (before, the
// collector never knew them and every replaced property leaked).
#include <gtest/gtest.h>

#include "runtime/core/code/VariableAccess.h"
#include "runtime/core/code/VariableRegistry.h"
#include "tests/runtime/core/gc/GCFixture.h"

using namespace gctest;

namespace {

RValue& ReadSeven(CInstance*, CInstance*, RValue& result, int, RValue**) {
    result.val = 7.0;
    result.flags = 0;
    result.kind = KIND_NUMBER;
    return result;
}

ZVObjectBase* PropertyIn(ZVObjectBase* s, const char* name) {
    RValue* cell = s->InternalReadZVVar(Code_Variable_Find_Slot_From_Name(s, name));
    return cell != nullptr && cell->kind == KIND_STRUCT ? cell->pObj : nullptr;
}

TEST_F(CollectorTest, PropertyObjectsLiveWithTheirMemberAndDieWhenReplaced) {
    ZVObjectBase* s = NewStruct();
    StoreObj(global, 1, s);
    s->SetProperty("seven", false, reinterpret_cast<void*>(&ReadSeven), nullptr, 0);
    ZVObjectBase* first = PropertyIn(s, "seven");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->m_kind, OBJECT_KIND_PROPERTY);
    EXPECT_TRUE(Alive(first));

    Collect(4);
    ASSERT_TRUE(Alive(first));
    RValue read = Undefined();
    ASSERT_TRUE(Variable_GetValue_Direct(s, Code_Variable_Find_Slot_From_Name(s, "seven"), ARRAY_INDEX_NONE, &read,
                                         false, false));
    EXPECT_EQ(read.kind, uint32_t(KIND_NUMBER));
    EXPECT_EQ(read.val, 7.0);

    // A second property over the same member: the first has no holder left.
    s->SetProperty("seven", true, reinterpret_cast<void*>(&ReadSeven), nullptr, 0);
    ZVObjectBase* second = PropertyIn(s, "seven");
    ASSERT_NE(second, first);
    Collect(4);
    EXPECT_FALSE(Alive(first));
    EXPECT_TRUE(Alive(second));
}

}  // namespace

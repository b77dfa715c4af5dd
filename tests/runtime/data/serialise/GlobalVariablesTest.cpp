// Global variables: the declared-global table, their saved form and load,
// and the console form of values.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <utility>

#include "runtime/core/code/Exception.h"
#include "runtime/core/code/FunctionTable.h"
#include "runtime/core/code/GlobalVariables.h"
#include "runtime/core/code/VariableRegistry.h"
#include "runtime/core/objects/ObjectBase.h"
#include "runtime/core/objects/ScriptRef.h"
#include "runtime/core/support/Error.h"
#include "runtime/core/values/Array.h"
#include "runtime/core/values/String.h"
#include "runtime/core/values/ZVRValue.h"
#include "runtime/data/Buffer.h"
#include "runtime/data/GlobalVariablesSaved.h"
#include "runtime/run/startup/Binding.h"
#include "tests/runtime/core/values/ValuesTestSupport.h"

namespace {

class Globals : public ::testing::Test {
protected:
    void SetUp() override {
        saved = g_pGlobal;
        g_pGlobal = ZVObjectBase::Alloc(16, KIND_UNSET, OBJECT_KIND_STRUCT);
        vars = SLLVMVars{};
        vars.nGlobalVariables = 3;
        g_pLLVMVars = &vars;
        Variable_Global_Init();
    }
    void TearDown() override {
        g_pGlobal = saved;
        g_pLLVMVars = nullptr;
        Variable_Global_Init();
    }
    static void Set(int slot, RValue v) {
        Variable_Global_SetVar(slot, ARRAY_INDEX_NONE, &v);
        FREE_RValue(&v);
    }
    static RValue Get(int slot) {
        RValue v{};
        v.kind = KIND_UNDEFINED;
        Variable_Global_GetVar(slot, ARRAY_INDEX_NONE, &v, false, false);
        return v;
    }
    ZVObjectBase* saved = nullptr;
    SLLVMVars vars{};
};

TEST_F(Globals, ASavedStateRestoresValuesAndTheDeclaredTable) {
    Variable_Global_Declare(100005);
    Variable_Global_Declare(112345);  // grows the table in steps of 1,000
    EXPECT_EQ(Variable_Global_DeclaredCount(), 13000);
    Set(100000, Num(42));
    RValue text{};
    ZVCreateString(&text, "week");
    Set(100001, text);
    IBuffer buffer(0, eBuffer_Format_Grow, 1);
    Variable_Global_Serialise(&buffer);

    Set(100000, Num(-1));
    Variable_Global_Init();
    buffer.Seek(0);
    EXPECT_TRUE(Variable_Global_DeSerialise(&buffer, true));
    EXPECT_EQ(Get(100000).val, 42);
    RValue back = Get(100001);
    EXPECT_STREQ(RValueStringText(&back), "week");
    FREE_RValue(&back);
    EXPECT_EQ(Variable_Global_Declared(112345), 1);
    EXPECT_EQ(Variable_Global_Declared(100006), 0);
    EXPECT_EQ(Variable_Global_DeclaredCount(), 13000);
}

TEST_F(Globals, AnotherProgramsSaveIsRefusedAndAMemberCountDifferenceOnlyWarns) {
    Set(100000, Num(1));
    IBuffer buffer(0, eBuffer_Format_Grow, 1);
    Variable_Global_Serialise(&buffer);
    Set(100002, Num(9));  // one member more than was saved
    buffer.Seek(0);
    EXPECT_TRUE(Variable_Global_DeSerialise(&buffer, true));
    EXPECT_EQ(Get(100000).val, 1);

    // Another program's save: refused, never raised, the globals untouched.
    vars.nGlobalVariables = 4;
    buffer.Seek(0);
    Set(100000, Num(2));
    bool loaded = true;
    EXPECT_NO_THROW(loaded = Variable_Global_DeSerialise(&buffer, true));
    EXPECT_FALSE(loaded);
    EXPECT_EQ(Get(100000).val, 2);
}

constexpr uint32_t kNewGlobalAttributes = RVALUE_FLAG_ENUMERABLE | RVALUE_FLAG_CONFIGURABLE | RVALUE_FLAG_WRITABLE;

uint32_t AttributesOf(int slot) {
    const RValue* cell = g_pGlobal->InternalReadZVVar(slot);
    return cell ? cell->flags : 0xFFFFFFFFu;
}

// A new global gets the attributes of a new global; every later write, by
// value, by element, through the array-preparing read or by a loaded save,
// leaves the attributes it has.
TEST_F(Globals, AGlobalWrittenAgainKeepsItsAttributes) {
    Set(100000, Num(1));
    EXPECT_EQ(AttributesOf(100000), kNewGlobalAttributes);
    Set(100000, Num(2));
    EXPECT_EQ(AttributesOf(100000), kNewGlobalAttributes);

    const uint32_t changed = RVALUE_FLAG_ENUMERABLE | RVALUE_FLAG_CONFIGURABLE;  // made read-only
    g_pGlobal->InternalGetZVVar(100000)->flags = changed;
    Set(100000, Num(3));
    EXPECT_EQ(AttributesOf(100000), changed);
    RValue element = Num(4);
    Variable_Global_SetVar(100000, 2, &element);  // the number becomes an array
    EXPECT_EQ(AttributesOf(100000), changed);

    Set(100001, Num(5));
    g_pGlobal->InternalGetZVVar(100001)->flags = changed;
    RValue slot{};
    slot.kind = KIND_UNDEFINED;
    Variable_Global_GetVar(100001, 0, &slot, true, true);
    EXPECT_EQ(AttributesOf(100001), changed);
    // A global first made by that read is a new global.
    Variable_Global_GetVar(100002, 0, &slot, true, true);
    EXPECT_EQ(AttributesOf(100002), kNewGlobalAttributes);

    IBuffer buffer(0, eBuffer_Format_Grow, 1);
    Variable_Global_Serialise(&buffer);
    Set(100000, Num(6));
    buffer.Seek(0);
    ASSERT_TRUE(Variable_Global_DeSerialise(&buffer, true));
    EXPECT_EQ(AttributesOf(100000), changed);
    EXPECT_EQ(AttributesOf(100001), changed);
}

void F_GlobalsProbe(RValue& result, CInstance*, CInstance*, int, RValue*) {
    result.kind = KIND_NUMBER;
    result.val = 5;
}

// An unset global named like a built-in function reads as that function's
// method; any other unset global reads as unset, and a set one as its value.
TEST_F(Globals, AnUnsetGlobalNamedLikeABuiltInReadsAsItsMethod) {
    Code_Variable_Init(0, 8, 0);
    Function_Add("globals_probe_fn", F_GlobalsProbe, 0, false);
    // The compiled application's names, as the binding step gives them.
    Code_Variable_SetVarNames(2);
    Code_Variable_SetVarName(0, "globals_probe_fn");
    Code_Variable_SetVarName(1, "globals_plain");
    const int named = 100000, other = 100001;
    RValue method = Get(named);
    const RValue plain = Get(other);
    ASSERT_EQ(KIND_OF(&method), uint32_t(KIND_STRUCT));
    ASSERT_EQ(method.pObj->m_kind, OBJECT_KIND_SCRIPTREF);
    EXPECT_EQ(reinterpret_cast<void*>(static_cast<CScriptRef*>(method.pObj)->m_pNativeFn),
              reinterpret_cast<void*>(&F_GlobalsProbe));
    EXPECT_EQ(KIND_OF(&plain), uint32_t(KIND_UNSET));
    Set(named, Num(3));
    EXPECT_EQ(Get(named).val, 3);
    Code_Variable_SetVarNames(0);
    Code_Variable_Init(0, 4, 0);  // the registries as the program's environment made them
}

TEST_F(Globals, ADamagedTableLengthIsRefused) {
    IBuffer buffer(0, eBuffer_Format_Grow, 1);
    RValue n = Num(3);
    buffer.Write(eBuffer_S32, &n);
    n.val = 2000000000;  // table length far beyond the data
    buffer.Write(eBuffer_S32, &n);
    buffer.Seek(0);
    Variable_Global_Declare(100003);
    bool loaded = true;
    EXPECT_NO_THROW(loaded = Variable_Global_DeSerialise(&buffer, true));
    EXPECT_FALSE(loaded);
    EXPECT_EQ(Variable_Global_Declared(100003), 1);  // the table was not touched
}

void WriteS32(IBuffer& buffer, double n) {
    RValue v = Num(n);
    buffer.Write(eBuffer_S32, &v);
}

// A saved block of globals with two members: slot 100000 holding 8, then
// `slot` holding 9.
void WriteBlockWithMember(IBuffer& buffer, int32_t slot) {
    WriteS32(buffer, 3);  // the compiled global count of the fixture
    WriteS32(buffer, 0);  // an empty declared-global table
    WriteS32(buffer, 2);
    for (const auto& [memberSlot, value] : {std::pair<int32_t, double>{100000, 8}, {slot, 9}}) {
        WriteS32(buffer, memberSlot);
        RValue v = Num(value);
        v.Serialise(&buffer);
    }
}

// No variable has a negative slot, and the variable map cannot hold the ids
// whose entry would read as empty (-1 and the largest int): such a member is
// a damaged save. Refused whole, it changes nothing, and the next save stays
// in step with what follows it.
TEST_F(Globals, AMemberWithAnImpossibleSlotIsRefused) {
    for (const int32_t slot : {-1, INT32_MAX, -7}) {
        Set(100000, Num(1));
        Variable_Global_Declare(100003);
        IBuffer damaged(0, eBuffer_Format_Grow, 1);
        WriteBlockWithMember(damaged, slot);
        damaged.Seek(0);
        bool loaded = true;
        EXPECT_NO_THROW(loaded = Variable_Global_DeSerialise(&damaged, true));
        EXPECT_FALSE(loaded) << slot;
        EXPECT_EQ(Get(100000).val, 1) << slot;
        EXPECT_EQ(Variable_Global_Declared(100003), 1) << slot;

        IBuffer next(0, eBuffer_Format_Grow, 1);
        Variable_Global_Serialise(&next);
        constexpr int32_t kSentinel = 777;
        WriteS32(next, kSentinel);
        next.Seek(0);
        ASSERT_TRUE(Variable_Global_DeSerialise(&next, true)) << slot;
        RValue after{};
        ASSERT_EQ(next.Read(eBuffer_S32, &after), 0) << slot;
        EXPECT_EQ(INT32_RValue(&after), kSentinel) << slot;
    }
    // The same block with a real slot loads.
    IBuffer sound(0, eBuffer_Format_Grow, 1);
    WriteBlockWithMember(sound, 100004);
    sound.Seek(0);
    EXPECT_TRUE(Variable_Global_DeSerialise(&sound, true));
    EXPECT_EQ(Get(100000).val, 8);
    EXPECT_EQ(Get(100004).val, 9);
}

std::string Print(RValue v) {
    TErrStreamConsole console;
    OutputValue(&console, &v);
    std::string text = console.GetText() ? console.GetText() : "";
    FREE_RValue(&v);
    return text;
}

TEST(OutputValue, ConsoleForms) {
    EXPECT_EQ(Print(Num(2)), "2");
    EXPECT_EQ(Print(Num(2.5)), "2.500000");
    EXPECT_EQ(Print(Num(1099511627776.0)), "1099511627776");  // beyond 32 bits, no wrap
    RValue b{};
    b.kind = KIND_BOOL;
    b.val = 1;
    EXPECT_EQ(Print(b), "true");
    RValue u{};
    for (uint32_t kind : {uint32_t(KIND_NULL), uint32_t(KIND_VEC3), uint32_t(KIND_VEC4), uint32_t(KIND_ACCESSOR)}) {
        u.kind = kind;
        u.v64 = 0;
        EXPECT_EQ(Print(u), "UNKNOWN TYPE!!!") << kind;
    }
    RValue s{};
    ZVCreateString(&s, "hi");
    EXPECT_EQ(Print(s), "\"hi\"");
    ZVRValue arr;
    arr.kind = KIND_UNDEFINED;
    for (int i = 0; i < 31; ++i) {
        RValue* cell = ARRAY_LVAL_RValue(&arr, i);
        cell->kind = KIND_NUMBER;
        cell->val = i;
    }
    std::string expected = "{ 0";
    for (int i = 1; i < 30; ++i) expected += " ," + std::to_string(i);
    expected += " ...  }";
    RValue plain = arr;
    EXPECT_EQ(Print(plain), expected);
    arr.kind = KIND_UNDEFINED;
}

TEST(OutputValue, AnArrayThatHoldsItselfIsPrintedOnce) {
    ZVRValue arr;
    arr.kind = KIND_UNDEFINED;
    RValue* first = ARRAY_LVAL_RValue(&arr, 0);
    first->kind = KIND_NUMBER;
    first->val = 1;
    RValue* second = ARRAY_LVAL_RValue(&arr, 1);
    second->kind = KIND_ARRAY;  // the array itself, not counted as a reference
    second->pRefArray = arr.pRefArray;
    TErrStreamConsole console;
    OutputValue(&console, &arr);
    EXPECT_STREQ(console.GetText(), "{ 1 ,\"Warning: recursive array found\" }");
    // The same array side by side (not inside itself) prints in full both times.
    second->kind = KIND_UNDEFINED;
    second->pRefArray = nullptr;
    RValue pair = arr;
    ZVRValue outer;
    outer.kind = KIND_UNDEFINED;
    *ARRAY_LVAL_RValue(&outer, 0) = pair;
    *ARRAY_LVAL_RValue(&outer, 1) = pair;
    TErrStreamConsole both;
    OutputValue(&both, &outer);
    EXPECT_STREQ(both.GetText(), "{ { 1 ,undefined } ,{ 1 ,undefined } }");
    ARRAY_LVAL_RValue(&outer, 0)->kind = KIND_UNDEFINED;
    ARRAY_LVAL_RValue(&outer, 1)->kind = KIND_UNDEFINED;
    arr.kind = KIND_UNDEFINED;
    outer.kind = KIND_UNDEFINED;
}

}  // namespace

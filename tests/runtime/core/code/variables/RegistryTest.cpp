// Variable name registries: slots of names, globals, built-ins and struct members.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/core/code/BuiltinVariables.h"
#include "runtime/core/code/CodeSources.h"
#include "runtime/core/code/VariableRegistry.h"
#include "runtime/core/support/Error.h"

namespace {

// Checks how variable names are turned into slots and back. A name resolves to a built-in id, a
// declared global's index or an instance slot counted from 100000, so a built-in and a global can
// share a number, as x and g_score do at 0. Some lookups add a missing name, while others answer
// -1. The registry, the built-in table, the sub-function option and the assert hook are global
// state, which the fixture puts back after each of its tests.
bool ReadX(CInstance*, int, RValue*) { return true; }

std::vector<std::string> g_asserts;
// Used as g_pAssertHook to note the failed expression. After it returns 0, the lookup in the
// full-registry test carries on and answers -1.
int RecordAssert(const char* expression, const char*, int) {
    g_asserts.push_back(expression);
    return 0;
}

class Registry : public testing::Test {
protected:
    void SetUp() override {
        Code_Variable_Reset();
        Variable_BuiltIn_Clear();
        // The table must be empty at this point: the tests count on x having id 0.
        Variable_BuiltIn_Add("x", ReadX, ReadX);
        Variable_BuiltIn_Add("room_first", ReadX, nullptr);
    }
    void TearDown() override {
        Code_Variable_Reset();
        Variable_BuiltIn_Clear();
        // Single tests change these last two. Left set, the option would alter which names later
        // tests find by slot, and the hook would go on recording.
        g_subFunctionsOption = false;
        g_pAssertHook = nullptr;
    }
};

}  // namespace

TEST_F(Registry, FindSetGivesGlobalsBuiltInsAndNewSlots) {
    Code_Variable_Init(2, 3, 0);
    Code_Variable_AddGlobalName("g_score");
    EXPECT_EQ(Code_Variable_Find_Set("hp", 0, 0), 100000);
    EXPECT_EQ(Code_Variable_Find_Set("mana", 0, 0), 100001);
    EXPECT_EQ(Code_Variable_Find_Set("hp", 0, 0), 100000);  // found again, not added
    EXPECT_EQ(Code_Variable_Find_Set("x", 0, 0), 0);        // a built-in keeps its id
    EXPECT_EQ(Code_Variable_Find_Set("g_score", 0, 0), 0);  // a declared global's index
    EXPECT_EQ(Code_Variable_Find_Slot_From_Global_Name("g_score"), 0);
    EXPECT_EQ(Code_Variable_Find_Slot_From_Global_Name("hp"), -1);
    EXPECT_EQ(Code_Variable_Find_Slot_From_Local_Name("mana"), 100001);
    EXPECT_EQ(Code_Variable_Find_Slot_From_Local_Name("nothing"), -1);
    EXPECT_TRUE(Code_Variable_Initialised());
}

TEST_F(Registry, FindSetIntoAFullRegistryIsAnInternalFault) {
    // The second argument is the room for instance names: with 1, a takes slot 100000 and b no
    // longer fits.
    Code_Variable_Init(0, 1, 0);
    g_pAssertHook = RecordAssert;
    g_asserts.clear();
    EXPECT_EQ(Code_Variable_Find_Set("a", 0, 0), 100000);
    EXPECT_EQ(Code_Variable_Find_Set("b", 0, 0), -1);
    // Must stop the test if nothing was recorded, since reading element 0 of an empty vector is
    // undefined.
    ASSERT_EQ(g_asserts.size(), 1u);
    EXPECT_EQ(g_asserts[0], "i < Length");
    EXPECT_EQ(Code_Variable_Find_Slot_From_Local_Name("b"), -1);
}

TEST_F(Registry, StructMembersGetOneSlotAndBuiltInsTheirId) {
    // No room is reserved, yet the calls below succeed: FindAlloc grows the array, where
    // Code_Variable_Find_Set faults once it is full.
    Code_Variable_Init(0, 0, 0);
    const int slot = Code_Variable_FindAlloc_Slot_From_Name(nullptr, "member");
    EXPECT_EQ(slot, 100000);
    const int count = g_VarNamesInstance.Count;
    EXPECT_EQ(Code_Variable_FindAlloc_Slot_From_Name(nullptr, "member"), slot);
    EXPECT_EQ(g_VarNamesInstance.Count, count);  // nothing registered the second time
    EXPECT_EQ(Code_Variable_FindAlloc_Slot_From_Name(nullptr, "x"), 0);
    EXPECT_EQ(Code_Variable_Find_Slot_From_Name(nullptr, "member"), slot);
    EXPECT_EQ(Code_Variable_Find_Slot_From_Name(nullptr, "x"), 0);
    EXPECT_EQ(Code_Variable_Find_Slot_From_Name(nullptr, "unknown"), -1);
    // Many members: the array grows 0 -> 1 -> 2 -> 4 -> 7 ... and every name stays.
    for (int i = 0; i < 200; ++i) Code_Variable_FindAlloc_Slot_From_Name(nullptr, ("m" + std::to_string(i)).c_str());
    // The name member holds 100000, so m0 gets 100001 and m199 gets 100200; looking up x used no
    // slot.
    EXPECT_EQ(Code_Variable_Find_Slot_From_Name(nullptr, "m199"), 100000 + 200);
    g_subFunctionsOption = true;
    EXPECT_STREQ(Code_Variable_Find_Name(0, 100000 + 200), "m199");
}

TEST_F(Registry, FlatNameListOfTheCompiledApplication) {
    Code_Variable_Init(0, 4, 0);
    EXPECT_EQ(Code_Variable_Find("x"), 0);
    EXPECT_EQ(Code_Variable_Find("speed_boost"), 100000);
    EXPECT_EQ(Code_Variable_Find("other_name"), 100001);
    EXPECT_EQ(Code_Variable_Find("speed_boost"), 100000);  // already there: not appended
    EXPECT_EQ(VarNumb, 2);
    EXPECT_EQ(Variable_FindNameNoAlloc("other_name"), 100001);
    EXPECT_EQ(Variable_FindNameNoAlloc("absent"), -1);
    // Here x is appended as the third name, after speed_boost and other_name, although
    // Code_Variable_Find answered 0 for it.
    EXPECT_EQ(Variable_FindName("x"), 100002);  // no built-in step here
    EXPECT_STREQ(Variable_GetName(100001), "other_name");
    EXPECT_STREQ(Variable_GetName(5), "<unknown variable>");
    EXPECT_STREQ(Variable_GetName(100009), "<unknown variable>");
}

TEST_F(Registry, NamesOfSlots) {
    Code_Variable_Init(0, 4, 0);
    Code_Variable_SetVarNames(3);
    // Only index 1 gets a name, so slot 100000 is nameless and 100050 lies far past the end; both
    // read as unknown.
    Code_Variable_SetVarName(1, "bound_name");
    InsertToInstanceVarLookup("bound_name", 100001);
    EXPECT_STREQ(Code_Variable_Find_Name(0, 0), "x");
    EXPECT_STREQ(Code_Variable_Find_Name(0, 77), "<unknown built-in variable>");
    EXPECT_STREQ(Code_Variable_Find_Name(0, 100001), "bound_name");
    EXPECT_STREQ(Code_Variable_Find_Name(0, 100000), "<unknown variable>");
    EXPECT_STREQ(Code_Variable_Find_Name(0, 100050), "<unknown variable>");
    EXPECT_STREQ(Variable_GetName_Scope(0, 0), "<unknown variable>");
    // With sub-functions a name known only to the lookup is found by its slot.
    g_subFunctionsOption = true;
    InsertToInstanceVarLookup("late", 100040);
    EXPECT_STREQ(Code_Variable_Find_Name(0, 100040), "late");
    EXPECT_STREQ(Code_Variable_Find_Name(0, 100041), "<unknown variable>");
}

TEST_F(Registry, DebuggerLookupByKind) {
    Code_Variable_Init(0, 4, 0);
    Code_Variable_Find_Set("hp", 0, 0);
    EXPECT_EQ(New_Code_Variable_Find("x", eVarType_BuiltIn), 0);
    // The kind decides where the name is looked for: self and instance lead to the same slot,
    // while hp asked for as a built-in, or with a kind outside these, gives -1.
    EXPECT_EQ(New_Code_Variable_Find("hp", eVarType_Self), 100000);
    EXPECT_EQ(New_Code_Variable_Find("hp", eVarType_Instance), 100000);
    EXPECT_EQ(New_Code_Variable_Find("hp", eVarType_BuiltIn), -1);
    EXPECT_EQ(New_Code_Variable_Find("hp", static_cast<EVariableType>(9)), -1);
}

TEST(PointerArray, GrowthSteps) {
    // Capacity becomes (3 * capacity + 2) / 2: 0, 1, 2, 4, 7, 11, 17 ...
    cARRAY_OF_POINTERS a;
    int dummy;
    std::vector<int> lengths;
    // The array grows only when full: the fourth pointer still fits in 4, the fifth makes it (12 +
    // 2) / 2 = 7. Without the + 2 a capacity of 0 would stay 0.
    for (int i = 0; i < 12; ++i) {
        // The same address is added each time, so duplicates are kept and the returned index
        // simply counts up.
        EXPECT_EQ(a.AddPointer(&dummy), i);
        lengths.push_back(a.Length);
    }
    EXPECT_EQ(lengths, (std::vector<int>{1, 2, 4, 4, 7, 7, 7, 11, 11, 11, 11, 17}));
    a.Destroy();
    EXPECT_EQ(a.Length, 0);
    EXPECT_EQ(a.Count, 0);
    EXPECT_EQ(a.pArray, nullptr);
    // A registry sized 8 by the loader grows to 13.
    Code_Variable_Init(0, 8, 0);
    // Eight names fit; the ninth makes the length (24 + 2) / 2 = 13.
    for (int i = 0; i < 9; ++i) Code_Variable_FindAlloc_Slot_From_Name(nullptr, ("n" + std::to_string(i)).c_str());
    EXPECT_EQ(g_VarNamesInstance.Length, 13);
    // This test has no fixture, so it has to empty the shared registry itself.
    Code_Variable_Reset();
}

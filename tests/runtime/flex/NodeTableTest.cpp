// The flex panel node table: indices never reused, the table's growth,
// names, deleting with and without the subtree, script measure functions
// the handle lookup, and data structs kept alive while a node holds them.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "runtime/core/code/Exception.h"
#include "runtime/core/code/FunctionTable.h"
#include "runtime/core/code/Methods.h"
#include "runtime/core/code/VariableRegistry.h"
#include "runtime/core/memory/MemoryManager.h"
#include "runtime/core/objects/ObjectBase.h"
#include "runtime/core/objects/ScriptRef.h"
#include "runtime/core/objects/Structs.h"
#include "runtime/core/support/Console.h"
#include "runtime/core/support/Error.h"
#include "runtime/core/values/ZVRValue.h"
#include "runtime/flex/KTYoga.h"
#include "tests/runtime/core/memory/RefusedGrowth.h"
#include "tests/runtime/flex/UILayerFixture.h"
#include "tests/support/CollectedWorldTest.h"

namespace {

using NodeTable = UILayerTest;

// What the script measure function was called with, and what it answers.
std::vector<double> g_measureArgs;
enum class Answer { Number, HeightOnly, Both };
Answer g_answer = Answer::Number;

ZVRValue& MeasureFn(CInstance*, CInstance*, ZVRValue& result, int argc, ZVRValue** args) {
    g_measureArgs.clear();
    for (int i = 0; i < argc; ++i) g_measureArgs.push_back(REAL_RValue(args[i]));
    if (g_answer == Answer::Number) {
        result = ZVRValue{99.0};
        return result;
    }
    ZVObjectBase* s = JS_NewStandardObject();
    s->Add("height", 7.0, 0);
    if (g_answer == Answer::Both) s->Add("width", 12.0, 0);
    FREE_RValue(&result);
    result.kind = KIND_STRUCT;
    result.pObj = s;
    return result;
}

RValue Handle(int32_t index) {
    RValue v{};
    v.kind = KIND_REF;
    v.v64 = int64_t((uint64_t(kFlexpanelRefKind) << 32) | uint32_t(index));
    return v;
}

std::string LookupError(RValue v) {
    try {
        ZVGetNodeRef(&v, 0);
    } catch (const ZVKTLException& e) {
        return e.message();
    }
    return "";
}

TEST_F(NodeTable, IndicesCountUpNeverComeBackAndTheTableGrowsByHalf) {
    YGNode* first = FLEXPANEL_Create_Node(nullptr);
    EXPECT_EQ(FLEXPANEL_Get_Index(first), 0);
    EXPECT_EQ(g_flexpanelCapacity, 10);
    std::vector<YGNode*> nodes{first};
    // capacity after each node: 10 up to the tenth, 15 from the eleventh, 22 from the sixteenth
    for (int n = 2; n <= 22; ++n) {
        nodes.push_back(FLEXPANEL_Create_Node(nullptr));
        EXPECT_EQ(g_flexpanelCapacity, n <= 10 ? 10 : n <= 15 ? 15 : 22) << "after node " << n;
    }
    nodes.push_back(FLEXPANEL_Create_Node(nullptr));
    EXPECT_EQ(g_flexpanelCapacity, 33);
    EXPECT_EQ(FLEXPANEL_Get_Index(nodes.back()), 22);
    for (size_t i = 0; i < nodes.size(); ++i) EXPECT_EQ(FLEXPANEL_Get_Node(int32_t(i)), nodes[i]);

    FLEXPANEL_Delete_Node(nodes[3], false);
    EXPECT_EQ(FLEXPANEL_Get_Node(3), nullptr);
    YGNode* later = FLEXPANEL_Create_Node(nullptr);
    EXPECT_EQ(FLEXPANEL_Get_Index(later), 23);
    EXPECT_EQ(FLEXPANEL_Get_Node(3), nullptr);
    EXPECT_EQ(LookupError(Handle(3)),
              "Unknown Function argument 1 invalid reference to (flexpanel) - requested 3 max is 24");
    EXPECT_EQ(ZVGetNodeRef(std::vector<RValue>{Handle(23)}.data(), 0), later);
}

// A node the full table cannot grow for is not made, and the table keeps its
// count, capacity and nodes. (The node used to be stored past the table.)
TEST_F(NodeTable, ANodeTheTableCannotGrowForIsNotMade) {
    constexpr int32_t kFull = 100000;  // 800 KB; grown by half it passes a megabyte
    // The table as it is with the first node in it, put back at the end.
    YGNode* first = FLEXPANEL_Create_Node(nullptr);
    YGNode** const saved = g_flexpanelArray;
    const int32_t savedCount = g_flexpanelCount;
    const int32_t savedCapacity = g_flexpanelCapacity;
    auto** full = static_cast<YGNode**>(ZV_ALLOC_CLEAR(sizeof(YGNode*) * kFull));
    full[kFull - 1] = first;
    g_flexpanelArray = full;
    g_flexpanelCount = g_flexpanelCapacity = kFull;
    YGNode* made = WhileRefusedAbove<kOneMegabyte>([&] { return FLEXPANEL_Create_Node(nullptr); });
    EXPECT_EQ(made, nullptr);
    EXPECT_EQ(g_flexpanelCount, kFull);
    EXPECT_EQ(g_flexpanelCapacity, kFull);
    EXPECT_EQ(g_flexpanelArray, full);
    EXPECT_EQ(g_flexpanelArray[kFull - 1], first);
    MemoryManager::Free(g_flexpanelArray);
    g_flexpanelArray = saved;
    g_flexpanelCount = savedCount;
    g_flexpanelCapacity = savedCapacity;
    FLEXPANEL_Delete_Node(first, false);
}

TEST_F(NodeTable, NamesGiveTheirMemberSlotAndANodeNeverNamedHasNone) {
    YGNode* node = FLEXPANEL_Create_Node(nullptr);
    ZVContext* c = FLEXPANEL_Get_Context(node);
    EXPECT_EQ(c->nameHash, 0);
    EXPECT_EQ(c->name, nullptr);
    FLEXPANEL_Set_Name(node, "header");
    EXPECT_STREQ(c->name, "header");
    EXPECT_EQ(c->nameHash, Code_Variable_FindAlloc_Slot_From_Name(nullptr, "header"));
    FLEXPANEL_Set_Name(node, "footer");
    EXPECT_EQ(c->nameHash, Code_Variable_FindAlloc_Slot_From_Name(nullptr, "footer"));
    EXPECT_NE(c->nameHash, Code_Variable_FindAlloc_Slot_From_Name(nullptr, "header"));
}

TEST_F(NodeTable, DeletingAParentAloneLeavesItsChildrenRegisteredAndParentless) {
    YGNode* parent = FLEXPANEL_Create_Node(nullptr);
    YGNode* a = FLEXPANEL_Create_Node(nullptr);
    YGNode* b = FLEXPANEL_Create_Node(nullptr);
    YGNode* grandchild = FLEXPANEL_Create_Node(nullptr);
    ASSERT_TRUE(YGNodeInsertChild(parent, a, 0));
    ASSERT_TRUE(YGNodeInsertChild(parent, b, 1));
    ASSERT_TRUE(YGNodeInsertChild(b, grandchild, 0));
    FLEXPANEL_Delete_Node(parent, false);
    EXPECT_EQ(FLEXPANEL_Get_Node(0), nullptr);
    EXPECT_EQ(FLEXPANEL_Get_Node(1), a);
    EXPECT_EQ(FLEXPANEL_Get_Node(2), b);
    EXPECT_EQ(YGNodeGetParent(a), nullptr);
    EXPECT_EQ(YGNodeGetParent(b), nullptr);
    // A recursive delete takes the whole subtree.
    FLEXPANEL_Delete_Node(b, true);
    EXPECT_EQ(FLEXPANEL_Get_Node(2), nullptr);
    EXPECT_EQ(FLEXPANEL_Get_Node(3), nullptr);
    EXPECT_EQ(FLEXPANEL_Get_Node(1), a);
}

TEST_F(NodeTable, AScriptMeasureFunctionAnswersWithTheMembersItReturns) {
    YGNode* node = FLEXPANEL_Create_Node(nullptr);
    EXPECT_FALSE(FLEXPANEL_NodeHasMeasureFunc(node));
    RValue fn{};
    SET_UNDEFINED(&fn);
    ZVSetScriptRef(&fn, MeasureFn, nullptr);
    FLEXPANEL_Get_Context(node)->SetMeasureFunction(fn);
    FREE_RValue(&fn);
    EXPECT_TRUE(FLEXPANEL_NodeHasMeasureFunc(node));

    struct Case {
        Answer answer;
        float width, height;
    };
    // A number answers nothing; a struct gives the members it has.
    for (const Case& c : {Case{Answer::Number, 50, 30}, Case{Answer::HeightOnly, 50, 7}, Case{Answer::Both, 12, 7}}) {
        g_answer = c.answer;
        const YGSize s = FLEXPANEL_NodeMeasureFunc(node, 50, YGMeasureMode::Exactly, 30, YGMeasureMode::AtMost);
        EXPECT_EQ(s.width, c.width);
        EXPECT_EQ(s.height, c.height);
        EXPECT_EQ(g_measureArgs, (std::vector<double>{50, 1, 30, 2}));
    }
    // Laid out through the engine: an undefined size arrives as NaN with mode 0.
    YGNodeSetMeasureFunc(node, FLEXPANEL_NodeMeasureFunc);
    g_answer = Answer::Both;
    YGNodeCalculateLayout(node, NAN, NAN, YGDirection::LTR);
    ASSERT_EQ(g_measureArgs.size(), 4u);
    EXPECT_TRUE(std::isnan(g_measureArgs[0]));
    EXPECT_EQ(g_measureArgs[1], 0);
    EXPECT_EQ(YGNodeLayoutGetWidth(node), 12);
    EXPECT_EQ(YGNodeLayoutGetHeight(node), 7);
    // Deleting the node forgets its function.
    FLEXPANEL_Delete_Node(node, false);
    EXPECT_EQ(KIND_OF(&g_flexpanelMeasureFuncsArray->m_items[0]), KIND_UNDEFINED);
}

TEST_F(NodeTable, TheKeySlotsAreResolvedOnceInTheirOrderAndTheTablesReadBothWays) {
    FLEXPANEL_Create_Node(nullptr);
    EXPECT_EQ(g_hashNodes, Code_Variable_FindAlloc_Slot_From_Name(nullptr, "nodes"));
    EXPECT_EQ(FLEXPANEL_KeySlot(FlexKey::ClipContent), Code_Variable_FindAlloc_Slot_From_Name(nullptr, "clipContent"));
    EXPECT_STREQ(FLEXPANEL_KeyName(FlexKey::BorderWidth), "borderWidth");
    // The first row of a name or value wins; a value without a row has no name.
    EXPECT_EQ(FLEXPANEL_StringToEnum(g_alignType, "initial"), 4);
    EXPECT_STREQ(FLEXPANEL_EnumToString(g_alignType, 4), "stretch");
    EXPECT_STREQ(FLEXPANEL_EnumToString(g_alignType, 5), "");
    EXPECT_STREQ(FLEXPANEL_EnumToString(g_wrapType, 0), "initial");
    EXPECT_EQ(FLEXPANEL_StringToEnum(g_flexDirectionType, "Row"), -1);
    EXPECT_EQ(FLEXPANEL_StringToEnum(g_directionType, "rtl"), 2);
}

TEST_F(NodeTable, AHandleOfAnotherKindOrOfNoNodeIsRefusedByTheLookup) {
    FLEXPANEL_Create_Node(nullptr);
    RValue other{};
    other.kind = KIND_REF;
    other.v64 = int64_t((uint64_t(0x01000001u) << 32) | 0u);
    EXPECT_EQ(LookupError(other), "Unknown Function argument 1 incorrect type (sprite) expecting a flexpanel");
    RValue number{};
    number.kind = KIND_NUMBER;
    number.val = 0;
    EXPECT_EQ(LookupError(number), "");
    number.val = -1;
    EXPECT_NE(LookupError(number), "");
}

// Nodes made under a running collector; the node table and the method cache
// start empty and are emptied again before the test's objects are collected.
class NodeData : public CollectedWorldTest {
protected:
    void SetUp() override {
        CollectedWorldTest::SetUp();
        FLEXPANEL_Reset();
        Method_ClearCache();
    }
    void TearDown() override {
        FLEXPANEL_Reset();
        Method_ClearCache();
        CollectedWorldTest::TearDown();
    }
};

constexpr double kMark = 42;

ZVObjectBase* MarkedStruct() {
    ZVObjectBase* s = JS_NewStandardObject();
    s->Add("mark", kMark, 0);
    return s;
}

// One struct held by two nodes: the first letting go of it, either way, must
// not let the collector take it from the second.
TEST_F(NodeData, DataSharedByTwoNodesStaysAliveWhileEitherHoldsIt) {
    struct Case {
        const char* firstLetsGo;
        void (*letGo)(YGNode* first);
    };
    const Case cases[] = {
        {"deleted", [](YGNode* first) { FLEXPANEL_Delete_Node(first, false); }},
        {"given other data", [](YGNode* first) { FLEXPANEL_Get_Context(first)->SetData(MarkedStruct()); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.firstLetsGo);
        YGNode* first = FLEXPANEL_Create_Node(nullptr);
        YGNode* second = FLEXPANEL_Create_Node(nullptr);
        const int32_t firstIndex = FLEXPANEL_Get_Index(first);
        ZVObjectBase* shared = MarkedStruct();
        FLEXPANEL_Get_Context(first)->SetData(shared);
        FLEXPANEL_Get_Context(second)->SetData(shared);
        c.letGo(first);
        Collect();
        ASSERT_TRUE(Alive(shared));
        ASSERT_EQ(FLEXPANEL_Get_Context(second)->data, shared);
        const RValue* mark = shared->FindValue("mark");
        ASSERT_NE(mark, nullptr);
        EXPECT_EQ(mark->val, kMark);

        // Once no node holds it, it is collected.
        FLEXPANEL_Delete_Node(second, false);
        if (YGNode* left = FLEXPANEL_Get_Node(firstIndex)) FLEXPANEL_Delete_Node(left, false);
        Collect();
        EXPECT_FALSE(Alive(shared));
    }
}

void Unused(RValue& result, CInstance*, CInstance*, int, RValue*) { SET_UNDEFINED(&result); }

// A cached unbound method is kept alive by the global objects for the cache's
// sake; a node that held it as data and is deleted leaves that as it was.
TEST_F(NodeData, AGlobalObjectHeldAsDataStaysOneAfterTheNodeGoes) {
    int index = -1;
    if (!Code_Function_Find("test_flex_data_method", &index)) {
        Function_Add("test_flex_data_method", Unused, 0, false);
        ASSERT_TRUE(Code_Function_Find("test_flex_data_method", &index));
    }
    RValue method{};
    SET_UNDEFINED(&method);
    ASSERT_TRUE(Method_MakeUnbound(index, &method));
    ZVObjectBase* cached = method.pObj;
    ASSERT_TRUE(g_pGCObjectContainer->Contains(cached));

    YGNode* node = FLEXPANEL_Create_Node(nullptr);
    FLEXPANEL_Get_Context(node)->SetData(cached);
    FLEXPANEL_Delete_Node(node, false);
    FREE_RValue(&method);
    EXPECT_TRUE(g_pGCObjectContainer->Contains(cached));
    Collect();
    ASSERT_TRUE(Alive(cached));
    RValue again{};
    SET_UNDEFINED(&again);
    ASSERT_TRUE(Method_MakeUnbound(index, &again));
    EXPECT_EQ(again.pObj, cached);
    FREE_RValue(&again);
}

}  // namespace

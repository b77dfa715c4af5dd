// Struct literals made the way compiled code makes them (one call site's
// constant name records) through collections: survivors keep every member,
// the dead give their strings back and are made again from their emptied
// maps with every member right, and a weak reference to a dead literal lets
// go of it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/core/code/VariableRegistry.h"
#include "runtime/core/objects/ObjectBuiltins.h"
#include "runtime/core/objects/StructVarsMap.h"
#include "runtime/core/objects/Structs.h"
#include "runtime/core/objects/WeakRef.h"
#include "runtime/core/values/String.h"
#include "tests/runtime/core/gc/GCFixture.h"

using namespace gctest;

namespace {

// Parameter: the dead are freed with the collector's batch context, or directly.
class StructLiteralCollect : public CollectorTest, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        CollectorTest::SetUp();
        g_UseMultithreadedGC = g_TargetMultithreadedGC = GetParam();
        for (int i = 0; i < 3; ++i) {
            names[i] = Undefined();
            ZVConstString(&names[i], kNames[i]);
        }
        text = Undefined();
        ZVCreateString(&text, "member text");
    }
    void TearDown() override {
        for (RValue& n : names) FREE_RValue(&n);
        FREE_RValue(&text);
        CollectorTest::TearDown();
    }

    // {x: i, y: i * 2, name: text} from one call site.
    ZVObjectBase* Literal(double i) {
        RValue args[6] = {names[0], Number(i), names[1], Number(i * 2), names[2], text};
        RValue result = Undefined();
        F_JSNewObject(result, nullptr, nullptr, 6, args);
        return result.pObj;
    }

    // Every member of a literal made from `i`, and the members' order as a
    // map filled one member at a time lists them.
    void ExpectMembers(ZVObjectBase* s, double i, const std::string& where) {
        const double expected[2] = {i, i * 2};
        std::vector<int> ids;
        StructVarsMap reference;
        for (int k = 0; k < 3; ++k) {
            const int id = Code_Variable_Find_Slot_From_Name(s, kNames[k]);
            ids.push_back(id);
            reference.Insert(id, reinterpret_cast<RValue*>(uintptr_t(16 * (k + 1))));
            const RValue* cell = s->InternalReadZVVar(id);
            ASSERT_NE(cell, nullptr) << kNames[k] << " " << where;
            EXPECT_EQ(cell->flags, 7u) << where;
            if (k < 2) {
                EXPECT_EQ(KIND_OF(cell), uint32_t(KIND_NUMBER)) << where;
                EXPECT_EQ(cell->val, expected[k]) << kNames[k] << " " << where;
            } else {
                EXPECT_EQ(std::string(RValueStringText(cell)), "member text") << where;
            }
        }
        std::vector<int> order, expectedOrder;
        for (int32_t e = 0; e < s->m_zvvarsMap->m_curSize; ++e)
            if (s->m_zvvarsMap->m_elements[e].hash != 0) order.push_back(s->m_zvvarsMap->m_elements[e].k);
        for (int32_t e = 0; e < reference.m_curSize; ++e)
            if (reference.m_elements[e].hash != 0) expectedOrder.push_back(reference.m_elements[e].k);
        EXPECT_EQ(order, expectedOrder) << where;
        EXPECT_EQ(s->m_zvvarsMap->m_numUsed, 3) << where;
    }

    static constexpr const char* kNames[3] = {"x", "y", "name"};
    RValue names[3];
    RValue text;
};

TEST_P(StructLiteralCollect, SurvivorsKeepTheirMembersAndTheDeadAreMadeAgainWhole) {
    RefString* record = text.pRefString;
    ZVObjectBase* kept = Literal(-1);
    StoreObj(global, 1, kept);
    ZVObjectBase* watched = Literal(-2);
    CWeakRef* ref = CreateWeakRef(watched);
    StoreObj(global, 2, ref);
    for (int round = 0; round < 4; ++round) {
        const std::string where = "round " + std::to_string(round);
        std::vector<ZVObjectBase*> dead;
        for (int i = 0; i < 50; ++i) dead.push_back(Literal(round * 100 + i));
        ASSERT_EQ(record->m_refCount, (round == 0 ? 3 : 2) + 50) << where;
        CollectGenerationOne();
        // The watched literal died in the first collection; its weak
        // reference no longer holds it.
        EXPECT_EQ(ref->GetReference(), nullptr) << where;
        EXPECT_EQ(record->m_refCount, 2) << where;
        ASSERT_TRUE(Alive(kept));
        ExpectMembers(kept, -1, "kept, " + where);
        // The dead are made again from their emptied maps.
        int reused = 0;
        for (int i = 0; i < 50; ++i) {
            ZVObjectBase* s = Literal(1000 + i);
            for (ZVObjectBase* d : dead) reused += d == s;
            ExpectMembers(s, 1000 + i, "made again, " + where);
        }
        EXPECT_GT(reused, 0) << where;
        CollectGenerationOne();
    }
    Clear(global, 1);
    CollectGenerationOne();
    EXPECT_FALSE(Alive(kept));
    EXPECT_EQ(record->m_refCount, 1);
}

INSTANTIATE_TEST_SUITE_P(FreedDirectlyOrInBatches, StructLiteralCollect, ::testing::Bool());

}  // namespace

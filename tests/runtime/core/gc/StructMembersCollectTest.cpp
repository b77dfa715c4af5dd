// Structs whose variables live in their map's own cells, through
// collections: survivors keep every member, the dead give back their strings
// (also from maps that grew past their first table), and recycled structs
// start empty.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/core/objects/StructVarsMap.h"
#include "runtime/core/values/String.h"
#include "tests/runtime/core/gc/GCFixture.h"

using namespace gctest;

namespace {

// Parameter: the dead are freed with the collector's batch context (the
// path of the collector thread, run on the main thread here), or directly.
class StructMembersCollect : public CollectorTest, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        CollectorTest::SetUp();
        g_UseMultithreadedGC = g_TargetMultithreadedGC = GetParam();
    }
};

TEST_P(StructMembersCollect, SurvivorsKeepTheirMembersAndTheDeadGiveTheirStringsBack) {
    RValue text = Undefined();
    ZVCreateString(&text, "member text");
    RefString* record = text.pRefString;
    // A survivor with members in its own cells and, past them, in a grown map.
    ZVObjectBase* kept = NewStruct();
    for (int id = 1; id <= 12; ++id) Store(kept, id, id == 3 ? text : Number(id * 1.5));
    StoreObj(global, 1, kept);
    for (int round = 0; round < 4; ++round) {
        // Garbage of three members (the map's own cells) and of eight (a grown map).
        for (int i = 0; i < 40; ++i) {
            ZVObjectBase* dead = NewStruct();
            const int members = i % 2 == 0 ? 3 : 8;
            for (int id = 1; id <= members; ++id) Store(dead, id, id == 2 ? text : Number(i));
        }
        ASSERT_EQ(record->m_refCount, 42) << "round " << round;
        CollectGenerationOne();
        EXPECT_EQ(record->m_refCount, 2) << "round " << round;
        ASSERT_TRUE(Alive(kept));
        for (int id = 1; id <= 12; ++id) {
            const RValue* cell = kept->InternalReadZVVar(id);
            ASSERT_NE(cell, nullptr) << "member " << id << " in round " << round;
            if (id == 3) {
                EXPECT_EQ(std::string(RValueStringText(cell)), "member text");
            } else {
                EXPECT_EQ(KIND_OF(cell), uint32_t(KIND_NUMBER));
                EXPECT_EQ(cell->val, id * 1.5) << "member " << id;
            }
        }
        // The dead come back empty, and their next members read as new.
        for (int i = 0; i < 40; ++i) {
            ZVObjectBase* reused = NewStruct();
            ASSERT_TRUE(reused->m_zvvarsMap == nullptr || reused->m_zvvarsMap->m_numUsed == 0);
            EXPECT_EQ(reused->InternalReadZVVar(2), nullptr);
            RValue* cell = reused->InternalGetZVVar(2);
            EXPECT_EQ(KIND_OF(cell), uint32_t(reused->m_initKind));
            EXPECT_EQ(cell->v64, 0);
        }
        CollectGenerationOne();
    }
    Clear(global, 1);
    CollectGenerationOne();
    EXPECT_FALSE(Alive(kept));
    EXPECT_EQ(record->m_refCount, 1);
    FREE_RValue(&text);
}

INSTANTIATE_TEST_SUITE_P(FreedDirectlyOrInBatches, StructMembersCollect, ::testing::Bool());

}  // namespace

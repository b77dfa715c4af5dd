// The sweep's filter reads the slot table a word of 32 slots at a time. Each
// case decides by slot which of a run of structs survive (none, all, every
// other, only the first and last slot of each word, one in the middle of
// each word), so that words are whole, empty and mixed, and the run starts
// and ends inside words. After a collection exactly the dead are gone, the
// collection counts exactly them as freed, and every survivor is still in
// the slot table with its member.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/runtime/core/gc/GCFixture.h"

using namespace gctest;

namespace {

struct Case {
    const char* name;
    bool (*survives)(int32_t slot);
};

constexpr int kStructs = 150;
constexpr int kNumberId = 1;
constexpr int kHolderId = 5;

class SweepFilterWords : public CollectorTest, public ::testing::WithParamInterface<Case> {};

TEST_P(SweepFilterWords, ExactlyTheDeadAreFreed) {
    const Case& c = GetParam();
    // Two rounds: the second reuses the first's dead and its slots after compaction.
    for (int round = 0; round < 2; ++round) {
        ZVObjectBase* holder = NewStruct();
        StoreObj(global, kHolderId, holder);
        // A few filler objects held by the holder, so that the run starts inside a word.
        for (int f = 0; f < 3 + round * 7; ++f) StoreObj(holder, 1000 + f, NewStruct());
        std::vector<ZVObjectBase*> survivors;
        std::vector<ZVObjectBase*> dead;
        for (int i = 0; i < kStructs; ++i) {
            ZVObjectBase* obj = NewStruct();
            Store(obj, kNumberId, Number(i));
            if (c.survives(obj->m_slot)) {
                StoreObj(holder, 10 + i, obj);
                survivors.push_back(obj);
            } else {
                dead.push_back(obj);
            }
        }
        CollectGenerationOne();
        EXPECT_EQ(g_GCGens[1].m_freed, int32_t(dead.size())) << c.name << " round " << round;
        for (ZVObjectBase* obj : dead) EXPECT_FALSE(Alive(obj)) << c.name << " round " << round;
        for (ZVObjectBase* obj : survivors) {
            ASSERT_TRUE(Alive(obj)) << c.name << " round " << round;
            EXPECT_EQ(g_slotObjects.Get(obj->m_slot), obj);
            ASSERT_NE(obj->InternalReadZVVar(kNumberId), nullptr);
        }
        for (int i = 0; i < kStructs; ++i) {
            if (const RValue* held = holder->InternalReadZVVar(10 + i)) {
                EXPECT_EQ(held->pObj->InternalReadZVVar(kNumberId)->val, double(i)) << c.name;
            }
        }
        Clear(global, kHolderId);
        CollectGenerationOne();
        for (ZVObjectBase* obj : survivors) EXPECT_FALSE(Alive(obj)) << c.name << " round " << round;
    }
}

INSTANTIATE_TEST_SUITE_P(Patterns, SweepFilterWords,
                         ::testing::Values(Case{"NoneSurvive", [](int32_t) { return false; }},
                                           Case{"AllSurvive", [](int32_t) { return true; }},
                                           Case{"EveryOther", [](int32_t s) { return s % 2 == 0; }},
                                           Case{"WordEdges", [](int32_t s) { return s % 32 == 0 || s % 32 == 31; }},
                                           Case{"OnePerWord", [](int32_t s) { return s % 32 == 17; }}),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace

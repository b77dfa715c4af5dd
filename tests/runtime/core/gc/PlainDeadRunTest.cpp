// The sweep frees runs of dead plain structs in batches (their slots in one
// run, their class names counted once a run, torn down under one hold of
// the value lock) and any other dead object one by one. Both ways of freeing
// must leave the same collector behind: the same slot table (slots, free
// ranges, lowest free slot), the same class statistics, the same freed
// count, the same counts on what the dead held, weak references to the dead
// cleared, and the dead reused in the same slots. Each case is run freed in
// batches and freed directly, one object after another, and the two
// outcomes are compared.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "runtime/core/objects/WeakRef.h"
#include "runtime/core/values/String.h"
#include "tests/runtime/core/gc/GCFixture.h"

using namespace gctest;

namespace {

enum class Dead {
    // More dead than one hold of the value lock takes.
    Numbers,
    String,
    Array,
    LiveStruct,
    // One dead struct in the middle has a weak reference: the run breaks there.
    WeakRefToOne,
    // Runs of class names, a name coming back after another.
    ClassNames,
    // A survivor every few slots: the freed slots come in many runs.
    Survivors,
    // Runs of three dead between five survivors: too few dead for the
    // collection to compact the table, so the free ranges the sweep left
    // are the table's.
    MostSurvive
};

struct Case {
    const char* name;
    Dead dead;
};

struct Outcome {
    int32_t slotsUsed = 0;
    int32_t lowestFree = 0;
    std::vector<int32_t> ranges;
    std::vector<uint32_t> usedBits;
    std::vector<std::pair<std::string, int32_t>> classes;
    int32_t freed = 0;
    int32_t textCount = 0;
    int32_t arraySharing = 0;
    bool weakRefCleared = false;
    std::vector<int32_t> reusedSlots;
};

constexpr int kDead = 600;
constexpr int kSurvivorEvery = 7;
const char* const kNames[] = {"Alpha", "Beta", "Gamma"};

class PlainDeadRun : public CollectorTest, public ::testing::WithParamInterface<Case> {
protected:
    // Builds the case, collects generation 1 (in batches or directly) and
    // reads what the collector was left with.
    Outcome Run(bool inBatches) {
        const Dead dead = GetParam().dead;
        g_UseMultithreadedGC = g_TargetMultithreadedGC = inBatches;
        RValue text = Undefined();
        ZVCreateString(&text, "held by the dead");
        RValue kept = NewArrayValue();
        StoreElement(&kept, 0, Number(5));
        Store(global, 2, kept);
        FREE_RValue(&kept);
        ZVObjectBase* target = NewStruct();
        Store(target, 1, Number(3));
        StoreObj(global, 3, target);
        ZVObjectBase* holder = NewStruct();
        StoreObj(global, 4, holder);
        CWeakRef* ref = nullptr;
        int survivors = 0;
        for (int i = 0; i < kDead; ++i) {
            ZVObjectBase* obj = NewStruct();
            Store(obj, 1, Number(i));
            if ((dead == Dead::Survivors && i % kSurvivorEvery == 0) || (dead == Dead::MostSurvive && i % 8 >= 3)) {
                StoreObj(holder, 10 + survivors++, obj);
                continue;
            }
            Store(obj, 2, Number(-i));
            switch (dead) {
                case Dead::String:
                    Store(obj, 3, text);
                    break;
                case Dead::Array:
                    Store(obj, 3, *global->InternalReadZVVar(2));
                    break;
                case Dead::LiveStruct:
                    StoreObj(obj, 3, target);
                    break;
                case Dead::WeakRefToOne:
                    if (i == kDead / 2) {
                        ref = CreateWeakRef(obj);
                        StoreObj(global, 5, ref);
                    }
                    break;
                case Dead::ClassNames:
                    obj->m_className = kNames[(i / 5 + i / 11) % 3];
                    break;
                default:
                    break;
            }
        }
        const int32_t sharing = global->InternalReadZVVar(2)->pRefArray->m_sharingCount;
        CollectGenerationOne();
        Outcome out;
        out.slotsUsed = g_slotObjects.m_count;
        out.lowestFree = g_slotObjects.m_lowestFree;
        out.ranges.assign(g_slotObjects.m_pRanges, g_slotObjects.m_pRanges + 2 * g_slotObjects.m_numRanges);
        out.usedBits.assign(g_slotObjects.m_pBits, g_slotObjects.m_pBits + g_slotObjects.m_numBitWords);
        const CGCGeneration& gen = g_GCGens[1];
        for (int32_t k = 0; k < gen.m_numClassStats; ++k)
            out.classes.emplace_back(gen.m_pClassStats[k].name ? gen.m_pClassStats[k].name : "",
                                     gen.m_pClassStats[k].count);
        out.freed = gen.m_freed;
        out.textCount = text.pRefString->m_refCount;
        out.arraySharing = global->InternalReadZVVar(2)->pRefArray->m_sharingCount - sharing;
        out.weakRefCleared = ref == nullptr || ref->GetReference() == nullptr;
        EXPECT_TRUE(Alive(target));
        EXPECT_EQ(target->InternalReadZVVar(1)->val, 3.0);
        for (int i = 0; i < kDead; ++i) out.reusedSlots.push_back(NewStruct()->m_slot);
        FREE_RValue(&text);
        return out;
    }
};

TEST_P(PlainDeadRun, FreedInBatchesAsFreedOneByOne) {
    const Case& c = GetParam();
    const Outcome batches = Run(true);
    TearDown();
    SetUp();
    const Outcome direct = Run(false);
    // What the dead held is given back either way.
    EXPECT_EQ(batches.textCount, 1) << c.name;
    EXPECT_EQ(direct.textCount, 1) << c.name;
    EXPECT_EQ(batches.arraySharing, c.dead == Dead::Array ? -(kDead) : 0) << c.name;
    EXPECT_EQ(direct.arraySharing, batches.arraySharing) << c.name;
    EXPECT_TRUE(batches.weakRefCleared) << c.name;
    EXPECT_TRUE(direct.weakRefCleared) << c.name;
    const int deadCount = c.dead == Dead::Survivors     ? kDead - (kDead + kSurvivorEvery - 1) / kSurvivorEvery
                          : c.dead == Dead::MostSurvive ? kDead / 8 * 3
                                                        : kDead;
    EXPECT_GE(batches.freed, deadCount) << c.name;
    EXPECT_EQ(batches.freed, direct.freed) << c.name;
    EXPECT_EQ(batches.classes, direct.classes) << c.name;
    EXPECT_EQ(batches.slotsUsed, direct.slotsUsed) << c.name;
    EXPECT_EQ(batches.lowestFree, direct.lowestFree) << c.name;
    EXPECT_EQ(batches.ranges, direct.ranges) << c.name;
    EXPECT_EQ(batches.usedBits, direct.usedBits) << c.name;
    EXPECT_EQ(batches.reusedSlots, direct.reusedSlots) << c.name;
}

INSTANTIATE_TEST_SUITE_P(WhatTheDeadAre, PlainDeadRun,
                         ::testing::Values(Case{"Numbers", Dead::Numbers}, Case{"String", Dead::String},
                                           Case{"Array", Dead::Array}, Case{"LiveStruct", Dead::LiveStruct},
                                           Case{"WeakRefToOne", Dead::WeakRefToOne},
                                           Case{"ClassNames", Dead::ClassNames}, Case{"Survivors", Dead::Survivors},
                                           Case{"MostSurvive", Dead::MostSurvive}),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace

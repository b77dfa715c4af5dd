// Dead plain structs whose members are all inline are released by the sweep
// in one step (no weak reference to clear, nothing but inline values to
// release). Each case mixes such structs with others the one-step path must
// leave to the general one, and survivors in the slots between them: the
// survivors keep their address and members, the dead give back what they
// held, weak references to the dead are cleared, and the dead come back
// empty when reused (a member added to one starts empty).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/core/objects/StructVarsMap.h"
#include "runtime/core/objects/WeakRef.h"
#include "runtime/core/values/String.h"
#include "tests/runtime/core/gc/GCFixture.h"

using namespace gctest;

namespace {

// What a dead struct holds besides its number members.
// StringThenArray: a shared string and, after it in the same struct, the
// array, whose release needs more than the string's count.
// EveryOtherPastInlineRoom: every other dead struct has a map, so the
// one-step releases and the general ones alternate along a run of slots.
enum class Holds {
    Numbers,
    String,
    Array,
    LiveStruct,
    WeakRefToIt,
    PastInlineRoom,
    StringThenArray,
    EveryOtherPastInlineRoom
};

struct Case {
    const char* name;
    Holds holds;
};

// Member ids: 1-3 for every struct, 4-9 only past the inline room.
constexpr int kFirstId = 1;
constexpr int kInlineMembers = 3;
constexpr int kPastInlineMembers = ObjectVars::kInline + 1;

class PlainStructRelease : public CollectorTest, public ::testing::WithParamInterface<Case> {
protected:
    void SetUp() override {
        CollectorTest::SetUp();
        // The sweep tears the dead down itself (no collector thread).
        g_UseMultithreadedGC = g_TargetMultithreadedGC = true;
    }
};

TEST_P(PlainStructRelease, SurvivorsStayPutAndTheDeadGiveBackWhatTheyHeld) {
    const Case& c = GetParam();
    RValue text = Undefined();
    ZVCreateString(&text, "held by the dead");
    RefString* record = text.pRefString;
    // An array kept alive by the global object, which the dead also hold.
    RValue kept = NewArrayValue();
    StoreElement(&kept, 0, Number(7));
    Store(global, 2, kept);
    FREE_RValue(&kept);
    RefDynamicArrayOfRValue* array = global->InternalReadZVVar(2)->pRefArray;
    const int32_t sharing = array->m_sharingCount;
    ZVObjectBase* target = NewStruct();
    Store(target, kFirstId, Number(99));
    StoreObj(global, 3, target);

    constexpr int kRounds = 3;
    constexpr int kDeadPerSurvivor = 5;
    constexpr int kSurvivors = 8;
    for (int round = 0; round < kRounds; ++round) {
        std::vector<ZVObjectBase*> survivors;
        std::vector<CWeakRef*> refs;
        const int32_t survivorsHolder = 10 + round;
        ZVObjectBase* holder = NewStruct();
        StoreObj(global, survivorsHolder, holder);
        for (int s = 0; s < kSurvivors; ++s) {
            for (int d = 0; d < kDeadPerSurvivor; ++d) {
                ZVObjectBase* dead = NewStruct();
                const bool pastInline =
                    c.holds == Holds::PastInlineRoom || (c.holds == Holds::EveryOtherPastInlineRoom && d % 2 == 1);
                const int members = pastInline ? kPastInlineMembers : kInlineMembers;
                for (int id = kFirstId; id < kFirstId + members; ++id) Store(dead, id, Number(id + d));
                switch (c.holds) {
                    case Holds::String:
                        Store(dead, kFirstId + 1, text);
                        break;
                    case Holds::Array:
                        Store(dead, kFirstId + 1, *global->InternalReadZVVar(2));
                        break;
                    case Holds::StringThenArray:
                        Store(dead, kFirstId + 1, text);
                        Store(dead, kFirstId + 2, *global->InternalReadZVVar(2));
                        break;
                    case Holds::LiveStruct:
                        StoreObj(dead, kFirstId + 1, target);
                        break;
                    case Holds::WeakRefToIt: {
                        CWeakRef* ref = CreateWeakRef(dead);
                        StoreObj(global, 100 + int(refs.size()), ref);
                        refs.push_back(ref);
                        break;
                    }
                    default:
                        break;
                }
            }
            // A survivor in the slot after the dead, held through the holder.
            ZVObjectBase* survivor = NewStruct();
            Store(survivor, kFirstId, Number(s));
            Store(survivor, kFirstId + 1, text);
            StoreObj(holder, kFirstId + s, survivor);
            survivors.push_back(survivor);
        }
        const bool deadHoldText = c.holds == Holds::String || c.holds == Holds::StringThenArray;
        const int32_t deadStrings = deadHoldText ? kSurvivors * kDeadPerSurvivor : 0;
        ASSERT_EQ(record->m_refCount, 1 + kSurvivors + deadStrings);
        CollectGenerationOne();
        // Each survivor is still the object at its address, with its members.
        for (int s = 0; s < kSurvivors; ++s) {
            ZVObjectBase* survivor = survivors[size_t(s)];
            ASSERT_TRUE(Alive(survivor)) << c.name << " round " << round << " survivor " << s;
            EXPECT_EQ(holder->InternalReadZVVar(kFirstId + s)->pObj, survivor);
            const RValue* number = survivor->InternalReadZVVar(kFirstId);
            ASSERT_NE(number, nullptr);
            EXPECT_EQ(number->val, double(s));
            EXPECT_EQ(std::string(RValueStringText(survivor->InternalReadZVVar(kFirstId + 1))), "held by the dead");
        }
        // The dead gave their strings back: the text's own count and the survivors' are left.
        EXPECT_EQ(record->m_refCount, 1 + kSurvivors) << c.name << " round " << round;
        // A weak reference to a dead struct now yields nothing.
        for (CWeakRef* ref : refs) EXPECT_EQ(ref->GetReference(), nullptr) << c.name;
        // The array the dead shared is whole, the struct they held alive.
        ASSERT_EQ(global->InternalReadZVVar(2)->pRefArray, array);
        EXPECT_EQ(array->m_items[0].val, 7.0);
        EXPECT_EQ(array->m_sharingCount, sharing) << c.name;
        ASSERT_TRUE(Alive(target));
        EXPECT_EQ(target->InternalReadZVVar(kFirstId)->val, 99.0);
        // The dead come back with nothing of their last use.
        for (int i = 0; i < kSurvivors * kDeadPerSurvivor; ++i) {
            ZVObjectBase* reused = NewStruct();
            EXPECT_EQ(reused->m_zvvarsMap.Count(), 0) << c.name;
            EXPECT_EQ(reused->m_pPrototype, nullptr);
            EXPECT_EQ(reused->m_pWeakRefs, nullptr);
            EXPECT_EQ(reused->InternalReadZVVar(kFirstId + 1), nullptr);
            // A member added to it starts empty, whatever the dead left in
            // the cell it takes, and is its only member.
            const RValue* added = reused->InternalGetZVVar(kFirstId + 1);
            ASSERT_NE(added, nullptr);
            EXPECT_EQ(added->kind, uint32_t(reused->m_initKind)) << c.name;
            EXPECT_EQ(added->v64, 0) << c.name;
            EXPECT_EQ(reused->m_zvvarsMap.Count(), 1) << c.name;
        }
        for (size_t r = 0; r < refs.size(); ++r) Clear(global, 100 + int(r));
        Clear(global, survivorsHolder);
        CollectGenerationOne();
        EXPECT_EQ(record->m_refCount, 1) << c.name << " round " << round;
    }
    Clear(global, 2);
    Clear(global, 3);
    CollectGenerationOne();
    EXPECT_FALSE(Alive(target));
    FREE_RValue(&text);
}

INSTANTIATE_TEST_SUITE_P(WhatTheDeadHold, PlainStructRelease,
                         ::testing::Values(Case{"Numbers", Holds::Numbers}, Case{"String", Holds::String},
                                           Case{"Array", Holds::Array}, Case{"LiveStruct", Holds::LiveStruct},
                                           Case{"WeakRefToIt", Holds::WeakRefToIt},
                                           Case{"PastInlineRoom", Holds::PastInlineRoom},
                                           Case{"StringThenArray", Holds::StringThenArray},
                                           Case{"EveryOtherPastInlineRoom", Holds::EveryOtherPastInlineRoom}),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace

// Struct literals made the way compiled code makes them (one call site's
// constant name records) through collections: survivors keep every member,
// the dead give their strings back and are made again from their emptied
// maps with every member right, and a weak reference to a dead literal lets
// go of it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/core/code/VariableRegistry.h"
#include "runtime/core/gc/GCPressure.h"
#include "runtime/core/gc/GCThread.h"
#include "runtime/core/gc/SlotTable.h"
#include "runtime/core/objects/ObjectBase.h"
#include "runtime/core/objects/ObjectBuiltins.h"
#include "runtime/core/objects/StructVarsMap.h"
#include "runtime/core/objects/Structs.h"
#include "runtime/core/objects/WeakRef.h"
#include "runtime/core/values/String.h"
#include "runtime/core/values/ZVRValue.h"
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

// A literal of constant names as compiled code calls it (values reached by
// pointer) or as the built-in table does (copies); both must make the same
// struct, whether it is made from a parked struct or goes the general way.
ZVObjectBase* SiteLiteral(const std::vector<RValue>& args, bool byPointer, RValue& result) {
    std::vector<ZVRValue> locals(args.size());
    std::vector<ZVRValue*> pointers;
    for (size_t i = 0; i < args.size(); ++i) {
        static_cast<RValue&>(locals[i]) = args[i];
        pointers.push_back(&locals[i]);
    }
    if (byPointer) {
        F_JSNewObjectByPointer(result, nullptr, nullptr, int(args.size()), pointers.data());
    } else {
        std::vector<RValue> copies(args);
        F_JSNewObject(result, nullptr, nullptr, int(args.size()), copies.data());
    }
    // The values stay the caller's: emptied without a release.
    for (ZVRValue& local : locals) static_cast<RValue&>(local) = Undefined();
    return result.pObj;
}

// Literals made again from parked structs take every kind of value, and the
// counts the values hold, as the general path does: plain values, a string
// beside an array or a struct (those go the general way once the string is
// written), a weak reference, one call site whose shape changes from one
// run to the next, a result that held a counted value, and a collector step
// due at the literal. A literal held elsewhere keeps its members through a
// collection; a dropped one gives its counts back.
TEST_P(StructLiteralCollect, LiteralsFromParkedStructsTakeTheirValuesAsTheGeneralPath) {
    RefString* record = text.pRefString;
    // The array and the struct are held by the global, so that collections keep them.
    RValue array = NewArrayValue();
    Store(global, 5, array);
    RefDynamicArrayOfRValue* arrayRecord = array.pRefArray;
    ZVObjectBase* inner = NewStruct();
    StoreObj(global, 3, inner);
    CWeakRef* weak = CreateWeakRef(inner);
    StoreObj(global, 4, weak);
    const RValue innerValue = StructValue(inner);
    const RValue weakValue = StructValue(weak);
    const RValue& x = names[0];
    const RValue& y = names[1];
    const RValue& n = names[2];
    struct Case {
        const char* what;
        std::vector<RValue> args;
        // The result's value before the literal; a pressure step due.
        int before = 0;
        bool stepDue = false;
    };
    const std::vector<Case> cases = {
        {"plain", {x, Number(1), y, Number(2), n, text}},
        {"string then array", {x, text, y, array}},
        {"array then string", {x, array, y, text}},
        {"string beside a struct", {x, text, y, innerValue, n, text}},
        {"weak reference", {x, weakValue, y, text}},
        {"shape: two of three", {x, Number(3), n, text}},
        {"shape: three again", {x, Number(4), y, Number(5), n, text}},
        {"shape: one", {x, text}},
        {"shape: names swapped", {y, text, x, Number(6)}},
        {"result held a string", {x, Number(7), y, text}, 1},
        {"result held an array", {x, Number(8), y, text}, 2},
        {"result held a struct", {x, Number(9), y, text}, 3},
        {"step due", {x, Number(10), y, text, n, array}, 0, true},
        {"step due, plain", {x, Number(11), y, text}, 0, true},
    };
    const int32_t textsHeld = record->m_refCount;
    // Dead literals of this site, parked by a collection.
    for (int i = 0; i < 60; ++i) Literal(i);
    CollectGenerationOne();
    for (int round = 0; round < 2; ++round) {
        for (const Case& c : cases) {
            const std::string where = std::string(c.what) + ", round " + std::to_string(round);
            ZVObjectBase* made[2] = {};
            int32_t textGained[2] = {};
            int32_t arrayGained[2] = {};
            for (int byPointer = 0; byPointer < 2; ++byPointer) {
                RValue result = Undefined();
                if (c.before == 1) ZVCreateString(&result, "old result");
                if (c.before == 2) result = NewArrayValue();
                if (c.before == 3) result = StructValue(NewStruct());
                RefString* oldText = c.before == 1 ? result.pRefString : nullptr;
                if (oldText) oldText->inc();
                const int32_t texts = record->m_refCount;
                const int32_t arrays = arrayRecord->m_sharingCount;
                if (c.stepDue) g_GCPressureCountdown = 0;
                made[byPointer] = SiteLiteral(c.args, byPointer == 1, result);
                textGained[byPointer] = record->m_refCount - texts;
                arrayGained[byPointer] = arrayRecord->m_sharingCount - arrays;
                ASSERT_EQ(KIND_OF(&result), uint32_t(KIND_STRUCT)) << where;
                if (oldText) {
                    EXPECT_EQ(oldText->m_refCount, 1) << "the old result given back, " << where;
                    oldText->dec();
                }
                StoreObj(global, 10 + byPointer, made[byPointer]);
            }
            EXPECT_EQ(textGained[1], textGained[0]) << where;
            EXPECT_EQ(arrayGained[1], arrayGained[0]) << where;
            // Both made the same members; and again once a collection ran
            // with each held by the global alone.
            for (int pass = 0; pass < 2; ++pass) {
                const std::string at = where + (pass ? ", collected" : "");
                ASSERT_TRUE(Alive(made[0]) && Alive(made[1])) << at;
                EXPECT_EQ(made[1]->m_zvvarsMap.Count(), made[0]->m_zvvarsMap.Count()) << at;
                EXPECT_EQ(made[1]->m_pPrototype, made[0]->m_pPrototype) << at;
                for (const char* name : kNames) {
                    const int id = Code_Variable_Find_Slot_From_Name(made[0], name);
                    const RValue* general = made[0]->InternalReadZVVar(id);
                    const RValue* quick = made[1]->InternalReadZVVar(id);
                    ASSERT_EQ(quick == nullptr, general == nullptr) << name << " " << at;
                    if (general == nullptr) continue;
                    EXPECT_EQ(quick->kind, general->kind) << name << " " << at;
                    EXPECT_EQ(quick->v64, general->v64) << name << " " << at;
                    EXPECT_EQ(quick->flags, general->flags) << name << " " << at;
                }
                if (pass == 0) CollectGenerationOne();
            }
            Clear(global, 10);
            Clear(global, 11);
            CollectGenerationOne();
            EXPECT_EQ(record->m_refCount, textsHeld) << where;
            EXPECT_TRUE(Alive(inner)) << where;
        }
    }
    Clear(global, 5);
    Clear(global, 4);
    Clear(global, 3);
    FREE_RValue(&array);
    CollectGenerationOne();
    EXPECT_FALSE(Alive(inner));
}

// While the collector thread runs, another thread may change a string's
// count: a literal made from a parked struct still counts its string once,
// and gives the count back when collected.
TEST_P(StructLiteralCollect, ParkedLiteralsCountTheirStringWhileTheCollectorThreadRuns) {
    RefString* record = text.pRefString;
    const int32_t textsHeld = record->m_refCount;
    for (int i = 0; i < 60; ++i) Literal(i);
    CollectGenerationOne();
    StartGCThread();
    const std::vector<RValue> args = {names[0], Number(1), names[2], text};
    for (int k = 0; k < 20; ++k) {
        ZVObjectBase* parked = ZVObjectBase::ms_pFreeList[OBJECT_KIND_STRUCT];
        ASSERT_NE(parked, nullptr);
        const int32_t texts = record->m_refCount;
        RValue result = Undefined();
        EXPECT_EQ(SiteLiteral(args, true, result), parked) << k;
        EXPECT_EQ(record->m_refCount, texts + 1) << k;
    }
    EndGCThread();
    CollectGenerationOne();
    EXPECT_EQ(record->m_refCount, textsHeld);
}

// A literal made while structs are parked but the slot table has no free
// slot left (weak references took them): it is made in the grown table,
// its string counted once, its members whole.
TEST_P(StructLiteralCollect, ALiteralWhenTheTableIsFullIsMadeInTheGrownTable) {
    RefString* record = text.pRefString;
    for (int i = 0; i < 20; ++i) Literal(i);
    CollectGenerationOne();
    ASSERT_NE(ZVObjectBase::ms_pFreeList[OBJECT_KIND_STRUCT], nullptr);
    ZVObjectBase* target = NewStruct();
    StoreObj(global, 1, target);
    int held = 0;
    while (g_slotObjects.m_count < g_slotObjects.m_capacity) StoreObj(global, 100 + held++, CreateWeakRef(target));
    ASSERT_NE(ZVObjectBase::ms_pFreeList[OBJECT_KIND_STRUCT], nullptr);
    const int32_t capacity = g_slotObjects.m_capacity;
    const int32_t texts = record->m_refCount;
    RValue result = Undefined();
    ZVObjectBase* made = SiteLiteral({names[0], Number(1), names[1], Number(2), names[2], text}, true, result);
    EXPECT_GT(g_slotObjects.m_capacity, capacity);
    EXPECT_EQ(record->m_refCount, texts + 1);
    StoreObj(global, 2, made);
    CollectGenerationOne();
    ASSERT_TRUE(Alive(made));
    ExpectMembers(made, 1, "made in the grown table");
    Clear(global, 2);
    for (int i = 0; i < held; ++i) Clear(global, 100 + i);
    Clear(global, 1);
    CollectGenerationOne();
    EXPECT_EQ(record->m_refCount, texts);
}

// Literals of every count of members, each made from parked structs by two
// call sites whose names differ in the last one only, one after the other
// (A, A, B, B, A): a site whose plan is the other's must not be taken for
// it, and each must get every member, its own name for each, whatever the
// last value is (a number, a string, an array, a struct, a weak
// reference) and with a collector step due at the literal. Seven members
// do not fit inline and go the general way. Once dropped, every count the
// values gained is given back.
TEST_P(StructLiteralCollect, LiteralsOfEveryCountTakeTheirOwnNamesAndEveryValue) {
    static constexpr const char* kMemberNames[8] = {"m0", "m1", "m2", "m3", "m4", "m5", "m6", "last of b"};
    RValue memberNames[8];
    for (int k = 0; k < 8; ++k) {
        memberNames[k] = Undefined();
        ZVConstString(&memberNames[k], kMemberNames[k]);
    }
    RefString* record = text.pRefString;
    RValue array = NewArrayValue();
    Store(global, 5, array);
    RefDynamicArrayOfRValue* arrayRecord = array.pRefArray;
    ZVObjectBase* inner = NewStruct();
    StoreObj(global, 3, inner);
    CWeakRef* weak = CreateWeakRef(inner);
    StoreObj(global, 4, weak);
    struct Last {
        const char* what;
        RValue value;
        bool stepDue = false;
    };
    const std::vector<Last> lasts = {
        {"number", Number(0.5)},
        {"string", text},
        {"array", array},
        {"struct", StructValue(inner)},
        {"weak reference", StructValue(weak)},
        {"number, step due", Number(0.25), true},
    };
    const int32_t textsHeld = record->m_refCount;
    const int32_t arraysHeld = arrayRecord->m_sharingCount;
    for (int i = 0; i < 60; ++i) Literal(i);
    CollectGenerationOne();
    for (int count = 1; count <= 7; ++count) {
        for (const Last& last : lasts) {
            const char* order = "AABBA";
            for (int turn = 0; turn < 5; ++turn) {
                const bool b = order[turn] == 'B';
                const std::string where = std::to_string(count) + " members, last " + last.what + ", turn " +
                                          std::to_string(turn) + (b ? " (b)" : " (a)");
                // Numbers differ from one literal to the next, so that a cell
                // left unwritten cannot hold the value by chance (a parked
                // struct keeps its old cells).
                RValue lastValue = last.value;
                if (KIND_OF(&lastValue) == uint32_t(KIND_NUMBER)) lastValue.val += 1000 * count + 10 * turn;
                std::vector<RValue> args;
                for (int k = 0; k < count; ++k) {
                    const bool isLast = k == count - 1;
                    args.push_back(memberNames[isLast && b ? 7 : k]);
                    args.push_back(isLast ? lastValue : Number(1000 * count + 10 * turn + k));
                }
                ASSERT_NE(ZVObjectBase::ms_pFreeList[OBJECT_KIND_STRUCT], nullptr) << where;
                if (last.stepDue) g_GCPressureCountdown = 0;
                RValue result = Undefined();
                ZVObjectBase* made = SiteLiteral(args, true, result);
                ASSERT_EQ(KIND_OF(&result), uint32_t(KIND_STRUCT)) << where;
                StoreObj(global, 10 + turn, made);
                EXPECT_EQ(made->m_zvvarsMap.Count(), count) << where;
                for (int k = 0; k < count; ++k) {
                    const int id = Code_Variable_Find_Slot_From_Name(made, kMemberNames[k]);
                    const RValue* cell = made->InternalReadZVVar(id);
                    const bool isLast = k == count - 1;
                    if (isLast && b) {
                        EXPECT_EQ(cell, nullptr) << "a's last name on b's literal, " << where;
                        cell = made->InternalReadZVVar(Code_Variable_Find_Slot_From_Name(made, kMemberNames[7]));
                    }
                    ASSERT_NE(cell, nullptr) << kMemberNames[k] << ", " << where;
                    const RValue& expected = args[2 * k + 1];
                    EXPECT_EQ(cell->kind, expected.kind) << kMemberNames[k] << ", " << where;
                    EXPECT_EQ(cell->v64, expected.v64) << kMemberNames[k] << ", " << where;
                    EXPECT_EQ(cell->flags, 7u) << kMemberNames[k] << ", " << where;
                }
                const int bLast = Code_Variable_Find_Slot_From_Name(made, kMemberNames[7]);
                if (!b && bLast >= 0) {
                    EXPECT_EQ(made->InternalReadZVVar(bLast), nullptr) << "b's last name on a's literal, " << where;
                }
            }
            for (int turn = 0; turn < 5; ++turn) Clear(global, 10 + turn);
            CollectGenerationOne();
            const std::string where = std::to_string(count) + " members, last " + last.what;
            EXPECT_EQ(record->m_refCount, textsHeld) << where;
            EXPECT_EQ(arrayRecord->m_sharingCount, arraysHeld) << where;
            ASSERT_TRUE(Alive(inner)) << where;
        }
    }
    Clear(global, 5);
    Clear(global, 4);
    Clear(global, 3);
    FREE_RValue(&array);
    CollectGenerationOne();
    EXPECT_FALSE(Alive(inner));
    for (RValue& n : memberNames) FREE_RValue(&n);
}

INSTANTIATE_TEST_SUITE_P(FreedDirectlyOrInBatches, StructLiteralCollect, ::testing::Bool());

}  // namespace

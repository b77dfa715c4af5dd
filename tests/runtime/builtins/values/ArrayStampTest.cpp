// The arrays' change stamp: every way of changing an array's elements or
// length renews it (through the built-ins, the element access of compiled
// and interpreted code, copy-on-write), reading leaves it, a new array counts
// as changed, and a wrap of the clock never passes a change off as none.
#include <gtest/gtest.h>

#include <functional>

#include "runtime/core/values/Array.h"
#include "runtime/core/values/ZVRValue.h"
#include "runtime/run/startup/CommandLine.h"
#include "tests/support/builtins/ArrayTestSupport.h"

namespace {

using namespace arraytest;

using ArrayStamps = ArrayBuiltins;

// One operation of the table: `what` names it in a failure message, `act` performs it on the value
// it is given, and `changes` tells whether the array must count as changed afterwards. `act` takes
// a reference, so an operation may also swap the value's record for another.
struct Row {
    const char* what;
    std::function<void(RValue&)> act;
    bool changes;
};

TEST_F(ArrayStamps, EveryChangeRenewsTheStampAndOnlyChanges) {
    const Row rows[] = {
        // Writes.
        {"array_set",
         [this](RValue& a) {
             Run(F_ArraySet, {a, Num(1), Num(9)});
         },
         true},
        {"array_set of the value it holds",
         [this](RValue& a) {
             // Element 1 already holds 1. The write still has to count, because the stamp follows
             // writes and does not compare old and new values.
             Run(F_ArraySet, {a, Num(1), Num(1)});
         },
         true},
        {"array_set_pre",
         [this](RValue& a) {
             Run(F_ArraySetPre, {a, Num(0), Num(9)});
         },
         true},
        {"array_set_post",
         [this](RValue& a) {
             Run(F_ArraySetPost, {a, Num(0), Num(9)});
         },
         true},
        {"array_set past the end",
         [this](RValue& a) {
             // The array has three elements, so index 7 lies beyond its end and the store changes
             // the length too.
             Run(F_ArraySet, {a, Num(7), Num(9)});
         },
         true},
        {"array_set_2d",
         [this](RValue& a) {
             // Element 0 starts as a number rather than a nested array, and the outer array `a` is
             // the one whose change is checked.
             Run(F_ArraySet2D, {a, Num(0), Num(0), Num(9)});
         },
         true},
        {"array_set through an element pointer",
         [this](RValue& a) {
             // The third argument asks for a pointer to element 2, and the second call writes
             // through it without naming the array. The row checks only after both steps, so it
             // does not tell which of them renews the stamp.
             const RValue pointer = Run(F_ArrayGet, {a, Num(2), builtincall::Bool(true)});
             Run(F_ArraySet, {pointer, Num(0), Num(9)});
         },
         true},
        {"array_push",
         [this](RValue& a) {
             Run(F_ArrayPush, {a, Num(9)});
         },
         true},
        {"array_pop", [this](RValue& a) { Run(F_ArrayPop, {a}); }, true},
        {"array_shift", [this](RValue& a) { Run(F_ArrayShift, {a}); }, true},
        {"array_insert",
         [this](RValue& a) {
             Run(F_ArrayInsert, {a, Num(1), Num(9)});
         },
         true},
        {"array_delete",
         [this](RValue& a) {
             Run(F_ArrayDelete, {a, Num(0), Num(1)});
         },
         true},
        {"array_resize shorter",
         [this](RValue& a) {
             Run(F_ArrayResize, {a, Num(1)});
         },
         true},
        {"array_resize longer",
         [this](RValue& a) {
             Run(F_ArrayResize, {a, Num(5)});
         },
         true},
        {"array_resize to nothing",
         [this](RValue& a) {
             Run(F_ArrayResize, {a, Num(0)});
         },
         true},
        {"array_copy into it",
         [this](RValue& a) {
             // Here the array is the destination. The row among the reads passes it as the source
             // and expects the opposite.
             Run(F_ArrayCopy, {a, Num(0), Arr({"7"}), Num(0), Num(1)});
         },
         true},
        {"array_sort",
         [this](RValue& a) {
             Run(F_ArraySort, {a, builtincall::Bool(true)});
         },
         true},
        {"array_sort with a function",
         [this](RValue& a) {
             Run(F_ArraySort, {a, Fn(1)});
         },
         true},
        {"array_shuffle_ext", [this](RValue& a) { Run(F_ArrayShuffleExt, {a}); }, true},
        {"array_reverse_ext", [this](RValue& a) { Run(F_ArrayReverseExt, {a}); }, true},
        {"array_filter_ext",
         [this](RValue& a) {
             // The _ext forms work on the array they are given. The rows for the same operations
             // without the suffix expect their argument to stay as it was.
             Run(F_ArrayFilterExt, {a, Fn(2)});
         },
         true},
        {"array_map_ext",
         [this](RValue& a) {
             Run(F_ArrayMapExt, {a, Fn(0)});
         },
         true},
        {"array_unique_ext", [this](RValue& a) { Run(F_ArrayUniqueExt, {a}); }, true},
        {"compiled element store",
         [](RValue& a) {
             static_cast<ZVRValue&>(a)(1) = ZVRValue{9.0};
             PopContextStack(1);
         },
         true},
        {"compiled element store growing it",
         [](RValue& a) {
             // Index 3 is one past the last of the three elements, so this store has to lengthen
             // the array as well as fill the slot.
             static_cast<ZVRValue&>(a)(3) = ZVRValue{9.0};
             PopContextStack(1);
         },
         true},
        {"element handed out for writing", [](RValue& a) { ARRAY_LVAL_RValue(&static_cast<ZVRValue&>(a), 0); }, true},
        {"SET_RValue",
         [](RValue& a) {
             RValue nine = Num(9);
             SET_RValue(&a, &nine, nullptr, 2);
         },
         true},
        {"GET_RValue prepared for a write",
         [](RValue& a) {
             RValue pointer = Undef();
             // Nothing is stored in this row. Fetching an element with both flags set already
             // counts as a change, while the plain read below passes both as false and must leave
             // the stamp alone.
             GET_RValue(&pointer, &a, nullptr, 1, true, true);
         },
         true},
        // Reads.
        {"array_get",
         [this](RValue& a) {
             Run(F_ArrayGet, {a, Num(1)});
         },
         false},
        {"array_length", [this](RValue& a) { Run(F_ArrayLength1D, {a}); }, false},
        {"array_equals",
         [this](RValue& a) {
             Run(F_ArrayEquals, {a, Arr({"3"})});
         },
         false},
        {"array_copy out of it",
         [this](RValue& a) {
             // Only the source role is tested: the elements go into a temporary array, and taking
             // them must not mark `a`.
             Run(F_ArrayCopy, {Arr({}), Num(0), a, Num(0), Num(3)});
         },
         false},
        {"array_reverse", [this](RValue& a) { Run(F_ArrayReverse, {a}); }, false},
        {"array_shuffle", [this](RValue& a) { Run(F_ArrayShuffle, {a}); }, false},
        {"array_filter",
         [this](RValue& a) {
             Run(F_ArrayFilter, {a, Fn(2)});
         },
         false},
        {"array_map",
         [this](RValue& a) {
             Run(F_ArrayMap, {a, Fn(0)});
         },
         false},
        {"array_contains",
         [this](RValue& a) {
             Run(F_ArrayContains, {a, Num(2)});
         },
         false},
        {"array_unique", [this](RValue& a) { Run(F_ArrayUnique, {a}); }, false},
        {"compiled element read", [](RValue& a) { (void)static_cast<ZVRValue&>(a)[1].val; }, false},
        {"GET_RValue plain read",
         [](RValue& a) {
             RValue out = Undef();
             GET_RValue(&out, &a, nullptr, 1, false, false);
         },
         false},
    };
    for (const Row& r : rows) {
        // Each row gets its own array, since the operations before it may have resized, reordered
        // or emptied theirs.
        RValue a = Arr({"3", "1", "2"});
        const RefDynamicArrayOfRValue* record = a.pRefArray;
        // The seal has to come after the array is built, because an array made later than a seal
        // counts as changed against it.
        const uint64_t seal = ArrayStampSeal();
        // Without this check, a stamp that reported a change every time would satisfy all the rows
        // that expect one.
        ASSERT_TRUE(ArrayUnchangedSince(record, seal)) << r.what;
        r.act(a);
        // A different record is a change in itself. The stamp is consulted only when the value
        // still points to the record it started with.
        const bool changed = a.pRefArray != record || !ArrayUnchangedSince(a.pRefArray, seal);
        EXPECT_EQ(changed, r.changes) << r.what;
    }
}

// A write that splits a shared array writes into a new record: both the
// value's record changing and that record's own stamp tell of it.
TEST_F(ArrayStamps, ACopyOnWriteSplitIsANewRecordStampedAfterTheSeal) {
    g_fCopyOnWriteEnabled = 1;
    RValue a = Arr({"1", "2"});
    // The two owner values only need to differ: the record belongs to one, the writer set below is
    // the other, and a count of 2 marks the record as shared. Together they make the write split
    // the array.
    a.pRefArray->m_owner = reinterpret_cast<void*>(0x10);
    a.pRefArray->m_sharingCount = 2;
    g_CurrentArrayOwner = reinterpret_cast<void*>(0x20);
    const RefDynamicArrayOfRValue* before = a.pRefArray;
    const uint64_t seal = ArrayStampSeal();
    RValue nine = Num(9);
    SET_RValue(&a, &nine, nullptr, 0);
    // The globals are put back before the first assertion, since a failing ASSERT leaves the test
    // at once and would carry them into later tests.
    g_fCopyOnWriteEnabled = 0;
    g_CurrentArrayOwner = nullptr;
    ASSERT_NE(a.pRefArray, before);
    Keep(a);
    // The old record received no write, so whoever still shares it must not be told of a change.
    EXPECT_TRUE(ArrayUnchangedSince(before, seal));
    EXPECT_FALSE(ArrayUnchangedSince(a.pRefArray, seal));
}

TEST_F(ArrayStamps, AnArrayMadeAfterTheSealCountsAsChanged) {
    const RValue before = Arr({"1"});
    const uint64_t seal = ArrayStampSeal();
    // The contents equal those of `before`, so only the time of making can set the two arrays
    // apart.
    const RValue after = Arr({"1"});
    EXPECT_TRUE(ArrayUnchangedSince(before.pRefArray, seal));
    EXPECT_FALSE(ArrayUnchangedSince(after.pRefArray, seal));
    // A later seal covers it.
    EXPECT_TRUE(ArrayUnchangedSince(after.pRefArray, ArrayStampSeal()));
}

TEST_F(ArrayStamps, AWrapOfTheClocksLowHalfPassesNoChangeOffAsNone) {
    // The clock (only ever moved forward) two seals before its low half wraps.
    const uint64_t era = (g_arrayStampClock >> 32) + 1;
    // Taking the next high half keeps the clock from going back. From a clock of 5, `era` is 1 and
    // the clock becomes 4294967294, whose low half is two short of wrapping.
    g_arrayStampClock = (era << 32) - 2;
    const RValue a = Arr({"1"});
    const uint64_t seal = ArrayStampSeal();
    EXPECT_TRUE(ArrayUnchangedSince(a.pRefArray, seal));
    // Another reader's seal wraps the low half: a write now stamps a low
    // number, below the first seal's.
    ArrayStampSeal();
    Run(F_ArraySet, {a, Num(0), Num(2)});
    // This proves that the wrap took place: comparing low halves alone would now rank the write
    // before the seal and miss it. The next check shows that the change is still reported.
    EXPECT_LT(a.pRefArray->m_stamp, static_cast<uint32_t>(seal));
    EXPECT_FALSE(ArrayUnchangedSince(a.pRefArray, seal));
}

}  // namespace

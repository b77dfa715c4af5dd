// Creating, copying, resizing and editing arrays in place: the range rule,
// negative positions and counts, the bounds warning, what vacated slots read
// as when the array grows back, lengths beyond 32 bits, and equality.
#include <gtest/gtest.h>

#include <functional>

#include "runtime/core/support/Error.h"
#include "tests/support/builtins/ArrayTestSupport.h"

namespace {

using namespace arraytest;

using ArrayEdit = ArrayBuiltins;

// The rule works on plain numbers, so no array fixture is needed. It turns a script's offset and
// count into a start inside the array, a non-negative number of elements and a step of 1 or -1.
// For length 5, offset -2 and count -10, the start is 5 - 2 = 3, and going back from 3 leaves the
// four elements 3, 2, 1 and 0, so the result is 3, 4, -1.
TEST(ArrayRangeRule, StartCountAndDirection) {
    struct Row {
        int32_t length;
        double offset, count;
        int32_t start, number, direction;
    };
    // Offsets beyond either end are clamped: 10 becomes 4 and -10 becomes 0. Fractions are cut
    // off, so 2.7 and 1.9 mean 2 and 1. An empty array and a count of zero both give zero elements
    // with direction 1.
    const Row rows[] = {
        {0, 0, 5, 0, 0, 1},     {5, 1, 2, 1, 2, 1},   {5, -1, 10, 4, 1, 1},  {5, -10, 2, 0, 2, 1},
        {5, 10, 1, 4, 1, 1},    {5, 3, -2, 3, 2, -1}, {5, 3, -10, 3, 4, -1}, {5, 2.7, 1.9, 2, 1, 1},
        {5, -2, -10, 3, 4, -1}, {5, 0, 0, 0, 0, 1},
    };
    for (const Row& r : rows) {
        // No row expects -9, so an output that the function left unwritten would fail the check.
        int32_t s = -9, n = -9, d = -9;
        computeIterationValues(r.length, r.offset, r.count, &s, &n, &d);
        EXPECT_EQ(s, r.start) << r.length << " " << r.offset << " " << r.count;
        EXPECT_EQ(n, r.number) << r.length << " " << r.offset << " " << r.count;
        EXPECT_EQ(d, r.direction) << r.length << " " << r.offset << " " << r.count;
    }
}

TEST_F(ArrayEdit, NegativePositionsAndCounts) {
    // Some builtins edit their argument and others return a new array; changesInPlace selects
    // which of the two is dumped.
    struct Row {
        const char* what;
        BuiltinFn f;
        std::vector<std::string> initial;
        std::vector<RValue> rest;  // the arguments after the array
        bool changesInPlace;
        const char* expected;
    };
    // Insert position -1 means 3 - 1 = 2, in front of the last element, and position 5 fills slots
    // 3 and 4 with zeros first. Delete at -2 with count -10 starts at 2 and removes 2, 1 and 0,
    // leaving 3. Reversing a backward range into a new array gives the elements in forward order:
    // from 3 back over two is 3, 2, which reversed reads 2, 3. In place, the same positions are
    // mirrored whichever way the range runs.
    const Row rows[] = {
        {"insert -1", F_ArrayInsert, {"1", "2", "3"}, {Num(-1), Keep(Str("x"))}, true, "1,2,x,3"},
        {"insert -10", F_ArrayInsert, {"1", "2", "3"}, {Num(-10), Keep(Str("x"))}, true, "x,1,2,3"},
        {"insert past the end", F_ArrayInsert, {"1", "2", "3"}, {Num(5), Keep(Str("x"))}, true, "1,2,3,0,0,x"},
        {"insert two", F_ArrayInsert, {"1", "2", "3"}, {Num(1), Keep(Str("x")), Keep(Str("y"))}, true, "1,x,y,2,3"},
        {"delete backwards", F_ArrayDelete, {"0", "1", "2", "3"}, {Num(1), Num(-2)}, true, "2,3"},
        {"delete the last", F_ArrayDelete, {"0", "1", "2", "3"}, {Num(-1), Num(1)}, true, "0,1,2"},
        {"delete inside", F_ArrayDelete, {"0", "1", "2", "3"}, {Num(1), Num(2)}, true, "0,3"},
        {"delete back from -2", F_ArrayDelete, {"0", "1", "2", "3"}, {Num(-2), Num(-10)}, true, "3"},
        {"delete more than there is", F_ArrayDelete, {"0", "1", "2"}, {Num(1), Num(10)}, true, "0"},
        {"reverse back over all", F_ArrayReverse, {"0", "1", "2", "3"}, {Num(3), Num(-4)}, false, "0,1,2,3"},
        {"reverse two", F_ArrayReverse, {"0", "1", "2", "3"}, {Num(1), Num(2)}, false, "2,1"},
        {"reverse from -1 back", F_ArrayReverse, {"0", "1", "2", "3"}, {Num(-1), Num(-2)}, false, "2,3"},
        {"reverse in place", F_ArrayReverseExt, {"0", "1", "2", "3"}, {Num(1), Num(3)}, true, "0,3,2,1"},
        {"reverse in place back", F_ArrayReverseExt, {"0", "1", "2", "3"}, {Num(-2), Num(-3)}, true, "2,1,0,3"},
    };
    for (const Row& r : rows) {
        const RValue a = Arr(r.initial);
        std::vector<RValue> args = {a};
        args.insert(args.end(), r.rest.begin(), r.rest.end());
        const RValue result = Run(r.f, args);
        EXPECT_EQ(Dump(r.changesInPlace ? a : result), r.expected) << r.what;
    }
}

TEST_F(ArrayEdit, CopyFollowsTheRangeRuleAndWritesInPlace) {
    struct Row {
        const char* what;
        std::vector<std::string> dest, src;
        double destIndex, srcIndex, count;
        const char* expected;
    };
    // The source range is clamped but the destination index is not: source offset 10 of three
    // elements becomes 2 and yields "c", while destination 2 in a one-element array leaves a zero
    // at slot 1. Source offset -2 with count 5 starts at 1 and is cut to the two elements that
    // remain.
    const Row rows[] = {
        {"backwards", {}, {"a", "b", "c"}, 0, 2, -3, "c,b,a"},
        {"negative destination", {"0", "0", "0", "0"}, {"x"}, -1, 0, 1, "0,0,0,x"},
        {"past the end", {"p"}, {"a", "b"}, 2, 0, 2, "p,0,a,b"},
        {"negative source", {}, {"a", "b", "c"}, 0, -2, 5, "b,c"},
        {"empty source", {"p"}, {}, 0, 0, 5, "p"},
        {"zero count", {"p"}, {"a"}, 0, 0, 0, "p"},
        {"source offset past the end", {}, {"a", "b", "c"}, 0, 10, 2, "c"},
        {"source offset before the start", {}, {"a", "b", "c"}, 0, -10, 2, "a,b"},
    };
    for (const Row& r : rows) {
        const RValue d = Arr(r.dest);
        Run(F_ArrayCopy, {d, Num(r.destIndex), Arr(r.src), Num(r.srcIndex), Num(r.count)});
        EXPECT_EQ(Dump(d), r.expected) << r.what;
    }
    // Within one array, each element is read just before it is written,
    // also when the storage moves for the first (highest) write.
    const RValue self = Arr({"a", "b", "c"});
    // The ranges overlap by two slots. Writing upwards would copy "a" into all of them; starting
    // from the top, slot 3 gets c, slot 2 gets b and slot 1 gets a.
    Run(F_ArrayCopy, {self, Num(1), self, Num(0), Num(3)});
    EXPECT_EQ(Dump(self), "a,a,b,c");
    EXPECT_EQ(Error(F_ArrayCopy, {self, Num(0), self, Num(0)}), "array_copy :: takes 5 arguments");
}

TEST_F(ArrayEdit, DeleteOutsideTheArrayOnlyWarns) {
    const RValue a = Arr({"0", "1", "2", "3"});
    // Index 4 is one past the end. Clamping it would give 3 and remove the last element, so the
    // unchanged dump shows that delete tests the bound instead.
    Run(F_ArrayDelete, {a, Num(4), Num(1)});
    EXPECT_EQ(Dump(a), "0,1,2,3");
    EXPECT_NE(builtincall::Console().find("array_delete :: index is not within the array bounds.\n"),
              std::string::npos);
    // The console text accumulates, so it is cleared to keep the next search from finding the
    // first warning again.
    builtincall::Console().clear();
    Run(F_ArrayDelete, {Arr({}), Num(0), Num(1)});
    EXPECT_NE(builtincall::Console().find("array_delete :: index is not within the array bounds."), std::string::npos)
        << "an empty array always warns";
    EXPECT_EQ(Error(F_ArrayDelete, {a, Num(0)}), "array_delete :: takes 3 arguments.");
    EXPECT_EQ(Error(F_ArrayInsert, {a, Num(0)}), "array_insert :: takes at least 3 arguments.");
    // The array is tested before the count.
    EXPECT_EQ(Error(F_ArrayInsert, {Num(0)}), "array_insert :: argument 0 is not an array");
}

TEST_F(ArrayEdit, VacatedSlotsReadBackAsUndefinedOrZero) {
    const RValue fresh = Arr({"1", "2"});
    // Slots that never held an element are filled with the number 0 when the array grows.
    Run(F_ArrayResize, {fresh, Num(10)});
    EXPECT_EQ(Dump(fresh), "1,2,0,0,0,0,0,0,0,0");

    const RValue cut = Arr({"1", "2"});
    // Shrinking drops element 1, and growing again brings its slot back as undefined, dumped as
    // "u". What a regrown slot reads as thus depends on how it was vacated.
    Run(F_ArrayResize, {cut, Num(1)});
    Run(F_ArrayResize, {cut, Num(2)});
    EXPECT_EQ(Dump(cut), "1,u");

    // array_shift leaves undefined, never the unset marker, behind.
    const RValue shifted = Arr({"1", "2", "3"});
    EXPECT_EQ(Run(F_ArrayShift, {shifted}).val, 1);
    EXPECT_EQ(Dump(shifted), "2,3");
    Run(F_ArrayResize, {shifted, Num(3)});
    // The raw kind of the slot is compared, which tells undefined apart from the unset marker.
    EXPECT_EQ(shifted.pRefArray->m_items[2].kind, uint32_t(KIND_UNDEFINED));

    const RValue popped = Arr({"1", "2"});
    EXPECT_EQ(Run(F_ArrayPop, {popped}).val, 2);
    Run(F_ArrayResize, {popped, Num(2)});
    EXPECT_EQ(Dump(popped), "1,u");

    // A delete that moved elements down leaves zeros; one at the end, undefined.
    const RValue moved = Arr({"1", "2", "3"});
    Run(F_ArrayDelete, {moved, Num(0), Num(1)});
    Run(F_ArrayResize, {moved, Num(3)});
    EXPECT_EQ(Dump(moved), "2,3,0");
    // Removing the last element leaves nothing behind it to move down, which is the case that ends
    // in undefined.
    const RValue tail = Arr({"1", "2", "3"});
    Run(F_ArrayDelete, {tail, Num(2), Num(1)});
    Run(F_ArrayResize, {tail, Num(3)});
    EXPECT_EQ(Dump(tail), "1,2,u");

    const RValue one = Arr({"x"});
    EXPECT_EQ(Text(Run(F_ArrayShift, {one})), "x");
    EXPECT_EQ(Dump(one), "");
    // Pop and shift on an empty array return undefined and raise no error.
    EXPECT_EQ(Run(F_ArrayPop, {one}).kind, uint32_t(KIND_UNDEFINED));
    EXPECT_EQ(Run(F_ArrayShift, {one}).kind, uint32_t(KIND_UNDEFINED));
}

TEST_F(ArrayEdit, PushShowsThroughEveryHolderAndGrowsByHalf) {
    g_fCopyOnWriteEnabled = 1;
    const RValue a = Arr({"1"});
    // The array belongs to one owner while another is current, and copy on write is enabled. The
    // edits below must still reach the second holder.
    a.pRefArray->m_owner = reinterpret_cast<void*>(0x10);
    g_CurrentArrayOwner = reinterpret_cast<void*>(0x20);
    const RValue other = a;  // a second variable holding the array
    Run(F_ArrayPush, {a, Num(2), Num(3)});
    Run(F_ArrayInsert, {a, Num(0), Num(0)});
    g_fCopyOnWriteEnabled = 0;
    g_CurrentArrayOwner = nullptr;
    EXPECT_EQ(Dump(other), "0,1,2,3");
    EXPECT_TRUE(a.pRefArray->m_flags & ARRAY_FLAG_GROW_BY_HALF);
    // The check needs the storage to be full here, so that the next push has to grow it. With a
    // capacity of 4, for example, the new one must be at least 6.
    const int32_t capacity = a.pRefArray->m_capacity;
    Run(F_ArrayPush, {a, Num(4)});
    EXPECT_GE(a.pRefArray->m_capacity, capacity * 3 / 2);
    // A popped slot is reused by the next push.
    Run(F_ArrayPop, {a});
    Run(F_ArrayPush, {a, Num(9)});
    EXPECT_EQ(Dump(a), "0,1,2,3,9");
}

TEST_F(ArrayEdit, ImmutableArraysRefuseEveryEdit) {
    const RValue a = Arr({"1"});
    // The flag sits in the shared array object, so it can be set although the RValue is const, and
    // it applies to all holders of the array.
    a.pRefArray->m_flags |= ARRAY_FLAG_IMMUTABLE;
    EXPECT_EQ(Error(F_ArrayPush, {a, Num(2)}), "array_push :: argument 0 cannot be an immutable array");
    EXPECT_EQ(Error(F_ArrayDelete, {a, Num(0), Num(1)}), "array_delete :: argument 0 cannot be an immutable array");
    // A plain element write reports the refusal with a general message that names no builtin,
    // unlike push, delete and sort.
    EXPECT_EQ(Error(F_ArraySet, {a, Num(0), Num(2)}), "Unable to write to immutable array");
    EXPECT_EQ(Error(F_ArraySort, {a, builtincall::Bool(true)}),
              "array_sort :: argument 0 cannot be an immutable array");
    EXPECT_EQ(Dump(a), "1");
}

TEST_F(ArrayEdit, LengthsBeyond32BitsAreRefusedBeforeAnythingChanges) {
    const RValue a = Arr({"1", "2"});
    // Two values inserted at 2147483647 need 2147483649 elements. In 32 bits that sum would wrap
    // to -2147483647 and could pass for a small length, so the true figure in the message matters.
    EXPECT_EQ(Error(F_ArrayInsert, {a, Num(2147483647), Num(1), Num(2)}),
              "array_insert :: an array of 2147483649 elements is beyond the largest array length");
    EXPECT_EQ(Dump(a), "1,2");
    // Copy meets the same limit through destination index plus count, and the dump after it shows
    // that no growth had begun.
    EXPECT_EQ(Error(F_ArrayCopy, {a, Num(2147483647), Arr({"1", "2"}), Num(0), Num(2)}),
              "array_copy :: an array of 2147483649 elements is beyond the largest array length");
    EXPECT_EQ(Dump(a), "1,2");
}

TEST_F(ArrayEdit, CreateFillsWithZerosOrSharedCopies) {
    EXPECT_EQ(Dump(Run(F_ArrayCreate, {Num(3)})), "0,0,0");
    // A negative count gives an empty array, as does a missing one, and neither raises an error.
    EXPECT_EQ(Dump(Run(F_ArrayCreate, {Num(-1)})), "");
    EXPECT_EQ(Dump(Run(F_ArrayCreate, {})), "");
    const RValue s = Keep(Str("s"));
    // The third argument is ignored; the second fills both slots.
    const RValue two = Run(F_ArrayCreate, {Num(2), s, Num(7)});
    EXPECT_EQ(Dump(two), "s,s");
    // Both elements point to the very string object that was passed in, so filling shares the
    // string instead of copying its text.
    EXPECT_EQ(two.pRefArray->m_items[0].pRefString, s.pRefString);
    EXPECT_EQ(two.pRefArray->m_items[1].pRefString, s.pRefString);
}

TEST_F(ArrayEdit, EqualityIsDeepAndToleratesSelfReference) {
    auto equals = [&](RValue a, RValue b) { return Run(F_ArrayEquals, {a, b}).val != 0; };
    // The two nested arrays are built separately, so they can be equal by content but not by being
    // the same object.
    RValue nested1 = Arr({"1"}), nested2 = Arr({"1"});
    Run(F_ArrayPush, {nested1, Arr({"2", "3"})});
    Run(F_ArrayPush, {nested2, Arr({"2", "3"})});
    EXPECT_TRUE(equals(nested1, nested2));
    EXPECT_FALSE(equals(Arr({"1"}), Arr({"1", "2"})));
    EXPECT_FALSE(equals(Arr({"1"}), Arr({"2"})));
    // Numbers are compared with a tolerance: a difference of 1e-9 still counts as equal.
    EXPECT_TRUE(equals(Arr({"1"}), Keep(builtincall::Array({Num(1 + 1e-9)}))));
    EXPECT_FALSE(equals(Keep(builtincall::Array({Arr({})})), Arr({"0"}))) << "an array never equals a non-array";
    // x = [x] and y = [y]: equal, and the comparison ends.
    const RValue x = Arr({}), y = Arr({});
    // Comparing x with y leads to their first elements, which are x and y again, so plain
    // recursion would never end.
    Run(F_ArrayPush, {x, x});
    Run(F_ArrayPush, {y, y});
    EXPECT_TRUE(equals(x, y));
    // The internal ArrayEquals returns nonzero for arrays that differ, the opposite sense of the
    // builtin, where nonzero means equal.
    EXPECT_NE(ArrayEquals(Arr({"1", "2"}).pRefArray, Arr({"1"}).pRefArray), 0);
    EXPECT_EQ(Error(F_ArrayEquals, {x}), "array_equals :: takes 2 arguments");
    EXPECT_EQ(Error(F_ArrayEquals, {x, Num(1)}), "array_equals :: argument 1 is not an array");
}

}  // namespace

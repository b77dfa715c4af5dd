// Element reads and writes: their errors, growth, the post forms that write
// nothing when the old value cannot be read, two-dimensional writes, and the
// element pointers of compiled code with the live-wallpaper stamp.
#include <gtest/gtest.h>

#include "runtime/core/support/Error.h"
#include "runtime/core/values/ZVRValue.h"
#include "runtime/run/startup/CommandLine.h"
#include "tests/support/builtins/ArrayTestSupport.h"

namespace {

using namespace arraytest;

using ArrayAccess = ArrayBuiltins;

TEST_F(ArrayAccess, ReadsAndTheirErrors) {
    const RValue a = Arr({"x", "y", "z"});
    EXPECT_EQ(Text(Run(F_ArrayGetSanitised, {a, Num(1)})), "y");
    // The number at the end follows the kind that was passed, in decimal and then in hex: 0 for a
    // number here, 1 for a string below.
    EXPECT_EQ(Error(F_ArrayGetSanitised, {Num(5), Num(0)}), "array_get :: argument 0 is not an array 0(00000000)");
    EXPECT_EQ(Error(F_ArrayGetSanitised, {Keep(Str("s")), Num(0)}),
              "array_get :: argument 0 is not an array 1(00000001)");
    // A negative index has its sign bit cleared and fails the bound.
    EXPECT_EQ(Error(F_ArrayGetSanitised, {a, Num(-1)}), "array_get :: Index [2147483647] out of range [3]");
    // An index equal to the length is the first one refused; three elements allow 0 to 2.
    EXPECT_EQ(Error(F_ArrayGetSanitised, {a, Num(3)}), "array_get :: Index [3] out of range [3]");
    EXPECT_EQ(Error(F_ArrayGetSanitised, {a}), "array_get :: takes 2 arguments");

    // The direct-call form reads a non-array as undefined, without an error.
    ZVRValue number, result;
    // The cast makes the assignment go through the RValue base part of the ZVRValue.
    static_cast<RValue&>(number) = Num(5);
    // The result starts as 9, so finding undefined afterwards proves that the call overwrote it.
    static_cast<RValue&>(result) = Num(9);
    ZVKTL_array_get(result, number, 0, false);
    EXPECT_EQ(KIND_OF(&result), uint32_t(KIND_UNDEFINED));
    ZVRValue array;
    static_cast<RValue&>(array) = a;
    ZVKTL_array_get(result, array, 2, false);
    EXPECT_EQ(Text(result), "z");
    static_cast<RValue&>(array) = Undef();  // the sweeper frees the array
}

// The length queries answer 0 for something that is not an array, where the element reads raise an
// error.
TEST_F(ArrayAccess, Lengths) {
    const RValue a = Arr({"1", "2"});
    EXPECT_EQ(Run(F_ArrayLength1D, {Num(5)}).val, 0);
    EXPECT_EQ(Run(F_ArrayLength1D, {a}).val, 2);
    EXPECT_EQ(Run(F_ArrayLength2D, {a, Num(0)}).val, 0) << "element 0 is a number";
    EXPECT_EQ(Run(F_ArrayHeight2D, {a, Num(0)}).val, 0) << "two arguments";
    EXPECT_EQ(Run(F_ArrayHeight2D, {a}).val, 2);
    // Element 1 held the number 2. Writing column 3 replaces it with a row of four columns, 0 to
    // 3, which is the length read next.
    Run(F_ArraySet2D, {a, Num(1), Num(3), Num(7)});
    EXPECT_EQ(Run(F_ArrayLength2D, {a, Num(1)}).val, 4);
}

TEST_F(ArrayAccess, SetGrowsWhileSetPostRefusesAndWritesNothing) {
    const RValue a = Arr({"1", "2", "3"});
    // The post form has to return the old value, so index 3 of a three-element array fails at the
    // read, and the array does not grow.
    EXPECT_EQ(Error(F_ArraySetPost, {a, Num(3), Num(9)}), "array_set_post :: variable Index [3] out of range [3]");
    EXPECT_EQ(Dump(a), "1,2,3");
    EXPECT_EQ(Error(F_ArraySetPost, {Num(4), Num(0), Num(9)}), "trying to index a variable which is not an array");
    // The old value comes back and the new one is written.
    EXPECT_EQ(Run(F_ArraySetPost, {a, Num(1), Num(8)}).val, 2);
    EXPECT_EQ(Dump(a), "1,8,3");
    // An index equal to the length appends one element, the same index that the post form refused
    // above.
    Run(F_ArraySet, {a, Num(3), Num(9)});
    EXPECT_EQ(Dump(a), "1,8,3,9");
    // The pre form returns the value just written, 5, and not the 1 it replaced.
    EXPECT_EQ(Run(F_ArraySetPre, {a, Num(0), Num(5)}).val, 5);
    EXPECT_EQ(Dump(a), "5,8,3,9");
    // Writing well past the end zero-fills the gap.
    Run(F_ArraySet, {a, Num(6), Num(1)});
    EXPECT_EQ(Dump(a), "5,8,3,9,0,0,1");

    struct Row {
        BuiltinFn f;
        std::vector<RValue> args;
        const char* message;
    };
    // The rows run after the array has grown to seven elements, hence the [7] in the messages.
    // Index 2147483647 would need a length of 2147483648, one more than a signed 32-bit length can
    // hold.
    const Row rows[] = {
        {F_ArraySet, {a, Num(-1), Num(0)}, "array_set :: variable Index [-1] out of range [7]"},
        {F_ArraySet, {a, Num(0)}, "array_set :: takes 3 arguments"},
        {F_ArraySet, {Num(1), Num(0), Num(0)}, "array_set :: argument 0 is not an array"},
        {F_ArraySetPre, {a, Num(-2), Num(0)}, "array_set_pre :: variable Index [-2] out of range [7]"},
        {F_ArraySetPre, {Num(1), Num(0), Num(0)}, "array_set_pre :: argument 0 is not an array"},
        {F_ArraySet,
         {a, Num(2147483647), Num(0)},
         "array_set :: an array of 2147483648 elements is beyond the largest array length"},
    };
    for (const Row& r : rows) EXPECT_EQ(Error(r.f, r.args), r.message);
    // One dump after the loop covers all the rows: none of the refused writes changed or extended
    // the array.
    EXPECT_EQ(Dump(a), "5,8,3,9,0,0,1");
}

TEST_F(ArrayAccess, WritesGoIntoTheSharedArrayEvenUnderCopyOnWrite) {
    g_fCopyOnWriteEnabled = 1;
    const RValue a = Arr({"1"});
    // Two different made-up owners set up a write by someone other than the array's owner. They
    // serve as tags; no object lives at these addresses.
    a.pRefArray->m_owner = reinterpret_cast<void*>(0x10);
    g_CurrentArrayOwner = reinterpret_cast<void*>(0x20);
    const RValue alias = a;  // another variable holding the same array
    Run(F_ArraySet, {a, Num(1), Num(2)});
    Run(F_ArraySet2D, {a, Num(2), Num(0), Num(3)});
    // Both globals go back before the check, so later tests do not run with copy on write enabled
    // or a foreign owner.
    g_fCopyOnWriteEnabled = 0;
    g_CurrentArrayOwner = nullptr;
    // The dump goes through the alias, so it shows the new elements only if both writes went into
    // the shared array and not into a copy.
    EXPECT_EQ(Dump(alias), "1,2,[3]");
}

TEST_F(ArrayAccess, TwoDimensionalWritesAndReads) {
    const RValue a = Arr({});
    // Row 2 does not exist yet: the outer array grows to three elements, rows 0 and 1 are filled
    // with the number 0, and row 2 becomes an array.
    Run(F_ArraySet2D, {a, Num(2), Num(0), Keep(Str("v"))});
    EXPECT_EQ(Dump(a), "0,0,[v]");
    EXPECT_EQ(Text(Run(F_ArrayGet2D, {a, Num(2), Num(0)})), "v");
    // The pre form adds column 1 and returns the new 4. The post form on the next line can then
    // read that 4, return it and store 5.
    EXPECT_EQ(Run(F_ArraySet2DPre, {a, Num(2), Num(1), Num(4)}).val, 4);
    EXPECT_EQ(Text(Run(F_ArraySet2DPost, {a, Num(2), Num(1), Num(5)})), "4");
    EXPECT_EQ(Dump(a), "0,0,[v,5]");

    struct Row {
        BuiltinFn f;
        std::vector<RValue> args;
        const char* message;
    };
    // The outer array has three elements and row 2 has two columns. Reads give the same message
    // for a row that holds a number (0) and a row that is missing (9). The post form treats
    // missing row 5 as having length 0, hence "[0] out of range [0]". Messages are compared to the
    // letter, including their mix of 2D and 2d.
    const Row rows[] = {
        {F_ArrayGet2D, {a, Num(0), Num(0)}, "array_get_2D :: first referenced entry is not an array"},
        {F_ArrayGet2D, {a, Num(9), Num(0)}, "array_get_2D :: first referenced entry is not an array"},
        {F_ArrayGet2D, {a, Num(2), Num(5)}, "array_get_2d :: variable Index [5] out of range [2]"},
        {F_ArrayGet2D, {a, Num(2)}, "array_get_2D :: takes 3 arguments"},
        {F_ArrayGet2D, {Num(0), Num(0), Num(0)}, "array_get_2D :: argument 0 is not an array"},
        {F_ArraySet2D, {a, Num(0), Num(0)}, "array_set_2d :: takes 4 arguments"},
        {F_ArraySet2D, {Num(0), Num(0), Num(0), Num(0)}, "array_set_2d :: argument 0 is not an array"},
        {F_ArraySet2D, {a, Num(-1), Num(0), Num(0)}, "array_set_2D :: first referenced entry is not an array"},
        {F_ArraySet2D, {a, Num(2), Num(-1), Num(0)}, "array_set_2d :: variable Index [-1] out of range [2]"},
        {F_ArraySet2DPre, {a, Num(-1), Num(0), Num(0)}, "array_set_2D_pre :: first referenced entry is not an array"},
        {F_ArraySet2DPre, {a, Num(0)}, "array_set_2d_pre :: takes 4 arguments"},
        // The post form reads first: a column past the row writes nothing.
        {F_ArraySet2DPost, {a, Num(2), Num(2), Num(0)}, "array_set_2d_post :: variable Index [2] out of range [2]"},
        {F_ArraySet2DPost, {a, Num(5), Num(0), Num(0)}, "array_set_2d_post :: variable Index [0] out of range [0]"},
    };
    for (const Row& r : rows) EXPECT_EQ(Error(r.f, r.args), r.message);
    // Row 5 was not created by the refused post write, and no column was added to row 2.
    EXPECT_EQ(Dump(a), "0,0,[v,5]");
}

TEST_F(ArrayAccess, PreparedReadGivesAStampedElementPointer) {
    const RValue a = Arr({"1", "2"});
    // The third argument, true, asks for a pointer to the element instead of its value.
    const RValue pointer = Run(F_ArrayGet, {a, Num(1), builtincall::Bool(true)});
    ASSERT_EQ(KIND_OF(&pointer), uint32_t(KIND_PTR));
    // The pointer carries the stamp that was current when it was made. A later use compares it
    // with g_flagBitPattern to decide whether the pointer may be followed.
    EXPECT_EQ(pointer.flags, g_flagBitPattern);
    EXPECT_EQ(pointer.ptr, &a.pRefArray->m_items[1]);
    // Writes through the pointer go into the element, now an array of its own.
    Run(F_ArraySet, {pointer, Num(0), Num(7)});
    // A push can move the element storage, so the address in the pointer must not be followed
    // after this line. The one later use has a wrong stamp and is refused.
    Run(F_ArrayPush, {a, Num(3)});
    EXPECT_EQ(Dump(a), "1,[7],3");
    // A pointer stamped at another time is never followed.
    RValue stale = pointer;
    // 16 is also the step by which the stamp advances in wallpaper mode.
    stale.flags = g_flagBitPattern + 16;
    EXPECT_EQ(Error(F_ArraySet, {stale, Num(0), Num(1)}), "array_set :: argument 0 is not an array");
}

TEST_F(ArrayAccess, InWallpaperModeEveryPointerUseAdvancesTheStamp) {
    // The mode is a global that changes how pointers behave, so its earlier value is restored at
    // the end.
    const bool saved = g_fDoWallpaper;
    g_fDoWallpaper = true;
    const RValue a = Arr({"1"});
    const RValue pointer = Run(F_ArrayGet, {a, Num(0), builtincall::Bool(true)});
    // The stamp is read after the pointer was made, so the differences below count uses of the
    // pointer and not its creation.
    const uint32_t stamp = g_flagBitPattern;
    Run(F_ArraySet, {pointer, Num(0), Num(5)});
    EXPECT_EQ(g_flagBitPattern, stamp + 16);
    EXPECT_EQ(Dump(a), "[5]");
    // The same pointer again is stale now.
    EXPECT_EQ(Error(F_ArraySet, {pointer, Num(1), Num(6)}), "array_set :: argument 0 is not an array");
    EXPECT_EQ(Error(F_ArraySetPost, {pointer, Num(0), Num(6)}), "trying to index a variable which is not an array");
    // Three uses at 16 each make 48: one that was followed and two that were refused. A refused
    // use therefore advances the stamp as well.
    EXPECT_EQ(g_flagBitPattern, stamp + 48);
    EXPECT_EQ(Dump(a), "[5]");
    g_fDoWallpaper = saved;
}

TEST_F(ArrayAccess, SetOwnerNamesTheCurrentOwner) {
    // The owner arrives as a 64-bit integer and is stored as a pointer. Arrays created afterwards
    // take it as their m_owner.
    Run(F_ArraySetOwner, {Kind(KIND_INT64, 0x1234)});
    EXPECT_EQ(g_CurrentArrayOwner, reinterpret_cast<void*>(0x1234));
    const RValue made = Run(F_ArrayCreate, {Num(1)});
    EXPECT_EQ(made.pRefArray->m_owner, reinterpret_cast<void*>(0x1234));
    // The owner is global, so it is cleared to keep arrays of later tests from being marked with
    // it.
    g_CurrentArrayOwner = nullptr;
}

}  // namespace

// Arrays: growth, copy-on-write between owners, element references and the
// out-of-range record.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "runtime/core/memory/MemoryBucket.h"
#include "runtime/core/memory/MemoryManager.h"
#include "runtime/core/support/Error.h"
#include "runtime/core/values/ArrayFill.h"
#include "runtime/core/values/ZVRValue.h"
#include "tests/runtime/core/values/ValuesTestSupport.h"

namespace {

class ArrayTest : public ::testing::Test {
protected:
    // Tests point g_CurrentArrayOwner at local variables. Clearing it here keeps the address of a
    // dead local from being taken for an owner in a later test.
    void TearDown() override { g_CurrentArrayOwner = nullptr; }
    ArraySweeper sweeper;
};

TEST_F(ArrayTest, WritingElementFiveOfUndefinedMakesSixElements) {
    ZVRValue v;
    RValue* e = ARRAY_LVAL_RValue(&v, 5);
    *e = Num(9);
    sweeper.Track(v);
    ASSERT_EQ(v.kind, KIND_ARRAY);
    RefDynamicArrayOfRValue* a = v.pRefArray;
    EXPECT_EQ(a->m_length, 6);
    // The first allocation is exact: index 5 needs six elements and the store gets six, with no
    // spare room.
    EXPECT_EQ(a->m_capacity, 6);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(a->m_items[i].kind, KIND_NUMBER);
        EXPECT_EQ(a->m_items[i].val, 0.0);
    }
    // The array and its holder object are linked in both directions, and the holder is what the
    // context stack and the container record refer to elsewhere in these tests.
    EXPECT_EQ(a->m_holder->m_pArray, a);
    EXPECT_EQ(a->m_holder->m_kind, OBJECT_KIND_ARRAY);
}

TEST_F(ArrayTest, NegativeIndexGivesNullAndGrowsNothing) {
    ZVRValue v;
    ARRAY_LVAL_RValue(&v, 1);
    sweeper.Track(v);
    EXPECT_EQ(ARRAY_LVAL_RValue(&v, -1), nullptr);
    EXPECT_EQ(v.pRefArray->m_length, 2);
}

TEST_F(ArrayTest, AnIndexBeyondTheLargestLengthGrowsNothing) {
    ZVRValue v;
    ARRAY_LVAL_RValue(&v, 1);
    sweeper.Track(v);
    // Index INT32_MAX would need a length one larger than an int32_t can hold, so the request has
    // to be refused before that sum is formed.
    EXPECT_EQ(ARRAY_LVAL_RValue(&v, INT32_MAX), nullptr);
    EXPECT_EQ(v.pRefArray->m_length, 2);
    RValue r = Undef();
    // The prepare-for-write form of the read takes a different route to the element and has to
    // respect the same limit.
    EXPECT_FALSE(GET_RValue(&r, &v, nullptr, INT32_MAX, true, true));
    EXPECT_EQ(v.pRefArray->m_length, 2);
    g_fIndexOutOfRange = 0;
}

TEST_F(ArrayTest, StringTurnedIntoArrayReleasesTheString) {
    ZVRValue v;
    ZVCreateString(&v, "was a string");
    ARRAY_LVAL_RValue(&v, 0);
    sweeper.Track(v);
    EXPECT_EQ(v.kind, KIND_ARRAY);
}

TEST_F(ArrayTest, GrowthByHalfWhenFlagged) {
    ZVRValue v;
    ARRAY_LVAL_RValue(&v, 9);
    sweeper.Track(v);
    v.pRefArray->m_flags |= ARRAY_FLAG_GROW_BY_HALF;
    ARRAY_LVAL_RValue(&v, 10);
    // Ten elements fill the store, and index 10 needs eleven. Half as much again is 10 + 5 = 15,
    // which is enough.
    EXPECT_EQ(v.pRefArray->m_capacity, 15);
    EXPECT_EQ(v.pRefArray->m_length, 11);
    ARRAY_LVAL_RValue(&v, 40);
    // From 15, growing by half would give 22, too few for index 40, so the store takes the exact
    // 41.
    EXPECT_EQ(v.pRefArray->m_capacity, 41);
}

TEST_F(ArrayTest, FillingInOrderKeepsTheExactLengthAndGrowsTheStoreByHalf) {
    ZVRValue v;
    int resizes = 0;
    int32_t capacity = 0;
    for (int i = 0; i < 40000; ++i) {
        *ARRAY_LVAL_RValue(&v, i) = Num(i * 2);
        // A change of capacity is taken as one reallocation, so the counter measures how often the
        // store had to grow.
        if (v.pRefArray->m_capacity != capacity) {
            capacity = v.pRefArray->m_capacity;
            ++resizes;
        }
        ASSERT_EQ(v.pRefArray->m_length, i + 1);
    }
    sweeper.Track(v);
    // The record stays at the same address while its items block may move, so this pointer remains
    // usable after the jump below, provided m_items is read afresh.
    RefDynamicArrayOfRValue* a = v.pRefArray;
    // Growing by half takes roughly 26 steps to get from 1 to 40000, so 40 leaves room for small
    // first steps, while growth by one element would need thousands.
    EXPECT_LE(resizes, 40) << "the store grows geometrically";
    EXPECT_GE(a->m_capacity, a->m_length);
    for (int i = 0; i < 40000; ++i) ASSERT_EQ(a->m_items[i].val, i * 2.0) << i;
    // Growing past the end in a jump exposes zero elements, as before.
    *ARRAY_LVAL_RValue(&v, 40010) = Num(1);
    for (int i = 40000; i < 40010; ++i) {
        EXPECT_EQ(a->m_items[i].kind, KIND_NUMBER);
        EXPECT_EQ(a->m_items[i].val, 0.0);
    }
    EXPECT_EQ(a->m_length, 40011);
}

// A store through the compiled code's element operator, against the general
// element path it short-cuts (ARRAY_LVAL_RValue, then the holder pushed):
// same record (or a copy), shape, element bits, owner, sharing, context stack
// and error, for stores inside and past the length and the store, shared and
// sole holders from this and other frames, and refused stores.
struct StoreCase {
    const char* name;
    int filled;  // elements written in order (the store's exact size)
    // When this is below filled, the slots between the length and the capacity still hold old
    // values, and both paths have to treat them alike.
    int length;  // the length after a shrink that leaves the elements as they are
    int index;
    bool shared;      // a second value holds the array
    bool otherFrame;  // the store comes from a frame that does not own the array
    bool copyOnWrite;
    bool immutable;
};

struct StoreOutcome {
    // Says whether the store ended in a different record. The record's address itself is not kept,
    // since the two runs build separate arrays.
    bool copied = false;
    int32_t length = 0;
    int32_t capacity = 0;
    // Kind and raw 64 bits of the elements, so that equality means identical bits and not just
    // equal numbers.
    std::vector<std::pair<uint32_t, int64_t>> items;
    void* owner = nullptr;
    int32_t sharing = 0;
    bool pushedHolder = false;
    std::string error;

    // The defaulted comparison covers the members of the struct, so a field added later takes part
    // in the check without further work.
    bool operator==(const StoreOutcome&) const = default;
};

StoreOutcome StoreThrough(const StoreCase& c, bool general, ArraySweeper& sweeper) {
    // These are static so that their addresses are the same in both runs. The owner pointer is
    // part of the outcome, and locals could give different addresses for equal behaviour.
    static int frameA = 0, frameB = 0;
    const uint8_t savedCopyOnWrite = g_fCopyOnWriteEnabled;
    g_fCopyOnWriteEnabled = c.copyOnWrite ? 1 : 0;
    g_CurrentArrayOwner = &frameA;
    ZVRValue a;
    // The second holder has to live until the outcome is read, because sharing reports how many
    // holders the resulting record has.
    ZVRValue other;
    // Writing the last element first allocates exactly filled slots. Filling upwards from 0 would
    // let the store grow in steps and leave another capacity.
    if (c.filled > 0) {
        *ARRAY_LVAL_RValue(&a, c.filled - 1) = Num(-1);
        for (int i = 0; i < c.filled; ++i) *ARRAY_LVAL_RValue(&a, i) = Num(i + 1);
        a.pRefArray->m_length = c.length;
        // The flag is set only after filling, since an immutable array refuses these writes too.
        if (c.immutable) a.pRefArray->m_flags |= ARRAY_FLAG_IMMUTABLE;
        if (c.shared) other = a;
    }
    sweeper.Track(a);
    RefDynamicArrayOfRValue* before = a.pRefArray;
    // The writer changes only after the array is built, so frameA is its owner and frameB the
    // stranger.
    if (c.otherFrame) g_CurrentArrayOwner = &frameB;
    StoreOutcome out;
    const int32_t depth = g_ContextStackTop;
    try {
        if (general) {
            ZVRValue scratch;
            RValue* element = ARRAY_LVAL_RValue(&a, c.index);
            // The holder is taken after the element lookup because the lookup may have replaced
            // the record with a private copy. Pushing earlier would name the holder of the old
            // record.
            PushContextStack(a.pRefArray ? a.pRefArray->m_holder : nullptr);
            (element ? static_cast<ZVRValue&>(*element) : scratch) = ZVRValue(7.0);
        } else {
            // The call operator finds the element and pushes the holder in one go, which the other
            // branch does by hand.
            a(c.index) = ZVRValue(7.0);
        }
    } catch (const ZVKTLException& e) {
        out.error = e.message();
    }
    // A store from another frame may have given a new record, which the first Track did not see.
    sweeper.Track(a);
    RefDynamicArrayOfRValue* r = a.pRefArray;
    out.copied = r != before;
    // This has to be read before the next line drops the pushed entry. It holds only if exactly
    // one entry was added and it belongs to the resulting record.
    out.pushedHolder = g_ContextStackTop == depth + 1 && r != nullptr && GetContextStackTop() == r->m_holder;
    g_ContextStackTop = depth;
    if (r != nullptr) {
        out.length = r->m_length;
        out.capacity = r->m_capacity;
        for (int i = 0; i < r->m_length; ++i) out.items.emplace_back(r->m_items[i].kind, r->m_items[i].v64);
        out.owner = r->m_owner;
        out.sharing = r->m_sharingCount;
    }
    g_fCopyOnWriteEnabled = savedCopyOnWrite;
    return out;
}

// Stores come from the block pools while it lives, as in a running program.
struct PoolsInUse {
    // The member is initialised before the body runs, so was holds the earlier setting and not the
    // new one.
    PoolsInUse() : was(bucketsShouldInit) { bucketsShouldInit = true; }
    ~PoolsInUse() { bucketsShouldInit = was; }
    bool was;
};

// Leaves the next pool block of an array of n elements dirty.
void DirtyNextStore(int32_t n) {
    void* dirty = MemoryManager::Alloc(sizeof(RValue) * size_t(n), __FILE__, __LINE__, false);
    // The whole usable block is filled, not just the n elements, so bytes left unset in the room
    // behind them show up in the comparison as well.
    std::memset(dirty, 0xA5, MemoryManager::UsableSize(dirty));
    MemoryManager::Free(dirty);
}

// A new array filled in one pass holds what the growth and a copy into each
// element leave, byte for byte up to the end of its block: the room past the
// elements is exposed without clearing when the array later grows in place.
TEST_F(ArrayTest, FillingANewArrayMatchesGrowingAndCopying) {
    PoolsInUse pools;
    RValue flagged = Kind(KIND_INT64, -5);
    // Nonzero flags show that the fill carries the whole value over and not only its kind and
    // payload.
    flagged.flags = 0x7;
    const RValue values[] = {Num(7.5), flagged, Kind(KIND_BOOL, 1), Kind(KIND_PTR, 0x1234)};
    for (const int32_t n : {1, 5, 30, 33, 200}) {
        for (const RValue& value : values) {
            SCOPED_TRACE(testing::Message() << n << " elements of kind " << value.kind);
            ZVRValue made;
            made.kind = KIND_ARRAY;
            made.pRefArray = ARRAY_RefAlloc();
            sweeper.Track(made);
            DirtyNextStore(n);
            ASSERT_TRUE(ARRAY_FillNew(made.pRefArray, n, &value));

            ZVRValue grown;
            grown.kind = KIND_ARRAY;
            grown.pRefArray = ARRAY_RefAlloc();
            sweeper.Track(grown);
            DirtyNextStore(n);
            // ARRAY_Grow takes the highest index wanted, not a count, so n - 1 gives a length of
            // n.
            ARRAY_Grow(grown.pRefArray, n - 1);
            for (int32_t i = n - 1; i >= 0; --i) COPY_RValue(&grown.pRefArray->m_items[i], &value);

            const RefDynamicArrayOfRValue* a = made.pRefArray;
            const RefDynamicArrayOfRValue* b = grown.pRefArray;
            EXPECT_EQ(a->m_length, b->m_length);
            EXPECT_EQ(a->m_capacity, b->m_capacity);
            const size_t room = MemoryManager::UsableSize(a->m_items);
            // The sizes have to agree before the comparison below, which would otherwise read past
            // the end of the smaller block.
            ASSERT_EQ(room, MemoryManager::UsableSize(b->m_items));
            EXPECT_EQ(std::memcmp(a->m_items, b->m_items, room), 0);
            // Grown in place by appending, then one further: the new elements read as 0.
            ARRAY_Grow(made.pRefArray, n);
            ARRAY_Grow(made.pRefArray, n + 1);
            for (int32_t i = n; i < n + 2; ++i) {
                EXPECT_EQ(a->m_items[i].kind, KIND_NUMBER) << i;
                EXPECT_EQ(a->m_items[i].val, 0.0) << i;
            }
        }
    }
}

TEST_F(ArrayTest, FillingANewArrayLeavesSharedValuesAndUsedRecordsToTheGeneralPath) {
    RValue text = Str("shared");
    const RValue undefined = Undef();
    ZVRValue v;
    v.kind = KIND_ARRAY;
    v.pRefArray = ARRAY_RefAlloc();
    sweeper.Track(v);
    RefDynamicArrayOfRValue* a = v.pRefArray;
    // A string is counted by reference, so copying it into four slots needs more than plain bytes.
    // The fill declines and leaves that to the caller's general path.
    EXPECT_FALSE(ARRAY_FillNew(a, 4, &text));
    EXPECT_FALSE(ARRAY_FillNew(a, 4, &undefined));
    const RValue one = Num(1);
    EXPECT_FALSE(ARRAY_FillNew(a, 0, &one));
    // A refusal leaves the record as it was, so the caller can go on with the same record.
    EXPECT_EQ(a->m_items, nullptr);
    EXPECT_EQ(a->m_length, 0);
    // Index 2 gives a length of 3, and the refused fill of four elements below must not alter it.
    ARRAY_Grow(a, 2);
    EXPECT_FALSE(ARRAY_FillNew(a, 4, &one)) << "a record with a store";
    EXPECT_EQ(a->m_length, 3);
    FREE_RValue(&text);
}

TEST_F(ArrayTest, ElementStoresMatchTheGeneralPath) {
    const bool savedCollection = g_fGarbageCollection;
    g_fGarbageCollection = true;
    const StoreCase cases[] = {
        {"inside the length", 4, 4, 2, false, false, true, false},
        {"first element", 4, 4, 0, false, false, true, false},
        {"last element", 4, 4, 3, false, false, true, false},
        {"just past the length, inside the store", 6, 3, 3, false, false, true, false},
        {"past the length with a gap, inside the store", 6, 2, 4, false, false, true, false},
        {"last element of the store", 6, 2, 5, false, false, true, false},
        {"at the store's end", 4, 4, 4, false, false, true, false},
        {"beyond the store", 4, 4, 9, false, false, true, false},
        {"negative index", 4, 4, -1, false, false, true, false},
        {"undefined value", 0, 0, 3, false, false, true, false},
        {"shared, written by its owner", 4, 4, 1, true, false, true, false},
        {"shared, written from another frame", 4, 4, 1, true, true, true, false},
        {"shared, another frame, past the length", 6, 3, 4, true, true, true, false},
        {"sole holder, written from another frame", 4, 4, 1, false, true, true, false},
        {"shared, another frame, copy-on-write off", 4, 4, 1, true, true, false, false},
        {"immutable", 4, 4, 1, false, false, true, true},
        {"immutable, past the length", 6, 3, 4, false, false, true, true},
    };
    for (const StoreCase& c : cases) {
        const StoreOutcome fast = StoreThrough(c, false, sweeper);
        const StoreOutcome general = StoreThrough(c, true, sweeper);
        // This comparison decides the case. The checks after it repeat single fields so that a
        // failure shows which one differs.
        EXPECT_TRUE(fast == general) << c.name;
        EXPECT_EQ(fast.error, general.error) << c.name;
        EXPECT_EQ(fast.copied, general.copied) << c.name;
        EXPECT_EQ(fast.length, general.length) << c.name;
        // A negative index and an immutable array leave no slot holding the new value, so the
        // element is checked only where the store was accepted.
        if (c.index >= 0 && c.index < fast.length && !c.immutable) {
            EXPECT_EQ(fast.items[static_cast<size_t>(c.index)].first, KIND_NUMBER) << c.name;
            EXPECT_EQ(fast.items[static_cast<size_t>(c.index)].second, ZVRValue(7.0).v64) << c.name;
        }
    }
    g_fGarbageCollection = savedCollection;
}

TEST_F(ArrayTest, WriteFromTheOwnerIsSeenByBothHolders) {
    int frame = 0;
    g_CurrentArrayOwner = &frame;
    ZVRValue a;
    *ARRAY_LVAL_RValue(&a, 0) = Num(1);
    ZVRValue b = a;
    sweeper.Track(a);
    *ARRAY_LVAL_RValue(&b, 0) = Num(2);
    EXPECT_EQ(a.pRefArray, b.pRefArray);
    EXPECT_EQ(a.pRefArray->m_items[0].val, 2.0);
}

TEST_F(ArrayTest, WriteFromAnotherOwnerCopiesFirstAndKeepsNestedArraysShared) {
    int frameA = 0, frameB = 0;
    g_CurrentArrayOwner = &frameA;
    ZVRValue a;
    *ARRAY_LVAL_RValue(&a, 0) = Num(1);
    ZVRValue inner;
    *ARRAY_LVAL_RValue(&inner, 0) = Num(7);
    // Element 1 and inner now hold the same nested record, which allows the check below that
    // copying the outer array does not copy the nested one.
    COPY_RValue(ARRAY_LVAL_RValue(&a, 1), &inner);
    ZVRValue b = a;
    sweeper.Track(a);
    ASSERT_EQ(a.pRefArray->m_sharingCount, 2);
    RefDynamicArrayOfRValue* original = a.pRefArray;

    g_CurrentArrayOwner = &frameB;
    *ARRAY_LVAL_RValue(&b, 0) = Num(2);
    // b now refers to a record of its own, so it is tracked separately from a.
    sweeper.Track(b);
    ASSERT_NE(b.pRefArray, original);
    EXPECT_EQ(a.pRefArray, original);
    EXPECT_EQ(a.pRefArray->m_items[0].val, 1.0);
    EXPECT_EQ(b.pRefArray->m_items[0].val, 2.0);
    EXPECT_EQ(b.pRefArray->m_owner, &frameB);
    // Leaving for its own copy takes b off the original's count, which drops from 2 to 1.
    EXPECT_EQ(original->m_sharingCount, 1);
    // Nested arrays are shared by both copies.
    EXPECT_EQ(a.pRefArray->m_items[1].pRefArray, b.pRefArray->m_items[1].pRefArray);
    // Further writes from the new owner go straight to its copy.
    RefDynamicArrayOfRValue* copy = b.pRefArray;
    *ARRAY_LVAL_RValue(&b, 0) = Num(3);
    EXPECT_EQ(b.pRefArray, copy);
}

// An element prepared for writing past the end from another frame lengthens
// only the writer's private copy: the other holder's array keeps its length.
TEST_F(ArrayTest, PreparedWritePastTheEndFromAnotherOwnerGrowsOnlyTheCopy) {
    int frameA = 0, frameB = 0;
    g_CurrentArrayOwner = &frameA;
    ZVRValue a;
    *ARRAY_LVAL_RValue(&a, 0) = Num(1);
    ZVRValue b = a;
    sweeper.Track(a);
    RefDynamicArrayOfRValue* original = a.pRefArray;

    g_CurrentArrayOwner = &frameB;
    ZVRValue element;
    // Index 3 on a one-element array needs both a copy and growth. The copy has to come first, or
    // the shared original would be lengthened.
    EXPECT_TRUE(GET_RValue(&element, &b, nullptr, 3, true, true));
    sweeper.Track(b);
    ASSERT_NE(b.pRefArray, original);
    EXPECT_EQ(a.pRefArray, original);
    EXPECT_EQ(original->m_length, 1);
    EXPECT_EQ(b.pRefArray->m_length, 4);
    EXPECT_EQ(b.pRefArray->m_items[0].val, 1.0);
    ASSERT_EQ(KIND_OF(&element), uint32_t(KIND_PTR));
    // The reference is a plain address inside the items block of the copy, so it is valid only
    // while that block stays in place.
    EXPECT_EQ(element.ptr, &b.pRefArray->m_items[3]);
    element.kind = KIND_UNDEFINED;  // a reference, not a held value
}

TEST_F(ArrayTest, SoleHolderWritesInPlaceEvenFromAnotherOwner) {
    int frameA = 0, frameB = 0;
    g_CurrentArrayOwner = &frameA;
    ZVRValue a;
    *ARRAY_LVAL_RValue(&a, 0) = Num(1);
    sweeper.Track(a);
    RefDynamicArrayOfRValue* record = a.pRefArray;
    g_CurrentArrayOwner = &frameB;
    // The current owner differs, but the sharing count is 1. No other holder could notice the
    // write, so copying would be wasted.
    ARRAY_LVAL_RValue(&a, 0);
    EXPECT_EQ(a.pRefArray, record);
}

// Arrays filled in order through the compiled element operator, over sizes
// on both sides of the store's growth steps, then read back through the
// compiled read operator with indices made the way compiled code makes them
// (a number or an int32, converted): every element in range reads as
// written, fractions truncate toward zero, and an index at or past the
// length, a negative one or one outside the 32-bit range is the read error.
TEST_F(ArrayTest, CompiledFillAndReadAcrossGrowth) {
    const int sizes[] = {1, 2, 3, 4, 5, 6, 7, 9, 10, 63, 64, 65, 66, 100, 1000, 4097};
    for (const bool int32Index : {false, true}) {
        for (const int n : sizes) {
            ZVRValue a;
            for (int k = 0; k < n; ++k) {
                ZVRValue i = int32Index ? ZVRValue::Int32(k) : ZVRValue(static_cast<double>(k));
                a(INT32_RValue(&i)) = ZVRValue(k * 2.0 + 1);
                // The element operator leaves a holder on the context stack with each store, so
                // the loop takes it off again. Otherwise the largest size would leave 4097 entries
                // behind.
                PopContextStack(1);
                ASSERT_EQ(a.pRefArray->m_length, k + 1) << n;
            }
            sweeper.Track(a);
            double sum = 0;
            for (int k = 0; k < n; ++k) {
                ZVRValue i = int32Index ? ZVRValue::Int32(k) : ZVRValue(static_cast<double>(k));
                const ZVRValue& e = a[INT32_RValue(&i)];
                ASSERT_EQ(e.kind, KIND_NUMBER) << n << " " << k;
                sum += e.val;
            }
            // The elements are the odd numbers 1, 3, 5 and so on, and the first n of them add up
            // to n squared: for n = 3, 1 + 3 + 5 = 9.
            EXPECT_EQ(sum, static_cast<double>(n) * n) << n << (int32Index ? " int32" : " number");
            const struct {
                double index;
                int element;  // -1: the read error
            } reads[] = {
                {n - 1 + 0.9, n - 1}, {-0.9, 0}, {0.5, 0},   {static_cast<double>(n), -1}, {n + 0.5, -1}, {-1.0, -1},
                {-1.5, -1},           {3e9, -1}, {-3e9, -1},
            };
            for (const auto& r : reads) {
                ZVRValue i(r.index);
                // Truncation happens here, before the bounds check: -0.9 becomes 0 and is a valid
                // read, while -1.5 becomes -1 and is refused.
                const int32_t index = INT32_RValue(&i);
                if (r.element >= 0) {
                    EXPECT_EQ(a[index].val, r.element * 2.0 + 1) << n << " at " << r.index;
                    continue;
                }
                std::string error;
                try {
                    a[index];
                } catch (const ZVKTLException& e) {
                    error = e.message();
                }
                // The message quotes the converted index and not the original number. For n = 4
                // and index 4.5 it reads request 4, maximum size 4.
                EXPECT_EQ(error, "index out of bounds request " + std::to_string(index) + " maximum size is " +
                                     std::to_string(n))
                    << n << " at " << r.index;
            }
        }
    }
}

TEST_F(ArrayTest, CompiledWritesPastTheEndAndAtFractionalIndices) {
    const bool savedCollection = g_fGarbageCollection;
    g_fGarbageCollection = true;
    const int32_t depth = g_ContextStackTop;
    const struct {
        double index;
        // For example, 2.9 writes element 2 and gives length 3, and -0.7 then overwrites element
        // 0. The rows for -1.0 and 3e9 leave the length at 66.
        int32_t length;  // after the write; 0: refused
    } writes[] = {
        {0.0, 1}, {2.9, 3}, {-0.7, 3}, {9.5, 10}, {65.0, 66}, {-1.0, 66}, {3e9, 66}, {66.0, 67},
    };
    ZVRValue a;
    for (const auto& w : writes) {
        ZVRValue i(w.index);
        const int32_t index = INT32_RValue(&i);
        a(index) = ZVRValue(w.index);
        // One entry is pushed even when the index is refused, so the caller can pop without
        // knowing whether the store succeeded.
        EXPECT_EQ(g_ContextStackTop, depth + 1) << w.index;
        PopContextStack(1);
        sweeper.Track(a);
        EXPECT_EQ(a.pRefArray->m_length, w.length) << w.index;
        if (index >= 0 && index < a.pRefArray->m_length) {
            EXPECT_EQ(a[index].val, w.index);
        }
    }
    // Elements the writes skipped read as 0.
    for (const int k : {1, 4, 8, 10, 64}) {
        EXPECT_EQ(a[k].kind, KIND_NUMBER) << k;
        EXPECT_EQ(a[k].val, 0.0) << k;
    }
    EXPECT_EQ(g_ContextStackTop, depth);
    g_fGarbageCollection = savedCollection;
}

TEST_F(ArrayTest, ReadAtLengthSetsTheOutOfRangeRecord) {
    ZVRValue a;
    ARRAY_LVAL_RValue(&a, 2);
    sweeper.Track(a);
    RValue r = Str("old");
    // The record is global and stays set after a failed access, so it is cleared first to make
    // sure this read is what sets it.
    g_fIndexOutOfRange = 0;
    EXPECT_FALSE(GET_RValue(&r, &a, nullptr, 3, false, false));
    EXPECT_EQ(g_fIndexOutOfRange, 1);
    EXPECT_EQ(g_nIndexOutOfRange1, 3);
    EXPECT_EQ(g_nIndexOutOfRange2, 0);
    // For a one-dimensional read, the first maximum is the array length and the second is -1.
    EXPECT_EQ(g_nMaxIndexRange1, 3);
    EXPECT_EQ(g_nMaxIndexRange2, -1);
    // A failed read replaces the old string with number 0, so a caller that ignores the return
    // value still gets a defined number.
    EXPECT_EQ(r.kind, KIND_NUMBER);
    EXPECT_EQ(r.val, 0.0);
    g_fIndexOutOfRange = 0;
}

TEST_F(ArrayTest, ReadsAndElementReferences) {
    ZVRValue a;
    ZVCreateString(ARRAY_LVAL_RValue(&a, 1), "e1");
    sweeper.Track(a);
    RValue r = Undef();
    EXPECT_TRUE(GET_RValue(&r, &a, nullptr, 1, false, false));
    EXPECT_STREQ(RValueStringText(&r), "e1");
    EXPECT_EQ(ARRAY_RVAL_RValue(&a, 1), &a.pRefArray->m_items[1]);
    // Reading one past the end through this function gives null without an error, unlike a value
    // that is not an array, which throws further down.
    EXPECT_EQ(ARRAY_RVAL_RValue(&a, 2), nullptr);
    // Preparing element 0 for a nested write makes it an array and hands out a reference.
    EXPECT_TRUE(GET_RValue(&r, &a, nullptr, 0, true, true));
    EXPECT_EQ(r.kind, KIND_PTR);
    EXPECT_EQ(r.flags, g_flagBitPattern);
    EXPECT_EQ(r.ptr, &a.pRefArray->m_items[0]);
    EXPECT_EQ(a.pRefArray->m_items[0].kind, KIND_ARRAY);
    // The holder of the array being prepared is noted globally, and it is that of the outer array,
    // not of the new one inside element 0.
    EXPECT_EQ(g_pArraySetContainer, a.pRefArray->m_holder);
    // Element 0 has become an array since the first call, so the root is tracked again with the
    // nested array in place.
    sweeper.Track(a);
    RValue notArray = Num(4);
    try {
        GET_RValue(&r, &notArray, nullptr, 0, false, false);
        ADD_FAILURE();
    } catch (const ZVKTLException& e) {
        EXPECT_EQ(e.message(), "trying to index a variable which is not an array");
    }
    RValue unset = Kind(KIND_UNSET);
    EXPECT_THROW(ARRAY_RVAL_RValue(&unset, 0), ZVKTLException);
}

TEST_F(ArrayTest, SetStoresAndGrows) {
    ZVRValue c;
    RValue x = Str("x");
    SET_RValue(&c, &x, nullptr, 3);
    sweeper.Track(c);
    ASSERT_EQ(c.kind, KIND_ARRAY);
    EXPECT_EQ(c.pRefArray->m_length, 4);
    EXPECT_STREQ(RValueStringText(&c.pRefArray->m_items[3]), "x");
    // The string is shared, not duplicated: one reference is x, the other is element 3.
    EXPECT_EQ(x.pRefString->m_refCount, 2);
    RValue n = Num(1);
    SET_RValue(&c, &n, nullptr, -1);
    // A negative index does not throw here. The store is skipped and the index is left in the
    // out-of-range record.
    EXPECT_EQ(g_fIndexOutOfRange, 1);
    EXPECT_EQ(g_nIndexOutOfRange1, -1);
    g_fIndexOutOfRange = 0;
    FREE_RValue(&x);
}

TEST_F(ArrayTest, StoreOfAnElementIntoAGrowingSlotOfTheSameArray) {
    ZVRValue c;
    for (int i = 0; i < 4; ++i) *ARRAY_LVAL_RValue(&c, i) = Num(i + 10);
    sweeper.Track(c);
    // Element 2 is stored at index 100, which moves the items block.
    SET_RValue(&c, &c.pRefArray->m_items[2], nullptr, 100);
    EXPECT_EQ(c.pRefArray->m_items[100].val, 12.0);
}

// An immutable array is never written, also when errors are suppressed and
// the report does not end the call: the error is noted and the array, which
// its other holders rely on, stays as it was (every write path alike).
TEST_F(ArrayTest, ImmutableArrayRefusesWrites) {
    ZVRValue c;
    *ARRAY_LVAL_RValue(&c, 0) = Num(1);
    sweeper.Track(c);
    // A second holder makes a wrongly made copy visible, since c would then no longer point to the
    // same record as other.
    ZVRValue other = c;
    c.pRefArray->m_flags |= ARRAY_FLAG_IMMUTABLE;
    EXPECT_THROW(ARRAY_LVAL_RValue(&c, 0), ZVKTLException);
    // With errors suppressed, the report returns to the caller. The write paths must then stop by
    // themselves instead of relying on the exception.
    g_fSuppressErrors = 1;
    RValue n = Num(5);
    const struct {
        const char* path;
        std::function<void()> write;
    } writes[] = {
        {"SET_RValue inside", [&] { SET_RValue(&c, &n, nullptr, 0); }},
        {"SET_RValue past the end", [&] { SET_RValue(&c, &n, nullptr, 2); }},
        {"SET_RValue_Array", [&] { SET_RValue_Array(&c, &n, nullptr, 0); }},
        {"element for writing", [&] { EXPECT_EQ(ARRAY_LVAL_RValue(&c, 3), nullptr); }},
        {"compiled store",
         [&] {
             // The depth is put back by hand because the operator may push a holder although the
             // store is refused.
             const int32_t depth = g_ContextStackTop;
             c(0) = ZVRValue(9.0);
             g_ContextStackTop = depth;
         }},
    };
    for (const auto& w : writes) {
        // The flag is cleared before each path, so an error noted by the previous one cannot make
        // this check pass.
        Code_Error_Occured = 0;
        w.write();
        EXPECT_EQ(Code_Error_Occured, 1) << w.path;
        EXPECT_EQ(c.pRefArray, other.pRefArray) << w.path;
        EXPECT_EQ(c.pRefArray->m_length, 1) << w.path;
        EXPECT_EQ(c.pRefArray->m_items[0].val, 1.0) << w.path;
    }
    g_fSuppressErrors = 0;
    Code_Error_Occured = 0;
}

TEST_F(ArrayTest, DeepCopyCopiesOneLevel) {
    ZVRValue a, inner;
    *ARRAY_LVAL_RValue(&inner, 0) = Num(1);
    COPY_RValue(ARRAY_LVAL_RValue(&a, 0), &inner);
    sweeper.Track(a);
    RValue d = Undef();
    DEEP_COPY_RValue(&d, &a);
    sweeper.Track(d);
    EXPECT_NE(d.pRefArray, a.pRefArray);
    // Only the outer array is new. Its first element still refers to the same nested record as
    // inner, so a change made there in place shows in both.
    EXPECT_EQ(d.pRefArray->m_items[0].pRefArray, inner.pRefArray);
    FREE_RValue(&d);
}

TEST_F(ArrayTest, CopyOfARangeStaysInsideTheSource) {
    ZVRValue a;
    for (int i = 0; i < 3; ++i) *ARRAY_LVAL_RValue(&a, i) = Num(i);
    sweeper.Track(a);
    // Copying starts at index 1 with no limit on the count. The source has three elements, so the
    // copy is cut to two, holding 1 and 2.
    RefDynamicArrayOfRValue* c = CopyRefArrayAndUnref(a.pRefArray, nullptr, 1, ARRAY_COPY_ALL);
    // The function returns a bare record, so a value is built around it to have something to
    // track.
    RValue holder = Kind(KIND_ARRAY);
    holder.pRefArray = c;
    sweeper.Track(holder);
    EXPECT_EQ(c->m_length, 2);
    EXPECT_EQ(c->m_items[0].val, 1.0);
    EXPECT_EQ(CopyRefArrayAndUnref(nullptr, nullptr, 0, 1), nullptr);
}

}  // namespace

#include <memory>

namespace {

// The accessors are plain functions with a fixed signature, so they report what they received
// through these globals.
RValue g_setValue;
int64_t g_setIndex = 0;
CInstance* g_propertySelf = nullptr;

ZVRValue& PropGet(CInstance* self, CInstance*, ZVRValue& result, int argc, ZVRValue** args) {
    g_propertySelf = self;
    // The index arrives as a raw 64-bit integer in the first argument. Adding 40 lets the test
    // read it back from the result, and a wrong argument count would give -60.
    result = ZVRValue(40.0 + static_cast<double>(argc == 1 ? args[0]->v64 : -100));
    return result;
}

ZVRValue& PropSet(CInstance* self, CInstance*, ZVRValue& result, int argc, ZVRValue** args) {
    g_propertySelf = self;
    if (argc == 1) {
        g_setValue = *args[0];
        // The setter receives the value first and the index second, although argc is 1 and counts
        // only the value.
        g_setIndex = args[1]->v64;
    }
    return result;
}

TEST(Property, GetterAndSetterRunOnTheOwnerOrSelf) {
    ZVObjectBase owner(0, KIND_UNSET), self(0, KIND_UNSET);
    RValue p = Undef();
    RValue_AssignProperty(&p, &owner, PropGet, PropSet);
    // Collectable: the collector run after each test frees it.
    ZVObjectBase* prop = p.pObj;
    EXPECT_EQ(prop->m_kind, OBJECT_KIND_PROPERTY);
    EXPECT_STREQ(prop->m_className, "Property");

    RValue r = Undef();
    EXPECT_TRUE(GET_RValue(&r, &p, &self, ARRAY_INDEX_NONE, false, false));
    EXPECT_EQ(r.val, 40.0 + ARRAY_INDEX_NONE);
    // Both objects were available, and the bound owner took precedence over the self passed by the
    // caller.
    EXPECT_EQ(g_propertySelf, reinterpret_cast<CInstance*>(&owner));
    RValue x = Num(7);
    SET_RValue(&p, &x, &self, ARRAY_INDEX_NONE);
    EXPECT_EQ(g_setValue.val, 7.0);
    EXPECT_EQ(g_setIndex, ARRAY_INDEX_NONE);

    // An unbound property runs on the caller's self.
    RValue q = Undef();
    RValue_AssignProperty(&q, nullptr, PropGet, nullptr);

    GET_RValue(&r, &q, &self, ARRAY_INDEX_NONE, false, false);
    EXPECT_EQ(g_propertySelf, reinterpret_cast<CInstance*>(&self));
    try {
        // This property was made without a setter, so storing to it is an error and not a silent
        // no-op.
        SET_RValue(&q, &x, &self, ARRAY_INDEX_NONE);
        ADD_FAILURE();
    } catch (const ZVKTLException& e) {
        EXPECT_EQ(e.message(), "Unable to set property");
    }
    try {
        // With neither a bound owner nor a self, there is no object to run the getter on, so the
        // call ends in an error.
        GET_RValue(&r, &q, nullptr, ARRAY_INDEX_NONE, false, false);
        ADD_FAILURE();
    } catch (const ZVKTLException& e) {
        EXPECT_EQ(e.message(), "Dynamically bound property called with NULL self");
    }
    // A shared prototype never runs the getter.
    ZVObjectBase proto(0, KIND_UNSET);
    proto.m_kind = OBJECT_KIND_PROTOTYPE;
    RValue onProto = Undef();
    RValue_AssignProperty(&onProto, &proto, PropGet, PropSet);
    RValue kept = Num(-1);
    GET_RValue(&kept, &onProto, nullptr, ARRAY_INDEX_NONE, false, false);
    // The result variable is left untouched, so the earlier -1 is still there. Had the getter run,
    // it would have been overwritten.
    EXPECT_EQ(kept.val, -1.0);
}

}  // namespace

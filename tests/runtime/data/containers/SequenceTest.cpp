// Stacks, queues and lists: growth, queue compaction, the list operations and
// their index errors, search, sort, shuffle and copies.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "runtime/core/support/Random.h"
#include "runtime/core/values/ValueCompare.h"
#include "runtime/data/containers/DsGrid.h"
#include "runtime/data/containers/DsList.h"
#include "runtime/data/containers/DsQueue.h"
#include "runtime/data/containers/DsStack.h"
#include "tests/runtime/data/containers/ContainerTestSupport.h"

using namespace containers_test;

namespace {

// Reads `val` without looking at the kind, so it suits only lists that hold nothing but numbers.
std::vector<double> Numbers(CDS_List& list) {
    std::vector<double> out;
    for (int i = 0; i < list.Size(); ++i) out.push_back(list.GetValue(i)->val);
    return out;
}

// The list comes from `new` and belongs to the caller, so each test that uses it has to delete it.
CDS_List* ListOf(std::initializer_list<double> items) {
    auto* list = new CDS_List();
    for (double d : items) {
        Value v = Num(d);
        list->Add(&v);
    }
    return list;
}

// What a pop or a dequeue hands out; undefined when there was nothing.
Value Popped(CDS_Stack& stack) {
    Value out;
    stack.Pop(&out);
    return out;
}

Value Dequeued(CDS_Queue& queue) {
    Value out;
    queue.Dequeue(&out);
    return out;
}

TEST(Stack, GrowsBySixteenAndPopsFromTheTop) {
    CDS_Stack stack;
    Value untouched = Num(7);
    // An empty stack reports false and must not write to the output: the 7 put there beforehand
    // has to survive.
    EXPECT_FALSE(stack.Pop(&untouched));
    EXPECT_EQ(untouched.val, 7);
    EXPECT_EQ(stack.Top(), nullptr);
    // Pushes 0 to 16. The first 16 fill the initial capacity, and the 17th forces the step from 16
    // to 32.
    for (int i = 0; i < 17; ++i) {
        Value v = Num(i);
        stack.Push(&v);
    }
    EXPECT_EQ(stack.m_Capacity, 32);
    EXPECT_EQ(stack.Size(), 17);
    EXPECT_EQ(stack.Top()->val, 16);
    EXPECT_EQ(Popped(stack).val, 16);
    EXPECT_EQ(Popped(stack).val, 15);
    EXPECT_EQ(stack.Size(), 15);

    // A popped string is the taker's: the stack's spent slot keeps nothing.
    CDS_Stack texts;
    Value s = Str("popped");
    texts.Push(&s);
    Value copy = Popped(texts);
    EXPECT_EQ(Text(&copy), "popped");
    // Slot 0 is now past the count, so it is read straight from storage. The number kind shows
    // that the pop reset the slot instead of leaving a second reference to the string there.
    EXPECT_EQ(texts.m_pItems[0].kind, KIND_NUMBER);
    Value other = Str("next");
    texts.Push(&other);
    EXPECT_EQ(Text(texts.Top()), "next");
}

TEST(Stack, AssignCopiesEverySlot) {
    CDS_Stack source, copy;
    Value a = Str("a"), b = Arr({1});
    source.Push(&a);
    source.Push(&b);
    Value old = Num(9);
    // Twenty pushes bring the destination to 32 slots. The capacity of 16 checked after the copy
    // therefore shows that it follows the source and does not keep the larger block size.
    for (int i = 0; i < 20; ++i) copy.Push(&old);
    copy.Assign(&source);
    EXPECT_EQ(copy.Size(), 2);
    EXPECT_EQ(copy.m_Capacity, 16);
    // The same array pointer on both sides means the copy shares the array and does not clone its
    // elements. The destination also needs a proxy of its own, although no array was ever pushed
    // onto it directly.
    EXPECT_EQ(copy.Top()->pRefArray, b.pRefArray);
    EXPECT_NE(copy.m_pProxy, nullptr);
    // Copying a stack onto itself must leave both items in place, so the destination cannot be
    // emptied before the source is read.
    copy.Assign(&copy);
    EXPECT_EQ(copy.Size(), 2);
    copy.Clear();
    EXPECT_EQ(copy.Size(), 0);
    EXPECT_EQ(copy.m_Capacity, 0);
    EXPECT_EQ(copy.m_pProxy, nullptr);
}

TEST(Queue, CompactsOnlyPastTheThreshold) {
    // With 15 removals the head stays below 16. With 20, the last removal starts at head 19, which
    // passes 16 but not half of the tail, 40 / 2 = 20. Neither case compacts, because the head is
    // tested as it stood before the removal.
    for (int given : {15, 20}) {
        CDS_Queue queue;
        for (int i = 0; i < 40; ++i) {
            Value v = Num(i);
            queue.Enqueue(&v);
        }
        for (int i = 0; i < given; ++i) EXPECT_EQ(Dequeued(queue).val, i);
        EXPECT_EQ(queue.m_Head, given);  // not compacted yet
        EXPECT_EQ(queue.m_Tail, 40);
        if (given == 20) {
            // The 21st removal: head 20 is at least 16 and at least 40 / 2.
            EXPECT_EQ(Dequeued(queue).val, 20);
            EXPECT_EQ(queue.m_Head, 0);
            // Of 40 values 21 are gone, so 21 to 39 remain: 19 items moved to slots 0 to 18, with
            // the tail one past the last.
            EXPECT_EQ(queue.m_Tail, 19);
            EXPECT_EQ(queue.Head()->val, 21);
            EXPECT_EQ(queue.Tail()->val, 39);
            EXPECT_EQ(queue.Size(), 19);
        }
    }
}

TEST(Queue, StringsSurviveCompactionAndClear) {
    CDS_Queue queue;
    // Forty strings take the loop below through a compaction. Strings hold references, so one lost
    // or released twice by the move would show up here where plain numbers would not.
    for (int i = 0; i < 40; ++i) {
        Value v = Str(std::to_string(i).c_str());
        queue.Enqueue(&v);
    }
    std::vector<std::string> out;
    while (!queue.Empty()) {
        const Value v = Dequeued(queue);
        out.push_back(Text(&v));
    }
    EXPECT_EQ(out.size(), 40u);
    EXPECT_EQ(out.back(), "39");
    EXPECT_FALSE(queue.Dequeue(nullptr));
    EXPECT_EQ(queue.Head(), nullptr);
    EXPECT_EQ(queue.Tail(), nullptr);

    Value v = Str("x");
    queue.Enqueue(&v);
    queue.Clear();
    // Clearing sets the capacity to 0 but keeps the block, so a non-null `m_pItems` says nothing
    // about usable slots. The next enqueue has to grow from 0 to 16 again.
    EXPECT_EQ(queue.m_Capacity, 0);
    EXPECT_NE(queue.m_pItems, nullptr);  // the block stays
    queue.Enqueue(&v);
    EXPECT_EQ(queue.m_Capacity, 16);
    EXPECT_EQ(Text(queue.Head()), "x");

    CDS_Queue copy;
    copy.Assign(&queue);
    EXPECT_EQ(copy.Size(), 1);
    EXPECT_EQ(copy.m_Capacity, 16);
    EXPECT_EQ(Text(copy.Head()), "x");
}

// A copy from no queue or list empties the destination (no assertion: the
// stack alone asserts).
TEST(Sequence, CopyFromNothingClears) {
    Value v = Str("x");
    // Both containers hold an item first, so that being empty afterwards can only come from the
    // assignment.
    CDS_Queue queue;
    queue.Enqueue(&v);
    queue.Assign(nullptr);
    EXPECT_TRUE(queue.Empty());
    CDS_List list;
    list.Add(&v);
    list.Assign(nullptr);
    EXPECT_EQ(list.Size(), 0);
}

TEST(List, GrowthRules) {
    CDS_List list;
    Value v = Num(1);
    list.Add(&v);
    EXPECT_EQ(list.m_Capacity, 16);
    for (int i = 1; i < 16; ++i) list.Add(&v);
    list.Add(&v);
    EXPECT_EQ(list.m_Capacity, 32);
    // Large lists grow by an eighth of their capacity.
    CDS_List big;
    for (int i = 0; i < 200; ++i) big.Add(&v);
    // 16, 32, ... 144 by 16; then by capacity / 8 once that is 17 or more: 162, 182, 204.
    EXPECT_EQ(big.m_Capacity, 204);
}

TEST(List, SetInsertReplaceAndDelete) {
    CDS_List list;
    Value x = Str("x"), slot;
    // Setting index 5 of an empty list fills 0 to 4 with the number 0. The third argument receives
    // what the slot held before, here the same 0 and not an undefined value.
    list.Set(5, &x, &slot);
    EXPECT_EQ(list.Size(), 6);
    EXPECT_EQ(slot.kind, KIND_NUMBER);
    EXPECT_EQ(slot.val, 0);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(list.GetValue(i)->kind, KIND_NUMBER);
        EXPECT_EQ(list.GetValue(i)->val, 0);
    }
    Value y = Str("y");
    list.Set(5, &y, &slot);
    EXPECT_EQ(Text(&slot), "x");
    // A negative index raises an error before the list changes, so the size stays at 6.
    EXPECT_EQ(ErrorOf([&] { list.Set(-1, &y); }), "DS_LIST index is negative (-1)\n");
    EXPECT_EQ(list.Size(), 6);

    Value end = Num(7);
    list.Insert(6, &end);  // at the count: appends
    EXPECT_EQ(list.Size(), 7);
    list.Insert(8, &end);  // past it: nothing
    list.Insert(-1, &end);
    EXPECT_EQ(list.Size(), 7);
    // Everything moves up by one: the 7 appended at index 6 is found at index 7 afterwards.
    list.Insert(0, &y);
    EXPECT_EQ(Text(list.GetValue(0)), "y");
    EXPECT_EQ(list.GetValue(1)->val, 0);
    EXPECT_EQ(list.GetValue(7)->val, 7);

    list.Delete(0);
    list.Delete(7);  // outside
    EXPECT_EQ(list.Size(), 7);
    EXPECT_EQ(list.GetValue(0)->val, 0);
    EXPECT_EQ(list.GetValue(7), nullptr);
    EXPECT_EQ(list.GetValue(-1), nullptr);

    CDS_List three;
    for (int i = 0; i < 3; ++i) three.Add(&end);
    // Unlike `Set`, `Replace` never extends the list. Index 3 equals the count and is refused as
    // well, although `Insert` accepts that position.
    EXPECT_EQ(ErrorOf([&] { three.Replace(7, &y); }),
              "ds_list_replace :: Trying to access an out-of-bounds index [| 7]");
    EXPECT_EQ(ErrorOf([&] { three.Replace(3, &y); }),
              "ds_list_replace :: Trying to access an out-of-bounds index [| 3]");
    three.Replace(2, &y);
    EXPECT_EQ(Text(three.GetValue(2)), "y");
}

TEST(List, FindSortAndShuffle) {
    // The second item differs from 1 by a billionth and is still found at index 1, so the search
    // compares with a tolerance and not bit for bit.
    CDS_List* list = ListOf({2, 1.000000001, 3});
    Value one = Num(1);
    EXPECT_EQ(list->Find(&one), 1);
    Value four = Num(4);
    EXPECT_EQ(list->Find(&four), -1);
    delete list;

    for (bool ascending : {true, false}) {
        CDS_List* sorted = ListOf({3, 1, 2, 5, 4});
        sorted->Sort(ascending);
        std::vector<double> expected{1, 2, 3, 4, 5};
        if (!ascending) std::reverse(expected.begin(), expected.end());
        EXPECT_EQ(Numbers(*sorted), expected);
        delete sorted;
    }

    // Mixed kinds with unordered pairs still sort without harm.
    CDS_List mixed;
    // `u` stays undefined, so it has no natural order against the strings and the number. Only the
    // item count is checked, since no particular order is promised.
    Value s = Str("b"), u, n = Num(2), a = Str("a");
    for (const RValue* v : {static_cast<const RValue*>(&s), static_cast<const RValue*>(&u),
                            static_cast<const RValue*>(&n), static_cast<const RValue*>(&a)})
        mixed.Add(v);
    mixed.Sort(true);
    EXPECT_EQ(mixed.Size(), 4);

    // A comparison that raises inside the sort comes out after it.
    CDS_List unsetList;
    RValue unset{};
    unset.kind = KIND_UNSET;
    unsetList.Add(&unset);
    // A second item is needed, because sorting a single one would compare nothing and raise no
    // error.
    unsetList.Add(&n);
    EXPECT_EQ(ErrorOf([&] { unsetList.Sort(true); }), "Cannot compare unset variables");

    // A seed reproduces the shuffle; the values stay the same set.
    std::vector<double> first;
    for (int run = 0; run < 2; ++run) {
        CDS_List* shuffled = ListOf({1, 2, 3, 4, 5, 6, 7, 8});
        // Seeding inside the loop restarts the random sequence for each run. Seeded once before
        // it, the second shuffle would carry on from the first and could give another order.
        InitRandom(1234);
        shuffled->Shuffle();
        std::vector<double> got = Numbers(*shuffled);
        if (run == 0) first = got;
        EXPECT_EQ(got, first);
        // Sorting comes after `first` was saved and compared, since it destroys the shuffled
        // order.
        std::sort(got.begin(), got.end());
        EXPECT_EQ(got, (std::vector<double>{1, 2, 3, 4, 5, 6, 7, 8}));
        delete shuffled;
    }
    CDS_List empty;
    empty.Shuffle();
    EXPECT_EQ(empty.Size(), 0);
}

TEST(List, ProxyFollowsCollectableValues) {
    CDS_List list;
    Value n = Num(1), array = Arr({1});
    list.Add(&n);
    EXPECT_EQ(list.m_pProxy, nullptr);
    list.Add(&array);
    ASSERT_NE(list.m_pProxy, nullptr);
    EXPECT_EQ(list.m_pProxy->m_dsKind, 2);
    list.Clear();
    EXPECT_EQ(list.m_pProxy, nullptr);
    // `Insert` is a separate way into the list and must create the proxy too, here after the clear
    // has dropped the earlier one.
    list.Insert(0, &array);
    EXPECT_NE(list.m_pProxy, nullptr);
}

}  // namespace

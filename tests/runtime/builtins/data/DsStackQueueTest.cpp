// The stack, queue and priority built-ins: order of the values, empty
// containers, destroyed handles and the text forms.
#include <string>
#include <vector>

#include "runtime/builtins/data/DataStructureFunctions.h"
#include "runtime/core/values/ZVRValue.h"
#include "runtime/data/Stream.h"
#include "runtime/data/containers/DsQueue.h"
#include "runtime/data/containers/DsTables.h"
#include "runtime/data/containers/DsText.h"
#include "tests/runtime/builtins/data/DataStructureFixture.h"

namespace {

using namespace builtincall;

using DsStackQueue = DataStructureTest;

TEST_F(DsStackQueue, StackPopsLastPushedFirst) {
    const RValue s = Create("ds_stack_create", DS_TAG_STACK);
    Do("ds_stack_push", {s, Num(1), Num(2), Num(3)});
    Do("ds_stack_push", {s});
    EXPECT_EQ(NumOf("ds_stack_size", {s}), 3);
    EXPECT_EQ(NumOf("ds_stack_top", {s}), 3);
    EXPECT_EQ(NumOf("ds_stack_pop", {s}), 3);
    EXPECT_EQ(NumOf("ds_stack_pop", {s}), 2);
    const RValue t = Create("ds_stack_create", DS_TAG_STACK);
    Do("ds_stack_copy", {t, s});
    EXPECT_EQ(NumOf("ds_stack_pop", {t}), 1);
    RValue empty = Run("ds_stack_pop", {t});
    EXPECT_EQ(KIND_OF(&empty), KIND_UNDEFINED);
    EXPECT_EQ(NumOf("ds_stack_empty", {t}), 1);

    ZVRValue direct;
    ZVKTL_ds_stack_create(direct);
    ZVRValue a, b;
    a.kind = b.kind = KIND_NUMBER;
    a.val = 8;
    b.val = 9;
    ZVRValue* values[3] = {&direct, &a, &b};
    ZVKTL_ds_stack_push(3, values);
    EXPECT_EQ(NumOf("ds_stack_pop", {direct}), 9);

    Do("ds_stack_destroy", {t});
    EXPECT_NE(ErrorOf(Named("ds_stack_destroy"), {t}), "");
    EXPECT_NE(ErrorOf(Named("ds_stack_copy"), {s, t}), "");
}

TEST_F(DsStackQueue, QueueKeepsArrivalOrderAndAgreesWithTheHelpers) {
    const RValue q = Create("ds_queue_create", DS_TAG_QUEUE);
    Do("ds_queue_enqueue", {q, Str("a"), Str("b")});
    EXPECT_EQ(TextFrom("ds_queue_head", {q}), "a");
    EXPECT_EQ(TextFrom("ds_queue_tail", {q}), "b");
    const int slot = int32_t(uint32_t(q.v64));
    EXPECT_EQ(DsQueueSize(slot), 2);
    RValue first = Undef();
    DsQueueDequeue(slot, &first);
    EXPECT_STREQ(RValueStringText(&first), "a");
    FREE_RValue(&first);
    EXPECT_EQ(TextFrom("ds_queue_dequeue", {q}), "b");
    RValue none = Run("ds_queue_dequeue", {q});
    EXPECT_EQ(KIND_OF(&none), KIND_UNDEFINED);

    Do("ds_queue_enqueue", {q, Num(4), Num(5)});
    const std::string text = TextFrom("ds_queue_write", {q});
    const RValue back = Create("ds_queue_create", DS_TAG_QUEUE);
    // 0.7 is 0 as an integer: the current text form is read.
    Do("ds_queue_read", {back, Str(text.c_str()), Num(0.7)});
    EXPECT_EQ(NumOf("ds_queue_size", {back}), 2);
    EXPECT_EQ(NumOf("ds_queue_head", {back}), 4);
}

// Pop and dequeue hand the value over: the result is the array's only
// holder, the container keeps no share of it.
TEST_F(DsStackQueue, PopAndDequeueLeaveNoShareBehind) {
    const RValue s = Create("ds_stack_create", DS_TAG_STACK);
    const RValue q = Create("ds_queue_create", DS_TAG_QUEUE);
    for (const char* family : {"stack", "queue"}) {
        SCOPED_TRACE(family);
        const bool stack = family[0] == 's';
        RValue a = Array({Num(1)});
        RefDynamicArrayOfRValue* record = a.pRefArray;
        Do(stack ? "ds_stack_push" : "ds_queue_enqueue", {stack ? s : q, a});
        EXPECT_EQ(record->m_sharingCount, 1);  // the container's share alone
        RValue out = Run(stack ? "ds_stack_pop" : "ds_queue_dequeue", {stack ? s : q});
        ASSERT_EQ(out.pRefArray, record);
        EXPECT_EQ(record->m_sharingCount, 1);
        FREE_RValue(&out);
    }
}

TEST_F(DsStackQueue, PriorityQueueOrdersByPriority) {
    const RValue p = Create("ds_priority_create", DS_TAG_PRIORITY);
    EXPECT_EQ(NumOf("ds_priority_delete_min", {p}), 0);
    RValue none = Run("ds_priority_find_max", {p});
    EXPECT_EQ(KIND_OF(&none), KIND_UNDEFINED);
    Do("ds_priority_add", {p, Str("low"), Num(1)});
    Do("ds_priority_add", {p, Str("mid"), Num(5)});
    Do("ds_priority_add", {p, Str("high"), Num(9)});
    EXPECT_EQ(TextFrom("ds_priority_find_min", {p}), "low");
    EXPECT_EQ(TextFrom("ds_priority_find_max", {p}), "high");
    Do("ds_priority_change_priority", {p, Str("mid"), Num(20)});
    EXPECT_EQ(NumOf("ds_priority_find_priority", {p, Str("mid")}), 20);
    EXPECT_EQ(TextFrom("ds_priority_delete_max", {p}), "mid");
    Do("ds_priority_delete_value", {p, Str("low")});
    EXPECT_EQ(NumOf("ds_priority_size", {p}), 1);
    EXPECT_EQ(TextFrom("ds_priority_delete_min", {p}), "high");
    EXPECT_EQ(NumOf("ds_priority_empty", {p}), 1);
    Do("ds_priority_destroy", {p});
    EXPECT_NE(ErrorOf(Named("ds_priority_size"), {p}), "");
}

// A text whose records are the number 4 in the current layout, or the text
// "hi" in the legacy one (kind word, real, then a text the legacy layout
// always takes). Read in the other layout, neither gives the value back, so
// the value shows which layout the read chose.
std::string TextWithOneRecord(int version, bool priority, bool legacy) {
    CStream s(0);
    s.WriteInteger(version);
    if (priority) {
        s.WriteInteger(1);
    } else {
        s.WriteInteger(1);  // tail
        s.WriteInteger(0);  // head
        s.WriteInteger(1);  // capacity
    }
    for (int record = 0; record < (priority ? 2 : 1); ++record) {
        s.WriteInteger(0);
        s.WriteReal(4);
        if (legacy) s.WriteString("hi");
    }
    const char* text = DsEncodeText(&s);
    std::string out = text ? text : "";
    MemoryManager::Free(const_cast<char*>(text));
    return out;
}

TEST_F(DsStackQueue, LegacyFlagIsAnIntegerForQueuesAndABooleanForPriorities) {
    struct Case {
        const char* create;
        const char* read;
        const char* peek;
        uint32_t tag;
        int version;
        double flag;
        bool legacy;
    };
    const Case cases[] = {
        {"ds_queue_create", "ds_queue_read", "ds_queue_head", DS_TAG_QUEUE, 203, 0.7, false},
        {"ds_queue_create", "ds_queue_read", "ds_queue_head", DS_TAG_QUEUE, 203, 1, true},
        {"ds_priority_create", "ds_priority_read", "ds_priority_find_min", DS_TAG_PRIORITY, 503, 0.7, true},
        {"ds_priority_create", "ds_priority_read", "ds_priority_find_min", DS_TAG_PRIORITY, 503, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.read) + " flag " + std::to_string(c.flag));
        const RValue target = Create(c.create, c.tag);
        const std::string text = TextWithOneRecord(c.version, c.tag == DS_TAG_PRIORITY, c.legacy);
        Do(c.read, {target, Str(text.c_str()), Num(c.flag)});
        RValue v = Run(c.peek, {target});
        if (c.legacy) {
            ASSERT_EQ(KIND_OF(&v), KIND_STRING);
            EXPECT_STREQ(RValueStringText(&v), "hi");
        } else {
            ASSERT_EQ(KIND_OF(&v), KIND_NUMBER);
            EXPECT_EQ(v.val, 4);
        }
        FREE_RValue(&v);
    }
}

}  // namespace

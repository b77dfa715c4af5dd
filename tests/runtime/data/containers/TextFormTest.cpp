// The containers' text form: the record layouts each kind writes, the older
// layouts and the legacy flag on reading, and texts that must be refused.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "runtime/data/Stream.h"
#include "runtime/data/containers/DsList.h"
#include "runtime/data/containers/DsMap.h"
#include "runtime/data/containers/DsQueue.h"
#include "runtime/data/containers/DsStack.h"
#include "runtime/data/containers/DsText.h"
#include "tests/runtime/data/containers/ContainerTestSupport.h"

using namespace containers_test;

namespace {
namespace TextFormTestLocal {

// Hexadecimal builders of the byte stream.
std::string H32(int32_t v) {
    std::string s;
    for (int i = 0; i < 4; ++i) {
        const uint8_t b = uint8_t(uint32_t(v) >> (8 * i));
        s += IntToHex(b >> 4);
        s += IntToHex(b);
    }
    return s;
}
std::string H64(int64_t v) { return H32(int32_t(v)) + H32(int32_t(v >> 32)); }
std::string HReal(double d) {
    int64_t bits;
    std::memcpy(&bits, &d, sizeof bits);
    return H64(bits);
}
std::string HText(const std::string& t) {
    std::string s = H32(int32_t(t.size()));
    for (unsigned char c : t) {
        s += IntToHex(c >> 4);
        s += IntToHex(c);
    }
    return s;
}
std::string RNum(double d) { return H32(0) + HReal(d); }

template <typename C>
std::string Write(C& c) {
    const char* text = nullptr;
    c.WriteToString(text);
    return Take(text);
}

TEST(TextForm, ListRecordsOfEveryKind) {
    CDS_List list;
    EXPECT_EQ(Write(list), "2F01000000000000");
    Value one = Num(1), ab = Str("ab");
    list.Add(&one);
    list.Add(&ab);
    EXPECT_EQ(Write(list), "2F0100000200000000000000000000000000F03F01000000020000006162");

    CDS_List all;
    Value i32 = I32(-7), i64 = I64(int64_t{1} << 40), yes = Bool(true), undefined, array = Arr({1, 2});
    Value marked = Marked(5, 0x40000000u);
    Value noText;
    noText.kind = KIND_STRING;
    noText.pRefString = nullptr;
    RValue ref{};
    ref.kind = KIND_REF;
    ref.v64 = (int64_t{0x2000002} << 32) | 9;
    for (const RValue* v :
         {static_cast<const RValue*>(&i32), static_cast<const RValue*>(&i64), static_cast<const RValue*>(&yes),
          static_cast<const RValue*>(&undefined), static_cast<const RValue*>(&array),
          static_cast<const RValue*>(&marked), static_cast<const RValue*>(&noText), static_cast<const RValue*>(&ref)})
        all.Add(v);
    const std::string expected = H32(303) + H32(8) + H32(7) + H32(-7) + H32(10) + H64(int64_t{1} << 40) + H32(13) +
                                 HReal(1) + H32(5) + H32(2) + H32(2) + RNum(1) + RNum(2) +
                                 RNum(5) /* the mark is dropped */ + H32(1) + H32(0) + H32(15) +
                                 H64((int64_t{0x2000002} << 32) | 9);
    const std::string text = Write(all);
    EXPECT_EQ(text, expected);

    CDS_List back;
    ASSERT_TRUE(back.ReadFromString(text.c_str()));
    ASSERT_EQ(back.Size(), 8);
    EXPECT_EQ(back.GetValue(0)->kind, KIND_INT32);
    EXPECT_EQ(back.GetValue(0)->v32, -7);
    EXPECT_EQ(back.GetValue(1)->v64, int64_t{1} << 40);
    EXPECT_EQ(back.GetValue(2)->kind, KIND_BOOL);
    EXPECT_EQ(back.GetValue(3)->kind, KIND_UNDEFINED);
    ASSERT_EQ(back.GetValue(4)->kind, KIND_ARRAY);
    EXPECT_EQ(back.GetValue(4)->pRefArray->m_length, 2);
    EXPECT_EQ(back.GetValue(5)->kind, KIND_NUMBER);  // no mark after reading
    EXPECT_EQ(back.GetValue(6)->kind, KIND_STRING);
    EXPECT_EQ(Text(back.GetValue(6)), "");
    EXPECT_EQ(back.GetValue(7)->v64, ref.v64);
    EXPECT_EQ(Write(back), Write(all));
}

TEST(TextForm, UnsupportedKindsReadAsUndefined) {
    CDS_List list;
    RValue vec{};
    vec.kind = KIND_VEC3;
    list.Add(&vec);
    const std::string text = Write(list);
    EXPECT_EQ(text, H32(303) + H32(1) + H32(4));
    CDS_List back;
    ASSERT_TRUE(back.ReadFromString(text.c_str()));
    EXPECT_EQ(back.GetValue(0)->kind, KIND_UNDEFINED);
}

TEST(TextForm, StackQueueAndMapRoundTrips) {
    CDS_Stack stack;
    Value a = Str("a"), b = Num(2), c = Arr({3});
    stack.Push(&a);
    stack.Push(&b);
    stack.Push(&c);
    const std::string stackText = Write(stack);
    EXPECT_EQ(stackText.substr(0, 16), H32(103) + H32(3));
    EXPECT_EQ(stackText.substr(16, 8), H32(1));  // the bottom first
    CDS_Stack stackBack;
    ASSERT_TRUE(stackBack.ReadFromString(stackText.c_str()));
    EXPECT_EQ(stackBack.Size(), 3);
    EXPECT_EQ(stackBack.Top()->kind, KIND_ARRAY);
    EXPECT_NE(stackBack.m_pProxy, nullptr);        // it holds an array
    EXPECT_EQ(Text(&stackBack.m_pItems[0]), "a");  // the bottom

    // A queue writes every storage slot and reads back head, tail and capacity.
    CDS_Queue queue;
    Value x = Num(1), y = Num(2), z = Num(3);
    queue.Enqueue(&x);
    queue.Enqueue(&y);
    queue.Enqueue(&z);
    queue.Dequeue(nullptr);
    ASSERT_EQ(queue.m_Capacity, 16);
    const std::string queueText = Write(queue);
    EXPECT_EQ(queueText.substr(0, 32), H32(203) + H32(3) + H32(1) + H32(16));
    EXPECT_EQ(queueText.size(), 32 + 16 * 24u);
    CDS_Queue queueBack;
    ASSERT_TRUE(queueBack.ReadFromString(queueText.c_str()));
    EXPECT_EQ(queueBack.m_Tail, 3);
    EXPECT_EQ(queueBack.m_Head, 1);
    EXPECT_EQ(queueBack.m_Capacity, 16);
    EXPECT_EQ(queueBack.Head()->val, 2);

    CDS_Map map;
    Value k1 = Str("k"), k2 = Num(2), v2 = Arr({4, 5});
    map.Add(&k1, &b);
    map.Add(&k2, &v2);
    const std::string mapText = Write(map);
    EXPECT_EQ(mapText.substr(0, 16), H32(403) + H32(2));
    CDS_Map mapBack;
    ASSERT_TRUE(mapBack.ReadFromString(mapText.c_str()));
    EXPECT_EQ(mapBack.Size(), 2);
    EXPECT_EQ(mapBack.Find("k")->val, 2);
    EXPECT_EQ(Write(mapBack), mapText);
}

TEST(TextForm, ClearedQueueWritesNoRecords) {
    CDS_Queue queue;
    Value x = Num(1);
    queue.Enqueue(&x);
    queue.Clear();
    EXPECT_EQ(Write(queue), H32(203) + H32(0) + H32(0) + H32(0));
}

TEST(TextForm, TextsThatAreNotListTexts) {
    CDS_List list;
    Value keep = Num(9);
    list.Add(&keep);
    // Lower-case digits read like upper-case ones.
    CDS_List lower;
    EXPECT_TRUE(lower.ReadFromString("2f01000000000000"));
    EXPECT_EQ(lower.Size(), 0);

    const std::string refused[] = {
        "XYZ",
        "",
        H32(203) + H32(0),                             // a queue's version
        H32(303) + H32(-1),                            // a negative count
        H32(303) + H32(1000) + RNum(1),                // more records than bytes
        H32(303) + H32(1) + H32(2) + H32(-3),          // a negative array length
        H32(303) + H32(1) + H32(2) + H32(0x7FFFFFF0),  // an array longer than the data
    };
    for (const std::string& text : refused) {
        EXPECT_FALSE(list.ReadFromString(text.c_str())) << text;
        ASSERT_EQ(list.Size(), 1) << text;
        EXPECT_EQ(list.GetValue(0)->val, 9);
    }
    // A body that ends early reads zeros.
    ASSERT_TRUE(list.ReadFromString((H32(303) + H32(2) + RNum(4) + H32(0)).c_str()));
    EXPECT_EQ(list.Size(), 2);
    EXPECT_EQ(list.GetValue(1)->kind, KIND_NUMBER);
    EXPECT_EQ(list.GetValue(1)->val, 0);
}

TEST(TextForm, NestedArraysCutShortAreRefused) {
    // Each array claims as many elements as the bytes left could hold, and
    // holds only the next such array: nothing backs the counts.
    std::string text = H32(303) + H32(1);
    for (int i = 0; i < 200; ++i) text += H32(2) + H32((200 - i) * 2 - 2);
    CDS_List list;
    EXPECT_FALSE(list.ReadFromString(text.c_str()));
    EXPECT_EQ(list.Size(), 0);
}

TEST(TextForm, NestingDeeperThanTheLimitIsRefused) {
    std::string deep = H32(303) + H32(1);
    for (int i = 0; i < 300; ++i) deep += H32(2) + H32(1);
    deep += RNum(1);
    CDS_List list;
    EXPECT_FALSE(list.ReadFromString(deep.c_str()));
}

TEST(TextForm, QueueHeadAndTailStayWithinTheCapacity) {
    CDS_Queue queue;
    const std::string refused[] = {
        H32(203) + H32(1) + H32(3) + H32(4) + RNum(0) + RNum(0) + RNum(0) + RNum(0),   // head after tail
        H32(203) + H32(5) + H32(0) + H32(4) + RNum(0) + RNum(0) + RNum(0) + RNum(0),   // tail past capacity
        H32(203) + H32(0) + H32(-1) + H32(4) + RNum(0) + RNum(0) + RNum(0) + RNum(0),  // negative head
        H32(203) + H32(1) + H32(0) + H32(100000) + RNum(0),                            // capacity past the data
    };
    for (const std::string& text : refused) EXPECT_FALSE(queue.ReadFromString(text.c_str())) << text;
    EXPECT_EQ(queue.m_Capacity, 0);
}

TEST(TextForm, OlderLayoutsAndTheLegacyFlag) {
    // One row holding [1, 2]: flat in the row-array layout, nested in the oldest.
    const std::string body = H32(2) + H32(1) + H32(2) + RNum(1) + RNum(2);
    CDS_List rowArray;
    ASSERT_TRUE(rowArray.ReadFromString((H32(302) + H32(1) + body).c_str()));
    const RValue* flat = rowArray.GetValue(0);
    ASSERT_EQ(flat->kind, KIND_ARRAY);
    ASSERT_EQ(flat->pRefArray->m_length, 2);
    EXPECT_EQ(flat->pRefArray->m_items[1].val, 2);

    CDS_List oldest;
    ASSERT_TRUE(oldest.ReadFromString((H32(301) + H32(1) + body).c_str()));
    const RValue* rows = oldest.GetValue(0);
    ASSERT_EQ(rows->kind, KIND_ARRAY);
    ASSERT_EQ(rows->pRefArray->m_length, 1);
    ASSERT_EQ(rows->pRefArray->m_items[0].kind, KIND_ARRAY);
    EXPECT_EQ(rows->pRefArray->m_items[0].pRefArray->m_length, 2);

    // Two rows in the row-array layout stay rows.
    CDS_List twoRows;
    ASSERT_TRUE(
        twoRows.ReadFromString((H32(302) + H32(1) + H32(2) + H32(2) + H32(1) + RNum(1) + H32(1) + RNum(2)).c_str()));
    EXPECT_EQ(twoRows.GetValue(0)->pRefArray->m_length, 2);
    EXPECT_EQ(twoRows.GetValue(0)->pRefArray->m_items[1].kind, KIND_ARRAY);

    // The oldest layout keeps a string of length 0 without text.
    CDS_List oldText;
    ASSERT_TRUE(oldText.ReadFromString((H32(301) + H32(1) + H32(1) + H32(0)).c_str()));
    EXPECT_EQ(oldText.GetValue(0)->kind, KIND_STRING);
    EXPECT_EQ(oldText.GetValue(0)->pRefString, nullptr);

    // Other kinds in the oldest layout keep their kind with a zero payload,
    // except those whose payload must point at something (a struct here):
    // a null struct would be followed later, so it reads as undefined.
    CDS_List oldKinds;
    ASSERT_TRUE(oldKinds.ReadFromString((H32(301) + H32(3) + H32(7) + H32(13) + H32(6) + RNum(4)).c_str()));
    ASSERT_EQ(oldKinds.Size(), 3);
    EXPECT_EQ(oldKinds.GetValue(0)->kind, KIND_INT32);
    EXPECT_EQ(oldKinds.GetValue(0)->v32, 0);
    EXPECT_EQ(oldKinds.GetValue(1)->kind, KIND_BOOL);
    EXPECT_EQ(oldKinds.GetValue(1)->val, 0);
    EXPECT_EQ(oldKinds.GetValue(2)->kind, KIND_UNDEFINED);

    // The legacy flag reads every record as a kind, a real and a text.
    const std::string legacy = H32(303) + H32(2) + H32(0) + HReal(5) + HText("five") + H32(1) + HReal(0) + HText("");
    CDS_List list;
    ASSERT_TRUE(list.ReadFromString(legacy.c_str(), true));
    EXPECT_EQ(list.GetValue(0)->kind, KIND_STRING);
    EXPECT_EQ(Text(list.GetValue(0)), "five");
    EXPECT_EQ(list.GetValue(1)->kind, KIND_STRING);
    CDS_Stack stack;
    ASSERT_TRUE(stack.ReadFromString((H32(103) + H32(1) + H32(0) + HReal(5) + HText("5")).c_str(), true));
    EXPECT_EQ(stack.Top()->kind, KIND_STRING);
}

TEST(TextForm, LegacyMapText) {
    CDS_Map map;
    ASSERT_TRUE(map.ReadFromString("1:6162:3FF0000000000000,0:4000000000000000:3FF0000000000000"));
    EXPECT_EQ(map.Size(), 2);
    EXPECT_EQ(map.Find("ab")->val, 1);
    Value two = Num(2);
    ASSERT_NE(map.Find(&two), nullptr);
    EXPECT_EQ(map.Find(&two)->m_value.val, 1);

    // Text values, repeated keys kept, a short number field and a cut-off end.
    ASSERT_TRUE(map.ReadFromString("3:61:62,3:61:63,0:40:"));
    EXPECT_EQ(map.Size(), 3);
    EXPECT_EQ(Text(map.Find("a")), "b");  // the first "a" is found first
    Value key = Num(2);
    EXPECT_NE(map.Find(&key), nullptr);  // "40" is the double's top byte: 2.0

    // Lower-case digits read as their upper-case selves in either place of
    // a pair: a second digit read otherwise would give another byte.
    ASSERT_TRUE(map.ReadFromString("1:6a6B:3ff0000000000000"));
    EXPECT_EQ(map.Find("jk")->val, 1);

    // A field longer than a double reads its first eight bytes.
    ASSERT_TRUE(map.ReadFromString("0:3FF000000000000000112233:00"));
    Value one = Num(1);
    EXPECT_NE(map.Find(&one), nullptr);
}

}  // namespace TextFormTestLocal
}  // namespace

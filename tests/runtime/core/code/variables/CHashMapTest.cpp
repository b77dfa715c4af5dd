// The engine hash map: replacement, growth point, lookups after growth.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/core/support/CHashMap.h"

TEST(CHashMap, NewMapShape) {
    CHashMap<int, int, 3> map;
    EXPECT_EQ(map.GetCapacity(), 8);
    EXPECT_EQ(map.GetCount(), 0);
    EXPECT_EQ(map.Find(1), nullptr);
}

TEST(CHashMap, InsertingAnExistingKeyReplacesTheValue) {
    CHashMap<const char*, int, 3> map;
    map.Insert("alpha", 1);
    map.Insert("beta", 2);
    std::string again = "alpha";  // an equal text at another address
    map.Insert(again.c_str(), 10);
    EXPECT_EQ(map.GetCount(), 2);
    ASSERT_NE(map.Find("alpha"), nullptr);
    EXPECT_EQ(*map.Find("alpha"), 10);
    EXPECT_EQ(*map.Find("beta"), 2);
}

namespace {
int g_deleted = 0;
void CountDeletes(int*, CHashMap<int, int, 3>::Element* e) { g_deleted += e->v; }
}  // namespace

TEST(CHashMap, DeleterSeesTheReplacedElement) {
    CHashMap<int, int, 3> map;
    map.SetDeleter(CountDeletes);
    g_deleted = 0;
    map.Insert(5, 7);
    map.Insert(6, 1);
    EXPECT_EQ(g_deleted, 0);
    map.Insert(5, 9);
    EXPECT_EQ(g_deleted, 7);
    EXPECT_EQ(*map.Find(5), 9);
}

// The map grows before an insert when more than 60 % (4 of 8) are in use: the
// 5th insert still fits, the 6th doubles the map. Member order of structs
// depends on this point.
TEST(CHashMap, GrowsOnTheSixthInsertIntoEightSlots) {
    CHashMap<int, int, 3> map;
    for (int i = 0; i < 5; ++i) map.Insert(100000 + i, i);
    EXPECT_EQ(map.GetCapacity(), 8);
    EXPECT_EQ(map.GetCount(), 5);
    map.Insert(100005, 5);
    EXPECT_EQ(map.GetCapacity(), 16);
    EXPECT_EQ(map.GetCount(), 6);
    for (int i = 0; i < 6; ++i) {
        ASSERT_NE(map.Find(100000 + i), nullptr) << i;
        EXPECT_EQ(*map.Find(100000 + i), i);
    }
}

TEST(CHashMap, EveryKeyIsFoundAfterManyGrowths) {
    CHashMap<const char*, int, 3> map;
    std::vector<std::string> names;
    for (int i = 0; i < 3000; ++i) names.push_back("name_" + std::to_string(i * 7919));
    for (int i = 0; i < 3000; ++i) map.Insert(names[i].c_str(), i);
    EXPECT_EQ(map.GetCount(), 3000);
    EXPECT_GE(map.GetCapacity(), 4096);
    EXPECT_LE(map.GetCount(), map.GetCapacity() * 6 / 10 + 1);
    for (int i = 0; i < 3000; ++i) {
        int v = -1;
        ASSERT_TRUE(map.Find(names[i].c_str(), v)) << names[i];
        EXPECT_EQ(v, i);
    }
    EXPECT_EQ(map.Find("name_missing"), nullptr);
}

TEST(CHashMap, KeysWhoseHashIsZeroAreKept) {
    // MurmurHash3 of the empty text with seed 0 is 0, the mark of an empty element.
    CHashMap<const char*, int, 3> map;
    map.Insert("", 4);
    map.Insert("x", 5);
    ASSERT_NE(map.Find(""), nullptr);
    EXPECT_EQ(*map.Find(""), 4);
    map.Insert("", 6);
    EXPECT_EQ(map.GetCount(), 2);
    EXPECT_EQ(*map.Find(""), 6);
}

TEST(CHashMap, PointerKeysHashByAddress) {
    int a = 0, b = 0;
    CHashMap<void*, int, 3> map;
    map.Insert(&a, 1);
    map.Insert(&b, 2);
    EXPECT_EQ(*map.Find(&a), 1);
    EXPECT_EQ(*map.Find(&b), 2);
    EXPECT_EQ(CHashMapCalculateHash(static_cast<const void*>(reinterpret_cast<void*>(0x1234500))), 0x12345u + 1u);
    EXPECT_EQ(CHashMapCalculateHash(3), 3u * 2654435761u + 1u);
}

// Deleting moves the elements that probed past the deleted one back: after
// any mix of inserts and deletes (many keys collide in a small map) every
// remaining key is found and no deleted one is.
TEST(CHashMap, DeletesKeepEveryOtherKeyFindable) {
    CHashMap<int, int, 3> map;
    std::vector<int> present(400, 0);
    uint32_t seed = 12345;
    auto next = [&] { return seed = seed * 1103515245u + 12345u, int((seed >> 8) % 400u); };
    for (int step = 0; step < 4000; ++step) {
        const int key = next();
        if (step % 3 == 0) {
            EXPECT_EQ(map.DeleteCheckKey(key), present[size_t(key)] != 0) << key;
            present[size_t(key)] = 0;
        } else {
            map.Insert(key, key * 2);
            present[size_t(key)] = 1;
        }
    }
    int count = 0;
    for (int key = 0; key < 400; ++key) {
        count += present[size_t(key)];
        const int* v = map.Find(key);
        ASSERT_EQ(v != nullptr, present[size_t(key)] != 0) << key;
        if (v) {
            EXPECT_EQ(*v, key * 2);
        }
    }
    EXPECT_EQ(map.GetCount(), count);
}

TEST(CHashMap, DeleteAndClearShowTheDeleterEachElementAndClearKeepsTheCapacity) {
    CHashMap<int, int, 3> map;
    map.SetDeleter(CountDeletes);
    g_deleted = 0;
    for (int i = 1; i <= 10; ++i) map.Insert(i, i);
    const int capacity = map.GetCapacity();
    EXPECT_TRUE(map.DeleteCheckKey(4));
    EXPECT_FALSE(map.DeleteCheckKey(4));
    EXPECT_EQ(g_deleted, 4);
    map.Clear();
    EXPECT_EQ(g_deleted, 55);
    EXPECT_EQ(map.GetCount(), 0);
    EXPECT_EQ(map.GetCapacity(), capacity);
    EXPECT_EQ(map.Find(7), nullptr);
    map.Insert(7, 1);
    EXPECT_EQ(*map.Find(7), 1);
}

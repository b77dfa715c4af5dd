// Lists and maps whose marked values name other containers: clearing or
// destroying the holder destroys them once, shared or cyclic marks included.
#include <gtest/gtest.h>

#include "runtime/data/containers/DsList.h"
#include "runtime/data/containers/DsMap.h"
#include "runtime/data/containers/DsTables.h"
#include "tests/runtime/data/containers/ContainerTestSupport.h"

using namespace containers_test;

namespace {

class NestedDestruction : public ::testing::Test {
protected:
    void TearDown() override {
        for (int i = 0; i < thelists.Used(); ++i) DestroyDsList(i);
        DsMap_FreeAll();
        EXPECT_EQ(thelists.Count(), 0);
        EXPECT_EQ(themaps.Count(), 0);
    }
    static void AddMarked(CDS_List* list, int index, uint32_t mark) {
        Value v = Marked(index, mark);
        list->Add(&v);
    }
    static void PutMarked(CDS_Map* map, const char* key, int index, uint32_t mark) {
        Value k = Str(key);
        Value v = Marked(index, mark);
        map->Add(&k, &v);
    }
};

TEST_F(NestedDestruction, ClearingAListDestroysTheMapItMarks) {
    const int list = CreateDsList();
    const int map = CreateDsMap();
    Value k = Str("text"), v = Str("kept until the map goes");
    GetDsMap(map)->Add(&k, &v);
    AddMarked(GetDsList(list), map, DS_MARK_MAP);
    Value plain = Num(map);  // the same index unmarked names nothing
    GetDsList(list)->Add(&plain);

    GetDsList(list)->Clear();
    EXPECT_EQ(GetDsMap(map), nullptr);
    EXPECT_EQ(GetDsList(list)->Size(), 0);
    // The freed slot is handed out again.
    EXPECT_EQ(CreateDsMap(), map);
}

TEST_F(NestedDestruction, FreeSlotsAndDoubleMarksAreDestroyedOnce) {
    const int holder = CreateDsList();
    const int inner = CreateDsList();
    CDS_List* list = GetDsList(holder);
    AddMarked(list, 57, DS_MARK_LIST);  // never made
    AddMarked(list, -3, DS_MARK_MAP);
    AddMarked(list, inner, DS_MARK_LIST);
    AddMarked(list, inner, DS_MARK_LIST);  // its slot is free by now
    Value text = Str("not an index");
    text.kind |= DS_MARK_MAP;
    list->Add(&text);
    list->Clear();
    EXPECT_EQ(GetDsList(inner), nullptr);
    EXPECT_NE(GetDsList(holder), nullptr);
}

TEST_F(NestedDestruction, CopiesShareWhatTheyMark) {
    const int a = CreateDsList();
    const int b = CreateDsList();
    const int map = CreateDsMap();
    AddMarked(GetDsList(a), map, DS_MARK_MAP);
    GetDsList(b)->Assign(GetDsList(a));
    EXPECT_EQ(GetDsList(b)->GetValue(0)->kind, KIND_NUMBER | DS_MARK_MAP);

    DestroyDsList(a);
    EXPECT_EQ(GetDsMap(map), nullptr);
    // b still names the freed slot: nothing happens to it, nor twice to the map.
    GetDsList(b)->Clear();
    EXPECT_EQ(themaps.Count(), 0);

    // Maps copied with Assign share too.
    const int source = CreateDsMap();
    const int nested = CreateDsList();
    PutMarked(GetDsMap(source), "list", nested, DS_MARK_LIST);
    const int copy = CreateDsMap();
    GetDsMap(copy)->Assign(GetDsMap(source));
    DestroyDsMap(copy, false);
    EXPECT_EQ(GetDsList(nested), nullptr);
    EXPECT_EQ(GetDsMap(source)->Size(), 1);
}

TEST_F(NestedDestruction, MapsDestroyMarkedValuesButDeleteLeavesThem) {
    const int map = CreateDsMap();
    const int kept = CreateDsList();
    const int destroyed = CreateDsList();
    PutMarked(GetDsMap(map), "kept", kept, DS_MARK_LIST);
    PutMarked(GetDsMap(map), "gone", destroyed, DS_MARK_LIST);
    // A marked key is not looked at.
    Value markedKey = Marked(kept, DS_MARK_LIST), v = Num(0);
    GetDsMap(map)->Add(&markedKey, &v);
    Value key = Str("kept");
    GetDsMap(map)->Delete(&key);
    GetDsMap(map)->Clear();
    EXPECT_NE(GetDsList(kept), nullptr);
    EXPECT_EQ(GetDsList(destroyed), nullptr);
}

TEST_F(NestedDestruction, DeepChainsGoWithTheirHolder) {
    // list -> map -> list -> map
    const int top = CreateDsList();
    const int m1 = CreateDsMap();
    const int l2 = CreateDsList();
    const int m3 = CreateDsMap();
    AddMarked(GetDsList(top), m1, DS_MARK_MAP);
    PutMarked(GetDsMap(m1), "l", l2, DS_MARK_LIST);
    AddMarked(GetDsList(l2), m3, DS_MARK_MAP);
    DestroyDsList(top);
    EXPECT_EQ(thelists.Count(), 0);
    EXPECT_EQ(themaps.Count(), 0);

    // A second round after the generations moved on still destroys.
    const int again = CreateDsList();
    const int m = CreateDsMap();
    AddMarked(GetDsList(again), m, DS_MARK_MAP);
    GetDsList(again)->Clear();
    EXPECT_EQ(GetDsMap(m), nullptr);
}

TEST_F(NestedDestruction, CyclesClearCleanly) {
    // A list marked with its own index.
    const int self = CreateDsList();
    AddMarked(GetDsList(self), self, DS_MARK_LIST);
    GetDsList(self)->Clear();
    ASSERT_NE(GetDsList(self), nullptr);
    EXPECT_EQ(GetDsList(self)->Size(), 0);
    AddMarked(GetDsList(self), self, DS_MARK_LIST);
    DestroyDsList(self);
    EXPECT_EQ(GetDsList(self), nullptr);

    // A map that holds itself.
    const int map = CreateDsMap();
    PutMarked(GetDsMap(map), "me", map, DS_MARK_MAP);
    GetDsMap(map)->Clear();
    ASSERT_NE(GetDsMap(map), nullptr);
    PutMarked(GetDsMap(map), "me", map, DS_MARK_MAP);
    EXPECT_TRUE(DestroyDsMap(map, false));

    // A list and a map naming each other, with a second map in between.
    const int l = CreateDsList();
    const int m1 = CreateDsMap();
    const int m2 = CreateDsMap();
    AddMarked(GetDsList(l), m1, DS_MARK_MAP);
    PutMarked(GetDsMap(m1), "other", m2, DS_MARK_MAP);
    PutMarked(GetDsMap(m1), "back", l, DS_MARK_LIST);
    PutMarked(GetDsMap(m2), "loop", m1, DS_MARK_MAP);
    PutMarked(GetDsMap(m2), "list", l, DS_MARK_LIST);
    GetDsList(l)->Clear();
    EXPECT_EQ(GetDsMap(m1), nullptr);
    EXPECT_EQ(GetDsMap(m2), nullptr);
    EXPECT_NE(GetDsList(l), nullptr);
}

}  // namespace

// The list built-ins as scripts call them: element access and its assignment
// forms, the nesting marks, copying and destroying.
#include <string>
#include <vector>

#include "runtime/builtins/data/DataStructureFunctions.h"
#include "runtime/data/containers/DsList.h"
#include "runtime/data/containers/DsMap.h"
#include "runtime/data/containers/DsTables.h"
#include "tests/runtime/builtins/data/DataStructureFixture.h"

namespace {

using namespace builtincall;

RValue ListRef(int32_t slot) { return DsRef(DS_TAG_LIST, slot); }

class DsLists : public DataStructureTest {
protected:
    int32_t NewList() { return NewSlot("ds_list_create", DS_TAG_LIST); }
};

TEST_F(DsLists, AddFindAndSize) {
    const int l = NewList();
    Do("ds_list_add", {ListRef(l), ::Num(1), ::Num(2), Str("three")});
    EXPECT_EQ(NumOf("ds_list_size", {ListRef(l)}), 3);
    EXPECT_EQ(NumOf("ds_list_find_value", {ListRef(l), ::Num(0)}), 1);
    EXPECT_EQ(NumOf("ds_list_find_index", {ListRef(l), Str("three")}), 2);
    EXPECT_EQ(NumOf("ds_list_find_index", {ListRef(l), ::Num(9)}), -1);
    RValue none = Run("ds_list_find_value", {ListRef(l), ::Num(10)});
    EXPECT_EQ(KIND_OF(&none), KIND_UNDEFINED);
    Do("ds_list_insert", {ListRef(l), ::Num(0), ::Num(0)});
    Do("ds_list_delete", {ListRef(l), ::Num(3)});
    EXPECT_EQ(NumOf("ds_list_size", {ListRef(l)}), 3);
    EXPECT_EQ(NumOf("ds_list_find_value", {ListRef(l), ::Num(2)}), 2);
    EXPECT_EQ(NumOf("ds_list_empty", {ListRef(l)}), 0);
    Do("ds_list_clear", {ListRef(l)});
    EXPECT_EQ(NumOf("ds_list_empty", {ListRef(l)}), 1);
}

TEST_F(DsLists, SetFormsAndNegativePositions) {
    const int l = NewList();
    Do("ds_list_add", {ListRef(l), ::Num(7)});
    Do("ds_list_set", {ListRef(l), ::Num(-1), ::Num(9)});
    EXPECT_NE(Console().find("LIST 0 index is negative (-1)\n"), std::string::npos) << Console();
    EXPECT_EQ(NumOf("ds_list_size", {ListRef(l)}), 1);
    EXPECT_EQ(ErrorOf(Named("ds_list_set_pre"), {ListRef(l), ::Num(-1), ::Num(9)}), "DS_LIST index is negative (-1)\n");
    EXPECT_EQ(NumOf("ds_list_set_post", {ListRef(l), ::Num(0), ::Num(5)}), 7);
    EXPECT_EQ(NumOf("ds_list_find_value", {ListRef(l), ::Num(0)}), 5);
    EXPECT_EQ(NumOf("ds_list_set_pre", {ListRef(l), ::Num(0), ::Num(6)}), 6);
    Do("ds_list_set", {ListRef(l), ::Num(3), ::Num(1)});
    EXPECT_EQ(NumOf("ds_list_size", {ListRef(l)}), 4);
}

TEST_F(DsLists, MarksStayOnTheElementAndSurviveCopies) {
    const int l = NewList();
    EXPECT_EQ(NumOf("ds_list_mark_as_map", {ListRef(l), ::Num(0)}), -1);
    EXPECT_EQ(NumOf("ds_list_size", {ListRef(l)}), 0);
    RValue undefinedMark = Run("ds_list_is_map", {ListRef(l), ::Num(0)});
    EXPECT_EQ(KIND_OF(&undefinedMark), KIND_UNDEFINED);

    RValue mapRef = Run("ds_map_create", {});
    const int map = int32_t(uint32_t(mapRef.v64));
    Do("ds_list_add", {ListRef(l), ::Num(map)});
    RValue marked = Run("ds_list_mark_as_map", {ListRef(l), ::Num(0)});
    EXPECT_EQ(marked.kind, uint32_t(KIND_NUMBER));  // handed back without the mark
    EXPECT_EQ(marked.val, map);
    RValue isMap = Run("ds_list_is_map", {ListRef(l), ::Num(0)});
    EXPECT_EQ(KIND_OF(&isMap), KIND_BOOL);
    EXPECT_EQ(isMap.val, 1);
    EXPECT_EQ(NumOf("ds_list_is_list", {ListRef(l), ::Num(0)}), 0);

    const int copy = NewList();
    Do("ds_list_copy", {ListRef(copy), ListRef(l)});
    EXPECT_TRUE(GetDsList(copy)->GetValue(0)->kind & DS_MARK_MAP);
    EXPECT_EQ(GetDsList(copy)->GetValue(0)->val, map);
    // Only the original names the map for teardown: drop the copy's mark.
    const_cast<RValue*>(GetDsList(copy)->GetValue(0))->kind = KIND_NUMBER;
}

TEST_F(DsLists, WriteReadSortAndDestroy) {
    const int l = NewList();
    Do("ds_list_add", {ListRef(l), ::Num(3), ::Num(1), ::Num(2)});
    Do("ds_list_sort", {ListRef(l), Bool(true)});
    EXPECT_EQ(NumOf("ds_list_find_value", {ListRef(l), ::Num(0)}), 1);
    RValue text = Run("ds_list_write", {ListRef(l)});
    ASSERT_EQ(KIND_OF(&text), KIND_STRING);
    const int back = NewList();
    Do("ds_list_read", {ListRef(back), text});
    EXPECT_EQ(NumOf("ds_list_size", {ListRef(back)}), 3);
    EXPECT_EQ(NumOf("ds_list_find_value", {ListRef(back), ::Num(2)}), 3);

    Do("ds_list_destroy", {ListRef(l)});
    Do("ds_list_destroy", {ListRef(l)});  // a freed slot: nothing, no report
    EXPECT_EQ(Console(), "");
    EXPECT_NE(ErrorOf(Named("ds_list_size"), {ListRef(l)}), "");
}

// Every built-in that changes a list gives it a new stamp, and the slot's
// record follows; one that only reads leaves both as they were. A reader
// that trusts an unchanged stamp would otherwise miss the change.
TEST_F(DsLists, EveryChangeRenewsTheStampAndOnlyChanges) {
    const int l = NewList();
    const int source = NewList();
    Do("ds_list_add", {ListRef(source), ::Num(4), ::Num(5)});
    RValue text = Run("ds_list_write", {ListRef(source)});
    // The call releases its arguments: the read gets a counted copy of the text.
    RValue textArg = Undef();
    COPY_RValue(&textArg, &text);
    struct Step {
        const char* name;
        std::vector<RValue> args;
        bool changes;
    };
    const std::vector<Step> steps = {
        {"ds_list_add", {ListRef(l), ::Num(3), ::Num(1)}, true},
        {"ds_list_insert", {ListRef(l), ::Num(0), ::Num(2)}, true},
        {"ds_list_set", {ListRef(l), ::Num(1), ::Num(9)}, true},
        {"ds_list_set_pre", {ListRef(l), ::Num(0), ::Num(8)}, true},
        {"ds_list_set_post", {ListRef(l), ::Num(0), ::Num(7)}, true},
        {"ds_list_replace", {ListRef(l), ::Num(0), ::Num(6)}, true},
        {"ds_list_sort", {ListRef(l), Bool(true)}, true},
        {"ds_list_shuffle", {ListRef(l)}, true},
        {"ds_list_mark_as_list", {ListRef(l), ::Num(0)}, true},
        {"ds_list_mark_as_map", {ListRef(l), ::Num(1)}, true},
        {"ds_list_delete", {ListRef(l), ::Num(0)}, true},
        {"ds_list_copy", {ListRef(l), ListRef(source)}, true},
        {"ds_list_clear", {ListRef(l)}, true},
        {"ds_list_read", {ListRef(l), textArg}, true},
        {"ds_list_find_value", {ListRef(l), ::Num(0)}, false},
        {"ds_list_find_index", {ListRef(l), ::Num(5)}, false},
        {"ds_list_size", {ListRef(l)}, false},
        {"ds_list_is_list", {ListRef(l), ::Num(0)}, false},
        {"ds_list_write", {ListRef(l)}, false},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        const uint64_t before = thelists.Get(l)->Stamp();
        EXPECT_EQ(DsListSlotStamp(l), before);
        Do(step.name, step.args);
        const uint64_t after = thelists.Get(l)->Stamp();
        EXPECT_EQ(after != before, step.changes);
        EXPECT_EQ(DsListSlotStamp(l), after);
    }
    FREE_RValue(&text);
}

// A slot whose list is destroyed reads as free, and the list made in it
// next has a stamp no earlier list had.
TEST_F(DsLists, AStampNamesOneListOnly) {
    const int l = NewList();
    Do("ds_list_add", {ListRef(l), ::Num(1)});
    const uint64_t old = thelists.Get(l)->Stamp();
    Do("ds_list_destroy", {ListRef(l)});
    EXPECT_EQ(DsListSlotStamp(l), 0u);
    const int again = NewList();
    ASSERT_EQ(again, l);
    EXPECT_GT(DsListSlotStamp(again), old);
    EXPECT_EQ(DsListSlotStamp(again), thelists.Get(again)->Stamp());
    // A list destroyed as a nested element of another clears its slot too.
    const int outer = NewList();
    const int inner = NewList();
    Do("ds_list_add", {ListRef(outer), ::Num(inner)});
    Do("ds_list_mark_as_list", {ListRef(outer), ::Num(0)});
    Do("ds_list_destroy", {ListRef(outer)});
    EXPECT_EQ(DsListSlotStamp(inner), 0u);
    EXPECT_EQ(DsListSlotStamp(outer), 0u);
    // Outside the table nothing is recorded.
    EXPECT_EQ(DsListSlotStamp(-1), 0u);
    EXPECT_EQ(DsListSlotStamp(kDsListStampSlots), 0u);
}

// A run's latest change rises above the clock read before any change of a
// list in the run (its elements, a list made in a slot of it or destroyed),
// and only then: a reader that remembered the clock knows the run is as it
// left it while the latest is not above it.
TEST_F(DsLists, ARunsLatestChangeFollowsItsLists) {
    const int l = NewList();
    const int run = DsListRunOf(l);
    // Changes of a list elsewhere leave the run alone.
    int far = NewList();
    while (DsListRunOf(far) == run) far = NewList();
    uint64_t clock = DsListStampClock();
    Do("ds_list_add", {ListRef(far), ::Num(1)});
    Do("ds_list_find_value", {ListRef(l), ::Num(0)});
    Do("ds_list_size", {ListRef(l)});
    EXPECT_LE(DsListRunLatest(run), clock);
    struct Step {
        const char* name;
        std::vector<RValue> args;
    };
    const std::vector<Step> steps = {
        {"ds_list_add", {ListRef(l), ::Num(3)}},
        {"ds_list_set", {ListRef(l), ::Num(0), ::Num(4)}},
        {"ds_list_clear", {ListRef(l)}},
        {"ds_list_destroy", {ListRef(l)}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        clock = DsListStampClock();
        Do(step.name, step.args);
        EXPECT_GT(DsListRunLatest(run), clock);
    }
    // A list made in the freed slot: it may have been made before a reader's look.
    clock = DsListStampClock();
    ASSERT_EQ(NewList(), l);
    EXPECT_GT(DsListRunLatest(run), clock);
    // Runs the record does not keep must be read.
    EXPECT_EQ(DsListRunLatest(-1), UINT64_MAX);
    EXPECT_EQ(DsListRunLatest(kDsListStampSlots >> kDsListStampRunBits), UINT64_MAX);
}

}  // namespace

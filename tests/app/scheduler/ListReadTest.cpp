// A day's list read straight from the list agrees with reading it through
// the built-ins, element by element, whatever the list holds.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

#include "app/core/Calls.h"
#include "app/scheduler/ReplanValues.h"
#include "app/scheduler/SchedulerData.h"
#include "tests/app/core/scripts/ScriptCalls.h"
#include "tests/app/harness/Harness.h"

namespace {
namespace ListReadTestLocal {

using apptest::Builtin;
using tovarin::rt::Text;

ZVRValue N(double v) { return ZVRValue{v}; }

// What the passes read before: ds_list_size, then ds_list_find_value for
// each position, as a number.
std::vector<double> ByBuiltins(const ZVRValue& list) {
    std::vector<double> values;
    const int size = int(tovarin::rt::Number(Builtin("ds_list_size", {list})));
    for (int k = 0; k < size; ++k)
        values.push_back(tovarin::scheduler::Num(Builtin("ds_list_find_value", {list, N(k)})));
    return values;
}

// What the re-planning routines read before: nothing from a list that does
// not exist, else each position through ds_list_find_value as a real.
std::vector<double> ByBuiltinsAsReals(const ZVRValue& list) {
    std::vector<double> values;
    if (!tovarin::rt::Number(Builtin("ds_exists", {list, N(2)}))) return values;
    const int size = int(tovarin::rt::Number(Builtin("ds_list_size", {list})));
    for (int k = 0; k < size; ++k) values.push_back(tovarin::replan::Real(Builtin("ds_list_find_value", {list, N(k)})));
    return values;
}

// Equal as the plan compares them: bit for bit, so NaN matches NaN.
void ExpectSame(const std::vector<double>& got, const std::vector<double>& want) {
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < got.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(std::memcmp(&got[i], &want[i], sizeof(double)), 0) << got[i] << " vs " << want[i];
    }
}

TEST(ListRead, ValuesMatchTheBuiltinsForEveryKindOfElement) {
    Harness_Run("{}", [&](const HarnessFrames&) {
        struct Case {
            const char* name;
            std::vector<ZVRValue> items;
            int markAsList = -1;  // a position marked as holding a nested list
        };
        const Case cases[] = {
            {"plain minutes", {N(540), N(720), N(750.5), N(-0.0)}},
            {"empty", {}},
            {"a number held as text", {N(540), Text("600"), N(720)}},
            {"words and a boolean", {Text("soon"), ZVRValue::Bool(true), N(60)}},
            {"a number marked as a nested list", {N(1), N(2), N(3)}, 1},
            {"not a number", {N(std::nan("")), N(10)}},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            const ZVRValue list = Builtin("ds_list_create");
            for (const ZVRValue& item : c.items) Builtin("ds_list_add", {list, item});
            if (c.markAsList >= 0) Builtin("ds_list_mark_as_list", {list, N(c.markAsList)});
            ExpectSame(tovarin::scheduler::ListValues(list), ByBuiltins(list));
            // The handle as a plain whole number names the same list.
            ExpectSame(tovarin::scheduler::ListValues(N(tovarin::rt::Number(list))), ByBuiltins(list));
            EXPECT_EQ(tovarin::scheduler::ListValues(list).size(), c.items.size());
            ExpectSame(tovarin::replan::ListNumbers(list), ByBuiltinsAsReals(list));
            ExpectSame(tovarin::replan::ListNumbers(N(tovarin::rt::Number(list))), ByBuiltinsAsReals(list));
            Builtin("ds_list_destroy", {list});
            // A list that is gone reads as nothing.
            EXPECT_TRUE(tovarin::replan::ListNumbers(list).empty());
        }
    });
}

// A whole array of day lists compared and read in one sweep agrees, day by
// day, with the one-list reads for every kind of element an array may hold.
TEST(ListRead, ArraySweepAgreesWithOneListReads) {
    Harness_Run("{}", [&](const HarnessFrames&) {
        const auto listOf = [](std::initializer_list<ZVRValue> items) {
            const ZVRValue list = Builtin("ds_list_create");
            for (const ZVRValue& item : items) Builtin("ds_list_add", {list, item});
            return list;
        };
        const ZVRValue gone = listOf({N(1)});
        const ZVRValue marked = listOf({N(540), N(720)});
        Builtin("ds_list_mark_as_list", {marked, N(1)});
        const ZVRValue plain = listOf({N(540), N(720), N(750), N(960)});
        struct Day {
            const char* name;
            ZVRValue element;
            std::vector<double> wanted;
            bool holds, plain;
        };
        const std::vector<Day> days = {
            {"the wanted minutes", plain, {540, 720, 750, 960}, true, true},
            {"the same list as a whole number", N(tovarin::rt::Number(plain)), {540, 720, 750, 960}, true, true},
            {"other minutes", plain, {540, 720}, false, true},
            {"an empty list", listOf({}), {}, true, true},
            {"negative zero is not zero", listOf({N(-0.0)}), {0.0}, false, true},
            {"a number held as text", listOf({N(540), Text("720")}), {540, 720}, false, false},
            {"a number marked as a nested list", marked, {540, 720}, false, false},
            {"a list that is gone", gone, {1}, false, false},
            {"no handle", Text("list"), {}, false, false},
        };
        // Destroyed after the others are made, so no list takes its slot.
        Builtin("ds_list_destroy", {gone});
        ZVRValue array = tovarin::rt::Array({});
        std::vector<const std::vector<double>*> wanted;
        for (size_t d = 0; d < days.size(); ++d) {
            tovarin::rt::SetElement(array, int(d), days[d].element);
            wanted.push_back(&days[d].wanted);
        }
        // Past the array's end nothing holds and nothing is read.
        const std::vector<double> past{1, 2};
        wanted.push_back(&past);
        const std::vector<uint8_t> holds = tovarin::scheduler::ListsHold(array, wanted);
        const tovarin::scheduler::DayLists read(array, int(wanted.size()));
        ASSERT_EQ(holds.size(), wanted.size());
        EXPECT_EQ(holds.back(), 0);
        EXPECT_EQ(read.Count(), int(days.size()));
        for (size_t d = 0; d < days.size(); ++d) {
            SCOPED_TRACE(days[d].name);
            EXPECT_EQ((holds[d] & tovarin::scheduler::kDayHolds) != 0, days[d].holds);
            EXPECT_EQ((holds[d] & tovarin::scheduler::kDayHolds) != 0,
                      tovarin::scheduler::ListHolds(days[d].element, days[d].wanted));
            EXPECT_EQ((holds[d] & tovarin::scheduler::kDayHandle) != 0, tovarin::scheduler::IsHandle(days[d].element));
            ASSERT_EQ(read.Plain(int(d)), days[d].plain);
            if (read.Plain(int(d)))
                ExpectSame(std::vector<double>(read.Begin(int(d)), read.End(int(d))),
                           tovarin::scheduler::ListValues(days[d].element));
        }
        // A window of days reads as the whole sweep does, and nothing outside it.
        const tovarin::scheduler::DayLists window(array, 2, 3);
        EXPECT_EQ(window.Count(), 3);
        for (int d = 0; d < int(days.size()); ++d) {
            SCOPED_TRACE(d);
            EXPECT_EQ(window.Plain(d), d >= 2 && d < 5 && read.Plain(d));
            if (window.Plain(d))
                ExpectSame(std::vector<double>(window.Begin(d), window.End(d)),
                           std::vector<double>(read.Begin(d), read.End(d)));
        }
        // A window that runs past the end stops at it.
        EXPECT_EQ(tovarin::scheduler::DayLists(array, int(days.size()) - 1, 10).Count(), 1);
        EXPECT_EQ(tovarin::scheduler::DayLists(array, int(days.size()) + 3, 10).Count(), 0);
        // Anything but an array reads as no days.
        EXPECT_EQ(tovarin::scheduler::DayLists(N(3), 4).Count(), 0);
        EXPECT_EQ(tovarin::scheduler::ListsHold(N(3), wanted), std::vector<uint8_t>(wanted.size(), 0));
    });
}

// A day list found holding its numbers is remembered; a change made to it
// afterwards by any built-in, even one that keeps its length, is seen by
// the next sweep and the next reading, and so is a new list in the slot.
TEST(ListRead, ARememberedListThatChangesIsReadAgain) {
    Harness_Run("{}", [&](const HarnessFrames&) {
        const std::vector<double> minutes{540, 720, 750, 960};
        const auto filled = [&] {
            const ZVRValue list = Builtin("ds_list_create");
            for (double m : minutes) Builtin("ds_list_add", {list, N(m)});
            return list;
        };
        struct Change {
            const char* name;
            std::function<void(ZVRValue&)> apply;
            std::vector<double> after;
        };
        const std::vector<Change> changes = {
            {"replace",
             [](ZVRValue& l) {
                 Builtin("ds_list_replace", {l, N(1), N(725)});
             },
             {540, 725, 750, 960}},
            {"set",
             [](ZVRValue& l) {
                 Builtin("ds_list_set", {l, N(3), N(-0.0)});
             },
             {540, 720, 750, -0.0}},
            {"sort descending",
             [](ZVRValue& l) {
                 Builtin("ds_list_sort", {l, ZVRValue::Bool(false)});
             },
             {960, 750, 720, 540}},
            {"destroyed and made again",
             [&](ZVRValue& l) {
                 Builtin("ds_list_destroy", {l});
                 l = Builtin("ds_list_create");
                 for (double m : {1.0, 2.0, 3.0, 4.0}) Builtin("ds_list_add", {l, N(m)});
             },
             {1, 2, 3, 4}},
        };
        for (const Change& change : changes) {
            SCOPED_TRACE(change.name);
            ZVRValue list = filled();
            ZVRValue array = tovarin::rt::Array({});
            tovarin::rt::SetElement(array, 0, list);
            const std::vector<const std::vector<double>*> wanted{&minutes};
            // Twice: the second sweep answers from what the first remembered.
            for (int pass = 0; pass < 2; ++pass) {
                EXPECT_EQ(tovarin::scheduler::ListsHold(array, wanted)[0] & tovarin::scheduler::kDayHolds,
                          tovarin::scheduler::kDayHolds);
                const tovarin::scheduler::DayLists read(array, 1);
                ASSERT_TRUE(read.Plain(0));
                ExpectSame(std::vector<double>(read.Begin(0), read.End(0)), minutes);
            }
            change.apply(list);
            tovarin::rt::SetElement(array, 0, list);
            EXPECT_EQ(tovarin::scheduler::ListsHold(array, wanted)[0] & tovarin::scheduler::kDayHolds, 0);
            const tovarin::scheduler::DayLists read(array, 1);
            ASSERT_TRUE(read.Plain(0));
            ExpectSame(std::vector<double>(read.Begin(0), read.End(0)), change.after);
            // Asked for what it now holds, it holds it.
            const std::vector<const std::vector<double>*> now{&change.after};
            EXPECT_EQ(tovarin::scheduler::ListsHold(array, now)[0] & tovarin::scheduler::kDayHolds,
                      tovarin::scheduler::kDayHolds);
            Builtin("ds_list_destroy", {list});
        }
    });
}

// The stamps of an array of day lists read a second time are those a first
// reading of the array as it is now gives, whatever changed in between: a
// list written, an element swapped or replaced in the array itself, a list
// destroyed, or nothing at all.
TEST(ListRead, DayListStampsReadAgainAreThoseOfTheArrayAsItIsNow) {
    Harness_Run("{}", [&](const HarnessFrames&) {
        using tovarin::scheduler::DayListStamps;
        struct Change {
            const char* name;
            std::function<void(ZVRValue& array, std::vector<ZVRValue>& lists)> apply;
        };
        const std::vector<Change> changes = {
            {"nothing", [](ZVRValue&, std::vector<ZVRValue>&) {}},
            {"a list written",
             [](ZVRValue&, std::vector<ZVRValue>& lists) {
                 Builtin("ds_list_add", {lists[2], N(1)});
             }},
            {"two elements swapped in place",
             [](ZVRValue& array, std::vector<ZVRValue>& lists) {
                 tovarin::rt::SetElement(array, 1, lists[3]);
                 tovarin::rt::SetElement(array, 3, lists[1]);
             }},
            {"an element replaced by a new list",
             [](ZVRValue& array, std::vector<ZVRValue>& lists) {
                 lists.push_back(Builtin("ds_list_create"));
                 tovarin::rt::SetElement(array, 0, lists.back());
             }},
            {"a list made and destroyed beside them",
             [](ZVRValue&, std::vector<ZVRValue>&) { Builtin("ds_list_destroy", {Builtin("ds_list_create")}); }},
            {"a list destroyed",
             [](ZVRValue&, std::vector<ZVRValue>& lists) { Builtin("ds_list_destroy", {lists[4]}); }},
        };
        for (const Change& change : changes) {
            SCOPED_TRACE(change.name);
            std::vector<ZVRValue> lists;
            ZVRValue array = tovarin::rt::Array({});
            for (int d = 0; d < 5; ++d) {
                lists.push_back(Builtin("ds_list_create"));
                Builtin("ds_list_add", {lists.back(), N(540 + d)});
                tovarin::rt::SetElement(array, d, lists.back());
            }
            std::vector<uint64_t> first, again;
            ASSERT_TRUE(DayListStamps(array, &first));
            ASSERT_TRUE(DayListStamps(array, &again));
            EXPECT_EQ(again, first);
            change.apply(array, lists);
            // A new array of the same elements has never been read.
            ZVRValue fresh = tovarin::rt::Array({});
            for (int d = 0; d < tovarin::rt::Length(array); ++d)
                tovarin::rt::SetElement(fresh, d, tovarin::rt::Element(array, d));
            std::vector<uint64_t> now;
            const bool named = DayListStamps(fresh, &now);
            EXPECT_EQ(DayListStamps(array, &again), named);
            if (named) {
                EXPECT_EQ(again, now);
            }
            for (const ZVRValue& list : lists)
                if (tovarin::rt::Truthy(Builtin("ds_exists", {list, N(2)}))) Builtin("ds_list_destroy", {list});
        }
    });
}

}  // namespace ListReadTestLocal
}  // namespace

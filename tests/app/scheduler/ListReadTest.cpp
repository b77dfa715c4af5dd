// A day's list read straight from the list agrees with reading it through
// the built-ins, element by element, whatever the list holds.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "app/core/Calls.h"
#include "app/scheduler/ReplanValues.h"
#include "app/scheduler/SchedulerData.h"
#include "tests/app/core/scripts/ScriptCalls.h"
#include "tests/app/harness/Harness.h"

namespace {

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

}  // namespace

// Reads and writes of instance fields by name keep each name's slot between
// calls: a slot must still belong to that name when the caller's buffer
// holds another name later, and when a new run registers names afresh.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "app/core/Calls.h"
#include "app/core/InstanceFields.h"
#include "tests/app/harness/Harness.h"

namespace {

using tovarin::rt::FieldOf;
using tovarin::rt::NumberField;
using tovarin::rt::SetField;

CInstance* AnyInstance() {
    CInstance* found = nullptr;
    tovarin::rt::ForEachWith(ZVRValue{-3.0}, [&](CInstance* instance) {
        if (!found) found = instance;
    });
    return found;
}

TEST(InstanceFields, ABufferHoldingAnotherNameReachesThatName) {
    Harness_Run("{}", [&](const HarnessFrames&) {
        CInstance* instance = AnyInstance();
        ASSERT_NE(instance, nullptr);
        char name[32];
        std::strcpy(name, "fields_test_alpha");
        SetField(instance, name, ZVRValue{1.0});
        std::strcpy(name, "fields_test_beta");
        SetField(instance, name, ZVRValue{2.0});
        EXPECT_EQ(NumberField(instance, name, -1), 2);
        EXPECT_EQ(NumberField(instance, "fields_test_alpha", -1), 1);
        std::strcpy(name, "fields_test_gamma");
        const ZVRValue unset = FieldOf(instance, name);
        EXPECT_EQ(KIND_OF(&unset), KIND_UNDEFINED) << "never set";
    });
}

// The names are registered in the other order in the second run, so each
// gets the slot the other had.
TEST(InstanceFields, ANewRunsRegistriesGiveNamesTheirNewSlots) {
    for (bool swapped : {false, true}) {
        Harness_Run("{}", [&](const HarnessFrames&) {
            CInstance* instance = AnyInstance();
            ASSERT_NE(instance, nullptr);
            const char* first = swapped ? "fields_test_two" : "fields_test_one";
            const char* second = swapped ? "fields_test_one" : "fields_test_two";
            SetField(instance, first, ZVRValue{10.0});
            SetField(instance, second, ZVRValue{20.0});
            // The built-ins find the slots by name afresh.
            const ZVRValue id = tovarin::rt::BuiltinVariable("id", instance);
            EXPECT_EQ(tovarin::rt::Number(tovarin::rt::InstanceVariable(id, first)), 10);
            EXPECT_EQ(tovarin::rt::Number(tovarin::rt::InstanceVariable(id, second)), 20);
            tovarin::rt::SetInstanceVariable(id, first, ZVRValue{11.0});
            EXPECT_EQ(NumberField(instance, first, -1), 11);
        });
    }
}

}  // namespace

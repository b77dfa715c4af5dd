// The math and miscellaneous families enter their built-ins by name, once,
// with their argument counts, and calls go through the table by id.
#include <string>

#include "runtime/builtins/DateFunctions.h"
#include "runtime/builtins/MathFunctions.h"
#include "runtime/builtins/MiscFunctions.h"
#include "runtime/builtins/StringFunctions.h"
#include "runtime/core/values/ZVRValue.h"
#include "tests/runtime/builtins/BuiltinCall.h"

namespace {

using namespace builtincall;

// Both hooks finalize the function table: before the two families are registered, so the ids in
// these tests come from this set-up, and again before the base tear-down.
class FamilyRegistration : public BuiltinCallTest {
protected:
    void SetUp() override {
        BuiltinCallTest::SetUp();
        FINALIZE_Code_Function();
        InitMathFunctions();
        InitMiscFunctions();
    }
    void TearDown() override {
        FINALIZE_Code_Function();
        BuiltinCallTest::TearDown();
    }
    static const RFunction* Find(const char* name) {
        // The result points straight into the_functions, so subtracting two results gives a
        // distance in registration order. An unknown name gives null.
        int id = -1;
        if (!Code_Function_Find(name, &id) || id < 0 || id >= the_numb) return nullptr;
        return &the_functions[id];
    }
};

TEST_F(FamilyRegistration, EveryNameOnceWithItsCount) {
    // Each pair is compared once, with j starting at i + 1, and the first duplicate ends the test.
    for (int i = 0; i < the_numb; ++i)
        for (int j = i + 1; j < the_numb; ++j) ASSERT_STRNE(the_functions[i].f_name, the_functions[j].f_name);
    struct Row {
        const char* name;
        BuiltinFn routine;
        int count;
    };
    // A count of -1 stands beside routines that take a varying number of arguments, such as min
    // and string. The two spellings of randomise are separate entries that share one routine.
    for (const Row& r :
         {Row{"date_current_datetime", F_DateCurrentDateTime, 0}, Row{"date_create_datetime", F_DateCreateDateTime, 6},
          Row{"date_inc_day", F_DateIncDay, 2}, Row{"date_get_timezone", F_DateGetTimezone, 0},
          Row{"randomise", F_Randomize, 0}, Row{"randomize", F_Randomize, 0}, Row{"min", F_Min, -1},
          Row{"string", F_String, -1}, Row{"@@string@@", F_StringInternal, -1}, Row{"string_trim", F_StringTrim, 1},
          Row{"string_split", F_StringSplit, -1}}) {
        const RFunction* f = Find(r.name);
        ASSERT_NE(f, nullptr) << r.name;
        EXPECT_EQ(f->f_routine, r.routine) << r.name;
        EXPECT_EQ(f->f_argnumb, r.count) << r.name;
    }
    // The 43 date built-ins, from the first to the last, in one run.
    int first = -1, last = -1;
    ASSERT_TRUE(Code_Function_Find("date_current_datetime", &first));
    ASSERT_TRUE(Code_Function_Find("date_get_timezone", &last));
    // Both ends belong to the run, so a distance of 42 means 43 entries.
    EXPECT_EQ(last - first, 42);
    // Both distances start at random, so this holds when string_length was registered before
    // point_distance.
    EXPECT_LT(Find("string_length") - Find("random"), Find("point_distance") - Find("random")) << "family order";
}

TEST_F(FamilyRegistration, RegisteredCountsAreNotCheckedOnCalls) {
    int id = -1;
    ASSERT_TRUE(Code_Function_Find("string_trim", &id));
    ZVRValue text, list, result;
    ZVCreateString(&text, "--x--");
    RValue array = Keep(Array({Str("-")}));
    list = array;
    // string_trim is registered with one argument but gets two here. The extra array reaches the
    // routine and names "-" as the text to trim, which turns "--x--" into "x".
    ZVRValue* args[2] = {&text, &list};
    ZVKTL_CallLegacyFunction(nullptr, nullptr, result, 2, id, args);
    EXPECT_STREQ(RValueStringText(&result), "x");
    FREE_RValue(&array);
}

}  // namespace

// The math and miscellaneous families enter their built-ins by name, once,
// with their argument counts, and calls go through the table by id.
#include <string>

#include "runtime/builtins/values/ArrayFunctions.h"
#include "runtime/builtins/values/DateFunctions.h"
#include "runtime/builtins/values/MathFunctions.h"
#include "runtime/builtins/values/MethodFunctions.h"
#include "runtime/builtins/values/StringFunctions.h"
#include "runtime/builtins/world/MiscFunctions.h"
#include "runtime/core/values/ZVRValue.h"
#include "tests/support/builtins/BuiltinCall.h"

namespace {

using namespace builtincall;

// The families are registered in the order given here, math before miscellaneous. Several checks
// below measure distances between rows, so that order is part of what they test.
class FamilyRegistration : public builtincall::WithFamilies<BuiltinCallTest, InitMathFunctions, InitMiscFunctions> {
protected:
    // Gives a pointer into the function table itself, or null for a name that is unknown or has an
    // id out of range. Because the pointers share one array, subtracting two of them gives the
    // distance between their ids.
    static const RFunction* Find(const char* name) {
        int id = -1;
        if (!Code_Function_Find(name, &id) || id < 0 || id >= the_numb) return nullptr;
        return &the_functions[id];
    }
};

TEST_F(FamilyRegistration, EveryNameOnceWithItsCount) {
    // Compares every pair of rows and stops at the first name found twice.
    for (int i = 0; i < the_numb; ++i)
        for (int j = i + 1; j < the_numb; ++j) ASSERT_STRNE(the_functions[i].f_name, the_functions[j].f_name);
    struct Row {
        const char* name;
        BuiltinFn routine;
        int count;
    };
    // A count of -1 marks built-ins that take a varying number of arguments, such as min. Two
    // names may share one routine, as randomise and randomize do.
    for (const Row& r :
         {Row{"date_current_datetime", F_DateCurrentDateTime, 0}, Row{"date_create_datetime", F_DateCreateDateTime, 6},
          Row{"date_inc_day", F_DateIncDay, 2}, Row{"date_get_timezone", F_DateGetTimezone, 0},
          Row{"randomise", F_Randomize, 0}, Row{"randomize", F_Randomize, 0}, Row{"min", F_Min, -1},
          Row{"string", F_String, -1}, Row{"@@string@@", F_StringInternal, -1}, Row{"string_trim", F_StringTrim, 1},
          Row{"string_split", F_StringSplit, -1}}) {
        const RFunction* f = Find(r.name);
        // Stops the test here, as the lines below read through the pointer.
        ASSERT_NE(f, nullptr) << r.name;
        EXPECT_EQ(f->f_routine, r.routine) << r.name;
        EXPECT_EQ(f->f_argnumb, r.count) << r.name;
    }
    // The 43 date built-ins, from the first to the last, in one run.
    int first = -1, last = -1;
    ASSERT_TRUE(Code_Function_Find("date_current_datetime", &first));
    ASSERT_TRUE(Code_Function_Find("date_get_timezone", &last));
    // Both ends belong to the run, so 43 rows lie 42 ids apart.
    EXPECT_EQ(last - first, 42);
    // Both distances start at random, so the comparison comes down to string_length standing
    // before point_distance in the table.
    EXPECT_LT(Find("string_length") - Find("random"), Find("point_distance") - Find("random")) << "family order";
}

// string_trim is registered with one argument and called here with two. The call must still
// succeed, because its second, optional argument goes beyond the registered count.
TEST_F(FamilyRegistration, RegisteredCountsAreNotCheckedOnCalls) {
    int id = -1;
    ASSERT_TRUE(Code_Function_Find("string_trim", &id));
    ZVRValue text, list, result;
    ZVCreateString(&text, "--x--");
    RValue array = Keep(Array({Str("-")}));
    list = array;
    ZVRValue* args[2] = {&text, &list};
    // The dash to trim is named only in the second argument, so the result x shows that both
    // arguments reached the routine.
    ZVKTL_CallLegacyFunction(nullptr, nullptr, result, 2, id, args);
    EXPECT_STREQ(RValueStringText(&result), "x");
    FREE_RValue(&array);
}

TEST_F(FamilyRegistration, TypeTestsMethodsAndArraysOpenTheMathFamily) {
    // The family's first names, in order, ahead of the random numbers.
    const char* const order[] = {"is_bool",      "is_real",       "is_numeric",  "is_string",        "is_array",
                                 "is_undefined", "is_int32",      "is_int64",    "is_ptr",           "is_struct",
                                 "is_callable",  "is_handle",     "method",      "method_get_index", "method_get_self",
                                 "method_call",  "is_method",     "is_nan",      "is_infinity",      "typeof",
                                 "instanceof",   "is_instanceof", "array_length"};
    const RFunction* previous = nullptr;
    for (const char* name : order) {
        const RFunction* f = Find(name);
        ASSERT_NE(f, nullptr) << name;
        if (previous) {
            // Neighbouring ids are neighbouring elements, so a name slipped in between two of
            // these fails at the later one.
            EXPECT_EQ(f, previous + 1) << name;
        }
        previous = f;
    }
    // The last array row is followed directly by the first random number row, with nothing
    // registered in between.
    EXPECT_EQ(Find("@@array_set_owner@@") + 1, Find("random"));
    // Counted from 0, array_length is row 22, the last name in the list above. Array_intersection
    // is expected at row 69, which makes the distance 47.
    EXPECT_EQ(Find("array_intersection") - Find("array_length"), 69 - 22);
    struct Row {
        const char* name;
        BuiltinFn routine;
        int count;
    };
    // Names that look alike need not share a routine: array_length and array_length_1d do, whereas
    // @@array_get@@ and array_get go to different ones.
    for (const Row& r : {Row{"array_length", F_ArrayLength1D, 1}, Row{"array_length_1d", F_ArrayLength1D, 1},
                         Row{"@@array_get@@", F_ArrayGet, 2}, Row{"array_get", F_ArrayGetSanitised, 2},
                         Row{"@@array_get_2D@@", F_ArrayGet2D, 2}, Row{"array_set_2D_post", F_ArraySet2DPost, 3},
                         Row{"array_copy", F_ArrayCopy, 5}, Row{"array_push", F_ArrayPush, -1},
                         Row{"array_create", F_ArrayCreate, -1}, Row{"array_sort", F_ArraySort, 2},
                         Row{"array_foreach", F_ArrayForEach, -1}, Row{"method_get_self", F_MethodGetObject, 1},
                         Row{"method_call", F_MethodCall, -1}, Row{"is_infinity", F_IsInf, 1}}) {
        const RFunction* f = Find(r.name);
        ASSERT_NE(f, nullptr) << r.name;
        EXPECT_EQ(f->f_routine, r.routine) << r.name;
        EXPECT_EQ(f->f_argnumb, r.count) << r.name;
    }
}

}  // namespace

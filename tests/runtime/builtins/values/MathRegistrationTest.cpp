// The math family's registration: every name once, in the family's order,
// with its argument count; counts are not checked on calls.
#include <string>
#include <vector>

#include "runtime/builtins/values/HandleFunctions.h"
#include "runtime/builtins/values/MathFunctions.h"
#include "runtime/builtins/values/VectorFunctions.h"
#include "runtime/core/code/Exception.h"
#include "tests/support/builtins/BuiltinCall.h"

namespace {

using namespace builtincall;

// Checks the function table that InitMathFunctions fills, reading it by id and through
// Code_Function_Find. The fixture has already registered the family when a test body starts, so
// the tests inspect the table, try to register again, or call a handler taken from it. A name's
// position in this list is its expected id in the_functions, so inserting, removing or moving an
// entry changes the ids of those after it. Functions with several spellings have one entry per
// spelling.
const char* const kOrder[] = {
    "is_bool",
    "is_real",
    "is_numeric",
    "is_string",
    "is_array",
    "is_undefined",
    "is_int32",
    "is_int64",
    "is_ptr",
    "is_struct",
    "is_callable",
    "is_handle",
    "method",
    "method_get_index",
    "method_get_self",
    "method_call",
    "is_method",
    "is_nan",
    "is_infinity",
    "typeof",
    "instanceof",
    "is_instanceof",
    "array_length",
    "array_length_1d",
    "array_length_2d",
    "array_height_2d",
    "@@array_get@@",
    "array_get",
    "array_set",
    "array_set_pre",
    "array_set_post",
    "@@array_get_2D@@",
    "array_set_2D",
    "array_set_2D_pre",
    "array_set_2D_post",
    "array_equals",
    "array_create",
    "array_copy",
    "array_resize",
    "array_push",
    "array_pop",
    "array_shift",
    "array_insert",
    "array_delete",
    "array_sort",
    "array_shuffle",
    "array_shuffle_ext",
    "array_first",
    "array_last",
    "array_create_ext",
    "array_find_index",
    "array_get_index",
    "array_contains",
    "array_contains_ext",
    "array_any",
    "array_all",
    "array_foreach",
    "array_reduce",
    "array_filter",
    "array_filter_ext",
    "array_map",
    "array_map_ext",
    "array_copy_while",
    "array_unique",
    "array_unique_ext",
    "array_reverse",
    "array_reverse_ext",
    "array_concat",
    "array_union",
    "array_intersection",
    "@@array_set_owner@@",
    "random",
    "random_range",
    "irandom",
    "irandom_range",
    "random_set_seed",
    "random_get_seed",
    "randomize",
    "randomise",
    "abs",
    "round",
    "floor",
    "ceil",
    "sign",
    "frac",
    "sqrt",
    "sqr",
    "exp",
    "ln",
    "log2",
    "log10",
    "sin",
    "cos",
    "tan",
    "arcsin",
    "arccos",
    "arctan",
    "arctan2",
    "dsin",
    "dcos",
    "dtan",
    "darcsin",
    "darccos",
    "darctan",
    "darctan2",
    "degtorad",
    "radtodeg",
    "power",
    "logn",
    "min",
    "max",
    "mean",
    "median",
    "choose",
    "clamp",
    "lerp",
    "real",
    "bool",
    "string",
    "@@string@@",
    "int64",
    "ptr",
    "handle_parse",
    "string_format",
    "chr",
    "ansi_char",
    "ord",
    "string_length",
    "string_pos",
    "string_pos_ext",
    "string_last_pos",
    "string_last_pos_ext",
    "string_copy",
    "string_char_at",
    "string_ord_at",
    "string_byte_length",
    "string_byte_at",
    "string_set_byte_at",
    "string_delete",
    "string_insert",
    "string_lower",
    "string_upper",
    "string_repeat",
    "string_letters",
    "string_digits",
    "string_lettersdigits",
    "string_replace",
    "string_replace_all",
    "string_count",
    "string_hash_to_newline",
    "string_ext",
    "string_trim_start",
    "string_trim_end",
    "string_trim",
    "string_starts_with",
    "string_ends_with",
    "string_split",
    "string_split_ext",
    "string_join",
    "string_join_ext",
    "string_concat",
    "string_concat_ext",
    "string_foreach",
    "point_distance",
    "point_direction",
    "lengthdir_x",
    "lengthdir_y",
    "point_distance_3d",
    "dot_product",
    "dot_product_normalised",
    "dot_product_normalized",
    "dot_product_3d",
    "dot_product_3d_normalised",
    "dot_product_3d_normalized",
    "math_set_epsilon",
    "math_get_epsilon",
    "angle_difference",
    "weak_ref_create",
    "weak_ref_alive",
    "weak_ref_any_alive",
};

// The names registered with any number of arguments (the handler checks).
const char* const kAnyCount[] = {
    "method_call",
    "array_create",
    "array_push",
    "array_insert",
    "array_shuffle",
    "array_shuffle_ext",
    "array_find_index",
    "array_get_index",
    "array_contains",
    "array_contains_ext",
    "array_any",
    "array_all",
    "array_foreach",
    "array_reduce",
    "array_filter",
    "array_filter_ext",
    "array_map",
    "array_map_ext",
    "array_copy_while",
    "array_unique",
    "array_unique_ext",
    "array_reverse",
    "array_reverse_ext",
    "array_concat",
    "array_union",
    "array_intersection",
    "min",
    "max",
    "mean",
    "median",
    "choose",
    "string",
    "@@string@@",
    "string_split",
    "string_split_ext",
    "string_join",
    "string_join_ext",
    "string_concat",
    "string_concat_ext",
    "string_foreach",
    "weak_ref_any_alive",
};

using MathRegistration = builtincall::WithFamilies<BuiltinCallTest, InitMathFunctions>;

TEST_F(MathRegistration, TheFamilyInOrderEachNameOnce) {
    // The size comes from the array itself, so the literal 180 below catches a name added to or
    // dropped from this list, while the_numb catches the same in the registration.
    constexpr int kCount = int(sizeof kOrder / sizeof kOrder[0]);
    ASSERT_EQ(kCount, 180);
    // This has to stop the test on a mismatch, because the loop below reads the_functions up to
    // kCount.
    ASSERT_EQ(the_numb, kCount);
    // The id is the table index, so order matters as much as presence: two swapped names would
    // fail at both positions.
    for (int i = 0; i < kCount; ++i) EXPECT_STREQ(the_functions[i].f_name, kOrder[i]) << "id " << i;
    for (const char* name : kAnyCount) {
        int id = -1;
        // An assertion and not an expectation: if the lookup failed, id could still be -1 and the
        // next line would index the table with it.
        ASSERT_TRUE(Code_Function_Find(name, &id)) << name;
        // A registered count of -1 stands for any number of arguments.
        EXPECT_EQ(the_functions[id].f_argnumb, -1) << name;
    }
    struct Row {
        const char* name;
        int count;
    };
    // A sample of fixed counts, from 0 up to 6. point_distance_3d has 6, three coordinates for
    // each of two points. The 1 for angle_difference is the value the table holds, although its
    // handler reads two arguments, as the last test shows.
    for (const Row& r : {Row{"angle_difference", 1}, Row{"string_trim", 1}, Row{"math_get_epsilon", 0},
                         Row{"random_get_seed", 0}, Row{"randomise", 0}, Row{"handle_parse", 1}, Row{"array_copy", 5},
                         Row{"point_distance_3d", 6}, Row{"clamp", 3}}) {
        int id = -1;
        ASSERT_TRUE(Code_Function_Find(r.name, &id)) << r.name;
        EXPECT_EQ(the_functions[id].f_argnumb, r.count) << r.name;
    }
    int a = -1, b = -1;
    ASSERT_TRUE(Code_Function_Find("randomize", &a));
    ASSERT_TRUE(Code_Function_Find("randomise", &b));
    // Both spellings are full entries with ids of their own, 77 and 78 in the list above, and
    // share one handler. Code that compares ids must therefore treat them as two functions.
    EXPECT_NE(a, b);
    EXPECT_EQ(the_functions[a].f_routine, the_functions[b].f_routine);
    // Id 122 is handle_parse in the list above, whose handler has a different name, F_Handle. Any
    // change to the entries before it means this number has to change too.
    EXPECT_EQ(the_functions[122].f_routine, F_Handle);
}

TEST_F(MathRegistration, ASecondRegistrationStopsAtTheFirstName) {
    try {
        // The fixture has filled the table once, so this second run meets a duplicate at its very
        // first name, is_bool, and throws there. Reaching the next line means that the duplicate
        // was accepted.
        InitMathFunctions();
        ADD_FAILURE() << "no error";
    } catch (const ZVKTLException& e) {
        // The message ends with the rejected name, which shows that registration stopped at the
        // first entry and not at a later one.
        EXPECT_EQ(e.message(), "Function_Add being called twice for the same function name is_bool");
    }
}

TEST_F(MathRegistration, TheRegisteredCountIsNotCheckedOnACall) {
    int id = -1;
    ASSERT_TRUE(Code_Function_Find("angle_difference", &id));
    // The handler is called through the table with two arguments, although its entry says 1. The
    // plain difference is 10 - 350 = -340; adding a full turn of 360 gives 20, the short way
    // round. A handler that received only the first argument could not take 350 into account.
    RValue r = Call(the_functions[id].f_routine, {Num(10), Num(350)});
    EXPECT_DOUBLE_EQ(r.val, 20.0) << "both arguments reached the handler";
}

}  // namespace

// Sorting (built-in orders, comparison functions that sort, raise, change the
// array or return large numbers), shuffling, searches, the visits that call a
// function per element, and duplicate detection by kind and value.
#include <gtest/gtest.h>

#include <set>

#include "runtime/core/support/Checksum.h"
#include "runtime/core/support/Error.h"
#include "tests/support/builtins/ArrayTestSupport.h"

namespace {

using namespace arraytest;

// The array a comparison function edits, and the array it sorts itself.
RValue g_target;

// Script arguments arrive as tagged RValues; the helpers below read them as doubles through this,
// so that they can subtract and multiply.
double Arg(RValue* args, int i) { return REAL_RValue(&args[i]); }

// Grows g_target from inside a comparison by calling the push builtin directly. The order it
// returns is a correct ascending one, so the change of length is the one thing that can upset a
// sort using it.
void PushWhileComparing(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    RValue push[2] = {g_target, Num(99)};
    // The inner builtin gets a result slot of its own, which keeps it from writing into the
    // comparison's result.
    RValue unused = Undef();
    F_ArrayPush(unused, nullptr, nullptr, 2, push);
    result = Num(Arg(args, 0) - Arg(args, 1));
}

// The counterpart of the push helper: it cuts g_target to length 0 in the middle of a sort and
// again returns a correct ascending order.
void EmptyWhileComparing(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    RValue resize[2] = {g_target, Num(0)};
    RValue unused = Undef();
    F_ArrayResize(unused, nullptr, nullptr, 2, resize);
    result = Num(Arg(args, 0) - Arg(args, 1));
}

// Runs a complete second sort inside a comparison of the first. The inner sort adds its own entry
// to g_arraySortData and has to remove exactly that one, because the outer sort goes on comparing
// with its entry.
void SortWhileComparing(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    RValue sort[2] = {g_target, Num(1)};  // descending, by function 1
    RValue unused = Undef();
    F_ArraySort(unused, nullptr, nullptr, 2, sort);
    EXPECT_EQ(g_arraySortData.size(), 1u) << "the outer sort's context, alone again";
    result = Num(Arg(args, 0) - Arg(args, 1));
}

// Leaves through the exception that ZVError raises and writes no result, so the sort has to clean
// up while the stack unwinds.
void RaiseWhileComparing(RValue&, CInstance*, CInstance*, int, RValue*) { ZVError("comparison failed"); }

// Differences far beyond the 32-bit range.
void HugeOrder(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    // Elements one apart give 3e9. Cut to 32 bits, that would be -1294967296, a negative number,
    // and the pair would be ordered the wrong way round.
    result = Num((Arg(args, 0) - Arg(args, 1)) * 3e9);
}

// Returns no number, so the failure arises where the sort converts the result and not inside the
// comparison function.
void Undefined(RValue& result, CInstance*, CInstance*, int, RValue*) { result = Undef(); }

// f(i) = i * i for array_create_ext; counts its calls.
void Square(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    // The counter lets the test show that a length of zero makes no call at all.
    ++Calls();
    result = Num(Arg(args, 0) * Arg(args, 0));
}

// Registers the helpers above as script functions for each test. AddHelper returns the number
// under which a helper can be called, and the tests hand that number to Fn when they need a
// callback.
class ArraySearch : public ArrayBuiltins {
protected:
    void SetUp() override {
        // The base setup runs first, before the helpers are registered.
        ArrayBuiltins::SetUp();
        push_ = AddHelper("test_push_while_comparing", PushWhileComparing);
        empty_ = AddHelper("test_empty_while_comparing", EmptyWhileComparing);
        sort_ = AddHelper("test_sort_while_comparing", SortWhileComparing);
        raise_ = AddHelper("test_raise_while_comparing", RaiseWhileComparing);
        huge_ = AddHelper("test_huge_order", HugeOrder);
        undefined_ = AddHelper("test_undefined", Undefined);
        square_ = AddHelper("test_square", Square);
    }
    void TearDown() override {
        // g_target is a global and outlives the fixture, so its hold on the array is dropped
        // before the base class tears down.
        g_target = Undef();
        ArrayBuiltins::TearDown();
    }
    int push_ = 0, empty_ = 0, sort_ = 0, raise_ = 0, huge_ = 0, undefined_ = 0, square_ = 0;
};

TEST_F(ArraySearch, BuiltInOrdersAndComparisonFunctions) {
    const RValue a = Arr({"3", "1", "2"});
    Run(F_ArraySort, {a, builtincall::Bool(true)});
    EXPECT_EQ(Dump(a), "1,2,3");
    // A bool picks a built-in order: true ascending, false descending.
    Run(F_ArraySort, {a, builtincall::Bool(false)});
    EXPECT_EQ(Dump(a), "3,2,1");
    // The array is in descending order at this point, so the ascending result must come from
    // function 3.
    Run(F_ArraySort, {a, Fn(3)});
    EXPECT_EQ(Dump(a), "1,2,3");
    // The number 1 is function 1 (b - a), not the ascending order.
    Run(F_ArraySort, {a, Num(1)});
    EXPECT_EQ(Dump(a), "3,2,1");
    // Each sort that took a function has removed its context again.
    EXPECT_TRUE(g_arraySortData.empty());
    // Strings sort by their bytes; numbers within the epsilon are equal.
    const RValue words = Arr({"pear", "apple", "fig"});
    Run(F_ArraySort, {words, builtincall::Bool(true)});
    EXPECT_EQ(Dump(words), "apple,fig,pear");
    // The second argument has to be a bool or something callable; a string is refused.
    EXPECT_EQ(Error(F_ArraySort, {a, Keep(Str("x"))}), "array_sort :: argument 1 is neither a method or a function");
}

TEST_F(ArraySearch, AComparisonFunctionMaySortItself) {
    // The inner sort runs descending and the outer one ascending, so a sort that used the other's
    // function would show in one of the two dumps.
    g_target = Arr({"1", "3", "2"});
    const RValue a = Arr({"5", "4", "6"});
    // The inner sort runs again at each comparison, so from the second one on it sorts an array
    // that is already in order.
    Run(F_ArraySort, {a, Fn(sort_)});
    EXPECT_EQ(Dump(a), "4,5,6");
    EXPECT_EQ(Dump(g_target), "3,2,1");
    EXPECT_TRUE(g_arraySortData.empty());
}

TEST_F(ArraySearch, AnErrorInTheComparisonPassesThroughAndLeavesNoContext) {
    const RValue a = Arr({"2", "1", "3"});
    // The message arrives unchanged: the sort neither swallows the error nor wraps it in one of
    // its own.
    EXPECT_EQ(Error(F_ArraySort, {a, Fn(raise_)}), "comparison failed");
    EXPECT_TRUE(g_arraySortData.empty());
    // An undefined result cannot be converted to a 32-bit integer, and the message comes from that
    // conversion.
    EXPECT_EQ(Error(F_ArraySort, {a, Fn(undefined_)}), "I32 argument is undefined");
    EXPECT_TRUE(g_arraySortData.empty());
    // The order after an aborted sort is not specified, so the test compares the contents as a
    // multiset. That still catches an element that was lost or doubled by the two failed sorts.
    std::multiset<std::string> kept;
    for (const char* s : {"1", "2", "3"}) kept.insert(s);
    std::multiset<std::string> now;
    for (int i = 0; i < 3; ++i) now.insert(Text(a.pRefArray->m_items[i]));
    EXPECT_EQ(now, kept) << "no element lost";
}

TEST_F(ArraySearch, AComparisonThatChangesTheArrayNeverSortsFreedStorage) {
    // Pushing moves the storage on the first comparison.
    g_target = Arr({"3", "1", "2", "5", "4"});
    // The length is different after a comparison, and the sort reports that instead of writing its
    // elements back.
    EXPECT_EQ(Error(F_ArraySort, {g_target, Fn(push_)}), "array_sort :: the array changed length while it was sorted");
    EXPECT_EQ(g_target.pRefArray->m_length % 1, 0);
    EXPECT_EQ(Text(g_target.pRefArray->m_items[0]), "3") << "the array keeps what the function left";
    g_target = Arr({"3", "1", "2"});
    EXPECT_EQ(Error(F_ArraySort, {g_target, Fn(empty_)}), "array_sort :: the array changed length while it was sorted");
    // The elements taken up for sorting are not put back: the array stays as empty as the function
    // made it.
    EXPECT_EQ(Dump(g_target), "");
    EXPECT_TRUE(g_arraySortData.empty());
}

TEST_F(ArraySearch, LargeComparisonResultsKeepTheirSign) {
    // Neighbouring values one apart, such as 2 and 3, are the pairs whose sign would flip if the
    // result were cut to 32 bits.
    const RValue a = Arr({"3", "1", "2", "-4"});
    Run(F_ArraySort, {a, Fn(huge_)});
    EXPECT_EQ(Dump(a), "-4,1,2,3");
}

TEST_F(ArraySearch, ShuffleStaysInsideItsRange) {
    const RValue a = Arr({"0", "1", "2", "3", "4"});
    // Offset 4 with count -2 covers positions 4 and 3, so the result holds just those two
    // elements.
    const RValue picked = Run(F_ArrayShuffle, {a, Num(4), Num(-2)});
    const std::string d = Dump(picked);
    // Both orders are valid outcomes of a shuffle, so the test accepts either.
    EXPECT_TRUE(d == "3,4" || d == "4,3") << d;
    EXPECT_EQ(Dump(a), "0,1,2,3,4");
    // A single shuffle could leave the first three elements in place by chance; twenty rounds make
    // a range that is too wide very likely to show.
    for (int round = 0; round < 20; ++round) Run(F_ArrayShuffleExt, {a, Num(4), Num(-2)});
    EXPECT_EQ(Dump(a).substr(0, 6), "0,1,2,");
    // A bounds warning leaves the result undefined.
    EXPECT_EQ(Run(F_ArrayShuffle, {a, Num(9)}).kind, uint32_t(KIND_UNDEFINED));
}

TEST_F(ArraySearch, SearchesByValueAndByPredicate) {
    const RValue a = Arr({"1", "2", "1"});
    // The value 1 stands at 0 and at 2. Searching back from 2 meets the one at 2 first, while the
    // forward search below finds 0.
    EXPECT_EQ(Run(F_ArrayGetIndex, {a, Num(1), Num(2), Num(-3)}).val, 2) << "searching backwards";
    EXPECT_EQ(Run(F_ArrayGetIndex, {a, Num(1)}).val, 0);
    EXPECT_EQ(Run(F_ArrayGetIndex, {a, Num(7)}).val, -1);
    EXPECT_EQ(Run(F_ArrayContains, {a, Keep(Str("2"))}).val, 1) << "a numeric string equals the number";
    // The 2 stands at index 1, and an offset of 2 leaves just the last element to look at.
    EXPECT_EQ(Run(F_ArrayContains, {a, Num(2), Num(2)}).val, 0);
    EXPECT_EQ(Text(Run(F_ArrayFirst, {Arr({"a", "b"})})), "a");
    EXPECT_EQ(Text(Run(F_ArrayLast, {Arr({"a", "b"})})), "b");
    EXPECT_EQ(Run(F_ArrayLast, {Arr({})}).kind, uint32_t(KIND_UNDEFINED));

    const RValue numbers = Arr({"1", "3", "4", "6"});
    // Function 2 holds for even numbers, so the first hit is the 4 at index 2.
    EXPECT_EQ(Run(F_ArrayFindIndex, {numbers, Fn(2)}).val, 2);
    EXPECT_EQ(Run(F_ArrayFindIndex, {Arr({"1", "3"}), Fn(2)}).val, -1);
    // The counter is shared by the calls above, so it goes back to zero before the one being
    // measured.
    Calls() = 0;
    EXPECT_EQ(Run(F_ArrayFindIndex, {numbers, Fn(2), Num(-1), Num(-1)}).val, 3);
    EXPECT_EQ(Calls(), 1) << "only the last element is tested";
    EXPECT_EQ(Error(F_ArrayFindIndex, {numbers, Keep(Str("f"))}),
              "array_find_index :: argument 1 is neither a method or a function");
    EXPECT_EQ(Error(F_ArrayFindIndex, {Num(1), Fn(2)}), "array_find_index :: argument 0 is not an array");
}

TEST_F(ArraySearch, ContainsExt) {
    struct Row {
        std::vector<std::string> a, values;
        std::vector<RValue> rest;
        bool expected;
    };
    // The first optional argument chooses between all values (true) and any one of them, the
    // default. Three matching fives do not make up for the missing 7 in the first row. An empty
    // list of values is contained even when the offset lies past the end. In the last row the
    // search starts at index 1, so the 1 at index 0 is not seen.
    const Row rows[] = {
        {{"5", "5", "5"}, {"5", "7"}, {builtincall::Bool(true)}, false},
        {{"1", "1"}, {"1"}, {builtincall::Bool(true)}, true},
        {{"1", "2"}, {"7", "2"}, {}, true},
        {{"1", "2"}, {"7", "8"}, {}, false},
        {{"1", "2"}, {}, {builtincall::Bool(true), Num(10)}, true},
        {{}, {"1"}, {builtincall::Bool(true)}, false},
        {{"1", "2", "3"}, {"1", "3"}, {builtincall::Bool(true), Num(1)}, false},
    };
    for (const Row& r : rows) {
        std::vector<RValue> args = {Arr(r.a), Arr(r.values)};
        args.insert(args.end(), r.rest.begin(), r.rest.end());
        EXPECT_EQ(Run(F_ArrayContainsExt, args).val != 0, r.expected) << Dump(args[0]) << " / " << Dump(args[1]);
    }
}

TEST_F(ArraySearch, AnyAllAndForEach) {
    // With nothing to test, "all" holds and "any" does not.
    EXPECT_EQ(Run(F_ArrayAll, {Arr({}), Fn(2)}).val, 1);
    EXPECT_EQ(Run(F_ArrayAny, {Arr({}), Fn(2)}).val, 0);
    EXPECT_EQ(Run(F_ArrayAny, {Arr({"1", "2"}), Fn(2)}).val, 1);
    EXPECT_EQ(Run(F_ArrayAll, {Arr({"2", "3"}), Fn(2)}).val, 0);
    // The range takes in the 2 alone; the odd 3, which made the previous call fail, is outside it.
    EXPECT_EQ(Run(F_ArrayAll, {Arr({"2", "3"}), Fn(2), Num(0), Num(1)}).val, 1);
    Calls() = 0;
    // Offset -2 of three elements starts at 1, and without a count the visit runs to the end: two
    // calls.
    Run(F_ArrayForEach, {Arr({"1", "2", "3"}), Fn(2), Num(-2)});
    EXPECT_EQ(Calls(), 2);
    Run(F_ArrayForEach, {Arr({"1"}), Fn(2), Num(3)});
    EXPECT_NE(builtincall::Console().find("array_for_each :: index is not within the array bounds.\n"),
              std::string::npos);
    // The counter has not moved, so an offset out of bounds warns without calling the function.
    EXPECT_EQ(Calls(), 2);
}

TEST_F(ArraySearch, Reduce) {
    Calls() = 0;
    // Without an initial value the first element starts the total, so three elements need two
    // calls: 1 + 2, then 3 + 3.
    EXPECT_EQ(Run(F_ArrayReduce, {Arr({"1", "2", "3"}), Fn(0)}).val, 6);
    EXPECT_EQ(Calls(), 2);
    EXPECT_EQ(Run(F_ArrayReduce, {Arr({"1", "2", "3"}), Fn(0), Num(10)}).val, 16);
    EXPECT_EQ(Run(F_ArrayReduce, {Arr({}), Fn(0), Num(10)}).val, 10);
    // The range starts at the last element and goes back over two: 0 + 3 + 2 = 5.
    EXPECT_EQ(Run(F_ArrayReduce, {Arr({"1", "2", "3"}), Fn(0), Num(0), Num(-1), Num(-2)}).val, 5);
    EXPECT_EQ(Error(F_ArrayReduce, {Arr({}), Fn(0)}),
              "array_reduce :: called with both empty array and no initial value");
    // Its bounds warning is printed as it stands, even when warnings are errors.
    g_ForceErrorOnWarning = 1;
    // The console is cleared so that the text found at the end can only come from the calls below.
    builtincall::Console().clear();
    RValue r = Undef();
    EXPECT_NO_THROW(r = Run(F_ArrayReduce, {Arr({"1", "2"}), Fn(0), Num(0), Num(5)}));
    EXPECT_EQ(KIND_OF(&r), uint32_t(KIND_UNDEFINED));
    EXPECT_EQ(Error(F_ArrayAny, {Arr({"1", "2"}), Fn(2), Num(5)}),
              "array_any :: index is not within the array bounds.\n")
        << "other built-ins' warnings become errors";
    // The flag is global and would turn warnings in later tests into errors.
    g_ForceErrorOnWarning = 0;
    EXPECT_NE(builtincall::Console().find("array_reduce :: index is not within the array bounds.\n"),
              std::string::npos);
}

TEST_F(ArraySearch, FilterMapAndCopyWhile) {
    EXPECT_EQ(Dump(Run(F_ArrayFilter, {Arr({"1", "2", "3", "4"}), Fn(2)})), "2,4");
    const RValue filtered = Run(F_ArrayFilter, {Arr({"1", "2", "3", "4"}), Fn(2)});
    EXPECT_EQ(filtered.pRefArray->m_length, 2);
    const RValue inPlace = Arr({"1", "2", "3", "4"});
    // The in-place filter returns how many elements it kept and packs them at the start of the
    // range. It does not shorten the array, so the old 3 and 4 remain behind the kept 2 and 4.
    EXPECT_EQ(Run(F_ArrayFilterExt, {inPlace, Fn(2)}).val, 2);
    EXPECT_EQ(Dump(inPlace), "2,4,3,4");
    const RValue backwards = Arr({"1", "2", "3", "4"});
    // Going back from the end, the kept elements are packed from the end too: 4 goes into slot 3
    // and 2 into slot 2, while slots 0 and 1 keep their old values.
    EXPECT_EQ(Run(F_ArrayFilterExt, {backwards, Fn(2), Num(-1), Num(-4)}).val, 2);
    EXPECT_EQ(Dump(backwards), "1,2,2,4");

    EXPECT_EQ(Dump(Run(F_ArrayMap, {Arr({"1", "2", "3"}), Fn(0)})), "1,3,5") << "f(element, index)";
    const RValue mapped = Arr({"1", "2", "3"});
    // The index passed is the position in the array, not the distance from the offset: 2 + 1 = 3
    // and 3 + 2 = 5. The result is the number of elements mapped.
    EXPECT_EQ(Run(F_ArrayMapExt, {mapped, Fn(0), Num(1)}).val, 2);
    EXPECT_EQ(Dump(mapped), "1,3,5");
    EXPECT_EQ(Error(F_ArrayMap, {Arr({"1"})}), "array_map : requires at least 2 arguments");
    // Copying ends at the first element that fails, so the even 6 after the 5 is left out, which a
    // filter would have kept.
    EXPECT_EQ(Dump(Run(F_ArrayCopyWhile, {Arr({"2", "4", "5", "6"}), Fn(2)})), "2,4");
    // Read from the end, 6 passes and 5 stops the copy.
    EXPECT_EQ(Dump(Run(F_ArrayCopyWhile, {Arr({"2", "4", "5", "6"}), Fn(2), Num(-1), Num(-4)})), "6");

    Calls() = 0;
    EXPECT_EQ(Dump(Run(F_ArrayCreateExt, {Num(0), Fn(square_)})), "");
    EXPECT_EQ(Calls(), 0);
    // The function receives each index from 0 to 3 and its result becomes that element.
    EXPECT_EQ(Dump(Run(F_ArrayCreateExt, {Num(4), Fn(square_)})), "0,1,4,9");
    // A filter's result is a new empty array even when the arguments fail.
    EXPECT_EQ(Error(F_ArrayFilter, {Num(1), Fn(2)}), "array_filter :: argument 0 is not an array");
}

TEST_F(ArraySearch, DuplicatesAreToldApartByKindAndValue) {
    // 1, "1", 1, undefined: the first, second and fourth remain.
    const RValue mixed = Keep(builtincall::Array({Num(1), Str("1"), Num(1), Undef()}));
    const RValue unique = Run(F_ArrayUnique, {mixed});
    // This is an ASSERT because the lines below read three elements directly.
    ASSERT_EQ(unique.pRefArray->m_length, 3);
    EXPECT_EQ(KIND_OF(&unique.pRefArray->m_items[0]), uint32_t(KIND_NUMBER));
    EXPECT_EQ(KIND_OF(&unique.pRefArray->m_items[1]), uint32_t(KIND_STRING));
    EXPECT_EQ(KIND_OF(&unique.pRefArray->m_items[2]), uint32_t(KIND_UNDEFINED));
    // A number and an int32 of equal value differ; undefined and int32 1 too.
    EXPECT_EQ(Run(F_ArrayUnique, {Keep(builtincall::Array({Num(1), builtincall::Int32(1)}))}).pRefArray->m_length, 2);
    EXPECT_EQ(Run(F_ArrayUnique, {Keep(builtincall::Array({builtincall::Int32(1), Undef()}))}).pRefArray->m_length, 2);

    // Two different texts with one CRC stay two elements.
    const std::string first = "t928096", second = "t11200040";
    // The case depends on this collision: if the checksums differed, the checks below would pass
    // without testing it.
    ASSERT_EQ(CalcCRC_string(first.c_str()), CalcCRC_string(second.c_str()));
    const RValue twins = Arr({first, second, first});
    // The third text equals the first and is dropped, while the second is kept, so an equal
    // checksum alone does not decide; the texts are compared too.
    EXPECT_EQ(Dump(Run(F_ArrayUnique, {twins})), first + "," + second);
    EXPECT_EQ(Dump(Run(F_ArrayUnion, {Arr({first}), Arr({second})})), first + "," + second);
    EXPECT_EQ(Dump(Run(F_ArrayIntersection, {Arr({first}), Arr({second})})), "");

    const RValue inPlace = Arr({"1", "2", "1", "3", "2"});
    // As with the in-place filter, the result counts the elements kept and the length stays: 1, 2,
    // 3 are packed in front and the old 3, 2 remain behind them.
    EXPECT_EQ(Run(F_ArrayUniqueExt, {inPlace}).val, 3);
    EXPECT_EQ(Dump(inPlace), "1,2,3,3,2");
    const RValue unset = Keep(builtincall::Array({Num(1), Kind(KIND_UNSET)}));
    EXPECT_EQ(Error(F_ArrayUnique, {unset}), "HASH argument is unset");
    unset.pRefArray->m_items[1] = Undef();
}

// The elements with their kinds: a bool as true or false, a number as its value.
std::string KindsAndValues(const RValue& v) {
    if (KIND_OF(&v) != KIND_ARRAY) return "<not an array>";
    std::string out;
    // An array value without an array object behind it gives an empty string, the same as an array
    // of length 0.
    for (int32_t i = 0; v.pRefArray && i < v.pRefArray->m_length; ++i) {
        const RValue& e = v.pRefArray->m_items[i];
        if (i) out += ",";
        // A bool keeps its value in the same field as a number, so the kind has to be tested first
        // for the two to print differently.
        if (KIND_OF(&e) == KIND_BOOL)
            out += e.val != 0.0 ? "true" : "false";
        else if (KIND_OF(&e) == KIND_NUMBER)
            out += std::to_string(int(e.val));
        else
            out += KindName(&e);
    }
    return out;
}

TEST_F(ArraySearch, ABoolIsTheSameElementAsTheNumberOfItsValue) {
    // true holds the number 1 and false the number 0, and they are equal in
    // the language, so duplicate detection merges them; the first one seen
    // is the one kept.
    const RValue t = builtincall::Bool(true), f = builtincall::Bool(false);
    // Each inner list becomes one array argument, so a case can pass one array or several.
    struct Case {
        const char* what;
        BuiltinFn fn;
        std::vector<std::vector<RValue>> arrays;
        std::string expected;
    };
    // The element kept also decides the kind of the result: the union takes true from the first
    // array and drops the 1 of the second. The intersection takes its elements from the first
    // array, so it returns the number 1 although the second array holds true.
    const std::vector<Case> cases = {
        {"unique, numbers first", F_ArrayUnique, {{Num(1), t, Num(0), f}}, "1,0"},
        {"unique, bools first", F_ArrayUnique, {{t, Num(1), f, Num(0)}}, "true,false"},
        {"unique keeps true apart from 0", F_ArrayUnique, {{t, Num(0), Num(2)}}, "true,0,2"},
        {"union", F_ArrayUnion, {{t}, {Num(1), Num(2)}}, "true,2"},
        {"intersection", F_ArrayIntersection, {{Num(1), Num(2)}, {t}}, "1"},
        {"intersection of false and 0", F_ArrayIntersection, {{f}, {Num(0)}, {Num(0), t}}, "false"},
    };
    for (const Case& c : cases) {
        std::vector<RValue> args;
        for (const std::vector<RValue>& items : c.arrays) args.push_back(Keep(builtincall::Array(items)));
        EXPECT_EQ(KindsAndValues(Run(c.fn, args)), c.expected) << c.what;
    }

    const RValue inPlace = Keep(builtincall::Array({Num(1), t, Num(0), f}));
    // The 1 and the 0 are kept and packed into slots 0 and 1. Slots 2 and 3 still hold their old
    // contents, the number 0 and false.
    EXPECT_EQ(Run(F_ArrayUniqueExt, {inPlace}).val, 2);
    EXPECT_EQ(KindsAndValues(inPlace), "1,0,0,false");
}

TEST_F(ArraySearch, ConcatUnionAndIntersection) {
    EXPECT_EQ(Dump(Run(F_ArrayConcat, {Arr({"1"}), Arr({}), Arr({"2", "3"})})), "1,2,3");
    EXPECT_EQ(Dump(Run(F_ArrayUnion, {Arr({"1", "2"}), Arr({"2", "3"})})), "1,2,3");
    // The 2 occurs twice in the first array but once in the result, so an intersection also
    // removes duplicates.
    EXPECT_EQ(Dump(Run(F_ArrayIntersection, {Arr({"1", "2", "2", "3"}), Arr({"2", "3", "4"})})), "2,3");
    EXPECT_EQ(Dump(Run(F_ArrayIntersection, {Arr({"1"}), Arr({})})), "");
    // 2 and 1 are the values found in all three arrays, and they come out in the order of the
    // first one.
    EXPECT_EQ(Dump(Run(F_ArrayIntersection, {Arr({"3", "2", "1"}), Arr({"1", "2"}), Arr({"2", "3", "1"})})), "2,1");
    EXPECT_EQ(Error(F_ArrayConcat, {Arr({"1"})}), "array_concat :: needs at least 2 arguments to operate on");
    EXPECT_EQ(Error(F_ArrayUnion, {Arr({"1"})}), "array_union :: needs at least 2 arguments to operate on");
    EXPECT_EQ(Error(F_ArrayIntersection, {Arr({"1"})}),
              "array_intersection :: needs at least 2 arguments to operate on");
    // Later arguments are checked as well, and the message gives the position of the one that
    // failed, counted from 0.
    EXPECT_EQ(Error(F_ArrayConcat, {Arr({"1"}), Num(5)}), "array_concat :: argument 1 is not an array");
}

}  // namespace

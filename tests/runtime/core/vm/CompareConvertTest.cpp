// Comparison (DoSet) and conversion (DoConv) over their type pairs.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>

#include "runtime/core/objects/ObjectBase.h"
#include "runtime/core/values/Array.h"
#include "runtime/core/values/ZVRValue.h"
#include "tests/runtime/core/vm/OpcodeHarness.h"

namespace {

// Feeds single comparison and conversion instructions to OpcodeHarness and checks the value left
// behind, or the error text, against tables of cases. The comparison tests mostly go through
// RunSet, which packs both operand types and the comparison kind into one instruction word. The
// conversion tables pair a source value with a target type, and one test also calls
// DoConvIntToVariable on a hand-built stack. The comparisons depend on the global
// g_KTLMathEpsilon, so a test that changes it has to put the old value back before the next one
// runs.
enum { LT = 1, LE = 2, EQ = 3, NE = 4, GE = 5, GT = 6 };

// An empty error means the comparison must succeed and leave expected as a bool. A case with an
// error text expects the instruction to raise it. The kind is a plain int rather than the enum, so
// a case can also pass a value outside the six, such as 9.
struct SetCase {
    const char* what;
    int kind;
    Val left;
    Val right;
    int expected;  // 0 or 1
    std::string error = "";
};

// All cases of a table share one harness, so each also runs after whatever the previous case did,
// including a raised error.
void RunSet(const std::vector<SetCase>& cases) {
    OpcodeHarness h;
    for (const SetCase& c : cases) {
        // The right operand's type goes in the first type slot and the left one's in the second,
        // the reverse of the order in which the values are listed for the run. Swapping them would
        // make a mixed pair such as I(3) and D(2.5) be read with the wrong types. The kind sits
        // above the low byte: LT gives 0x100 and GT gives 0x600.
        const uint32_t word = W(VMO_SET, c.right.type, c.left.type, c.kind << 8);
        ExpectOutcome(h.Run(word, {c.left, c.right}, VMT_BOOL), c.error, B(c.expected), c.what);
    }
}

// Wraps the object's address, not a copy, so the object must outlive the run that uses the value.
Val Struct(ZVObjectBase* obj) { return V(Kind(KIND_STRUCT, int64_t(reinterpret_cast<intptr_t>(obj)))); }

}  // namespace

TEST(VMCompare, Numbers) {
    // These cases need the starting epsilon to lie between the two gaps used: 1.0 and 1.000001
    // count as equal, 1.0 and 1.0001 do not. A pair within it is neither less nor greater, so LT
    // gives 0 and LE gives 1 even when the left side is slightly larger. For the extreme longs, a
    // wrapped 64-bit subtraction would yield -1 and turn GT into 0. A float operand against a
    // double compares unequal even when both hold 1.
    RunSet({
        {"0.1 + 0.2 equals 0.3", EQ, D(0.1 + 0.2), D(0.3), 1},
        {"within epsilon", EQ, D(1.0), D(1.000001), 1},
        {"beyond epsilon", EQ, D(1.0), D(1.0001), 0},
        {"less within epsilon is false", LT, D(1.0), D(1.000001), 0},
        {"less or equal within epsilon", LE, D(1.000001), D(1.0), 1},
        {"greater", GT, I(3), D(2.5), 1},
        {"greater or equal", GE, L(2), I(3), 0},
        {"int against long", LT, I(3), L(4), 1},
        {"extreme longs do not overflow", GT, L(INT64_MAX), L(INT64_MIN), 1},
        {"a bool counts as its value", EQ, B(1), D(1), 1},
        {"NaN is not equal to itself", EQ, D(NAN), D(NAN), 0},
        {"NaN is unequal", NE, D(NAN), D(1), 1},
        {"NaN is not less", LT, D(NAN), D(1), 0},
        {"equal infinities", EQ, D(INFINITY), D(INFINITY), 1},
        {"opposite infinities", GT, D(INFINITY), D(-INFINITY), 1},
        {"a float against a number", EQ, F(1), D(1), 0},
        {"a float against a number, unequal", NE, F(1), D(1), 1},
        {"variables", LT, VNum(1), VInt(2), 1},
        {"a kind outside the six", 9, D(1), D(1), 0},
    });
}

TEST(VMCompare, TheEpsilonIsTheMathEpsilon) {
    // Kept so that the last line can restore it; Numbers relies on the starting value.
    const double saved = g_KTLMathEpsilon;
    // With a zero tolerance, a gap of 0.000001 already makes two values unequal, while identical
    // values still match because their difference is 0.
    g_KTLMathEpsilon = 0;
    RunSet({{"no tolerance", EQ, D(1.0), D(1.000001), 0}, {"exact", EQ, D(0.5), D(0.5), 1}});
    g_KTLMathEpsilon = 0.5;
    RunSet({{"a wide tolerance", EQ, D(1.0), D(1.4), 1}});
    // Integer pairs are held to the tolerance by their difference too.
    g_KTLMathEpsilon = 2;
    // The bound is inclusive: 3 and 5 differ by exactly 2 and are equal, while 3 and 8 differ by 5
    // and are not. Longs 3 and 4 are equal under this tolerance, so LT gives 0. The extreme pair
    // guards the subtraction: INT64_MIN minus INT64_MAX wraps to 1, which would fall within 2 and
    // wrongly make them equal.
    RunSet({
        {"ints within a tolerance above one", EQ, I(3), I(5), 1},
        {"ints beyond it", EQ, I(3), I(8), 0},
        {"ints beyond it are unequal", NE, I(3), I(8), 1},
        {"longs within it are not less", LT, L(3), L(4), 0},
        {"longs beyond it are less", LT, L(3), L(8), 1},
        {"an int and a long beyond it", GT, L(9), I(3), 1},
        {"extremes beyond it", LT, L(INT64_MIN), L(INT64_MAX), 1},
    });
    g_KTLMathEpsilon = saved;
}

TEST(VMCompare, StringsAndMixedPairs) {
    // EQ and NE treat text that can't be converted as simply unequal, but an ordering has no such
    // answer and raises an error. That error names the type wanted by the other operand: int64
    // beside an int, float beside a double, bool beside a bool. Against a bool, the text "TRUE"
    // matches regardless of case and "0.3" counts as false. Undefined equals only undefined here,
    // whereas null and vector kinds raise even for EQ.
    RunSet({
        {"a string against a number, equal", EQ, S("abc"), I(1), 0},
        {"a string against a number, unequal", NE, S("abc"), I(1), 1},
        {"a number string", EQ, S("2"), D(2), 1},
        {"a number string against an int", LT, I(1), S("2"), 1},
        {"ordering a bad string as int64", LT, S("abc"), I(1), 0, "unable to convert string \"abc\" to int64"},
        {"ordering a bad string as float", LT, D(1), S("abc"), 0, "unable to convert string \"abc\" to float"},
        {"a bool against true", EQ, B(1), S("TRUE"), 1},
        {"a bool against a small number", EQ, B(0), S("0.3"), 1},
        {"a bool against other text", EQ, B(1), S("maybe"), 0},
        {"a bool against other text, unequal", NE, S("maybe"), B(1), 1},
        {"ordering a bool against other text", LT, B(1), S("maybe"), 0, "unable to convert string \"maybe\" to bool"},
        {"texts order", LT, S("a"), S("b"), 1},
        {"equal texts", EQ, VStr("same"), S("same"), 1},
        {"different texts", NE, S("same"), S("other"), 1},
        {"undefined equals undefined", EQ, V(Kind(KIND_UNDEFINED)), V(Kind(KIND_UNDEFINED)), 1},
        {"undefined against a number", EQ, V(Kind(KIND_UNDEFINED)), D(0), 0},
        {"undefined against a number, unequal", NE, D(0), V(Kind(KIND_UNDEFINED)), 1},
        {"a vector kind", EQ, D(0), V(Kind(KIND_VEC3)), 0, "DoSet :1: Malformed variable"},
        {"null against null", EQ, V(Kind(KIND_NULL)), V(Kind(KIND_NULL)), 0, "DoSet :1: Malformed variable"},
        {"null against undefined", EQ, V(Kind(KIND_NULL)), V(Kind(KIND_UNDEFINED)), 0, "DoSet :2: Malformed variable"},
    });
}

TEST(VMCompare, StringsOfEqualTextButDifferentRecordedLengthAreUnequal) {
    // Records made directly: one claims a shorter length than its text.
    OpcodeHarness h;
    static const char text[] = "abcd";
    RValue whole = Kind(KIND_STRING);
    whole.pRefString = new RefString(text, 4, true);
    // Built from the same characters as the first record, so only the recorded length, 3 against
    // 4, can make the two unequal. Comparing the text up to its terminator would call them equal.
    RValue shorter = Kind(KIND_STRING);
    shorter.pRefString = new RefString(text, 3, true);
    // A second value sharing the first one's record without taking a reference itself; the extra
    // inc calls on whole cover it.
    RValue same = Kind(KIND_STRING);
    same.pRefString = whole.pRefString;
    // One reference for each of the three times the record is pushed.
    whole.pRefString->inc();
    whole.pRefString->inc();
    ExpectOutcome(h.Run(W(VMO_SET, VMT_VARIABLE, VMT_VARIABLE, EQ << 8), {V(whole), V(shorter)}, VMT_BOOL), "", B(0),
                  "different lengths");
    ExpectOutcome(h.Run(W(VMO_SET, VMT_VARIABLE, VMT_VARIABLE, EQ << 8), {V(same), V(whole)}, VMT_BOOL), "", B(1),
                  "the same record");
}

// Arrays and structs compare by identity: a1 and a2 are both freshly allocated with nothing put in
// them, yet they are unequal. Arrays may be tested for equality with each other or with undefined,
// but ordering them, or comparing one with a number, raises an error.
TEST(VMCompare, ArraysAndStructs) {
    RValue a1 = Kind(KIND_ARRAY);
    a1.pRefArray = ARRAY_RefAlloc();
    RValue a2 = Kind(KIND_ARRAY);
    a2.pRefArray = ARRAY_RefAlloc();
    ZVObjectBase o1(0, KIND_UNSET), o2(0, KIND_UNSET);
    RunSet({
        {"the same array", EQ, V(a1), V(a1), 1},
        {"two arrays", EQ, V(a1), V(a2), 0},
        {"an array against undefined", EQ, V(a1), V(Kind(KIND_UNDEFINED)), 0},
        {"an array against undefined, unequal", NE, V(Kind(KIND_UNDEFINED)), V(a1), 1},
        {"ordering arrays", LT, V(a1), V(a2), 0, "DoSet :1: illegal array use"},
        {"an array against a number", EQ, D(1), V(a1), 0, "DoSet :1: illegal array use"},
        {"the same struct", EQ, Struct(&o1), Struct(&o1), 1},
        {"two structs", NE, Struct(&o1), Struct(&o2), 1},
    });
}

TEST(VMConvert, TheMatrix) {
    // The type of expected also tells the harness what to read back, separately from target. Cases
    // that must fail can therefore name a target that holds no value, such as 9, and still give
    // D(0) as a placeholder.
    struct Case {
        const char* what;
        Val source;
        int target;
        Val expected;
        std::string error = "";
    };
    ZVObjectBase obj(0, KIND_UNSET);
    const int64_t address = int64_t(reinterpret_cast<intptr_t>(&obj));
    // Floats near 2^62 are 2^39 apart, so 2^38 is half a step and the extra 1 forces rounding up
    // to 2^62 + 2^39. Doubles there are 1024 apart and would lose the 1, leaving an exact tie that
    // rounds to even, down to 2^62.
    const int64_t kJustPastHalfAFloatStep = (int64_t(1) << 62) + (int64_t(1) << 38) + 1;
    // The same construction one power higher, where the float step is 2^40. The top bit is set, so
    // reading the value as signed would give a negative float.
    const uint64_t kHighAddress = (uint64_t(1) << 63) + (uint64_t(1) << 39) + 1;
    // Narrowing depends on the source: a long to an int keeps the low 32 bits, so 0x100000005
    // becomes 5, while a double too large for an int stops at INT32_MAX. Bool results need a value
    // above one half, so 0.5 and -1 both give 0. Undefined and null convert quietly to a false
    // bool but raise for a double or a string respectively. An int becomes a plain number
    // variable, while a long keeps its own kind.
    const Case cases[] = {
        {"double to string", D(2.5), VMT_STRING, S("2.5")},
        {"float to string", F(0.25f), VMT_STRING, S("0.25")},
        {"int to string", I(-3), VMT_STRING, S("-3")},
        {"long to string", L(int64_t(1) << 40), VMT_STRING, S("1099511627776")},
        {"bool to string", B(1), VMT_STRING, S("true")},
        {"false to string", B(0), VMT_STRING, S("false")},
        {"string to string", S("same"), VMT_STRING, S("same")},
        {"float to double truncates", F(2.7f), VMT_DOUBLE, D(2.0)},
        {"int to double", I(-3), VMT_DOUBLE, D(-3)},
        {"long to double", L(1 << 20), VMT_DOUBLE, D(1 << 20)},
        {"bool to double", B(5), VMT_DOUBLE, D(1)},
        {"string to double", S("12.5"), VMT_DOUBLE, D(12.5)},
        {"double to float", D(0.1), VMT_FLOAT, F(0.1f)},
        // Each integer lies just past half a float step above a power of two,
        // where a double in between would drop the part that rounds it up.
        {"long to float rounds once", L(kJustPastHalfAFloatStep), VMT_FLOAT, F(4611686568183201792.0f)},
        {"int64 variable to float rounds once", VLong(kJustPastHalfAFloatStep), VMT_FLOAT, F(4611686568183201792.0f)},
        {"pointer to float rounds once, unsigned", V(Kind(KIND_PTR, int64_t(kHighAddress))), VMT_FLOAT,
         F(9223373136366403584.0f)},
        {"long to int keeps the low bits", L(0x100000005LL), VMT_INT, I(5)},
        {"double to int truncates", D(-2.9), VMT_INT, I(-2)},
        {"a huge double to int saturates", D(1e30), VMT_INT, I(INT32_MAX)},
        {"NaN to long", D(NAN), VMT_LONG, L(0)},
        {"float to long", F(-7.5f), VMT_LONG, L(-7)},
        {"int to long sign-extends", I(-1), VMT_LONG, L(-1)},
        {"bool to int", B(3), VMT_INT, I(1)},
        {"string to int", S("12"), VMT_INT, I(12)},
        {"string to long", S("-99"), VMT_LONG, L(-99)},
        {"double to bool above one half", D(0.6), VMT_BOOL, B(1)},
        {"double to bool at one half", D(0.5), VMT_BOOL, B(0)},
        {"int to bool", I(1), VMT_BOOL, B(1)},
        {"negative int to bool", I(-1), VMT_BOOL, B(0)},
        {"long to bool", L(2), VMT_BOOL, B(1)},
        {"string to bool", S("true"), VMT_BOOL, B(1)},
        {"double to variable", D(3), VMT_VARIABLE, VNum(3)},
        {"int to variable is a number", I(3), VMT_VARIABLE, VNum(3)},
        {"long to variable", L(9), VMT_VARIABLE, VLong(9)},
        {"bool to variable", B(1), VMT_VARIABLE, VBool(1)},
        {"string to variable", S("moved"), VMT_VARIABLE, VStr("moved")},
        {"number variable to double", VNum(2.5), VMT_DOUBLE, D(2.5)},
        {"string variable to int", VStr("7"), VMT_INT, I(7)},
        {"string variable true", VStr("true"), VMT_BOOL, B(1)},
        {"string variable other text", VStr("yes"), VMT_BOOL, B(0)},
        {"undefined to bool", V(Kind(KIND_UNDEFINED)), VMT_BOOL, B(0)},
        {"null to bool", V(Kind(KIND_NULL)), VMT_BOOL, B(0)},
        {"number variable to string", VNum(2), VMT_STRING, S("2")},
        {"string variable to string", VStr("kept"), VMT_STRING, S("kept")},
        {"string variable with no record to string", VStrNoRecord(), VMT_STRING, S("")},
        {"string variable with no record to bool", VStrNoRecord(), VMT_BOOL, B(0)},
        {"struct to int keeps the address's low bits", Struct(&obj), VMT_INT, I(int32_t(uint32_t(address)))},
        {"undefined to double", V(Kind(KIND_UNDEFINED)), VMT_DOUBLE, D(0), "DoConv :1: illegal undefined/null use"},
        {"null to string", V(Kind(KIND_NULL)), VMT_STRING, S(""), "DoConv :1: illegal undefined/null use"},
        {"array", V(Kind(KIND_ARRAY)), VMT_DOUBLE, D(0), "DoConv :1: illegal array use"},
        {"unset", V(Kind(KIND_UNSET)), VMT_DOUBLE, D(0), "DoConv :1: Could not find variable"},
        {"vector", V(Kind(KIND_VEC3)), VMT_DOUBLE, D(0), "DoConv :1: Malformed variable"},
        {"variable to variable", VNum(1), VMT_VARIABLE, D(0), "DoConv :: Execution Error"},
        {"to a type without values", D(1), 9, D(0), "DoConv :: Execution Error"},
    };
    OpcodeHarness h;
    for (const Case& c : cases) {
        // The source type takes the first slot and the target the second.
        const uint32_t word = W(VMO_CONV, c.source.type, c.target);
        ExpectOutcome(h.Run(word, {c.source}, c.expected.type), c.error, c.expected, c.what);
    }
}

TEST(VMConvert, IntToVariableLeavesANumber) {
    OpcodeHarness h;
    // The specialised form writes the number and the kind.
    const Outcome out = h.Run(W(VMO_CONV, VMT_INT, VMT_VARIABLE), {I(-4)}, VMT_VARIABLE);
    ExpectOutcome(out, "", VNum(-4), "int to variable");
    // The int fills the last four bytes, 28 to 31, as if it were the only value on a stack that
    // grows downward.
    uint8_t stack[32] = {};
    VMStore<int32_t>(stack + 28, 6);
    VMExec e{};
    uint8_t* r = DoConvIntToVariable(W(VMO_CONV, VMT_INT, VMT_VARIABLE), stack + 28, nullptr, &e);
    // Popping the int moves the pointer from 28 to 32, and pushing a 16-byte RValue brings it down
    // to 16. The result covers bytes 16 to 31, including the int's own, so the int has to be read
    // before anything is written.
    EXPECT_EQ(r, stack + 16);
    const RValue v = VMLoadValue(r);
    EXPECT_EQ(KIND_OF(&v), KIND_NUMBER);
    EXPECT_EQ(v.val, 6.0);
}

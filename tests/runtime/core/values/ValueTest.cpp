// Values: layout, assignment and release across every kind, conversions,
// hashing and the text form.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "runtime/core/gc/GarbageCollector.h"
#include "runtime/core/objects/ObjectBase.h"
#include "runtime/core/objects/ObjectBuiltins.h"
#include "runtime/core/objects/ScriptRef.h"
#include "runtime/core/objects/Structs.h"
#include "runtime/core/support/Error.h"
#include "runtime/core/values/ZVRValue.h"
#include "tests/runtime/core/values/ValuesTestSupport.h"
#include "tests/support/core/ErrorOf.h"

namespace {

// The payload fills the first eight bytes, the flags start at byte 8 and the kind at byte 12. Code
// that reaches a field by its offset depends on these numbers, so moving a field has to fail here.
TEST(Value, LayoutIsSixteenBytesWithKindInTheLastWord) {
    RValue v = Num(1.5);
    EXPECT_EQ(sizeof(RValue), 16u);
    EXPECT_EQ(reinterpret_cast<char*>(&v.kind) - reinterpret_cast<char*>(&v), 12);
    EXPECT_EQ(reinterpret_cast<char*>(&v.flags) - reinterpret_cast<char*>(&v), 8);
    EXPECT_TRUE(KIND_IN_RELEASE_SET(KIND_STRING));
    EXPECT_TRUE(KIND_IN_RELEASE_SET(KIND_ARRAY));
    EXPECT_TRUE(KIND_IN_RELEASE_SET(KIND_STRUCT));
    EXPECT_FALSE(KIND_IN_RELEASE_SET(KIND_NUMBER));
    EXPECT_FALSE(KIND_IN_RELEASE_SET(KIND_UNSET));
    EXPECT_TRUE(KIND_IN_GC_SET(KIND_ACCESSOR));
    // The two sets differ on purpose: a string needs releasing, because its record is counted, but
    // it is no object for the collector to follow.
    EXPECT_FALSE(KIND_IN_GC_SET(KIND_STRING));
}

TEST(Value, Int32Conversion) {
    // 3e9 lies above 2147483647 and NaN has no integer value, so both give INT32_MIN, while -7.9
    // loses its fraction and becomes -7 rather than -8.
    RValue big = Num(3e9), nan = Num(std::nan("")), neg = Num(-7.9);
    EXPECT_EQ(INT32_RValue(&big), INT32_MIN);
    EXPECT_EQ(INT32_RValue(&nan), INT32_MIN);
    EXPECT_EQ(INT32_RValue(&neg), -7);
    // A 64-bit integer is cut to its low word instead of being checked against the range:
    // 0x100000005 leaves 5.
    RValue i64 = Kind(KIND_INT64, 0x100000005LL);
    EXPECT_EQ(INT32_RValue(&i64), 5);
}

// Numbers truncate toward zero; NaN and anything whose truncation leaves the
// 32-bit range give the most negative integer. Each case is read both as a
// value the compiler cannot see and as a constant it may fold, which must
// agree.
TEST(Value, Int32ConversionAtTheRangesEdges) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // The limits apply after truncation: 2147483647.99 still becomes INT32_MAX, and -2147483648.99
    // becomes a genuine INT32_MIN. A result of INT32_MIN therefore does not tell a caller whether
    // the number was out of range.
    const struct {
        double d;
        int32_t expected;
    } cases[] = {
        {0.0, 0},
        {-0.0, 0},
        {0.999, 0},
        {-0.5, 0},
        {-0.999, 0},
        {2.7, 2},
        {-2.7, -2},
        {2147483647.0, INT32_MAX},
        {2147483647.99, INT32_MAX},
        {2147483648.0, INT32_MIN},
        {-2147483648.0, INT32_MIN},
        {-2147483648.99, INT32_MIN},
        {-2147483647.5, -2147483647},
        {-2147483649.0, INT32_MIN},
        {4294967296.0, INT32_MIN},
        {1e300, INT32_MIN},
        {-1e300, INT32_MIN},
        {inf, INT32_MIN},
        {-inf, INT32_MIN},
        {nan, INT32_MIN},
    };
    for (const auto& c : cases) {
        // The volatile read forces the conversion to happen at run time. Without it the compiler
        // could fold both readings, and the comparison with the constant form would prove nothing.
        volatile double hidden = c.d;
        RValue v = Num(hidden);
        EXPECT_EQ(INT32_RValue(&v), c.expected) << c.d;
        RValue folded = Num(c.d);
        EXPECT_EQ(INT32_RValue(&folded), c.expected) << c.d << " (constant)";
    }
    RValue constant = Num(2147483648.5);
    EXPECT_EQ(INT32_RValue(&constant), INT32_MIN);
}

// Infinities go to the end of the range on their own side and NaN gives 0, but a finite number
// that is too large gives INT64_MIN even when it is positive, as 1e30 shows. The 32-bit conversion
// differs: there NaN and both infinities give the minimum.
TEST(Value, Int64Conversion) {
    RValue pinf = Num(INFINITY), ninf = Num(-INFINITY), nan = Num(std::nan("")), huge = Num(1e30);
    EXPECT_EQ(INT64_RValue(&pinf), INT64_MAX);
    EXPECT_EQ(INT64_RValue(&ninf), INT64_MIN);
    EXPECT_EQ(INT64_RValue(&nan), 0);
    EXPECT_EQ(INT64_RValue(&huge), INT64_MIN);
    RValue i32 = Kind(KIND_INT32, 0);
    // The 32-bit field is set on its own, leaving the upper half of the payload at 0. The result
    // must come from sign-extending v32; reading the whole payload would give 4294967295.
    i32.v32 = -1;
    EXPECT_EQ(INT64_RValue(&i32), -1);
}

TEST(Value, BoolAndPtrConversion) {
    // A number is true only above one half, so 0.5 itself is still false.
    RValue half = Num(0.5), more = Num(0.51);
    EXPECT_FALSE(BOOL_RValue(&half));
    EXPECT_TRUE(BOOL_RValue(&more));
    RValue ff = Str("ff");
    // Text read as a pointer is taken as hexadecimal without needing a prefix: ff is 15 * 16 + 15
    // = 255.
    EXPECT_EQ(PTR_RValue(&ff), 255);
    RValue t = Str("TRUE");
    EXPECT_TRUE(BOOL_RValue(&t));
    RValue undef = Undef();
    EXPECT_FALSE(BOOL_RValue(&undef));
    // Str makes a counted record that a plain RValue does not release by itself, so the test has
    // to free each string it made.
    FREE_RValue(&ff);
    FREE_RValue(&t);
}

TEST(Value, StringsParseAsNumbers) {
    RValue s = Str("0x1F");
    EXPECT_EQ(REAL_RValue(&s), 31.0);
    EXPECT_EQ(INT32_RValue(&s), 31);
    FREE_RValue(&s);
    RValue bad = Str("12abc");
    // The four conversions refuse the same text but end the message with their own target: number,
    // integer, int64 or bool.
    EXPECT_EQ(ErrorOf([&] { REAL_RValue(&bad); }), "unable to convert string \"12abc\" to number");
    EXPECT_EQ(ErrorOf([&] { INT32_RValue(&bad); }), "unable to convert string \"12abc\" to integer");
    EXPECT_EQ(ErrorOf([&] { INT64_RValue(&bad); }), "unable to convert string \"12abc\" to int64");
    EXPECT_EQ(ErrorOf([&] { BOOL_RValue(&bad); }), "unable to convert string \"12abc\" to bool");
    FREE_RValue(&bad);
    // A string value may have no record at all. It reads as 0 and raises no error, unlike text
    // that fails to parse.
    RValue nullString = Kind(KIND_STRING, 0);
    EXPECT_EQ(REAL_RValue(&nullString), 0.0);
}

// The wording depends on both the conversion and the kind: REAL spells out undefined after
// \"incorrect type\", whereas the integer conversions say \"is undefined\", and null is reported
// by its kind number, 12.
TEST(Value, ConversionErrorsNameTheKind) {
    RValue undef = Undef(), unset = Kind(KIND_UNSET), nul = Kind(KIND_NULL), arr = Kind(KIND_ARRAY);
    EXPECT_EQ(ErrorOf([&] { REAL_RValue(&undef); }), "REAL argument incorrect type undefined");
    EXPECT_EQ(ErrorOf([&] { REAL_RValue(&unset); }), "REAL argument is unset");
    EXPECT_EQ(ErrorOf([&] { INT32_RValue(&undef); }), "I32 argument is undefined");
    EXPECT_EQ(ErrorOf([&] { INT32_RValue(&nul); }), "I32 argument incorrect type 12");
    EXPECT_EQ(ErrorOf([&] { INT32_RValue(&arr); }), "I32 argument is array");
    EXPECT_EQ(ErrorOf([&] { INT64_RValue(&undef); }), "I64 argument is undefined");
    EXPECT_EQ(ErrorOf([&] { PTR_RValue(&undef); }), "PTR argument is undefined");
    EXPECT_EQ(ErrorOf([&] { BOOL_RValue(&nul); }), "bool argument incorrect type 12");
    EXPECT_EQ(ErrorOf([&] { BOOL_RValue(&arr); }), "bool argument is array");
    // With errors suppressed the conversion notes the error and gives 0.
    g_fSuppressErrors = 1;
    // Cleared first, so the 1 checked below can only come from this conversion.
    Code_Error_Occured = 0;
    EXPECT_EQ(INT32_RValue(&nul), 0);
    EXPECT_EQ(Code_Error_Occured, 1);
    // The flag is global. Left at 1, it would keep later tests from seeing the exceptions they
    // expect.
    g_fSuppressErrors = 0;
}

TEST(Value, Hashes) {
    RValue undef = Undef();
    EXPECT_EQ(HASH_RValue(&undef), 1u);
    RValue d = Num(2.5);
    uint64_t bits;
    // The 64-bit hash of a number is its bit pattern, so the expected value is copied out byte for
    // byte rather than converted.
    std::memcpy(&bits, &d.val, 8);
    EXPECT_EQ(HASH_RValue64(&d), bits);
    // The 32-bit hash takes another route from the 64-bit one: 2.5 hashes to its whole part, 2, so
    // numbers that differ only in their fraction can collide.
    EXPECT_EQ(HASH_RValue(&d), 2u);
    RValue m1 = Kind(KIND_INT32, 0);
    m1.v32 = -1;
    // The 32-bit -1 is widened with its sign, which sets all 64 bits.
    EXPECT_EQ(HASH_RValue64(&m1), ~uint64_t{0});
    RValue s = Str("123456789");
    EXPECT_EQ(HASH_RValue(&s), 0x340BC6D9u);
    FREE_RValue(&s);
}

TEST(Value, KindNames) {
    EXPECT_STREQ(KindName(KIND_PTR), "ptr");
    EXPECT_STREQ(KindName(KIND_REF), "ref");
    EXPECT_STREQ(KindName(KIND_UNSET), "unknown");
    EXPECT_STREQ(KindName(99), "unknown");
    ZVObjectBase method(0, KIND_UNSET);
    // A method is a struct value whose object carries the script reference kind. The name can only
    // be found through the value, since the bare kind number says no more than struct.
    method.m_kind = OBJECT_KIND_SCRIPTREF;
    RValue m = Kind(KIND_STRUCT);
    m.pObj = &method;
    EXPECT_STREQ(KindName(&m), "method");
    ZVObjectBase plain(0, KIND_UNSET);
    m.pObj = &plain;
    EXPECT_STREQ(KindName(&m), "struct");
}

// A whole number that fits 64 bits is written without decimals and other finite numbers with two.
// That is why 1e20, although whole, ends in .00, and -0.001 rounds to zero but keeps its sign.
TEST(ValueText, Numbers) {
    EXPECT_EQ(Text(Num(3.0)), "3");
    EXPECT_EQ(Text(Num(3.25)), "3.25");
    EXPECT_EQ(Text(Num(-0.001)), "-0.00");
    EXPECT_EQ(Text(Num(1e20)), "100000000000000000000.00");
    EXPECT_EQ(Text(Num(NAN)), "NaN");
    EXPECT_EQ(Text(Num(-INFINITY)), "-inf");
    RValue b = Kind(KIND_BOOL);
    b.val = 1.0;
    EXPECT_EQ(Text(b), "1");
    EXPECT_EQ(Text(Kind(KIND_INT64, -1)), "-1");
    EXPECT_EQ(Text(Kind(KIND_PTR, 0)), "null");
    EXPECT_EQ(Text(Undef()), "undefined");
    EXPECT_EQ(Text(Kind(KIND_NULL)), "");
    // A reference packs its type tag in the upper 32 bits of the payload and the id in the lower
    // 32, here the tag for ds_map and the id 7.
    EXPECT_EQ(Text(Kind(KIND_REF, (int64_t{0x02000002} << 32) | 7)), "ref ds_map 7");
    EXPECT_EQ(ErrorOf([] { Text(Kind(KIND_UNSET)); }), "STRING argument is unset");
}

// Integers are written by the value text's own digit writer; every case reads
// as printf's "%lld" (or "%d") would write it, and the others keep their form.
TEST(ValueText, IntegersReadAsPrintfWritesThem) {
    // Where integer is false, STRING_IntegerText must decline the value, although the full text
    // conversion still gives the text shown.
    struct Case {
        RValue v;
        const char* text;
        bool integer;  // written as an integer
    };
    // The pairs around 2^63 mark the limit: -2^63 fits and is written as an integer, 2^63 does not
    // and gets two decimals. The literal -9007199254740993.0 has no exact double and is stored as
    // -9007199254740992, hence its text. A boolean reads as 0 but is not taken by the integer
    // writer.
    const Case cases[] = {
        {Num(0.0), "0", true},
        {Num(-0.0), "0", true},
        {Num(7.0), "7", true},
        {Num(-7.0), "-7", true},
        {Num(9.0), "9", true},
        {Num(10.0), "10", true},
        {Num(99.0), "99", true},
        {Num(100.0), "100", true},
        {Num(-100.0), "-100", true},
        {Num(1000000.0), "1000000", true},
        {Num(2147483647.0), "2147483647", true},
        {Num(2147483648.0), "2147483648", true},
        {Num(-2147483648.0), "-2147483648", true},
        {Num(-2147483649.0), "-2147483649", true},
        {Num(4294967296.0), "4294967296", true},
        {Num(1e15), "1000000000000000", true},
        {Num(9007199254740992.0), "9007199254740992", true},
        {Num(-9007199254740993.0), "-9007199254740992", true},
        {Num(9223372036854774784.0), "9223372036854774784", true},
        {Num(-9223372036854775808.0), "-9223372036854775808", true},
        {Num(9223372036854775808.0), "9223372036854775808.00", false},
        {Num(-9223372036854777856.0), "-9223372036854777856.00", false},
        {Num(1e21), "1000000000000000000000.00", false},
        {Num(0.5), "0.50", false},
        {Num(-0.5), "-0.50", false},
        {Num(2.999), "3.00", false},
        {Num(-0.001), "-0.00", false},
        {Num(4503599627370495.5), "4503599627370495.50", false},
        {Num(NAN), "NaN", false},
        {Num(-NAN), "NaN", false},
        {Num(INFINITY), "inf", false},
        {Num(-INFINITY), "-inf", false},
        {Kind(KIND_INT32, 0), "0", true},
        {Kind(KIND_INT32, -1), "-1", true},
        {Kind(KIND_INT32, 2147483647), "2147483647", true},
        {Kind(KIND_INT32, static_cast<uint32_t>(INT32_MIN)), "-2147483648", true},
        {Kind(KIND_INT64, 0), "0", true},
        {Kind(KIND_INT64, 1234567890123456789), "1234567890123456789", true},
        {Kind(KIND_INT64, INT64_MAX), "9223372036854775807", true},
        {Kind(KIND_INT64, INT64_MIN), "-9223372036854775808", true},
        {Kind(KIND_BOOL), "0", false},
        {Undef(), "undefined", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Text(c.v), c.text);
        char field[kIntegerTextSize];
        // Filling the field with x makes a missing terminator show up; a zeroed buffer would hide
        // it.
        std::memset(field, 'x', sizeof field);
        const size_t n = STRING_IntegerText(&c.v, field);
        if (!c.integer) {
            // A length of 0 means declined. It cannot be mistaken for a result, since any integer
            // needs at least one digit.
            EXPECT_EQ(n, 0u);
            continue;
        }
        EXPECT_EQ(std::string(field, n), c.text);
        EXPECT_EQ(field[n], '\0');
        // The same digits as the C library's.
        char printed[64];
        // Each kind keeps its integer in a different field, so the printf argument is picked by
        // kind: the double is cast, and the others are read from v32 or v64.
        if (c.v.kind == KIND_NUMBER)
            std::snprintf(printed, sizeof printed, "%lld", static_cast<long long>(c.v.val));
        else if (c.v.kind == KIND_INT32)
            std::snprintf(printed, sizeof printed, "%d", c.v.v32);
        else
            std::snprintf(printed, sizeof printed, "%lld", static_cast<long long>(c.v.v64));
        // This checks the table itself, so a mistyped expected text cannot pass as the right
        // answer.
        EXPECT_STREQ(printed, c.text);
    }
    // Every integer of a stretch around each power of ten, both signs.
    // (10^18 is the last power below 2^63: stop there rather than overflow.)
    for (int64_t power = 1;; power *= 10) {
        // Seven neighbours on each side of the sign catch a wrong digit count: around 1000 they
        // run from 997 to 1003, and around 1 from -2 to 4, which includes zero.
        for (int64_t d = -3; d <= 3; ++d)
            for (int64_t sign : {1, -1}) {
                const int64_t i = sign * (power + d);
                char printed[64];
                std::snprintf(printed, sizeof printed, "%lld", static_cast<long long>(i));
                char field[kIntegerTextSize];
                const RValue v = Kind(KIND_INT64, i);
                // Building the string in the same expression is sound, because both constructor
                // arguments are evaluated, and the field thus written, before any character is
                // copied.
                ASSERT_EQ(std::string(field, STRING_IntegerText(&v, field)), printed);
                ASSERT_EQ(Text(v), printed);
            }
        if (power == 1000000000000000000) break;
    }
}

// Knows one real name and one placeholder, and answers null for the rest, so the cases below meet
// each kind of answer a lookup can give.
const char* FakeAssetNames(int index, int type) {
    if (type == 0 && index == 3) return "ob_player";
    if (type == 3 && index == 1) return "<undefined>";
    return nullptr;
}

TEST(ValueText, AssetReferencesShowTheirAssetsName) {
    STRING_SetAssetNameLookup(FakeAssetNames);
    struct Case {
        uint32_t tag;
        int32_t id;
        const char* text;
    };
    const Case cases[] = {
        {0x01000000, 3, "ref object ob_player"},  // an asset with a name
        {0x01000000, 4, "ref object 4"},          // no such asset
        {0x01000003, 1, "ref room 1"},            // the placeholder name is not shown
        {0x01000000, -1, "ref object -1"},        // negative ids are looked up nowhere
        {0x02000002, 3, "ref ds_map 3"},          // not an asset
    };
    // The id goes through uint32_t before it is joined to the tag. Widened directly, -1 would set
    // the upper 32 bits as well and wipe out the tag.
    for (const Case& c : cases)
        EXPECT_EQ(Text(Kind(KIND_REF, (int64_t{c.tag} << 32) | uint32_t(c.id))), c.text) << c.text;
    // The lookup is global state, so it is removed again; without one, the same reference falls
    // back to showing its id.
    STRING_SetAssetNameLookup(nullptr);
    EXPECT_EQ(Text(Kind(KIND_REF, (int64_t{0x01000000} << 32) | 3)), "ref object 3");
}

// Four structs separate the conditions: an inherited toString that works, a member of that name
// that is a number, no toString at all, and a callable one that returns a number. The last three
// give empty text rather than an error.
TEST(ValueText, AStructPrintsOnlyThroughACallableToString) {
    RValue plain = Kind(KIND_STRUCT);
    plain.pObj = JS_NewStandardObject();  // its prototype's toString lists the members
    plain.pObj->Add("a", 1.0, 7);
    const std::string listed = Text(plain);
    EXPECT_EQ(listed.substr(0, 2), "{ ") << listed;
    EXPECT_NE(listed.find(" : 1 }"), std::string::npos) << listed;
    RValue numbered = Kind(KIND_STRUCT);
    numbered.pObj = JS_NewStandardObject();
    numbered.pObj->Add("toString", 5.0, 7);  // not callable: nothing
    EXPECT_EQ(Text(numbered), "");
    RValue bare = Kind(KIND_STRUCT);
    // Allocated directly instead of through JS_NewStandardObject, so no prototype supplies a
    // toString.
    bare.pObj = ZVObjectBase::Alloc(0, KIND_UNSET, OBJECT_KIND_STRUCT);  // no toString anywhere
    bare.pObj->Add("b", 2.0, 7);
    EXPECT_EQ(Text(bare), "");
    RValue custom = Kind(KIND_STRUCT);
    custom.pObj = JS_NewStandardObject();
    custom.pObj->Add("toString",
                     JS_SetupFunction([](RValue& r, CInstance*, CInstance*, int, RValue*) { r.val = 7.0; }, 0, false),
                     6);  // callable, but gives no string: nothing
    EXPECT_EQ(Text(custom), "");
    // "toString" is read as the object's variable: a native property runs its
    // getter, and the method it gives is called.
    RValue computed = Kind(KIND_STRUCT);
    computed.pObj = JS_NewStandardObject();
    // The unary plus turns the captureless lambda into a plain function pointer, which the cast to
    // void* requires. The getter returns a new function object, whose own call then makes the
    // text.
    computed.pObj->SetProperty(
        "toString", true,
        reinterpret_cast<void*>(+[](CInstance*, CInstance*, ZVRValue& r, int, ZVRValue**) -> ZVRValue& {
            r = static_cast<ZVObjectBase*>(JS_SetupFunction(
                [](RValue& t, CInstance*, CInstance*, int, RValue*) { ZVCreateString(&t, "made"); }, 0, false));
            return r;
        }),
        nullptr, 6);
    EXPECT_EQ(Text(computed), "made");
}

TEST(ValueText, ArraysQuoteStringsAndStopAtThemselves) {
    // Declared before the values it tracks, so it is destroyed after them and frees the arrays
    // once those values are gone.
    ArraySweeper sweeper;
    ZVRValue a;
    RValue* e0 = ARRAY_LVAL_RValue(&a, 0);
    ZVCreateString(e0, "a");
    *ARRAY_LVAL_RValue(&a, 1) = Num(1);
    sweeper.Track(a);
    EXPECT_EQ(Text(a), "[ \"a\",1 ]");
    RValue s = Str("a");
    // The same string prints without quotes on its own; the quotes belong to being inside an
    // array.
    EXPECT_EQ(Text(s), "a");
    FREE_RValue(&s);

    ZVRValue self;
    RValue* slot = ARRAY_LVAL_RValue(&self, 0);
    // The array becomes its own first element. Its hold on itself would keep it alive for good, so
    // freeing it is left to the sweeper.
    COPY_RValue(slot, &self);
    sweeper.Track(self);
    EXPECT_EQ(Text(self), "[ \"Warning: recursive array found\" ]");
    // Both the visited list and the quoting depth have to return to zero. A leftover entry would
    // make a later print take the array for a recursive one, and a leftover depth would put quotes
    // around plain strings.
    EXPECT_EQ(g_stringVisitedCurrent, 0);
    EXPECT_EQ(g_incQuotesSTRING_RValue, 0);

    ZVRValue empty;
    // Index -1 creates the array without any element, so only the brackets and their inner spaces
    // are printed.
    ARRAY_LVAL_RValue(&empty, -1);
    sweeper.Track(empty);
    EXPECT_EQ(Text(empty), "[  ]");
}

TEST(ValueText, AnErrorInsideAnArrayLeavesNoVisitedEntries) {
    ArraySweeper sweeper;
    ZVRValue a;
    *ARRAY_LVAL_RValue(&a, 0) = Kind(KIND_UNSET);
    sweeper.Track(a);
    // The unset element raises its error halfway through the array. The exception skips the normal
    // end of the printing, so the cleanup checked below must also happen while it unwinds.
    EXPECT_EQ(ErrorOf([&] { Text(a); }), "STRING argument is unset");
    EXPECT_EQ(g_stringVisitedCurrent, 0);
    EXPECT_EQ(g_incQuotesSTRING_RValue, 0);
}

TEST(ValueText, VisitedSetStaysSorted) {
    int cells[40];
    // Adds 14 addresses, from cell 39 down to cell 0 in steps of three. Each one is lower than
    // those before it, so each insertion has to go to the front of an ascending list.
    for (int i = 39; i >= 0; i -= 3) STRING_AddVisited(&cells[i]);
    for (int i = 0; i < 40; ++i) EXPECT_EQ(STRING_HasBeenVisited(&cells[i]), (39 - i) % 3 == 0) << i;
    // Strictly less also rules out an address stored twice.
    for (int i = 0; i + 1 < g_stringVisitedCurrent; ++i)
        EXPECT_LT(reinterpret_cast<uintptr_t>(g_stringVisitedList[i]),
                  reinterpret_cast<uintptr_t>(g_stringVisitedList[i + 1]));
    for (int i = 39; i >= 0; i -= 3) STRING_RemoveVisited(&cells[i]);
    EXPECT_EQ(g_stringVisitedCurrent, 0);
}

// Every kind goes through copy, release and text conversion; the sanitizer
// build reports any record left behind or freed early.
TEST(ValueTable, EveryKindCopiesReleasesAndConverts) {
    ArraySweeper sweeper;
    ZVRValue arr;
    ZVCreateString(ARRAY_LVAL_RValue(&arr, 0), "inner");
    sweeper.Track(arr);
    // This object lives on the stack, so none of the releases below may delete it: letting go of a
    // struct value must leave its object alone.
    ZVObjectBase obj(0, KIND_UNSET);
    RValue structValue = Kind(KIND_STRUCT);
    structValue.pObj = &obj;
    std::vector<RValue> table = {Num(1.25),          Str("text"),         arr,
                                 Kind(KIND_PTR, 16), Kind(KIND_VEC3),     Undef(),
                                 structValue,        Kind(KIND_INT32, 4), Kind(KIND_VEC4),
                                 Kind(KIND_VEC44),   Kind(KIND_INT64, 5), Kind(KIND_ACCESSOR),
                                 Kind(KIND_NULL),    Kind(KIND_BOOL),     Kind(KIND_ITERATOR),
                                 Kind(KIND_REF, 3)};
    // The table's array entry is a second holder of the array.
    table[2].kind = KIND_UNDEFINED;
    // The initializer list copied the array's bits without counting a holder. Marking the slot
    // undefined first keeps this copy from releasing a hold that was never taken.
    COPY_RValue(&table[2], &arr);
    for (size_t i = 0; i < table.size(); ++i) {
        SCOPED_TRACE(i);
        // The slot has to start as a valid value, because COPY_RValue releases whatever its target
        // holds.
        RValue copy = Undef();
        COPY_RValue(&copy, &table[i]);
        EXPECT_EQ(copy.kind, table[i].kind);
        EXPECT_EQ(Text(copy), Text(table[i]));
        RValue deep = Undef();
        DEEP_COPY_RValue(&deep, &copy);
        EXPECT_EQ(Text(deep), Text(table[i]));
        // The deep copy of an array is an array of its own and needs its own tracking; Track
        // ignores the other kinds.
        sweeper.Track(deep);
        // Assigning over every other kind releases what the slot held.
        for (const RValue& other : table) COPY_RValue(&copy, &other);
        // The entry is put back and then copied onto itself. The self copy must not release the
        // payload it is about to read.
        COPY_RValue(&copy, &table[i]);
        COPY_RValue(&copy, &copy);
        EXPECT_EQ(Text(copy), Text(table[i]));
        FREE_RValue(&copy);
        FREE_RValue(&deep);
    }
    for (RValue& v : table) FREE_RValue(&v);
}

TEST(ValueCopy, SharedStringIsCountedAndFreedOnce) {
    RValue a = Str("shared"), b = Undef();
    COPY_RValue(&b, &a);
    // Copying shares the record instead of duplicating the characters, so both values point to the
    // same one and its count becomes 2.
    EXPECT_EQ(a.pRefString, b.pRefString);
    EXPECT_EQ(a.pRefString->m_refCount, 2);
    FREE_RValue(&a);
    EXPECT_EQ(b.pRefString->m_refCount, 1);
    EXPECT_STREQ(RValueStringText(&b), "shared");
    FREE_RValue(&b);
}

TEST(ValueCopy, SelfCopyAndCopyOntoTheHoldingArray) {
    RValue s = Str("self");
    COPY_RValue(&s, &s);
    EXPECT_STREQ(RValueStringText(&s), "self");
    // The count is still 1: a self copy neither adds a holder nor loses one.
    EXPECT_EQ(s.pRefString->m_refCount, 1);

    ArraySweeper sweeper;
    ZVRValue holder;
    COPY_RValue(ARRAY_LVAL_RValue(&holder, 0), &s);
    FREE_RValue(&s);
    // Tracked before the overwrite below, because afterwards holder no longer leads to the array
    // and the sweeper could not find it.
    sweeper.Track(holder);
    // The array's only element is copied over the value that holds the array.
    RValue* element = &holder.pRefArray->m_items[0];
    // The record is remembered here, as the count is checked after holder has changed kind.
    RefString* record = element->pRefString;
    // The source lives inside the array that this assignment lets go of. The element has to be
    // read and counted before that hold is dropped, or the copy could read freed memory.
    COPY_RValue(&holder, element);
    EXPECT_EQ(holder.kind, KIND_STRING);
    // Two holders remain: the array's element, which lasts until the sweep, and holder itself.
    EXPECT_EQ(record->m_refCount, 2);
    EXPECT_STREQ(RValueStringText(&holder), "self");
}

TEST(ValueCopy, ReleaseKeepsArrayPayloadClearsStringPayload) {
    ArraySweeper sweeper;
    ZVRValue a;
    ARRAY_LVAL_RValue(&a, 0);
    sweeper.Track(a);
    RValue copy = Undef();
    COPY_RValue(&copy, &a);
    EXPECT_EQ(a.pRefArray->m_sharingCount, 2);
    RefDynamicArrayOfRValue* record = copy.pRefArray;
    // Releasing lowers the sharing count from 2 to 1 but leaves the array pointer in the value,
    // whereas a string's pointer is set to null. Code that looks at a payload after release has to
    // allow for both.
    FREE_RValue__Pre(&copy);
    EXPECT_EQ(copy.pRefArray, record);
    EXPECT_EQ(a.pRefArray->m_sharingCount, 1);
    RValue s = Str("x");
    FREE_RValue__Pre(&s);
    EXPECT_EQ(s.pRefString, nullptr);
}

TEST(ValueCopy, UndefinedOverACollectableGivesTheCollectHint) {
    ZVObjectBase obj(0, KIND_UNSET);
    obj.m_generation = 3;
    RValue v = Kind(KIND_STRUCT);
    v.pObj = &obj;
    g_GenToCollectHint = -1;
    RValue n = Num(1);
    // A bare struct assignment takes no hold, which suits an object on the stack.
    RValue copy = v;
    COPY_RValue(&copy, &n);
    EXPECT_EQ(g_GenToCollectHint, -1);
    copy = v;
    RValue u = Undef();
    COPY_RValue(&copy, &u);
    // Overwriting the struct with undefined records its object's generation, 3, as the one to
    // collect; overwriting it with a number left the hint at -1.
    EXPECT_EQ(g_GenToCollectHint, 3);
    g_GenToCollectHint = -1;
}

}  // namespace

#include "tests/support/core/FakeInstance.h"

namespace {

TEST(Value, AnInstanceConvertsToItsId) {
    FakeInstance inst(100123);
    RValue v = Kind(KIND_STRUCT);
    v.pObj = &inst;
    EXPECT_EQ(REAL_RValue(&v), 100123.0);
    EXPECT_EQ(INT32_RValue(&v), 100123);
    EXPECT_EQ(INT64_RValue(&v), 100123);
    // As a pointer, an instance gives its address; the numeric conversions give its id instead.
    EXPECT_EQ(PTR_RValue(&v), reinterpret_cast<int64_t>(&inst));
    EXPECT_TRUE(BOOL_RValue(&v));
    ZVObjectBase plain(0, KIND_UNSET);
    v.pObj = &plain;
    // A plain object has no id to offer, so the numeric conversions throw instead of returning a
    // default.
    EXPECT_THROW(REAL_RValue(&v), ZVKTLException);
    EXPECT_THROW(INT32_RValue(&v), ZVKTLException);
}

}  // namespace

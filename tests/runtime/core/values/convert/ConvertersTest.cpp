// Argument converters, typed references and text parsing.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "runtime/core/code/FunctionTable.h"
#include "runtime/core/support/Error.h"
#include "runtime/core/values/ArgumentConverters.h"
#include "runtime/core/values/NumberParse.h"
#include "runtime/core/values/RefKind.h"
#include "runtime/core/values/StringNursery.h"
#include "runtime/core/values/ZVRValue.h"
#include "tests/runtime/core/values/FullNursery.h"
#include "tests/runtime/core/values/ValuesTestSupport.h"
#include "tests/support/core/ErrorOf.h"
#include "tests/support/core/FakeInstance.h"

namespace {

// Runs the converters as built-in "foo" would.
class Converters : public ::testing::Test {
protected:
    // The error messages take the built-in's name from g_pFunction, so it has to point at foo_
    // before a converter runs.
    void SetUp() override { g_pFunction = &foo_; }
    // The pointer is cleared because foo_ dies with the fixture, and the arguments are released
    // here because the vector's own destructor would not drop their holds.
    void TearDown() override {
        g_pFunction = nullptr;
        for (RValue& v : args_) FREE_RValue(&v);
    }
    // Takes over the values it is given and releases those of the previous call. The returned
    // pointer, and text read from a string argument, is good until the next call. An array must
    // not be listed directly, since its hold would be released without having been counted; the
    // tests copy it into a Num(0) slot instead.
    RValue* Args(std::initializer_list<RValue> values) {
        for (RValue& v : args_) FREE_RValue(&v);
        args_.assign(values);
        return args_.data();
    }
    RFunction foo_{"foo", nullptr, -1};
    // Frees the tests' arrays after TearDown has released the arguments.
    ArraySweeper sweeper;
    std::vector<RValue> args_;
};

// Unlike INT32_RValue, which gives INT32_MIN for a number out of range, this converter wraps:
// 4294967297 is 2^32 + 1 and leaves 1, and 3e9 - 2^32 is -1294967296.
TEST_F(Converters, Int32KeepsTheLow32BitsOfTheTruncatedNumber) {
    EXPECT_EQ(ZVGetInt32(Args({Num(4294967297.0)}), 0), 1);
    EXPECT_EQ(ZVGetInt32(Args({Num(3e9)}), 0), -1294967296);
    EXPECT_EQ(ZVGetUint32(Args({Num(-1.0)}), 0), 0xFFFFFFFFu);
    EXPECT_EQ(ZVGetUint32(Args({Num(3e9)}), 0), 3000000000u);
    // A number below the signed 32-bit range does not wrap here: -3e9 would leave 1294967296, but
    // the result is 0x80000000.
    EXPECT_EQ(ZVGetUint32(Args({Num(-3e9)}), 0), 0x80000000u);
    EXPECT_EQ(ZVGetInt32(Args({Str("0x1F")}), 0), 31);
    // Text that starts with digits but does not parse raises no error. The integer reading gives 0
    // and the real reading NaN, so a caller can notice it only in the second case.
    EXPECT_EQ(ZVGetInt32(Args({Str("12abc")}), 0), 0);
    EXPECT_TRUE(std::isnan(ZVGetReal(Args({Str("12abc")}), 0)));
    EXPECT_EQ(ZVGetInt64(Args({Str("0xFFFFFFFFFF")}), 0), 0xFFFFFFFFFFLL);
    // A trailing space is accepted in a real, though the 32-bit integer parser refuses one.
    EXPECT_EQ(ZVGetReal(Args({Str("12.5 ")}), 0), 12.5);
    EXPECT_EQ(ZVGetFloat(Args({Str("-5")}), 0), -5.0f);
}

// The plain number read inline gives what the general conversion gives, at
// the edges of a 32-bit integer's range and past them, for NaN, the
// infinities and -0 (the bits of each result compared).
TEST_F(Converters, PlainNumbersReadInlineAsTheGeneralConversionReadsThem) {
    // Besides the range limits, 16777217 is 2^24 + 1, the first whole number a float cannot hold,
    // so it shows whether both float readings round alike.
    const double cases[] = {0.0,          -0.0,         0.5,          -0.5,          1.0,           -1.0,
                            2147483647.0, 2147483647.9, 2147483648.0, -2147483648.0, -2147483648.9, -2147483649.0,
                            4294967297.0, 3e9,          -3e9,         1e300,         -1e300,        1e-300,
                            NAN,          INFINITY,     -INFINITY,    16777217.0,    0.1,           123456.789};
    for (const double d : cases) {
        SCOPED_TRACE(d);
        RValue* a = Args({Num(d)});
        EXPECT_EQ(ZVGetInt32(a, 0), ZVGetInt32General(a, 0));
        const double real = ZVGetReal(a, 0), realGeneral = ZVGetRealGeneral(a, 0);
        // Compared as bytes, because == would call NaN different from itself and 0.0 equal to
        // -0.0.
        EXPECT_EQ(std::memcmp(&real, &realGeneral, sizeof real), 0);
        const float f = ZVGetFloat(a, 0), fGeneral = ZVGetFloatGeneral(a, 0);
        EXPECT_EQ(std::memcmp(&f, &fGeneral, sizeof f), 0);
    }
}

// Truth values and texts read inline answer as the general readings do, at
// the boolean's edges and for texts with and without a record.
TEST_F(Converters, TruthAndTextReadInlineAsTheGeneralReadingsReadThem) {
    // Builds booleans with any payload, including 0.25 and NaN, which a plain true or false would
    // never hold.
    const auto boolean = [](double v) {
        RValue b = Kind(KIND_BOOL);
        b.val = v;
        return b;
    };
    // The table holds makers rather than values: Args frees what it was given, so a string stored
    // here would already be gone at the second reading.
    const std::vector<std::function<RValue()>> values = {
        [] { return Num(0); },           [] { return Num(-0.0); },     [] { return Num(0.5); },
        [] { return Num(0.5000001); },   [] { return Num(-3); },       [] { return Num(NAN); },
        [] { return Num(INFINITY); },    [&] { return boolean(0); },   [&] { return boolean(1); },
        [&] { return boolean(0.25); },   [&] { return boolean(NAN); }, [] { return Str("text"); },
        [] { return Str(""); },          [] { return Undef(); },       [] { return Kind(KIND_INT32, 3); },
        [] { return Kind(KIND_STRING); }};
    for (size_t n = 0; n < values.size(); ++n) {
        SCOPED_TRACE("value " + std::to_string(n));
        // Both results start out equal, so when both readings throw, the comparison rests on their
        // error texts.
        bool truth = false, truthGeneral = false;
        const std::string truthError = ErrorOf([&] { truth = ZVGetBool(Args({values[n]()}), 0); });
        const std::string truthGeneralError = ErrorOf([&] { truthGeneral = ZVGetBoolGeneral(Args({values[n]()}), 0); });
        EXPECT_EQ(truthError, truthGeneralError);
        EXPECT_EQ(truth, truthGeneral);
        std::string text, textGeneral;
        // The text is copied into a std::string at once, because the next Args call may free the
        // record it points into.
        const std::string textError = ErrorOf([&] { text = ZVGetString(Args({values[n]()}), 0); });
        const std::string textGeneralError = ErrorOf([&] { textGeneral = ZVGetStringGeneral(Args({values[n]()}), 0); });
        EXPECT_EQ(textError, textGeneralError);
        EXPECT_EQ(text, textGeneral);
    }
    // Gives back the arena space taken by the texts of values that are not strings.
    NurseryReset();
}

// A value's text that finds no room in the string arena is the empty text
// (the failure is reported), not a write through the arena's null answer.
TEST_F(Converters, AStringWithoutRoomInTheArenaIsEmpty) {
    const FullNursery full;
    // A number is used because its text has to be made in the arena; a string argument already has
    // characters of its own.
    const char* text = WhileRefusedAbove<kOneMegabyte>([&] { return ZVGetStringGeneral(Args({Num(12)}), 0); });
    EXPECT_STREQ(text, "");
}

TEST_F(Converters, MessagesNameTheBuiltInTheArgumentAndTheKind) {
    // The value sits at index 1 but is reported as argument 2: these messages count from one.
    EXPECT_EQ(ErrorOf([&] {
                  ZVGetInt32(Args({Num(0), Undef()}), 1);
              }),
              "foo argument 2 incorrect type (undefined) expecting a Number (ZVGI32)");
    // The integer converter refuses \"-5\" by kind, although ZVGetFloat reads the same text as -5.
    EXPECT_EQ(ErrorOf([&] { ZVGetInt32(Args({Str("-5")}), 0); }),
              "foo argument 1 incorrect type (string) expecting a Number (ZVGI32)");
    EXPECT_EQ(ErrorOf([&] { ZVGetReal(Args({Str(" 5")}), 0); }),
              "foo argument 1 incorrect type (string) expecting a Number (ZVGR)");
    EXPECT_EQ(ErrorOf([&] { ZVGetReal(Args({Kind(KIND_UNSET)}), 0); }),
              "foo argument 1 incorrect type (unknown) expecting a Number (ZVGR)");
    EXPECT_EQ(ErrorOf([&] { ZVGetBool(Args({Str("x")}), 0); }),
              "foo argument 1 incorrect type (string) expecting a Boolean (ZVGB)");
    EXPECT_EQ(ErrorOf([&] { ZVGetPtr(Args({Num(1)}), 0); }),
              "foo argument 1 incorrect type (number) expecting a Pointer");
    // The array messages are the exception to counting from one: they print the index as it was
    // passed, so the first argument is argument 0.
    EXPECT_EQ(ErrorOf([&] { ZVGetArray(Args({Num(1)}), 0, false); }), "foo :: argument 0 is not an array");
    EXPECT_EQ(ErrorOf([&] { ZVGetStruct(Args({Num(1)}), 0); }),
              "foo argument 1 incorrect type (number) needs to be a struct");
    // With no current built-in the message falls back to a general name instead of reading through
    // the null pointer.
    g_pFunction = nullptr;
    EXPECT_EQ(ErrorOf([&] { ZVGetString(Args({Kind(KIND_NULL)}), 0); }),
              "Unknown Function argument 1 incorrect type (null) expecting a String (ZVGS)");
}

TEST_F(Converters, FallbacksWhenTheErrorReturns) {
    // With errors suppressed the error call returns, so each converter goes on and must hand its
    // caller some usable value.
    g_fSuppressErrors = 1;
    EXPECT_EQ(ZVGetPtrOrInt(Args({Kind(KIND_BOOL)}), 0), -1);
    EXPECT_EQ(ZVGetReal(Args({Undef()}), 0), 0.0);
    // The fallback is an empty text, not null, so a caller can read it without a check.
    EXPECT_STREQ(ZVGetString(Args({Kind(KIND_VEC3)}), 0), "");
    EXPECT_EQ(ZVGetPtr(Args({Num(3)}), 0), nullptr);
    // A refused reference names nothing: no caller indexes its table with it.
    void* table[4] = {&table, nullptr, &table, &table};
    // Three ways to be refused, with one answer: 9 is past the count of 4, 1 is in range but its
    // table entry is null, and 6 is turned down by the predicate.
    EXPECT_EQ(ZVGetRef(Args({Num(9)}), 0, 0x02000002, 4, table, false, false), -1);
    EXPECT_EQ(ZVGetRef(Args({Num(1)}), 0, 0x02000002, 4, table, false, false), -1);
    EXPECT_EQ(ZVGetRef(
                  Args({Num(6)}), 0, 0x08000001, [](int32_t id) { return id == 5; }, false, false),
              -1);
    // Both globals are put back, or the next test would inherit suppressed errors and a raised
    // error mark.
    g_fSuppressErrors = 0;
    Code_Error_Occured = 0;
}

TEST_F(Converters, BoolsAndInstances) {
    RValue t = Kind(KIND_BOOL);
    t.val = 1.0;
    EXPECT_TRUE(ZVGetBool(Args({t}), 0));
    EXPECT_FALSE(ZVGetBool(Args({Num(0.5)}), 0));
    // Undefined is simply false here, whereas the integer and real converters report it as an
    // error.
    EXPECT_FALSE(ZVGetBool(Args({Undef()}), 0));
    FakeInstance inst(100007);
    RValue v = Kind(KIND_STRUCT);
    v.pObj = &inst;
    // An instance stands for its id where an integer is wanted, but the real converter and the
    // struct converter both refuse it, the latter with a message of its own.
    EXPECT_EQ(ZVGetInt32(Args({v}), 0), 100007);
    EXPECT_NE(ErrorOf([&] { ZVGetReal(Args({v}), 0); }), "");
    EXPECT_EQ(ErrorOf([&] { ZVGetStruct(Args({v}), 0); }), "foo argument 1 cannot be an instance");
    // This message names no argument, since the missing instance is the one the built-in is called
    // on.
    EXPECT_EQ(ErrorOf([&] { ZVEnsureSelfInstance(nullptr); }), "foo() must be called in an instance context");
    EXPECT_EQ(ErrorOf([&] { ZVEnsureSelfInstance(inst.AsSelf()); }), "");
}

TEST_F(Converters, StringsOfOtherKindsLiveInTheArena) {
    NurseryReset();
    ZVRValue a;
    ZVCreateString(ARRAY_LVAL_RValue(&a, 0), "x");
    *ARRAY_LVAL_RValue(&a, 1) = Num(2);
    sweeper.Track(a);
    // A placeholder goes in first and the array is then copied over it, so that the argument
    // counts as a holder and can be released like any other.
    RValue* args = Args({Num(0)});
    COPY_RValue(&args[0], &a);
    const char* text = ZVGetString(args, 0);
    EXPECT_STREQ(text, "[ \"x\",2 ]");
    EXPECT_STREQ(ZVGetString(Args({Str("plain")}), 0), "plain");
    EXPECT_STREQ(ZVGetString(Args({Num(1.5)}), 0), "1.50");
    // A further allocation must neither move nor overwrite the earlier text; the same pointer is
    // read again right after it.
    NurseryAlloc(64);
    EXPECT_STREQ(text, "[ \"x\",2 ]");
    NurseryReset();
}

TEST_F(Converters, ArraysAndImmutability) {
    ZVRValue a;
    ARRAY_LVAL_RValue(&a, 0);
    sweeper.Track(a);
    // The flag sits on the shared array record, so the argument copied from this value sees it
    // too.
    a.pRefArray->m_flags |= ARRAY_FLAG_IMMUTABLE;
    RValue* args = Args({Num(0)});
    COPY_RValue(&args[0], &a);
    EXPECT_EQ(ZVGetArray(args, 0, false), a.pRefArray);
    // Reading an immutable array is allowed; the last parameter asks for that flag to be refused.
    EXPECT_EQ(ErrorOf([&] { ZVGetArray(args, 0, true); }), "foo :: argument 0 cannot be an immutable array");
}

TEST_F(Converters, TypedReferences) {
    EXPECT_EQ(Name2Ref("ds_map"), 0x02000002u);
    // Names are matched with their case, and an unknown one gives 0xFFFFFFFF rather than 0.
    EXPECT_EQ(Name2Ref("DS_MAP"), 0xFFFFFFFFu);
    EXPECT_STREQ(RefName(0x02000003), "unknown");
    EXPECT_STREQ(RefName(0x08000007), "flexpanel");
    // The entries serve only as null or not null: ids 0, 2 and 3 exist and 1 does not.
    void* table[4] = {&table, nullptr, &table, &table};
    EXPECT_EQ(ZVGetRef(Args({Num(2)}), 0, 0x02000002, 4, table, false, false), 2);
    // The tag in the upper half must match the expected type before the id in the lower half is
    // used. A plain number, as above, carries no tag and is taken as the id.
    const RValue map3 = Kind(KIND_REF, (int64_t{0x02000002} << 32) | 3);
    EXPECT_EQ(ZVGetRef(Args({map3}), 0, 0x02000002, 4, table, false, false), 3);
    const RValue sprite = Kind(KIND_REF, (int64_t{0x01000001} << 32) | 3);
    // The last two parameters change how a reference of another type fails. With the first of them
    // set, as here, the type is reported; with the second set, as below, the type error is left
    // out and the id becomes -1, which then fails as an invalid reference.
    EXPECT_EQ(ErrorOf([&] { ZVGetRef(Args({sprite}), 0, 0x02000002, 4, table, true, false); }),
              "foo argument 1 incorrect type (sprite) expecting a ds_map");
    // An id inside the range whose entry is empty gets the same message as one outside it, so
    // \"max is 4\" does not mean that 1 was too large.
    EXPECT_EQ(ErrorOf([&] { ZVGetRef(Args({Num(1)}), 0, 0x02000002, 4, table, false, false); }),
              "foo argument 1 invalid reference to (ds_map) - requested 1 max is 4");
    EXPECT_EQ(ErrorOf([&] { ZVGetRef(Args({sprite}), 0, 0x02000002, 4, table, false, true); }),
              "foo argument 1 invalid reference to (ds_map) - requested -1 max is 4");
    // This overload asks a predicate instead of a table, so its message has no maximum to name.
    auto exists = [](int32_t id) { return id == 5; };
    EXPECT_EQ(ZVGetRef(Args({Num(5)}), 0, 0x08000001, exists, false, false), 5);
    EXPECT_EQ(ErrorOf([&] { ZVGetRef(Args({Num(6)}), 0, 0x08000001, exists, false, false); }),
              "foo argument 1 invalid reference to (buffer) - requested 6");
    EXPECT_EQ(ErrorOf([&] { ZVGetRef(Args({Undef()}), 0, 0x08000001, exists, true, false); }),
              "foo argument 1 incorrect type (undefined) expecting a buffer");
}

// The reference read inline answers as the general reading does: the same id,
// the same error and, once the error returns, the same fallback, for every kind
// of value against every way of checking it.
TEST_F(Converters, TypedReferencesReadInlineAsTheGeneralReadingReadsThem) {
    constexpr uint32_t kMap = 0x02000002;
    // The id is narrowed to uint32_t first; a negative id widened with its sign would overwrite
    // the tag.
    const auto ref = [](uint32_t tag, int32_t id) {
        return Kind(KIND_REF, static_cast<int64_t>((uint64_t{tag} << 32) | static_cast<uint32_t>(id)));
    };
    RValue whole = Kind(KIND_INT32);
    whole.v32 = 2;
    RValue yes = Kind(KIND_BOOL);
    yes.val = 1.0;
    // Texts are made afresh for each reading: the arguments own what they hold.
    const std::vector<std::function<RValue()>> values = {
        [] { return Num(0); },        [] { return Num(2.9); },       [] { return Num(-0.5); },
        [] { return Num(-1); },       [] { return Num(1); },         [] { return Num(3); },
        [] { return Num(4); },        [] { return Num(3e9); },       [] { return Num(4294967298.0); },
        [] { return Num(NAN); },      [&] { return ref(kMap, 2); },  [&] { return ref(kMap, 1); },
        [&] { return ref(kMap, 7); }, [&] { return ref(kMap, -3); }, [&] { return ref(0x01000001, 2); },
        [&] { return whole; },        [&] { return yes; },           [] { return Str("2"); },
        [] { return Str("x"); },      [] { return Undef(); },        [] { return Kind(KIND_STRUCT); }};
    void* table[4] = {&table, nullptr, &table, &table};
    struct Check {
        const char* name;
        int32_t count;
        void** table;
        bool (*exists)(int32_t);
        // Tells which overload to call. A null exists cannot decide that, because the last check
        // passes a null predicate deliberately.
        bool useExists;
    };
    const Check checks[] = {{"count", 4, nullptr, nullptr, false},
                            {"count and table", 4, table, nullptr, false},
                            {"no count", 0, nullptr, nullptr, false},
                            {"exists", 0, nullptr, [](int32_t id) { return id == 2 || id == 3; }, true},
                            {"no exists", 0, nullptr, nullptr, true}};
    // 21 values, 5 checks and 8 settings of the three switches give 840 comparisons, so the trace
    // names each combination.
    for (size_t n = 0; n < values.size(); ++n) {
        for (const Check& c : checks) {
            for (const bool skip : {false, true}) {
                for (const bool quiet : {false, true}) {
                    for (const int suppressed : {0, 1}) {
                        SCOPED_TRACE("value " + std::to_string(n) + " " + c.name + (skip ? " skipped" : "") +
                                     (quiet ? " quiet" : "") + (suppressed ? " suppressed" : ""));
                        g_fSuppressErrors = suppressed;
                        // The ids start at -100, which no check returns as a fallback. A reading
                        // that throws leaves it in place and stays distinct from one that answers
                        // -1.
                        int32_t inlineId = -100, generalId = -100;
                        const std::string inlineError = ErrorOf([&] {
                            RValue* a = Args({values[n]()});
                            inlineId = c.useExists ? ZVGetRef(a, 0, kMap, c.exists, skip, quiet)
                                                   : ZVGetRef(a, 0, kMap, c.count, c.table, skip, quiet);
                        });
                        const std::string generalError = ErrorOf([&] {
                            RValue* a = Args({values[n]()});
                            generalId = c.useExists ? ZVGetRefGeneral(a, 0, kMap, c.exists, skip, quiet)
                                                    : ZVGetRefGeneral(a, 0, kMap, c.count, c.table, skip, quiet);
                        });
                        // Reset before the expectations and for each combination, so suppression
                        // covers the two readings alone.
                        g_fSuppressErrors = 0;
                        Code_Error_Occured = 0;
                        EXPECT_EQ(inlineError, generalError);
                        EXPECT_EQ(inlineId, generalId);
                    }
                }
            }
        }
    }
}

// The setter compares with 1 rather than testing for non-zero: 2 switches the relative flag off
// again.
TEST(ArgumentRelative, SetOnlyByOne) {
    Code_Main_SET_Argument_Relative(1);
    EXPECT_TRUE(Code_Main_GET_Argument_Relative());
    Code_Main_SET_Argument_Relative(2);
    EXPECT_FALSE(Code_Main_GET_Argument_Relative());
}

// The value counts only where ok is true; for refused text the test does not look at the result.
struct IntCase {
    const char* text;
    bool ok;
    int value;
};

TEST(TextParse, Int32) {
    // Underscores are skipped between digits and even at the end, but what follows them must still
    // be a digit, so 1_a fails. Space is allowed in front and not behind, the prefix must be a
    // small 0x, and a prefix without digits is refused. 0b1010_0101 is 128 + 32 + 4 + 1 = 165.
    const IntCase cases[] = {{"1_000_000", true, 1000000},
                             {"0xFF_FF", true, 65535},
                             {"0b1010_0101", true, 165},
                             {"12_", true, 12},
                             {"1_a", false, 0},
                             {"42 ", false, 0},
                             {" 42", true, 42},
                             {"0XFF", false, 0},
                             {"-17", true, -17},
                             {"", false, 0},
                             {"0x", false, 0}};
    for (const IntCase& c : cases) {
        int v = 0;
        EXPECT_EQ(tryParseInt32(c.text, v), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(v, c.value) << c.text;
        }
    }
    long long big = 0;
    // Ten hexadecimal digits make 40 bits, more than the 32-bit parser could return.
    EXPECT_TRUE(tryParseInt64("0xFFFF_FFFF_FF", big));
    EXPECT_EQ(big, 0xFFFFFFFFFFLL);
}

TEST(TextParse, DoubleAndBool) {
    double d = 0;
    EXPECT_TRUE(tryParseDouble("1e3", d));
    EXPECT_EQ(d, 1000.0);
    EXPECT_FALSE(tryParseDouble("12abc", d));
    // Without strict conversion the leading digits are enough, so 12abc reads as 12. The switch is
    // global and is set back to 1 straight after, since the refusals in other tests depend on it.
    g_strictStringNumberConversion = 0;
    EXPECT_TRUE(tryParseDouble("12abc", d));
    EXPECT_EQ(d, 12.0);
    g_strictStringNumberConversion = 1;
    // The text form of a reference is accepted too, and gives its id.
    EXPECT_TRUE(tryParseDouble("ref 5", d));
    EXPECT_EQ(d, 5.0);
    EXPECT_TRUE(tryParseDouble("0b11", d));
    EXPECT_EQ(d, 3.0);
    bool b = false;
    EXPECT_TRUE(tryParseBool("TRUE", b));
    EXPECT_TRUE(b);
    // Text that parses as a number follows the same rule as a number: exactly 0.5 is false and
    // 0.51 is true.
    EXPECT_TRUE(tryParseBool("0.5", b));
    EXPECT_FALSE(b);
    EXPECT_TRUE(tryParseBool("0.51", b));
    EXPECT_TRUE(b);
    // Set to true first, so the check after the failure shows that refused text leaves the output
    // untouched.
    b = true;
    EXPECT_FALSE(tryParseBool("yes", b));
    EXPECT_TRUE(b);
    bool failed = false;
    // The second argument chooses between raising the error and only reporting it: with false, the
    // call returns 0 and sets failed.
    EXPECT_EQ(ErrorOf([&] { ConvertStringToDouble("x", true, &failed); }), "unable to convert string \"x\" to float");
    failed = false;
    EXPECT_EQ(ConvertStringToInt64("x", false, &failed), 0);
    EXPECT_TRUE(failed);
    EXPECT_TRUE(CheckConstName("_a1"));
    // A constant's name may contain digits but not begin with one, and an empty name is refused.
    EXPECT_FALSE(CheckConstName("1a"));
    EXPECT_FALSE(CheckConstName("a-b"));
    EXPECT_FALSE(CheckConstName(""));
}

TEST(TextParse, UnderbarConversions) {
    char* end = nullptr;
    // Z is the digit 35 and the underscore is skipped: 1 * 36 * 36 + 0 * 36 + 35 = 1331.
    EXPECT_EQ(underbar_strtol("1_0Z", &end, 36), 36 * 36 + 35);
    // Small letters do not count as digits after an underscore, so the reading stops there and
    // gives 0xff; in capitals, 0xFF_FF above reads as 65535.
    EXPECT_EQ(underbar_strtoll("ff_ff", &end, 16), 0xff);
    EXPECT_TRUE(is_base_digit('Z', 36));
    EXPECT_FALSE(is_base_digit('a', 16));
    EXPECT_FALSE(is_base_digit('1', 37));
}

TEST(TextParse, ConversionErrorsEchoAtMost64Characters) {
    const std::string exact(64, 'q');
    // The limit counts characters, not bytes: the two-byte letter and 63 e's make 64 characters in
    // 65 bytes. The echo is therefore cut at byte 65, just before the second two-byte letter and
    // not inside it.
    const std::string wide = "\xC3\xA9" + std::string(63, 'e') + "\xC3\xA9tail";  // é counts as one
    const struct {
        std::string text;
        std::string echoed;
    } cases[] = {
        {"", ""},
        {exact, exact},
        {exact + "r", exact + "..."},
        {std::string(301, 'z'), std::string(64, 'z') + "..."},
        {wide, wide.substr(0, 65) + "..."},
    };
    for (const auto& c : cases) EXPECT_EQ(ConversionEcho(c.text.c_str()), c.echoed) << c.text;
    const std::string longText(301, 'z');
    bool failed = false;
    const std::string message = ErrorOf([&] { ConvertStringToDouble(longText.c_str(), true, &failed); });
    EXPECT_EQ(message, "unable to convert string \"" + std::string(64, 'z') + "...\" to float");
    // The 67 added to the bare message are the 64 echoed characters and the three dots.
    EXPECT_EQ(ErrorOf([&] { ConvertStringToBool(longText.c_str(), true, &failed); }).size(),
              std::string("unable to convert string \"\" to bool").size() + 67);
}

TEST(TextParse, UnderbarConversionsRefuseBasesBelowTwo) {
    const char* text = "101";
    for (int base : {1, 0, -1, -36}) {
        // The end pointer starts at a value that is neither null nor the text, so the check below
        // proves that it is written even when the base is refused. Pointing it at the start of the
        // text tells the caller that nothing was read.
        char* end = reinterpret_cast<char*>(1);
        EXPECT_EQ(underbar_strtol(text, &end, base), 0) << base;
        EXPECT_EQ(end, text) << base;
        end = reinterpret_cast<char*>(1);
        EXPECT_EQ(underbar_strtoll(text, &end, base), 0) << base;
        EXPECT_EQ(end, text) << base;
    }
}

}  // namespace

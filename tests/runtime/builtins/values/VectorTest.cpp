// Geometry in floats (directions with y pointing down, the snap of lengthdir),
// the comparison tolerance, type and constructor names, and weak references.
#include <cmath>
#include <string>
#include <vector>

#include "runtime/builtins/values/VectorFunctions.h"
#include "runtime/core/objects/ObjectBase.h"
#include "runtime/core/objects/ObjectBuiltins.h"
#include "runtime/core/objects/ScriptRef.h"
#include "runtime/core/objects/Structs.h"
#include "runtime/core/objects/WeakRef.h"
#include "runtime/core/values/ZVRValue.h"
#include "tests/support/builtins/AssetFixture.h"
#include "tests/support/builtins/BuiltinCall.h"
#include "tests/support/core/MadeValues.h"

namespace {

using namespace builtincall;

// Serves both as the body of the script registered in SetUp and as the function of the method
// built in ConstructorNames, so the two carry the same address.
ZVRValue& Noop(CInstance*, CInstance*, ZVRValue& result, int, ZVRValue**) { return result; }

// Has the signature JS_SetupFunction takes, which differs from that of a script body, so Noop
// cannot stand in for it.
void NativeNoop(RValue&, CInstance*, CInstance*, int, RValue*) {}

RValue StructValue(ZVObjectBase* obj) { return madevalues::StructOf(obj); }

class Vectors : public AssetTest {
protected:
    void SetUp() override {
        AssetTest::SetUp();
        m_epsilon = g_KTLMathEpsilon;
        // The only script in these tests. They reach it by the id 100000, and 100007 lies past it.
        LoadAssets({}, {}, {}, {{"ktl_Script_Vector2", 0x80000001u, Noop}});
    }
    // The tolerance is a global that outlives the test, so the value saved in SetUp goes back.
    // Tracked arrays are swept before the base fixture comes down.
    void TearDown() override {
        g_KTLMathEpsilon = m_epsilon;
        m_sweeper.Sweep();
        AssetTest::TearDown();
    }
    // Hands the tracked value straight back, so an array can be wrapped in place inside an
    // argument list.
    RValue Keep(RValue v) {
        m_sweeper.Track(v);
        return v;
    }
    double m_epsilon = 0;
    ArraySweeper m_sweeper;
};

TEST_F(Vectors, DirectionsGrowCounterClockwiseWithYDown) {
    struct Case {
        double x2, y2, direction;
    };
    // The target (0, -1) lies above the origin on screen and gives 90. Two equal points have no
    // direction and give 0.
    for (const Case& c : {Case{1, 0, 0}, Case{0, -1, 90}, Case{-1, 0, 180}, Case{0, 1, 270}, Case{0, 0, 0},
                          Case{1, -1, 45}, Case{1, 1, 315}})
        EXPECT_NEAR(Number(F_PointDirection, {Num(0), Num(0), Num(c.x2), Num(c.y2)}), c.direction, 1e-4)
            << c.x2 << "," << c.y2;
    EXPECT_EQ(ZVKTL_point_direction(0, 0, 0, -1), 90.0f);
}

// The cosine of 90 degrees is not exactly 0 in floating point, so without the snap a length of 10
// would leave a tiny remainder. These checks therefore compare exactly.
TEST_F(Vectors, LengthdirSnapsJustPastWholeNumbers) {
    EXPECT_EQ(Number(F_LengthDirX, {Num(10), Num(90)}), 0);
    EXPECT_EQ(Number(F_LengthDirY, {Num(10), Num(90)}), -10);
    EXPECT_EQ(Number(F_LengthDirY, {Num(10), Num(180)}), 0);
    EXPECT_EQ(Number(F_LengthDirX, {Num(10), Num(270)}), 0);
    EXPECT_NEAR(Number(F_LengthDirX, {Num(10), Num(60)}), 5.0, 1e-5);
    // Just short of a whole number is kept.
    EXPECT_EQ(ZVKTL_lengthdir_x(4.9999995f, 0), 4.9999995f);
    // The snap works on one side only: 0.00003 above 5 is dropped, while 4.9999995 above stays as
    // it is.
    EXPECT_EQ(ZVKTL_lengthdir_x(5.00003f, 0), 5.0f);
}

TEST_F(Vectors, DistancesDotProductsAndAngleDifferences) {
    // The differences are 3 and 4, so the distance is 5. In 3D below, 4 + 9 + 36 = 49 gives 7.
    EXPECT_EQ(Number(F_PointDistance, {Num(1), Num(1), Num(4), Num(5)}), 5);
    EXPECT_EQ(Number(F_PointDistance_3D, {Num(0), Num(0), Num(0), Num(2), Num(3), Num(6)}), 7);
    EXPECT_EQ(Number(F_DotProduct, {Num(1), Num(2), Num(3), Num(4)}), 11);
    EXPECT_EQ(Number(F_DotProduct_3D, {Num(1), Num(2), Num(3), Num(4), Num(5), Num(6)}), 32);
    EXPECT_NEAR(Number(F_DotProduct_Normalised, {Num(2), Num(0), Num(0), Num(3)}), 0, 1e-7);
    EXPECT_NEAR(Number(F_DotProduct_3D_Normalised, {Num(2), Num(0), Num(0), Num(5), Num(0), Num(0)}), 1, 1e-7);
    // The second vector has length 0, so normalising divides 0 by 0 and the result is NaN rather
    // than an error.
    EXPECT_TRUE(std::isnan(Number(F_DotProduct_Normalised, {Num(1), Num(0), Num(0), Num(0)})));
    // The plain difference 10 - 350 = -340 is brought into a half turn either way by adding 360,
    // giving 20. An exact half turn, as in the last check, comes out as -180.
    EXPECT_EQ(Number(F_MathAngleDifference, {Num(10), Num(350)}), 20);
    EXPECT_EQ(Number(F_MathAngleDifference, {Num(350), Num(10)}), -20);
    EXPECT_EQ(Number(F_MathAngleDifference, {Num(0), Num(180)}), -180);
}

TEST_F(Vectors, TheToleranceTakesValuesInZeroToOne) {
    RValue r = Call(F_MathSetEpsilon, {Num(0)});
    EXPECT_EQ(KIND_OF(&r), KIND_UNDEFINED);
    // Zero is accepted but reads back as 1e-11, so the tolerance in force is still above zero.
    EXPECT_EQ(Number(F_MathGetEpsilon, {}), 1e-11);
    Call(F_MathSetEpsilon, {Num(0.01)});
    EXPECT_EQ(g_KTLMathEpsilon, 0.01) << "the global the comparisons read";
    // The upper bound 1 is itself excluded. A refused value raises no error and leaves the earlier
    // 0.01 in place.
    for (double bad : {1.0, -0.5, std::nan("")}) {
        Call(F_MathSetEpsilon, {Num(bad)});
        EXPECT_EQ(Number(F_MathGetEpsilon, {}), 0.01) << bad;
    }
}

TEST_F(Vectors, TypeNames) {
    ZVObjectBase* s = JS_NewStandardObject();
    // A function travels as a struct value, so typeof has to look at the object behind it to
    // answer "method" instead of "struct".
    RValue method = StructValue(JS_SetupFunction(NativeNoop, 0, false));
    struct Case {
        RValue v;
        const char* name;
    };
    for (const Case& c : {Case{Num(5), "number"}, Case{Int32(5), "int32"}, Case{Undef(), "undefined"},
                          Case{StructValue(s), "struct"}, Case{method, "method"}, Case{Keep(Array({})), "array"},
                          Case{Bool(true), "bool"}, Case{Kind(KIND_REF, 0), "ref"}})
        EXPECT_EQ(TextOf(F_Typeof, {c.v}), c.name);
    EXPECT_EQ(TextOf(F_Typeof, {Str("x")}), "string");
    // Unset differs from undefined here: undefined has a type name, unset raises an error.
    EXPECT_EQ(ErrorOf(F_Typeof, {Kind(KIND_UNSET)}), "typeof : argument is unset");
}

TEST_F(Vectors, ConstructorNames) {
    ZVObjectBase* literal = JS_NewStandardObject();
    ZVObjectBase* made = JS_NewStandardObject();
    ZVObjectBase* proto = JS_NewStandardObject();
    // The name is read through the prototype: made has no class name set on itself, and the
    // "ktl_Script_" prefix is dropped to give "Vector2".
    proto->m_className = "ktl_Script_Vector2";
    made->m_pPrototype = proto;
    // Allocated directly instead of through JS_NewStandardObject, and given neither a class name
    // nor a prototype, so there is no name to report.
    ZVObjectBase* bare = ZVObjectBase::Alloc(0, KIND_UNSET, OBJECT_KIND_STRUCT);
    EXPECT_EQ(TextOf(F_Instanceof, {StructValue(literal)}), "struct");
    EXPECT_EQ(TextOf(F_Instanceof, {StructValue(made)}), "Vector2");
    EXPECT_EQ(TextOf(F_Instanceof, {StructValue(bare)}), "<unknown>");
    EXPECT_EQ(TextOf(F_Instanceof, {Num(5)}), "<undefined>");
    EXPECT_EQ(TextOf(F_Instanceof, {StructValue(JS_SetupFunction(NativeNoop, 0, false))}), "function");
    EXPECT_EQ(TextOf(F_Instanceof, {StructValue(CreateWeakRef(literal))}), "weakref");
    EXPECT_EQ(ErrorOf(F_Instanceof, {Num(1), Num(2)}), "too many arguments to instanceof");
    // The constructor as a script id, or a method of the script.
    EXPECT_EQ(Number(F_IsInstanceof, {StructValue(made), Num(100000)}), 1);
    // A plain struct literal has no link to the script, whereas the prototype of made carries the
    // script's registered name.
    EXPECT_EQ(Number(F_IsInstanceof, {StructValue(literal), Num(100000)}), 0);
    RValue method = Undef();
    CScriptRef* m = ZVSetScriptRef(&method, Noop, nullptr);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(Number(F_IsInstanceof, {StructValue(made), method}), 1);
    // A value that is no struct answers 0 and does not raise an error.
    EXPECT_EQ(Number(F_IsInstanceof, {Num(5), Num(100000)}), 0);
    EXPECT_EQ(Number(F_IsInstanceof, {StructValue(made), Num(100007)}), 0) << "no such script";
}

TEST_F(Vectors, WeakReferencesSeeTheirTargetsGo) {
    ZVObjectBase* target = JS_NewStandardObject();
    RValue ref = Call(F_WeakRefCreate, {StructValue(target)});
    ASSERT_EQ(KIND_OF(&ref), KIND_STRUCT);
    // A weak reference is an ordinary struct value told apart by its object kind. The kind check
    // before this one must be fatal, because pObj is read here.
    ASSERT_EQ(ref.pObj->m_kind, OBJECT_KIND_WEAKREF);
    EXPECT_EQ(Number(F_WeakRefAlive, {ref}), 1);
    EXPECT_EQ(TextOf(F_WeakRefAlive, {Num(3)}), "<undefined>");
    EXPECT_EQ(ErrorOf(F_WeakRefAlive, {}), "incorrect number of arguments to weak_ref_alive");
    EXPECT_EQ(ErrorOf(F_WeakRefCreate, {}), "incorrect number of arguments to weak_ref_create");
    EXPECT_EQ(ErrorOf(F_WeakRefCreate, {Num(100123)}), "invalid argument passed to weak_ref_create");

    // One element that is no weak reference makes the whole answer undefined, although the first
    // element is alive.
    EXPECT_EQ(TextOf(F_WeakRefAnyAlive, {Keep(Array({ref, Num(5)}))}), "<undefined>");
    EXPECT_EQ(Number(F_WeakRefAnyAlive, {Keep(Array({ref}))}), 1);
    // Offset 3 lies past the end of a two-element array, which gives undefined, not 0.
    EXPECT_EQ(TextOf(F_WeakRefAnyAlive, {Keep(Array({ref, ref})), Num(3)}), "<undefined>");
    // Starting at index 1 skips the number, so it cannot spoil the answer.
    EXPECT_EQ(Number(F_WeakRefAnyAlive, {Keep(Array({Num(5), ref})), Num(1)}), 1);
    // Offset -1 with length 2 covers indices -1 and 0, so only ref is looked at and the number at
    // index 1 is never reached.
    EXPECT_EQ(Number(F_WeakRefAnyAlive, {Keep(Array({ref, Num(5)})), Num(-1), Num(2)}), 1)
        << "a negative offset shortens the range from 0";
    EXPECT_EQ(ErrorOf(F_WeakRefAnyAlive, {Num(1)}), "first argument to weak_ref_any_alive is not an array");
    EXPECT_EQ(ErrorOf(F_WeakRefAnyAlive, {}), "incorrect number of arguments to weak_ref_any_alive");

    // The target clears its weak references when it is freed.
    target->PreFree();
    // The reference object itself is still usable; only its link to the target has gone, so the
    // answer is 0 and not undefined.
    EXPECT_EQ(Number(F_WeakRefAlive, {ref}), 0);
    EXPECT_EQ(Number(F_WeakRefAnyAlive, {Keep(Array({ref}))}), 0);
}

}  // namespace

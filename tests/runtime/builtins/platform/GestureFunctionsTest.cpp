// The gesture built-ins: what each setter stores and its getter reads back,
// with the time and float conversions, and the errors of a missing or
// unconvertible argument.
#include <string>
#include <vector>

#include "runtime/builtins/platform/GestureFunctions.h"
#include "runtime/run/loop/Gestures.h"
#include "tests/support/builtins/BuiltinCall.h"

namespace {

using namespace builtincall;

RValue N(double d) { return Num(d); }

// The settings are globals that outlast a test, so the defaults are restored before and after each
// one.
class GestureBuiltins : public BuiltinCallTest {
protected:
    void SetUp() override {
        BuiltinCallTest::SetUp();
        Gestures_DefaultSettings();
    }
    void TearDown() override {
        Gestures_DefaultSettings();
        BuiltinCallTest::TearDown();
    }
};

// Each row sets a value and reads it back at once, so rows sharing a setting do not disturb each
// other. Equality is exact, so the expected values carry the loss of storage: 0.3333333 s is kept
// as 333333 microseconds, and 0.1 comes back as the nearest float widened to double.
TEST_F(GestureBuiltins, SettersStoreWhatTheGettersReadBack) {
    struct Case {
        BuiltinFn set, get;
        double argument, readBack;
    } cases[] = {
        {F_GestureDragTime, F_GestureGetDragTime, 0.25, 0.25},
        {F_GestureDragTime, F_GestureGetDragTime, 0.0000005, 0},  // below a microsecond
        {F_GestureDoubleTapTime, F_GestureGetDoubleTapTime, 0.3333333, 0.333333},
        {F_GestureRotateTime, F_GestureGetRotateTime, -1.5, -1.5},  // no range test
        {F_GestureDoubleTapDistance, F_GestureGetDoubleTapDistance, 0.1, 0.10000000149011612},
        {F_GestureDragDistance, F_GestureGetDragDistance, 0.2, double(0.2f)},
        {F_GestureFlickSpeed, F_GestureGetFlickSpeed, 7, 7},
        {F_GesturePinchDistance, F_GestureGetPinchDistance, 0.3, double(0.3f)},
        {F_GesturePinchAngleTowards, F_GestureGetPinchAngleTowards, 30, 30},
        {F_GesturePinchAngleAway, F_GestureGetPinchAngleAway, 60, 60},
        {F_GestureRotateAngle, F_GestureGetRotateAngle, -3, -3},
        {F_GestureTapCount, F_GestureGetTapCount, 0, 0},
        {F_GestureTapCount, F_GestureGetTapCount, 1, 1},
    };
    for (const Case& c : cases) {
        RValue r = Call(c.set, {N(c.argument)});
        EXPECT_EQ(KIND_OF(&r), uint32_t(KIND_UNDEFINED)) << c.argument;  // a setter returns nothing
        FREE_RValue(&r);
        EXPECT_EQ(Number(c.get, {}), c.readBack) << c.argument;
    }
}

// The fraction of a microsecond is cut off, not rounded: 0.0000019 s is 1.9 microseconds and is
// stored as 1.
TEST_F(GestureBuiltins, TimesAreStoredAsWholeMicroseconds) {
    Call(F_GestureDragTime, {N(0.25)});
    EXPECT_EQ(g_GestureDragTriggerTime, 250000);
    Call(F_GestureDoubleTapTime, {N(0.0000019)});
    EXPECT_EQ(g_GestureDoubleTapTriggerTime, 1);
    Call(F_GestureTapCount, {N(0)});
    EXPECT_FALSE(g_GestureUseTapCount);
}

TEST_F(GestureBuiltins, MissingOrUnconvertibleArgumentRaisesAndKeepsTheSetting) {
    EXPECT_NE(ErrorOf(F_GestureFlickSpeed, {}), "");
    // A string that is no number, so the conversion of the argument has to fail.
    RValue text{};
    ZVCreateString(&text, "fast");
    EXPECT_NE(ErrorOf(F_GestureFlickSpeed, {text}), "");
    // The default from SetUp: neither failing call got as far as writing the setting.
    EXPECT_EQ(g_GestureFlickTriggerSpeed, 2.0f);
}

}  // namespace

// The gesture built-ins. Setters store at once, so gestures in progress see
// the new value from their next update; there is no range test.
#include "runtime/builtins/platform/GestureFunctions.h"

#include <cmath>

#include "runtime/core/code/FunctionTable.h"
#include "runtime/core/support/Error.h"
#include "runtime/core/values/ArgumentConverters.h"
#include "runtime/core/values/ResultSetters.h"
#include "runtime/run/loop/Gestures.h"

namespace {

using resultset::SetNumber;

bool OneArgument(const char* name, int argc) {
    if (argc >= 1) return true;
    ZVError("%s: argument 1 is missing", name);
    return false;
}

// Seconds to whole microseconds (truncated).
int64_t Micros(double seconds) { return int64_t(std::trunc(seconds * 1000000.0)); }
double Seconds(int64_t micros) { return double(micros) / 1000000.0; }

}  // namespace

// A setter taking seconds (stored as whole microseconds) and its getter.
#define GESTURE_TIME(Handler, Getter, name, setting)                        \
    void Handler(RValue&, CInstance*, CInstance*, int argc, RValue* args) { \
        if (OneArgument(name, argc)) setting = Micros(ZVGetReal(args, 0));  \
    }                                                                       \
    void Getter(RValue& result, CInstance*, CInstance*, int, RValue*) { SetNumber(result, Seconds(setting)); }
// A setter stored as a float, and its getter.
#define GESTURE_FLOAT(Handler, Getter, name, setting)                       \
    void Handler(RValue&, CInstance*, CInstance*, int argc, RValue* args) { \
        if (OneArgument(name, argc)) setting = ZVGetFloat(args, 0);         \
    }                                                                       \
    void Getter(RValue& result, CInstance*, CInstance*, int, RValue*) { SetNumber(result, setting); }

GESTURE_TIME(F_GestureDragTime, F_GestureGetDragTime, "gesture_drag_time", g_GestureDragTriggerTime)
GESTURE_FLOAT(F_GestureDragDistance, F_GestureGetDragDistance, "gesture_drag_distance", g_GestureDragTriggerDistance)
GESTURE_FLOAT(F_GestureFlickSpeed, F_GestureGetFlickSpeed, "gesture_flick_speed", g_GestureFlickTriggerSpeed)
GESTURE_TIME(F_GestureDoubleTapTime, F_GestureGetDoubleTapTime, "gesture_double_tap_time",
             g_GestureDoubleTapTriggerTime)
GESTURE_FLOAT(F_GestureDoubleTapDistance, F_GestureGetDoubleTapDistance, "gesture_double_tap_distance",
              g_GestureDoubleTapTriggerDistance)
GESTURE_FLOAT(F_GesturePinchDistance, F_GestureGetPinchDistance, "gesture_pinch_distance",
              g_GesturePinchTriggerDistance)
GESTURE_FLOAT(F_GesturePinchAngleTowards, F_GestureGetPinchAngleTowards, "gesture_pinch_angle_towards",
              g_GesturePinchPointAngleTowardsThreshold)
GESTURE_FLOAT(F_GesturePinchAngleAway, F_GestureGetPinchAngleAway, "gesture_pinch_angle_away",
              g_GesturePinchPointAngleAwayThreshold)
GESTURE_TIME(F_GestureRotateTime, F_GestureGetRotateTime, "gesture_rotate_time", g_GestureRotateTriggerTime)
GESTURE_FLOAT(F_GestureRotateAngle, F_GestureGetRotateAngle, "gesture_rotate_angle", g_GestureRotateTriggerAngle)

#undef GESTURE_TIME
#undef GESTURE_FLOAT

void F_GestureTapCount(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    if (OneArgument("gesture_tap_count", argc)) g_GestureUseTapCount = ZVGetBool(args, 0);
}
void F_GestureGetTapCount(RValue& result, CInstance*, CInstance*, int, RValue*) {
    SetNumber(result, g_GestureUseTapCount ? 1 : 0);
}

void AddGestureFunctions() {
    struct Row {
        const char* name;
        void (*fn)(RValue&, CInstance*, CInstance*, int, RValue*);
        int argc;
    };
    static const Row rows[] = {
        {"gesture_drag_time", F_GestureDragTime, 1},
        {"gesture_drag_distance", F_GestureDragDistance, 1},
        {"gesture_flick_speed", F_GestureFlickSpeed, 1},
        {"gesture_double_tap_time", F_GestureDoubleTapTime, 1},
        {"gesture_double_tap_distance", F_GestureDoubleTapDistance, 1},
        {"gesture_pinch_distance", F_GesturePinchDistance, 1},
        {"gesture_pinch_angle_towards", F_GesturePinchAngleTowards, 1},
        {"gesture_pinch_angle_away", F_GesturePinchAngleAway, 1},
        {"gesture_rotate_time", F_GestureRotateTime, 1},
        {"gesture_rotate_angle", F_GestureRotateAngle, 1},
        {"gesture_tap_count", F_GestureTapCount, 1},
        {"gesture_get_drag_time", F_GestureGetDragTime, 0},
        {"gesture_get_drag_distance", F_GestureGetDragDistance, 0},
        {"gesture_get_flick_speed", F_GestureGetFlickSpeed, 0},
        {"gesture_get_double_tap_time", F_GestureGetDoubleTapTime, 0},
        {"gesture_get_double_tap_distance", F_GestureGetDoubleTapDistance, 0},
        {"gesture_get_pinch_distance", F_GestureGetPinchDistance, 0},
        {"gesture_get_pinch_angle_towards", F_GestureGetPinchAngleTowards, 0},
        {"gesture_get_pinch_angle_away", F_GestureGetPinchAngleAway, 0},
        {"gesture_get_rotate_time", F_GestureGetRotateTime, 0},
        {"gesture_get_rotate_angle", F_GestureGetRotateAngle, 0},
        {"gesture_get_tap_count", F_GestureGetTapCount, 0},
    };
    for (const Row& r : rows) Function_Add(r.name, r.fn, r.argc, true);
}

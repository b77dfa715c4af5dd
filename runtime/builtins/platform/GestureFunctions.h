// The gesture built-ins: setters and getters of the gesture recogniser's
// thresholds.
#pragma once

#include "runtime/core/code/BuiltinSignature.h"

// Registers the gesture built-ins (the interaction family calls it).
void AddGestureFunctions();

// BuiltinFunction is a function type, so each of these lines declares a function and not a
// variable. A definition has to spell out the full signature: no return value, then the result
// reference, two CInstance pointers, the argument count and the argument array. If a definition's
// parameters differ, it becomes a separate overload and the declared name stays undefined.
BuiltinFunction F_GestureDragTime;
BuiltinFunction F_GestureGetDragTime;
BuiltinFunction F_GestureDragDistance;
BuiltinFunction F_GestureGetDragDistance;
BuiltinFunction F_GestureFlickSpeed;
BuiltinFunction F_GestureGetFlickSpeed;
BuiltinFunction F_GestureDoubleTapTime;
BuiltinFunction F_GestureGetDoubleTapTime;
BuiltinFunction F_GestureDoubleTapDistance;
BuiltinFunction F_GestureGetDoubleTapDistance;
BuiltinFunction F_GesturePinchDistance;
BuiltinFunction F_GestureGetPinchDistance;
BuiltinFunction F_GesturePinchAngleTowards;
BuiltinFunction F_GestureGetPinchAngleTowards;
BuiltinFunction F_GesturePinchAngleAway;
BuiltinFunction F_GestureGetPinchAngleAway;
BuiltinFunction F_GestureRotateTime;
BuiltinFunction F_GestureGetRotateTime;
BuiltinFunction F_GestureRotateAngle;
BuiltinFunction F_GestureGetRotateAngle;
BuiltinFunction F_GestureTapCount;
BuiltinFunction F_GestureGetTapCount;

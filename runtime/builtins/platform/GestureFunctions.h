// The gesture built-ins: setters and getters of the gesture recogniser's
// thresholds.
#pragma once

#include "runtime/core/values/RValue.h"

class CInstance;

// Registers the gesture built-ins (the interaction family calls it).
void AddGestureFunctions();

void F_GestureDragTime(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_GestureGetDragTime(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_GestureDragDistance(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_GestureGetDragDistance(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_GestureFlickSpeed(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_GestureGetFlickSpeed(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_GestureDoubleTapTime(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_GestureGetDoubleTapTime(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_GestureDoubleTapDistance(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_GestureGetDoubleTapDistance(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_GesturePinchDistance(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_GestureGetPinchDistance(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_GesturePinchAngleTowards(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_GestureGetPinchAngleTowards(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_GesturePinchAngleAway(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_GestureGetPinchAngleAway(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_GestureRotateTime(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_GestureGetRotateTime(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_GestureRotateAngle(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_GestureGetRotateAngle(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_GestureTapCount(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_GestureGetTapCount(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);

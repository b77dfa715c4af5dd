// The math family's geometry (distances, dot products, directions, angle
// differences), the comparison tolerance, type names and weak references.
#pragma once

#include "runtime/core/values/RValue.h"

class CInstance;

void F_PointDistance(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_PointDistance_3D(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DotProduct(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DotProduct_3D(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DotProduct_Normalised(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DotProduct_3D_Normalised(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_PointDirection(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_LengthDirX(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_LengthDirY(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_MathAngleDifference(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_MathSetEpsilon(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_MathGetEpsilon(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_Typeof(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_Instanceof(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_IsInstanceof(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_WeakRefCreate(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_WeakRefAlive(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_WeakRefAnyAlive(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);

// Direct-call forms for compiled code, in floats.
float ZVKTL_point_direction(float x1, float y1, float x2, float y2);
float ZVKTL_lengthdir_x(float length, float direction);
float ZVKTL_lengthdir_y(float length, float direction);

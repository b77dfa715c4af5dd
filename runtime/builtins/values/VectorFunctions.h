// The math family's geometry (distances, dot products, directions, angle
// differences), the comparison tolerance, type names and weak references.
#pragma once

#include "runtime/core/code/BuiltinSignature.h"

BuiltinFunction F_PointDistance;
BuiltinFunction F_PointDistance_3D;
BuiltinFunction F_DotProduct;
BuiltinFunction F_DotProduct_3D;
BuiltinFunction F_DotProduct_Normalised;
BuiltinFunction F_DotProduct_3D_Normalised;
BuiltinFunction F_PointDirection;
BuiltinFunction F_LengthDirX;
BuiltinFunction F_LengthDirY;
BuiltinFunction F_MathAngleDifference;
BuiltinFunction F_MathSetEpsilon;
BuiltinFunction F_MathGetEpsilon;
BuiltinFunction F_Typeof;
BuiltinFunction F_Instanceof;
BuiltinFunction F_IsInstanceof;
BuiltinFunction F_WeakRefCreate;
BuiltinFunction F_WeakRefAlive;
BuiltinFunction F_WeakRefAnyAlive;

// Direct-call forms for compiled code, in floats.
float ZVKTL_point_direction(float x1, float y1, float x2, float y2);
float ZVKTL_lengthdir_x(float length, float direction);
float ZVKTL_lengthdir_y(float length, float direction);

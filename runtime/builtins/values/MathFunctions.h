// The math family of built-ins: random numbers and the numeric built-ins
// (rounding, roots, logarithms, trigonometry, aggregates, conversions), their
// direct-call forms for compiled code, and the family's registration.
#pragma once

#include <cstdint>

#include "runtime/core/values/RValue.h"

class CInstance;
struct ZVRValue;

// Registers the family's 180 built-ins, in the family's order.
void InitMathFunctions();

void F_Random(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_RandomRange(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_IRandom(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_IRandomRange(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_RandomSetSeed(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_RandomGetSeed(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_Randomize(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_Abs(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_Round(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_Floor(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_Ceil(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_Sign(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_Frac(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_Sqrt(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_Sqr(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_Exp(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_Ln(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_Log2(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_Log10(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_Logn(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_Power(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_Sin(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_Cos(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_Tan(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DSin(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DCos(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DTan(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ArcSin(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ArcCos(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DArcSin(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DArcCos(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ArcTan(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DArcTan(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ArcTan2(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DArcTan2(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DegToRad(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_RadToDeg(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_Min(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_Max(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_Mean(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_Median(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_Choose(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_Clamp(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_Lerp(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_Real(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_Bool(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_Int64(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_Ptr(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);

// Direct-call forms for compiled code.
double ZVKTL_random(double n);
double ZVKTL_random_range(double a, double b);
double ZVKTL_irandom(double n);
double ZVKTL_irandom_range(double a, double b);
double ZVKTL_abs(double x);
double ZVKTL_sign(double x);
double ZVKTL_sin(double x);
double ZVKTL_cos(double x);
double ZVKTL_degtorad(double x);
double ZVKTL_clamp(double v, double lo, double hi);
ZVRValue& ZVKTL_min(ZVRValue& result, int argc, ZVRValue** args);
ZVRValue& ZVKTL_max(ZVRValue& result, int argc, ZVRValue** args);
ZVRValue& ZVKTL_choose(ZVRValue& result, int argc, ZVRValue** args);

// A 63-bit draw modulo |n| with n's sign; 0 for n = 0.
int64_t iScript_Random(int64_t n);

// The math family of built-ins: random numbers and the numeric built-ins
// (rounding, roots, logarithms, trigonometry, aggregates, conversions), their
// direct-call forms for compiled code, and the family's registration.
#pragma once

#include <cstdint>

#include "runtime/core/code/BuiltinSignature.h"

struct ZVRValue;

// Registers the family's 180 built-ins, in the family's order.
void InitMathFunctions();

BuiltinFunction F_Random;
BuiltinFunction F_RandomRange;
BuiltinFunction F_IRandom;
BuiltinFunction F_IRandomRange;
BuiltinFunction F_RandomSetSeed;
BuiltinFunction F_RandomGetSeed;
BuiltinFunction F_Randomize;
BuiltinFunction F_Abs;
BuiltinFunction F_Round;
BuiltinFunction F_Floor;
BuiltinFunction F_Ceil;
BuiltinFunction F_Sign;
BuiltinFunction F_Frac;
BuiltinFunction F_Sqrt;
BuiltinFunction F_Sqr;
BuiltinFunction F_Exp;
BuiltinFunction F_Ln;
BuiltinFunction F_Log2;
BuiltinFunction F_Log10;
BuiltinFunction F_Logn;
BuiltinFunction F_Power;
BuiltinFunction F_Sin;
BuiltinFunction F_Cos;
BuiltinFunction F_Tan;
BuiltinFunction F_DSin;
BuiltinFunction F_DCos;
BuiltinFunction F_DTan;
BuiltinFunction F_ArcSin;
BuiltinFunction F_ArcCos;
BuiltinFunction F_DArcSin;
BuiltinFunction F_DArcCos;
BuiltinFunction F_ArcTan;
BuiltinFunction F_DArcTan;
BuiltinFunction F_ArcTan2;
BuiltinFunction F_DArcTan2;
BuiltinFunction F_DegToRad;
BuiltinFunction F_RadToDeg;
BuiltinFunction F_Min;
BuiltinFunction F_Max;
BuiltinFunction F_Mean;
BuiltinFunction F_Median;
BuiltinFunction F_Choose;
BuiltinFunction F_Clamp;
BuiltinFunction F_Lerp;
BuiltinFunction F_Real;
BuiltinFunction F_Bool;
BuiltinFunction F_Int64;
BuiltinFunction F_Ptr;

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

// The runtime's single comparison of two values (for the language's operators
// and every data-structure container) and the grid cell operations built on values.
#pragma once

#include "runtime/core/values/RValue.h"

// The data-structure precision; always non-negative.
extern double theprec;

// 0 equal (numbers within `prec`), -1 left before right, 1 after or different,
// -2 unordered. With `raise` an impossible comparison is an error.
int ZVCompareVal(const RValue* left, const RValue* right, double prec, bool raise);
// Stores |p| as the data-structure precision and returns it.
double DS_SetPrecision(double p);
// Cell operation: 1 set, 2 add, 3 multiply; other codes change nothing.
void DoOperation(int op, RValue* cell, const RValue* value);

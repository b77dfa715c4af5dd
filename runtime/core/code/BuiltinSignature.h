// The one signature of every built-in routine, named so that a family's
// header declares its routines by name alone: `BuiltinFunction F_Name;`
// declares `void F_Name(RValue& result, CInstance* self, CInstance* other,
// int argc, RValue* args)`. The arguments are shallow copies the routine
// reads and does not release; the routine writes its answer over `result`.
#pragma once

#include "runtime/core/values/RValue.h"

class CInstance;

using BuiltinFunction = void(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);

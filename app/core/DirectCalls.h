// The built-ins the widgets ask every frame whether something is there (a
// surface and its size, an instance), answered straight from the routine the
// built-in itself answers with. Through the general call each question makes
// its argument and result values and goes through the function table, some
// hundred instructions before the routine, hundreds of times a frame.
//
// Invariants: the answer is always the built-in's. It is taken straight only
// for a value the built-in reads without a conversion that could raise an
// error (a surface reference; an instance or object reference or a whole
// number), and only while the function table's entry for the built-in still
// holds the routine known here with nothing in front of it (not replaced, no
// compiled-call entry, the profiler off, which times each call). Anything
// else goes through the built-in call, as before.
#pragma once

#include <cstdint>

#include "runtime/core/values/ZVRValue.h"

class CInstance;
struct CompiledFuncRef;
struct RValue;

namespace tovarin::rt {

using BuiltinRoutine = void (*)(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);

// Whether a call of `function` would run `routine` over copies of its
// arguments and nothing else around it that anyone could observe.
bool CallsRoutine(const CompiledFuncRef& function, BuiltinRoutine routine);
// The id a surface built-in reads from a surface reference; false for any
// other value (which goes to the built-in, which reads and checks it itself).
bool SurfaceIdOf(const ZVRValue& surface, int* id);
// A plain number that is a whole 32-bit integer, as the built-ins read it without rounding.
bool WholeInt32(const ZVRValue& v, int32_t* out);

// surface_exists, surface_get_width and surface_get_height of the value.
bool SurfaceExists(const ZVRValue& surface);
double SurfaceWidth(const ZVRValue& surface);
double SurfaceHeight(const ZVRValue& surface);
// instance_exists of the value, asked with `self` as self and other (as
// Call(g_Func_instance_exists, {what}, self) asks it).
bool InstanceExists(const ZVRValue& what, CInstance* self = nullptr);

}  // namespace tovarin::rt

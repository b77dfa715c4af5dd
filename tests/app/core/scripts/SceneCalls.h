// A room's objects as tests inside a harness run read and change them: the
// value helpers by their short names, numbers and booleans as values,
// instances found and counted by object index, and instance variables read
// and set. A scene header pulls these in with `using namespace
// apptest::scene;` and adds what is its own (which layer it makes on, which
// objects it names).
#pragma once

#include "app/core/Calls.h"
#include "tests/app/core/scripts/ScriptCalls.h"

namespace apptest::scene {

using tovarin::rt::Array;
using tovarin::rt::Element;
using tovarin::rt::Global;
using tovarin::rt::InstanceVariable;
using tovarin::rt::Length;
using tovarin::rt::Number;
using tovarin::rt::SetInstanceVariable;
using tovarin::rt::Text;
using tovarin::rt::TextOf;

inline ZVRValue N(double v) { return ZVRValue{v}; }
inline ZVRValue B(bool v) { return ZVRValue::Bool(v); }
// The first instance of `object`, and the i-th.
inline ZVRValue First(int object) { return Builtin("instance_find", {N(object), N(0)}); }
inline ZVRValue Find(int object, int i) { return Builtin("instance_find", {N(object), N(i)}); }
inline int Count(int object) { return int(Number(Builtin("instance_number", {N(object)}))); }
inline ZVRValue Get(const ZVRValue& who, const char* name) { return InstanceVariable(who, name); }
// A number variable, -999 when it is not a number.
inline double Num(const ZVRValue& who, const char* name) { return Number(InstanceVariable(who, name), -999); }
inline void Set(const ZVRValue& who, const char* name, const ZVRValue& v) { SetInstanceVariable(who, name, v); }

}  // namespace apptest::scene

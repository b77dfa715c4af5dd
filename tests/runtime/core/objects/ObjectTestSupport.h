// Helpers of the object tests: values made in one line, the message of the
// error a call raises, and native methods that record how they were called.
#pragma once

#include <string>
#include <vector>

#include "runtime/core/code/Exception.h"
#include "runtime/core/values/RValue.h"
#include "runtime/core/values/String.h"
#include "tests/support/core/ErrorOf.h"
#include "tests/support/core/MadeValues.h"

class CInstance;
class ZVObjectBase;

inline RValue Real(double d) { return madevalues::Number(d); }
using madevalues::Kind;
inline RValue Struct(ZVObjectBase* obj) { return madevalues::StructOf(obj); }
// A counted string value; release it with FREE_RValue.
inline RValue Str(const char* text) { return madevalues::Text(text); }
inline std::string Text(const RValue& v) {
    return KIND_OF(&v) == KIND_STRING ? RValueStringText(&v) : "<not a string>";
}

// Results of the asset built-ins: the shared setters (numbers, booleans,
// texts and typed references written over whatever the result held), a new
// array or struct, and a reference's tag and index.
#pragma once

#include <cstdint>

#include "runtime/core/objects/Structs.h"
#include "runtime/core/values/Array.h"
#include "runtime/core/values/RValue.h"
#include "runtime/core/values/ResultSetters.h"
#include "runtime/core/values/String.h"

namespace assetresults {

using resultset::SetBool;
using resultset::SetInt32;
using resultset::SetInt64;
using resultset::SetNewArray;
using resultset::SetNumber;
using resultset::SetRef;
using resultset::SetText;

// A new empty struct or a new empty array, as a value of its own.
inline RValue NewStruct() {
    RValue v;
    SET_UNDEFINED(&v);
    JS_StandardBuiltInObjectConstructor(v, nullptr, nullptr, 0, nullptr);
    return v;
}

inline RValue NewEmptyArray() {
    RValue v;
    SET_UNDEFINED(&v);
    SetNewArray(v, 0);
    return v;
}

inline uint32_t RefTag(const RValue& v) { return static_cast<uint32_t>(static_cast<uint64_t>(v.v64) >> 32); }
inline int32_t RefIndex(const RValue& v) { return static_cast<int32_t>(static_cast<uint32_t>(v.v64)); }

}  // namespace assetresults

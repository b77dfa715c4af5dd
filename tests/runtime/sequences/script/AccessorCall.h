// Calling a sequence object's property accessors from tests as the runtime
// does: the getter with the index, the setter with the value and the index.
#pragma once

#include <cstdint>
#include <string>

#include "runtime/core/code/Exception.h"
#include "runtime/core/values/Array.h"
#include "runtime/core/values/RValue.h"

namespace seqtest {

using Accessor = ZVRValue& (*)(CInstance*, CInstance*, ZVRValue&, int, ZVRValue**);
// The index of a read or write of the whole property.
constexpr int64_t kWhole = int64_t(ARRAY_INDEX_NONE);

// Runs the accessor (the setter when `value` is given); the error raised
// ("" none) and the result in `out` (the caller's to free) when asked.
inline std::string Access(Accessor fn, ZVObjectBase* obj, const RValue* value, int64_t index, RValue* out = nullptr) {
    ZVRValue v{};
    if (value) static_cast<RValue&>(v) = *value;
    ZVRValue i{};
    i.v64 = index;
    ZVRValue* setterArgs[] = {&v, &i};
    ZVRValue* getterArgs[] = {&i};
    ZVRValue result{};
    std::string error;
    try {
        fn(reinterpret_cast<CInstance*>(obj), nullptr, result, value ? 2 : 1, value ? setterArgs : getterArgs);
    } catch (const ZVKTLException& e) {
        error = e.message();
    }
    v.kind = KIND_UNDEFINED;  // a shallow copy: the caller still holds the value
    if (out) {
        *out = result;
        result.kind = KIND_UNDEFINED;  // the caller holds the value now
    } else {
        FREE_RValue(&result);
    }
    return error;
}

}  // namespace seqtest

// Values made in one line where a unit builds an argument, a member or an
// entry by hand: a number, a copy of a text (a null text gives ""), and
// undefined. Each starts with no flags and nothing to release before it.
#pragma once

#include "runtime/core/values/RValue.h"
#include "runtime/core/values/String.h"

namespace madevalue {

inline RValue Number(double d) {
    RValue v{};
    v.kind = KIND_NUMBER;
    v.val = d;
    return v;
}

inline RValue Text(const char* text) {
    RValue v{};
    ZVCreateString(&v, text ? text : "");
    return v;
}

inline RValue Undefined() {
    RValue v;
    SET_UNDEFINED(&v);
    return v;
}

}  // namespace madevalue

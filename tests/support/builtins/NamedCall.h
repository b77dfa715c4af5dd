// Calling a registered built-in by its name, as compiled code does, over a
// game whose start-up registered the built-ins; the arguments are released
// after the call and the caller frees the result.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "runtime/core/code/FunctionTable.h"
#include "runtime/core/values/RValue.h"
#include "runtime/core/values/String.h"

namespace namedcall {

inline RValue Num(double d) {
    RValue v{};
    v.kind = KIND_NUMBER;
    v.val = d;
    return v;
}

inline RValue Str(const char* s) {
    RValue v{};
    ZVCreateString(&v, s);
    return v;
}

// The index a reference holds (its low half), or a number's value.
inline int IndexOf(const RValue& v) { return KIND_OF(&v) == KIND_REF ? int32_t(uint32_t(v.v64)) : int(v.val); }

// The built-in's result (undefined, with a failure, when no built-in has the name).
inline RValue Call(const char* name, std::vector<RValue> args) {
    RValue result{};
    result.kind = KIND_UNDEFINED;
    int id = -1;
    if (!Code_Function_Find(name, &id) || id < 0 || id >= the_numb) {
        ADD_FAILURE() << name << " is not registered";
    } else {
        // The built-in's table record is current while it runs, so its errors name it.
        RFunction* saved = g_pFunction;
        g_pFunction = &the_functions[id];
        try {
            the_functions[id].f_routine(result, nullptr, nullptr, int(args.size()), args.data());
        } catch (...) {
            g_pFunction = saved;
            for (RValue& a : args) FREE_RValue(&a);
            throw;
        }
        g_pFunction = saved;
    }
    for (RValue& a : args) FREE_RValue(&a);
    return result;
}

}  // namespace namedcall

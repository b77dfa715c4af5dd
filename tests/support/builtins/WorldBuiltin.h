// World built-ins looked up by name in tests that set up a world without a
// game's start-up: the instance and collision families are registered on
// the first miss.
#pragma once

#include "runtime/builtins/world/CollisionFunctions.h"
#include "runtime/builtins/world/InstanceFunctions.h"
#include "runtime/core/code/FunctionTable.h"
#include "runtime/core/values/RValue.h"

namespace worldbuiltin {

// The built-in's routine, or null when no built-in has the name.
inline BuiltinFn Builtin(const char* name) {
    int id = -1;
    if (!Code_Function_Find(name, &id)) {
        InitInstanceFunctions();
        InitCollisionFunctions();
        if (!Code_Function_Find(name, &id)) return nullptr;
    }
    const char* n = nullptr;
    void* routine = nullptr;
    int argc = 0;
    Code_Function_GET_the_function(id, &n, &routine, &argc);
    return reinterpret_cast<BuiltinFn>(routine);
}

inline RValue Real(double d) {
    RValue v{};
    v.kind = KIND_NUMBER;
    v.val = d;
    return v;
}

}  // namespace worldbuiltin

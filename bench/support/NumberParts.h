// Benchmark support: the compiled suite's strings workload written as the
// compiled application's scripts write it, shared by the full-size suite and
// the in-cache string benchmark so both time the same code.
// Header only: each benchmark program is its own folder.
#pragma once

#include "runtime/core/code/ContextStack.h"
#include "runtime/core/code/FunctionTable.h"
#include "runtime/core/values/String.h"
#include "runtime/core/values/ZVRValue.h"

namespace kt::bench {

// for (i = 1; i <= limit; i++) parts[i - 1] = string(i) + separator;
// var s = ""; for (i = 0; i < limit; i++) s += parts[i]; return s;
// `parts` is left holding the array, for the caller to keep or let go.
inline ZVRValue JoinNumberParts(const ZVRValue& limit, const ZVRValue& separator, ZVRValue& parts) {
    for (ZVRValue i(1.0); i <= limit; ++i) {
        ZVRValue text;
        ZVRValue* args[1] = {&i};
        ZVKTL_string(nullptr, nullptr, text, 1, args);
        ZVRValue index = i - 1;
        parts(INT32_RValue(&index)) = text + separator;
        PopContextStack(1);
    }
    ZVRValue s;
    ZVConstString(&s, "");
    for (ZVRValue i(0.0); i < limit; ++i) s += parts[INT32_RValue(&i)];
    return s;
}

}  // namespace kt::bench

// Two forms of a compiled script's call that cost less than the general ones
// and give the same results where they apply: a call of a script the unit
// names, made straight to its body, and the arguments of a script that only
// reads them, read where the caller holds them.
#pragma once

#include "runtime/core/code/CodeSources.h"
#include "runtime/core/values/RValue.h"
#include "runtime/core/values/ZVRValue.h"

class CInstance;

// A call of a script the unit names, straight to the body the compiled
// application holds for it: the same call as by the script's id. A slot is
// bound once, before the first room, to its script's body in the compiled
// application's function table, and slots never change while the game runs,
// so the id's slot gives this body on every call. As by id, the result is
// made the number 0 before the body runs. What it saves: the id's slot
// range check, the slot's load and its test, and an indirect call.
[[gnu::always_inline]] inline ZVRValue& ZVKTL_CallScriptBody(CompiledScriptFn body, CInstance* self, CInstance* other,
                                                             ZVRValue& result, int argc, ZVRValue** args) {
    if (ZVDropGivesBack(result.kind)) FREE_RValue__Pre(&result);
    result.val = 0.0;
    result.flags = 0;
    result.kind = KIND_NUMBER;
    body(self, other, result, argc, args);
    return result;
}

// The value an argument not passed reads as (the default constructor's
// undefined), made when the unit is compiled.
struct ZVUndefinedConstant : ZVRValue {
    constexpr ZVUndefinedConstant() : ZVRValue(0.0) { kind = KIND_UNDEFINED; }
};
inline constexpr ZVUndefinedConstant kZVUndefinedArgument{};

// The arguments of a compiled script that only reads them: it assigns none
// and writes into none (no element or member of an argument set through
// it), so a copy of its own (ZVLocalArgs) would never differ from the
// caller's values, and the script reads them where the caller holds them.
// Those are the caller's own temporaries and locals, which nothing the
// script runs can reach or release, so they keep their values, and the
// strings and arrays they hold, for the whole call. A script that writes an
// argument takes ZVLocalArgs. Reading in place saves the copy on entry and
// its release on exit, and the first read of an argument waits on the
// caller's store alone, not on the copy's as well.
struct ZVArgsInPlace {
    [[gnu::always_inline]] ZVArgsInPlace(int argc, ZVRValue** args) : m_count(argc), m_args(args) {}

    // Argument `i`, undefined when the caller passed fewer.
    [[gnu::always_inline]] const ZVRValue& Arg(int i) const {
        return i < m_count ? *m_args[i] : static_cast<const ZVRValue&>(kZVUndefinedArgument);
    }
    // The number of arguments passed.
    int Count() const { return m_count; }

private:
    int m_count;
    ZVRValue** m_args;
};

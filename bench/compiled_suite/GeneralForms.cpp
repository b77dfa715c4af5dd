// The five workloads in the general form a compiled script may take. Each
// computes what its fast form computes, but:
//
// - integral values have the integer kinds, as the built-ins that count
//   (lengths, sizes, indices) hand them back and as integer constants make
//   them: counters, limits and integer results are int32 values;
// - constants are the compiled unit's static values, not scalars folded
//   into the operator (its numbers and integers made when the unit is
//   compiled, as read-only values whose kinds the compiler sees, its
//   strings by the unit's set-up);
// - arithmetic is written with the two-operand operators and assigned
//   between locals (`s = s + t`, `i = i + one`), counters step with the
//   postfix operator, and comparisons are between two values;
// - struct members are read and written through the out-of-line routines
//   (`ZVKTL_Variable_GetValue_Slow` / `SetValue_Slow`, which a target of
//   any kind reaches), and literals go through the struct literal call.
//
// Lua counts its loops with integers as well, so these forms are the
// closer match to suite.lua.
#include "bench/compiled_suite/GeneralForms.h"

#include "runtime/core/code/CodeSources.h"
#include "runtime/core/code/ContextStack.h"
#include "runtime/core/code/FunctionTable.h"
#include "runtime/core/code/ScriptCallForms.h"
#include "runtime/core/code/VariableRegistry.h"
#include "runtime/core/gc/GarbageCollector.h"
#include "runtime/core/values/Array.h"
#include "runtime/core/values/String.h"
#include "runtime/world/VariableTargets.h"

namespace {

int g_fibId = 0;
int g_newObjectId = -1;
int g_slotX = -1;
int g_slotY = -1;
int g_slotName = -1;

// The compiled unit's constants: numbers and integers made when the unit is
// compiled, strings by the unit's set-up.
constexpr ZVRValue g_zero = ZVRValue::Int32(0);
constexpr ZVRValue g_one = ZVRValue::Int32(1);
constexpr ZVRValue g_two = ZVRValue::Int32(2);
constexpr ZVRValue g_seven = ZVRValue::Int32(7);
constexpr ZVRValue g_ten = ZVRValue::Int32(10);
constexpr ZVRValue g_half(0.5);
constexpr ZVRValue g_realZero(0.0);
ZVRValue g_comma;
ZVRValue g_empty;
ZVRValue g_nameX;
ZVRValue g_nameY;
ZVRValue g_nameName;
ZVRValue g_textC;

}  // namespace

void GeneralForms_SetUp(int fibId, int newObjectId) {
    g_fibId = fibId;
    g_newObjectId = newObjectId;
    g_slotX = Code_Variable_FindAlloc_Slot_From_Name(nullptr, "x");
    g_slotY = Code_Variable_FindAlloc_Slot_From_Name(nullptr, "y");
    g_slotName = Code_Variable_FindAlloc_Slot_From_Name(nullptr, "name");
    ZVConstString(&g_comma, ",");
    ZVConstString(&g_empty, "");
    ZVConstString(&g_nameX, "x");
    ZVConstString(&g_nameY, "y");
    ZVConstString(&g_nameName, "name");
    ZVConstString(&g_textC, "c");
}

// function fib(n) { if (n < 2) return n; return fib(n - 1) + fib(n - 2); }
ZVRValue& FibGeneralScript(CInstance* self, CInstance* other, ZVRValue& result, int argc, ZVRValue** argv) {
    const ZVArgsInPlace args(argc, argv);
    const ZVRValue& n = args.Arg(0);
    if (n < g_two) {
        result = n;
        return result;
    }
    ZVRValue t0;
    ZVRValue t1;
    ZVRValue a0 = n - g_one;
    ZVRValue* args0[1] = {&a0};
    ZVKTL_CallScriptBody(&FibGeneralScript, self, other, t0, 1, args0);
    ZVRValue a1 = n - g_two;
    ZVRValue* args1[1] = {&a1};
    ZVKTL_CallScriptBody(&FibGeneralScript, self, other, t1, 1, args1);
    result = t0 + t1;
    return result;
}

double FibGeneral(int n) {
    ZVRValue result;
    ZVRValue a = ZVRValue::Int32(n);
    ZVRValue* args[1] = {&a};
    ZVKTL_CallScriptFunction(nullptr, nullptr, result, 1, g_fibId, args);
    return REAL_RValue(&result);
}

// var s = 0.0; for (var i = 1; i <= n; i++) { var t = i % 7; t = t * 0.5; s = s + t; }
double LoopsGeneral(int n) {
    const ZVRValue limit = ZVRValue::Int32(n);
    ZVRValue s = g_realZero;
    for (ZVRValue i = g_one; i <= limit; i++) {
        ZVRValue t = i % g_seven;
        t = t * g_half;
        s = s + t;
    }
    return REAL_RValue(&s);
}

// var a = []; for (i = 0; i < n; i++) a[i] = (i + 1) * 2;
// var s = 0.0; for (r = 0; r < 10; r++) for (i = 0; i < n; i++) s = s + a[i];
double ArraysGeneral(int n) {
    const ZVRValue limit = ZVRValue::Int32(n);
    ZVRValue a;
    for (ZVRValue i = g_zero; i < limit; i++) {
        a(INT32_RValue(&i)) = (i + g_one) * g_two;
        PopContextStack(1);
    }
    ZVRValue s = g_realZero;
    for (ZVRValue r = g_zero; r < g_ten; r++)
        for (ZVRValue i = g_zero; i < limit; i++) s = s + a[INT32_RValue(&i)];
    return REAL_RValue(&s);
}

// var parts = []; for (i = 1; i <= n; i++) parts[i - 1] = string(i) + ",";
// var s = ""; for (i = 0; i < n; i++) s += parts[i]; return string_length(s);
double StringsGeneral(int n) {
    const ZVRValue limit = ZVRValue::Int32(n);
    ZVRValue parts;
    for (ZVRValue i = g_one; i <= limit; i++) {
        ZVRValue text;
        ZVRValue* args[1] = {&i};
        ZVKTL_string(nullptr, nullptr, text, 1, args);
        ZVRValue index = i - g_one;
        parts(INT32_RValue(&index)) = text + g_comma;
        PopContextStack(1);
    }
    ZVRValue s = g_empty;
    for (ZVRValue i = g_zero; i < limit; i++) s += parts[INT32_RValue(&i)];
    return static_cast<double>(s.pRefString ? s.pRefString->size() : 0);
}

// var s = 0.0; for (i = 1; i <= n; i++) { var o = {x: i, y: i * 2, name: "c"};
// o.x = o.x + o.y; s = s + o.x; }
double StructsGeneral(int n) {
    const ZVRValue limit = ZVRValue::Int32(n);
    ZVRValue s = g_realZero;
    for (ZVRValue i = g_one; i <= limit; i++) {
        ZVRValue o;
        {
            ZVRValue y = i * g_two;
            ZVRValue* args[6] = {&g_nameX, &i, &g_nameY, &y, &g_nameName, &g_textC};
            ZVKTL_CallLegacyFunction(nullptr, nullptr, o, 6, g_newObjectId, args);
        }
        ZVRValue ox;
        ZVRValue oy;
        ZVKTL_Variable_GetValue_Slow(o, g_slotX, ARRAY_INDEX_NONE, &ox, false, false);
        ZVKTL_Variable_GetValue_Slow(o, g_slotY, ARRAY_INDEX_NONE, &oy, false, false);
        ZVRValue sum = ox + oy;
        ZVKTL_Variable_SetValue_Slow(o, g_slotX, ARRAY_INDEX_NONE, &sum);
        ZVRValue nx;
        ZVKTL_Variable_GetValue_Slow(o, g_slotX, ARRAY_INDEX_NONE, &nx, false, false);
        s = s + nx;
    }
    return REAL_RValue(&s);
}

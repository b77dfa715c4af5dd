// Helpers of the interpreter tests.
#include "tests/runtime/core/vm/VMTestSupport.h"

#include "runtime/core/code/ScriptArguments.h"
#include "runtime/core/memory/MemoryBucket.h"
#include "runtime/core/support/Error.h"

// Gives the interpreter tests a way to run a block and see what its calls saw. The built-ins
// registered here write into two globals, which a test reads once RunCode has returned. Each call
// overwrites the record of the one before, so a test has to look before it runs the next block.
BuiltinCall g_lastBuiltinCall;
StackProbe g_lastStack;

namespace {

void Record(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    g_lastBuiltinCall.argc = argc;
    g_lastBuiltinCall.args.assign(args, args + argc);
    g_lastBuiltinCall.self = reinterpret_cast<ZVObjectBase*>(self);
    g_lastBuiltinCall.other = reinterpret_cast<ZVObjectBase*>(other);
    result = Number(argc);
}

void ProbeStack(RValue& result, CInstance*, CInstance*, int, RValue*) {
    // Outside a running block there is no current execution; -1 keeps that case apart from a real
    // size.
    g_lastStack.size = g_pCurrentExec ? g_pCurrentExec->stackSize : -1;
    g_lastStack.argumentCount = g_ArgumentCount;
    g_lastStack.poolBlocks = stackPages.NumInUse();
    result = Number(g_lastStack.size);
}

void Raise(RValue&, CInstance*, CInstance*, int, RValue*) { ZVError("raised in a built-in"); }

}  // namespace

void RegisterTestBuiltins() {
    Function_Add("vm_test_record", Record, -1, false);
    Function_Add("vm_test_raise", Raise, 0, false);
    Function_Add("vm_test_stack", ProbeStack, 0, false);
}

int BuiltinId(const char* name) {
    int id = -1;
    Code_Function_Find(name, &id);
    return id;
}

RValue RunCode(CCode* code, ZVObjectBase* self, ZVObjectBase* other) {
    RValue result;
    // A block that ends in Exit stores no value, so the result needs a defined kind beforehand.
    SET_UNDEFINED(&result);
    Code_Execute(reinterpret_cast<CInstance*>(self), reinterpret_cast<CInstance*>(other), code, &result, 0);
    return result;
}

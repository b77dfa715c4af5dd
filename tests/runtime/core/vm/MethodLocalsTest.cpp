// Calls of bytecode methods: the arguments object a call makes for code that
// uses `arguments` (read by the code itself and, through the scope chain, by
// a closure after the call returned), and the locals a call keeps for its
// closures, left to the collector.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "runtime/core/gc/SlotTable.h"
#include "runtime/core/interpreter/VMInternal.h"
#include "runtime/core/objects/PropertyModel.h"
#include "runtime/core/objects/ScriptRef.h"
#include "runtime/core/objects/Structs.h"
#include "tests/runtime/core/vm/VMTestSupport.h"
#include "tests/support/core/FakeInstance.h"

namespace {

// The running call's locals record, as "vm_test_capture_locals" saw it.
ZVObjectBase* g_capturedLocals = nullptr;

void CaptureLocals(RValue& result, CInstance*, CInstance*, int, RValue*) {
    g_capturedLocals = g_pCurrentExec ? g_pCurrentExec->pLocals : nullptr;
    result = Number(0);
}

// Pushes argument `index` of the call whose locals lie `depth` - 1 steps up
// the scope chain (depth 0: the running call's argument area).
void PushArgumentAt(Asm& a, int depth, int index) {
    a.Word(W(VMO_PUSH, VMT_VARIABLE, 0, -13, true));
    a.Word(uint32_t(index | (depth << 8)) | 0x20000000u | 0x80000000u);
}

// A method value of script `index` with `length` declared arguments.
RValue MethodOf(int index, double length, ZVObjectBase* scope = nullptr) {
    RValue method;
    SET_UNDEFINED(&method);
    CScriptRef* ref = ZVSetScriptRef(&method);
    ref->m_pScript = Script_Data(index);
    ref->Add(g_hashLength, length, 0);
    if (scope) {
        ref->m_scope.pObj = scope;
        ref->m_scope.flags = 0;
        ref->m_scope.kind = KIND_STRUCT;
    }
    return method;
}

CScriptRef* RefOf(const RValue& method) { return static_cast<CScriptRef*>(method.pObj); }

class VMMethodLocals : public testing::Test {
protected:
    void SetUp() override {
        static const bool registered = [] {
            Function_Add("vm_test_capture_locals", CaptureLocals, 0, false);
            return true;
        }();
        (void)registered;
        g_capturedLocals = nullptr;
    }

    FakeInstance self{100001};
    FakeInstance other{100002};
};

// s0: records its locals, then returns argument `index` read through its
// own arguments object.
CCode* ArgumentsReader(int index, int32_t flags) {
    Asm s;
    s.Call(BuiltinId("vm_test_capture_locals"), 0);
    s.Op(VMO_POPNULL, VMT_VARIABLE);
    PushArgumentAt(s, 1, index);
    s.Ret();
    CCode* code = MakeCode(s, 0, 3);
    code->m_flags = flags;
    return code;
}

}  // namespace

TEST_F(VMMethodLocals, CodeThatUsesArgumentsGetsItsArgumentsObjectWhicheverWayItIsCalled) {
    TestScripts scripts({ArgumentsReader(1, VM_CODE_USES_ARGUMENTS)});
    RValue method = MethodOf(0, 3);
    enum class Way { Direct, Callv };
    for (Way way : {Way::Direct, Way::Callv}) {
        SCOPED_TRACE(way == Way::Direct ? "called from native code" : "called as a value");
        g_capturedLocals = nullptr;
        RValue result;
        SET_UNDEFINED(&result);
        if (way == Way::Direct) {
            RValue args[2] = {Number(4), Number(9)};
            Call_ScriptRef_Direct(&self, &other, &result, RefOf(method), 2, args);
        } else {
            // callee(4, 9) with the callee waiting in local 1.
            Asm a;
            a.PushNumberVar(9);
            a.PushNumberVar(4);
            a.PushNumberVar(0);  // self selector
            a.PushLocal(1);
            a.Word(W(VMO_CALL, VMT_VARIABLE, 0, 2));
            a.Ret();
            std::unique_ptr<CCode> code(MakeCode(a));
            ZVObjectBase* locals = ZVAllocLocalStackNew(2);
            COPY_RValue(locals->InternalGetZVVar(1), &method);
            VM::Exec(code.get(), &self, &other, &result, locals, 0, nullptr, 0, nullptr);
            ZVObjectBase::Free(locals, false);
        }
        EXPECT_EQ(KIND_OF(&result), KIND_NUMBER);
        EXPECT_EQ(result.val, 9.0) << "argument 1 read through the arguments object";
        ASSERT_NE(g_capturedLocals, nullptr);
    }
}

TEST_F(VMMethodLocals, TheArgumentsObjectCountsWhatWasPassedAndHasRoomForTheLength) {
    // The code keeps its locals, so the record can be looked at afterwards.
    TestScripts scripts({ArgumentsReader(2, VM_CODE_USES_ARGUMENTS | VM_CODE_KEEPS_LOCALS)});
    RValue method = MethodOf(0, 3);
    RValue args[1] = {Number(4)};
    RValue result;
    SET_UNDEFINED(&result);
    Call_ScriptRef_Direct(&self, &other, &result, RefOf(method), 1, args);
    EXPECT_EQ(KIND_OF(&result), KIND_UNDEFINED) << "an argument not passed reads as undefined";
    ASSERT_NE(g_capturedLocals, nullptr);
    const RValue* arguments = g_capturedLocals->InternalReadZVVar(kVMArgumentsLocal);
    ASSERT_NE(arguments, nullptr);
    ASSERT_EQ(KIND_OF(arguments), KIND_STRUCT);
    ZVObjectBase* object = arguments->pObj;
    EXPECT_STREQ(object->m_className, "Arguments");
    const RValue* length = object->InternalReadZVVar(g_hashLength);
    ASSERT_NE(length, nullptr);
    EXPECT_EQ(length->val, 1.0) << "the number actually passed";
    const RValue* store = object->InternalReadZVVar(JS_HIDDEN_ELEMENTS_ID);
    ASSERT_NE(store, nullptr);
    ASSERT_EQ(KIND_OF(store), KIND_STRUCT);
    EXPECT_EQ(store->pObj->m_numVars, 3u) << "room for the method's length";
    EXPECT_EQ(store->pObj->InternalReadZVVar(0)->val, 4.0);
    RValue callee;
    SET_UNDEFINED(&callee);
    F_JS_Object_Get(object, &callee, "callee");
    EXPECT_EQ(KIND_OF(&callee), KIND_STRUCT);
    EXPECT_EQ(callee.pObj, method.pObj);
}

TEST_F(VMMethodLocals, AClosureReadsTheArgumentsOfTheCallWhoseLocalsItKeeps) {
    // s0 keeps its locals (a closure would be made over them); s1 is that
    // closure: it reads argument 1 of the call one scope up.
    Asm closure;
    PushArgumentAt(closure, 2, 1);
    closure.Ret();
    TestScripts scripts({ArgumentsReader(0, VM_CODE_USES_ARGUMENTS | VM_CODE_KEEPS_LOCALS), MakeCode(closure, 1, 0)});
    RValue outer = MethodOf(0, 2);
    RValue args[2] = {Number(7), Number(8)};
    RValue result;
    SET_UNDEFINED(&result);
    Call_ScriptRef_Direct(&self, &other, &result, RefOf(outer), 2, args);
    ASSERT_NE(g_capturedLocals, nullptr);
    EXPECT_GE(g_capturedLocals->m_slot, 0) << "a kept record is the collector's";
    EXPECT_EQ(g_slotObjects.Get(g_capturedLocals->m_slot), g_capturedLocals) << "not freed at the return";

    RValue inner = MethodOf(1, 0, g_capturedLocals);
    RValue none[1] = {Number(0)};
    SET_UNDEFINED(&result);
    Call_ScriptRef_Direct(&self, &other, &result, RefOf(inner), 0, none);
    EXPECT_EQ(KIND_OF(&result), KIND_NUMBER);
    EXPECT_EQ(result.val, 8.0);
}

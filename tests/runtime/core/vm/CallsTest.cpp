// Calls of built-ins and callable values, `with` blocks over instances, and
// exceptions caught by interpreted handler records.
#include <gtest/gtest.h>

#include <vector>

#include "runtime/core/code/ExceptionHandling.h"
#include "runtime/core/code/Methods.h"
#include "runtime/core/code/ScriptArguments.h"
#include "runtime/core/gc/HandledInstances.h"
#include "runtime/core/interpreter/VMInternal.h"
#include "runtime/core/objects/PropertyModel.h"
#include "runtime/core/objects/ScriptRef.h"
#include "runtime/core/objects/Structs.h"
#include "tests/runtime/core/vm/VMTestSupport.h"
#include "tests/support/core/FakeInstance.h"

namespace {

// An instance that can sit in the handled-instance list.
class WithInstance : public FakeInstance {
public:
    explicit WithInstance(int32_t id) : FakeInstance(id) {}
    // The handled-instance list threads its entries through this member, reached by the accessor
    // that the fixture installs.
    SHandledLink link;
};

// What each pass of a `with` body saw.
struct Visit {
    // The pointers are kept only to be compared; nothing is owned.
    ZVObjectBase* self;
    ZVObjectBase* other;
};
std::vector<Visit> g_visits;

void VisitBuiltin(RValue& result, CInstance* self, CInstance* other, int, RValue*) {
    // Records on every call, so the order of g_visits is the order in which the body ran.
    g_visits.push_back({reinterpret_cast<ZVObjectBase*>(self), reinterpret_cast<ZVObjectBase*>(other)});
    SET_UNDEFINED(&result);
}

// What "vm_test_reads_three" saw. Like a built-in registered with a fixed
// count, it reads its three arguments without testing the count it is told.
struct ReadThree {
    int argc = -1;
    // Remains -1 if the first argument is not a number, or if the built-in did not run.
    double first = -1;
    // Grows by three on each call, so a test must reset the record before it runs code again.
    std::vector<uint32_t> kinds;
};
ReadThree g_readThree;

void ReadsThree(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    g_readThree.argc = argc;
    g_readThree.first = KIND_OF(&args[0]) == KIND_NUMBER ? args[0].val : -1;
    // Reads three values whatever argc says. A caller that passes fewer has to provide readable
    // values for the rest.
    for (int i = 0; i < 3; ++i) g_readThree.kinds.push_back(KIND_OF(&args[i]));
    result = Number(argc);
}

// The instances of object 5 a `with` over it walks.
std::vector<WithInstance*> g_objectInstances;

int Gather(int code, CInstance*, CInstance*) {
    // A negative count means that the code names no object; zero would mean an object without
    // instances.
    if (code != 5) return -1;
    for (WithInstance* i : g_objectInstances) HandleInstance(i->AsSelf());
    return int(g_objectInstances.size());
}

class VMCalls : public testing::Test {
protected:
    void SetUp() override {
        // The function table outlasts the test, so a static initialiser registers the two
        // built-ins once per process and not once per test.
        static const bool registered = [] {
            Function_Add("vm_test_visit", VisitBuiltin, 0, false);
            Function_Add("vm_test_reads_three", ReadsThree, 3, false);
            return true;
        }();
        (void)registered;
        // The first accessor finds the list link inside an instance, the second the object behind
        // it. The cast to WithInstance holds only for instances that Gather adds, so plain
        // FakeInstance objects must not enter the list.
        HandledInstances_SetAccess({[](CInstance* i) { return &reinterpret_cast<WithInstance*>(i)->link; },
                                    [](CInstance* i) { return reinterpret_cast<ZVObjectBase*>(i); }});
        VMWorldAccess access;
        access.gatherWithTargets = Gather;
        VM_SetWorldAccess(access);
        g_visits.clear();
        g_lastBuiltinCall = BuiltinCall{};
    }
    void TearDown() override {
        VM_SetWorldAccess(VMWorldAccess{});
        // The pointers lead to instances that live on a test's stack.
        g_objectInstances.clear();
    }

    FakeInstance self{100001};
    FakeInstance other{100002};
};

// with (target code) { visit(); } then record self and other.
CCode* WithProgram(int code, bool leaveEarly) {
    Asm a;
    // The target code goes through an int16, which holds the small negative codes as well as the
    // object numbers used here.
    a.PushImmediate(int16_t(code));
    // Jumps over the body when there is nothing to visit. The destination is not known yet and is
    // patched below.
    const int push = a.Jump(VMO_PUSHENV);
    const int body = a.Here();
    a.Call(BuiltinId("vm_test_visit"), 0);
    a.Op(VMO_POPNULL, VMT_VARIABLE);
    int leave = -1;
    if (leaveEarly) {
        // The 0xF0 flag makes this instruction drop the remaining targets and restore the frame
        // without jumping. The branch after it is needed to pass the normal block end, which would
        // otherwise run a second time.
        a.Jump(VMO_POPENV, -1, 0xF0);
        leave = a.Jump(VMO_BRANCH);
    }
    // The entry jump lands on the instruction that ends the block, not behind it, so an empty
    // block is closed like any other.
    a.Patch(push, a.Here());
    // Moves to the next target and jumps back to the body, or falls through after the last one.
    a.Jump(VMO_POPENV, body);
    if (leave >= 0) a.Patch(leave, a.Here());
    // Runs after the block, so what it records is the self and other that the block left behind.
    a.Call(BuiltinId("vm_test_record"), 0);
    a.Ret();
    return MakeCode(a);
}

}  // namespace

TEST_F(VMCalls, ABuiltinGetsSelfOtherAndItsArgumentsAndItsResultReplacesThem) {
    Asm a;
    // Arguments are pushed last to first: the 1 pushed second arrives as args[0].
    a.PushNumberVar(2);
    a.PushNumberVar(1);
    a.Call(BuiltinId("vm_test_record"), 2);
    a.Ret();
    std::unique_ptr<CCode> code(MakeCode(a));
    const RValue r = RunCode(code.get(), &self, &other);
    EXPECT_EQ(r.val, 2.0);
    ASSERT_EQ(g_lastBuiltinCall.argc, 2);
    EXPECT_EQ(g_lastBuiltinCall.args[0].val, 1.0);
    EXPECT_EQ(g_lastBuiltinCall.args[1].val, 2.0);
    EXPECT_EQ(g_lastBuiltinCall.self, &self);
    EXPECT_EQ(g_lastBuiltinCall.other, &other);
}

TEST_F(VMCalls, CallableValues) {
    // s0 returns its first argument plus ten.
    Asm s;
    s.PushArgument(0);
    s.PushImmediate(10);
    s.Op(VMO_ADD, VMT_INT, VMT_VARIABLE);
    s.Ret();
    // The last number is the argument count; this one script gets the id 100000.
    TestScripts scripts({MakeCode(s, 0, 1)});

    struct Case {
        const char* what;
        RValue callee;
        double expected;
        std::string error;
    };
    RValue method;
    SET_UNDEFINED(&method);
    CScriptRef* ref = ZVSetScriptRef(&method);
    ref->m_pScript = Script_Data(0);
    RValue native;
    SET_UNDEFINED(&native);
    CScriptRef* nativeRef = ZVSetScriptRef(&native);
    // Called with 5 and a count of 1 it gives 501, which checks both the value and the count in
    // one number.
    nativeRef->m_pNativeFn = [](RValue& result, CInstance* s, CInstance*, int argc, RValue* args) {
        g_lastBuiltinCall.self = reinterpret_cast<ZVObjectBase*>(s);
        result = Number(args[0].val * 100 + argc);
    };
    // The script rows all give 5 + 10. Only one script exists, so 100005 lies in the script range
    // without naming one.
    const Case cases[] = {
        {"a method value", method, 15, ""},
        {"a native method", native, 501, ""},
        {"a script id", Number(100000), 15, ""},
        {"an invalid id", Number(100005), 0, "attempting to call invalid function with script index 100005"},
        {"undefined", Kind(KIND_UNDEFINED), 0, "Invalid callv target #2"},
    };
    for (const Case& c : cases) {
        Asm a;
        a.PushNumberVar(5);
        a.PushNumberVar(0);  // the self selector: a number keeps the frame's self
        // Pushes local 1, the callee, on top. A call through a value expects the arguments first,
        // then the self selector, then the callee.
        a.Word(W(VMO_PUSH, VMT_VARIABLE, 0, -7, true));
        a.Word(LocalRef(1));
        a.Word(W(VMO_CALL, VMT_VARIABLE, 0, 1));
        a.Ret();
        std::unique_ptr<CCode> code(MakeCode(a));
        // The callee waits in local 1.
        ZVObjectBase* locals = ZVAllocLocalStackNew(2);
        RValue* cell = locals->InternalGetZVVar(1);
        // The cell gets its own reference by copying and gives it back below, so the table's value
        // survives the pass.
        COPY_RValue(cell, &c.callee);
        RValue result;
        SET_UNDEFINED(&result);
        const std::string error =
            ErrorOf([&] { VM::Exec(code.get(), &self, &other, &result, locals, 0, nullptr, 0, nullptr); });
        EXPECT_EQ(error, c.error) << c.what;
        if (c.error.empty()) {
            EXPECT_EQ(result.val, c.expected) << c.what;
        }
        // Checked for the failing rows too: an error must unwind the frame.
        EXPECT_EQ(g_pCurrentExec, nullptr) << c.what;
        FREE_RValue(cell);
        ZVObjectBase::Free(locals, false);
    }
    // Still holds what the native row recorded, since the later rows do not write it.
    EXPECT_EQ(g_lastBuiltinCall.self, &self) << "an unbound native method runs on the frame's self";
}

TEST_F(VMCalls, AReferenceSelectorThatNamesNothingFailsANativeMethodOnly) {
    // s0 returns its first argument plus ten.
    Asm s;
    s.PushArgument(0);
    s.PushImmediate(10);
    s.Op(VMO_ADD, VMT_INT, VMT_VARIABLE);
    s.Ret();
    TestScripts scripts({MakeCode(s, 0, 1)});
    RValue method;
    SET_UNDEFINED(&method);
    // Neither method is bound to an object, so the selector on the stack decides what self is.
    ZVSetScriptRef(&method)->m_pScript = Script_Data(0);
    RValue native;
    SET_UNDEFINED(&native);
    ZVSetScriptRef(&native)->m_pNativeFn = [](RValue& result, CInstance* s, CInstance*, int, RValue* args) {
        g_lastBuiltinCall.self = reinterpret_cast<ZVObjectBase*>(s);
        result = Number(args[0].val);
    };
    // An instance reference to an id that no instance has.
    RValue nothing = Kind(KIND_REF, int64_t((uint64_t(0x04000001u) << 32) | 123456u));
    struct Case {
        const char* what;
        RValue callee;
        std::string error;
    };
    const Case cases[] = {
        {"a native method", native, "Unable to get object for index 123456\n"},
        {"a script method runs on the frame's self", method, ""},
    };
    for (const Case& c : cases) {
        Asm a;
        a.PushNumberVar(5);
        a.Word(W(VMO_PUSH, VMT_VARIABLE, 0, -7, true));
        // Local 0 takes the place of the number that the other tests push as a selector.
        a.Word(LocalRef(0));  // the self selector
        a.Word(W(VMO_PUSH, VMT_VARIABLE, 0, -7, true));
        a.Word(LocalRef(1));  // the callee
        a.Word(W(VMO_CALL, VMT_VARIABLE, 0, 1));
        a.Ret();
        std::unique_ptr<CCode> code(MakeCode(a));
        ZVObjectBase* locals = ZVAllocLocalStackNew(2);
        COPY_RValue(locals->InternalGetZVVar(0), &nothing);
        COPY_RValue(locals->InternalGetZVVar(1), &c.callee);
        RValue result;
        SET_UNDEFINED(&result);
        // Without this the self recorded in an earlier pass or test would look like a call of the
        // native routine.
        g_lastBuiltinCall = BuiltinCall{};
        const std::string error =
            ErrorOf([&] { VM::Exec(code.get(), &self, &other, &result, locals, 0, nullptr, 0, nullptr); });
        EXPECT_EQ(error, c.error) << c.what;
        if (c.error.empty()) {
            EXPECT_EQ(result.val, 15) << c.what;
        }
        // Holds in both passes: the native routine is refused before it starts, and the script
        // does not touch the record.
        EXPECT_EQ(g_lastBuiltinCall.self, nullptr) << c.what << ": the native routine must not run";
        FREE_RValue(locals->InternalGetZVVar(1));
        ZVObjectBase::Free(locals, false);
    }
}

TEST_F(VMCalls, ABuiltinCalledThroughAValueWithFewerArgumentsThanItTakesReadsUndefinedForTheRest) {
    const int id = BuiltinId("vm_test_reads_three");
    RValue method;
    SET_UNDEFINED(&method);
    ASSERT_TRUE(Method_MakeUnbound(id, &method));
    // The same built-in by two routes, as a bare index and as a method value. Both have to fill in
    // the missing arguments.
    const RValue callees[] = {Number(id), method};
    for (const RValue& callee : callees) {
        const char* what = KIND_OF(&callee) == KIND_NUMBER ? "an index" : "a method";
        Asm a;
        // If the built-in were handed the bare stack, args[1] would read this 77. The checks for
        // undefined below rule that out.
        a.PushNumberVar(77);  // lies just past the one argument: not passed
        a.PushNumberVar(5);
        a.PushNumberVar(0);  // the self selector
        a.Word(W(VMO_PUSH, VMT_VARIABLE, 0, -7, true));
        a.Word(LocalRef(0));  // the callee
        a.Word(W(VMO_CALL, VMT_VARIABLE, 0, 1));
        a.Ret();
        std::unique_ptr<CCode> code(MakeCode(a));
        ZVObjectBase* locals = ZVAllocLocalStackNew(1);
        COPY_RValue(locals->InternalGetZVVar(0), &callee);
        RValue result;
        SET_UNDEFINED(&result);
        // kinds only grows, so without the reset the second route would show six entries.
        g_readThree = ReadThree{};
        EXPECT_EQ(ErrorOf([&] { VM::Exec(code.get(), &self, &other, &result, locals, 0, nullptr, 0, nullptr); }), "")
            << what;
        EXPECT_EQ(result.val, 1) << what;
        // The filled-in values are not counted: argc stays 1 although three values can be read.
        EXPECT_EQ(g_readThree.argc, 1) << what << ": told the count passed";
        ASSERT_EQ(g_readThree.kinds.size(), 3u) << what;
        EXPECT_EQ(g_readThree.first, 5) << what;
        EXPECT_EQ(g_readThree.kinds[1], uint32_t(KIND_UNDEFINED)) << what;
        EXPECT_EQ(g_readThree.kinds[2], uint32_t(KIND_UNDEFINED)) << what;
        FREE_RValue(locals->InternalGetZVVar(0));
        ZVObjectBase::Free(locals, false);
    }
    // The copies in the locals have been freed one by one; this releases the reference the test
    // itself holds.
    FREE_RValue(&method);
}

TEST_F(VMCalls, ACompiledCallerRunsABytecodeMethodAndGetsItsResult) {
    Asm s;
    // Argument 1 is pushed first and so lies below: the script computes argument1 - argument0,
    // here 10 - 3. Swapped arguments would give -7.
    s.PushArgument(1);
    s.PushArgument(0);
    s.Op(VMO_SUB, VMT_VARIABLE, VMT_VARIABLE);
    s.Ret();
    TestScripts scripts({MakeCode(s, 1, 2)});
    RValue method;
    SET_UNDEFINED(&method);
    CScriptRef* ref = ZVSetScriptRef(&method);
    ref->m_pScript = Script_Data(0);
    RValue args[2] = {Number(3), Number(10)};
    RValue result;
    SET_UNDEFINED(&result);
    // Enters from native code without a calling frame. The arguments are a plain array in order,
    // not pushed last to first.
    EXPECT_EQ(Call_ScriptRef_Direct(&self, &other, &result, ref, 2, args), 0);
    EXPECT_EQ(KIND_OF(&result), KIND_NUMBER);
    EXPECT_EQ(result.val, 7.0);
}

TEST_F(VMCalls, WithRunsItsTargetsInOrderAndRestoresSelfAndOther) {
    WithInstance i1(100011), i2(100012), i3(100013), i4(100014);
    struct Case {
        std::vector<WithInstance*> instances;
        std::vector<ZVObjectBase*> order;
    };
    // One and two instances are visited in the order Gather adds them, four in reverse. A change
    // to how targets are stored can alter this order, which running programs can observe.
    const Case cases[] = {
        {{}, {}},
        {{&i1}, {&i1}},
        {{&i1, &i2}, {&i1, &i2}},
        {{&i1, &i2, &i3, &i4}, {&i4, &i3, &i2, &i1}},
    };
    for (const Case& c : cases) {
        // The same lists run again with a body that leaves after its first pass, which must
        // restore the frame just as fully.
        for (bool early : {false, true}) {
            g_objectInstances = c.instances;
            g_visits.clear();
            std::unique_ptr<CCode> code(WithProgram(5, early));
            RunCode(code.get(), &self, &other);
            std::vector<ZVObjectBase*> seen;
            for (const Visit& v : g_visits) {
                seen.push_back(v.self);
                EXPECT_EQ(v.other, &self) << "other is the previous self";
            }
            std::vector<ZVObjectBase*> expected = c.order;
            // Leaving early sees only the first target; an empty list has none, so its body does
            // not run either way.
            if (early && !expected.empty()) expected.resize(1);
            EXPECT_EQ(seen, expected) << c.instances.size() << (early ? " leaving early" : "");
            // Recorded after the block, so this holds for an empty target list as well.
            EXPECT_EQ(g_lastBuiltinCall.self, &self) << "self is restored";
            EXPECT_EQ(g_lastBuiltinCall.other, &other) << "other is restored";
        }
    }
}

TEST_F(VMCalls, WithOverSelfOtherAndCodesThatNameNothing) {
    struct Case {
        int code;
        std::vector<ZVObjectBase*> selves;
        std::string error;
    };
    // -1 and -2 stand for self and other. -4 and an unknown object number run the body zero times
    // and are not errors: for 7 Gather returns -1. Only -5 and -7 raise an error, and then no body
    // runs.
    const Case cases[] = {
        {-1, {&self}, ""},
        {-2, {&other}, ""},
        {-4, {}, ""},
        {7, {}, ""},  // an object index with no object
        {-5, {}, "Cannot use global in with statement"},
        {-7, {}, "Cannot use local in with statement"},
    };
    for (const Case& c : cases) {
        g_visits.clear();
        std::unique_ptr<CCode> code(WithProgram(c.code, false));
        EXPECT_EQ(ErrorOf([&] { RunCode(code.get(), &self, &other); }), c.error) << c.code;
        std::vector<ZVObjectBase*> seen;
        for (const Visit& v : g_visits) seen.push_back(v.self);
        EXPECT_EQ(seen, c.selves) << c.code;
    }
}

TEST_F(VMCalls, WithOverAStructValueRunsItsBodyWithTheStructAsSelf) {
    // with (local1) { visit(); } where local 1 holds a struct.
    Asm a;
    // The struct itself lies on the stack here, where WithProgram pushes a number.
    a.PushLocal(1);
    const int push = a.Jump(VMO_PUSHENV, -1, 0x80);  // bit 23: the target is the struct on top
    const int body = a.Here();
    a.Call(BuiltinId("vm_test_visit"), 0);
    a.Op(VMO_POPNULL, VMT_VARIABLE);
    a.Patch(push, a.Here());
    a.Jump(VMO_POPENV, body);
    a.Call(BuiltinId("vm_test_record"), 0);
    a.Ret();
    std::unique_ptr<CCode> code(MakeCode(a));
    ZVObjectBase* target = ZVObjectBase::Alloc(0, KIND_UNSET, OBJECT_KIND_STRUCT);
    ZVObjectBase* locals = ZVAllocLocalStackNew(2);
    RValue* cell = locals->InternalGetZVVar(1);
    // The cell is filled by hand, pointer and kind together; the kind is what makes the pushed
    // value count as a struct.
    cell->pObj = target;
    cell->kind = KIND_STRUCT;
    RValue result;
    SET_UNDEFINED(&result);
    VM::Exec(code.get(), &self, &other, &result, locals, 0, nullptr, 0, nullptr);
    // A struct is a single target, so the body runs once.
    ASSERT_EQ(g_visits.size(), 1u);
    EXPECT_EQ(g_visits[0].self, target);
    EXPECT_EQ(g_visits[0].other, &self);
    EXPECT_EQ(g_lastBuiltinCall.self, &self) << "self is restored";
    ZVObjectBase::Free(locals, false);
}

// ---- exceptions ------------------------------------------------------------------------------------

namespace {

// Pushes a handler record with the two offsets (-1: none).
void TryHook(Asm& a, int catchOffset, int finallyOffset) {
    // Pushed first and so the second argument. Catcher patches these operands by position and
    // depends on this order.
    a.PushNumberVar(finallyOffset);
    a.PushNumberVar(catchOffset);
    a.Call(BuiltinId("@@try_hook@@"), 2);
    a.Op(VMO_POPNULL, VMT_VARIABLE);
}

// A script that throws: the number 99 by the language's throw, or a runtime
// error raised in a built-in.
CCode* Thrower(bool runtimeError) {
    Asm s;
    // Gives the frame a live local, so that unwinding has something to discard.
    s.PushNumberVar(1);
    s.PopLocal(1);
    if (runtimeError) {
        s.Call(BuiltinId("vm_test_raise"), 0);
    } else {
        s.PushNumberVar(99);
        s.Call(BuiltinId("@@throw@@"), 1);
    }
    s.Op(VMO_POPNULL, VMT_VARIABLE);
    // Reached only if the throw returned; -1 as a result would show that.
    s.PushNumberVar(-1);
    s.Ret();
    return MakeCode(s, 2, 0);
}

// try { s0(); } catch (e) { record(argument0, e); } finally { visit(); } return 7
CCode* Catcher(bool withCatch) {
    Asm a;
    const int hookAt = a.Here();
    TryHook(a, 0, 0);  // offsets patched below
    (void)hookAt;
    a.Call(100000, 0);
    a.Op(VMO_POPNULL, VMT_VARIABLE);
    // The end of the try body without an exception. Since s0 throws, a result of -2 means that the
    // throw was lost.
    a.PushNumberVar(-2);
    a.Ret();
    const int catchAt = a.Here();
    // The thrown value already lies on the stack when the catch block starts. Argument 0 goes on
    // top of it, so the built-in sees the argument as args[0] and the thrown value as args[1].
    a.PushArgument(0);
    a.Call(BuiltinId("vm_test_record"), 2);
    a.Op(VMO_POPNULL, VMT_VARIABLE);
    a.Call(BuiltinId("@@finish_catch@@"), 0);
    a.Op(VMO_POPNULL, VMT_VARIABLE);
    // Lies directly behind the catch block, which falls through into it; a record without a catch
    // enters here.
    const int finallyAt = a.Here();
    a.Call(BuiltinId("vm_test_visit"), 0);
    a.Op(VMO_POPNULL, VMT_VARIABLE);
    // Ends the finally block. If the exception was not caught it travels on from here, and the
    // lines below do not run.
    a.Call(BuiltinId("@@finish_finally@@"), 0);
    a.Op(VMO_POPNULL, VMT_VARIABLE);
    a.Call(BuiltinId("@@try_unhook@@"), 0);
    a.Op(VMO_POPNULL, VMT_VARIABLE);
    a.PushNumberVar(7);
    a.Ret();
    // The hook's operands: the first push is the finally offset, the second the catch offset.
    VMWriteBuffer& b = a.Buffer();
    const double finallyOffset = finallyAt, catchOffset = withCatch ? catchAt : -1;
    // Each number push takes 16 bytes with its 8-byte operand at byte 4, so the two operands lie
    // at 4 and 16 + 4 = 20. This holds only while the hook is the first thing in the code.
    std::memcpy(b.m_pBuffer + 4, &finallyOffset, 8);
    std::memcpy(b.m_pBuffer + 20, &catchOffset, 8);
    return MakeCode(a);
}

}  // namespace

TEST_F(VMCalls, AThrowInACalledScriptIsCaughtByItsCallersRecord) {
    for (bool runtimeError : {false, true}) {
        TestScripts scripts({Thrower(runtimeError)});
        std::unique_ptr<CCode> code(Catcher(true));
        // The caller's own arguments. The called script runs with none, so the catch block reads
        // 31 only if unwinding puts these back.
        RValue args[1] = {Number(31)};
        Argument = args;
        g_ArgumentCount = 1;
        g_visits.clear();
        const RValue r = RunCode(code.get(), &self, &other);
        // 7 comes from the end of Catcher. -1 or -2 would mean that code after the throw went on
        // running.
        EXPECT_EQ(r.val, 7.0) << runtimeError;
        ASSERT_EQ(g_lastBuiltinCall.argc, 2);
        EXPECT_EQ(g_lastBuiltinCall.args[0].val, 31.0) << "the caller's arguments are back";
        const RValue& thrown = g_lastBuiltinCall.args[1];
        // A runtime error raised in native code reaches the catch block wrapped in an exception
        // struct, while a thrown number arrives unchanged.
        if (runtimeError) {
            ASSERT_EQ(KIND_OF(&thrown), KIND_STRUCT);
            EXPECT_TRUE(ZVIsExceptionStruct(&thrown));
        } else {
            EXPECT_EQ(KIND_OF(&thrown), KIND_NUMBER);
            EXPECT_EQ(thrown.val, 99.0);
        }
        EXPECT_EQ(g_visits.size(), 1u) << "the finally block ran after the catch";
        EXPECT_EQ(g_pCurrentExec, nullptr);
        // A flag left set would make the next run unwind without an exception.
        EXPECT_FALSE(g_fDoExceptionUnwind);
        EXPECT_EQ(Argument, args);
        // args ends with this pass, so the global must not keep pointing at it.
        Argument = nullptr;
        g_ArgumentCount = 0;
    }
}

TEST_F(VMCalls, AFinallyOnlyRecordRunsItsBlockAndTheValueTravelsOn) {
    TestScripts scripts({Thrower(false)});
    std::unique_ptr<CCode> code(Catcher(false));
    const std::string error = ErrorOf([&] { RunCode(code.get(), &self, &other); });
    // The finally block does not consume the exception. With no outer record, the value 99 ends up
    // in the error text.
    EXPECT_EQ(error, "Unable to find a handler for exception 99\n");
    EXPECT_EQ(g_visits.size(), 1u);
    EXPECT_EQ(g_pCurrentExec, nullptr);
}

TEST_F(VMCalls, WithoutARecordTheNativeExceptionLeavesTheInterpreter) {
    TestScripts scripts({Thrower(true)});
    Asm a;
    a.Call(100000, 0);
    a.Ret();
    std::unique_ptr<CCode> code(MakeCode(a));
    // The text arrives as it was raised, since no record was there to turn it into a script value.
    EXPECT_EQ(ErrorOf([&] { RunCode(code.get(), &self, &other); }), "raised in a built-in");
    EXPECT_EQ(g_pCurrentExec, nullptr);
    EXPECT_FALSE(HasKTLExceptionHandler());
}

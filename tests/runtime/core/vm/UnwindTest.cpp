// What an error leaves behind in the interpreter: the values on the value
// stack, the arguments and the owned locals of every frame it unwinds past
// are released, whether the error leaves the interpreter as a native
// exception, is caught by an interpreted handler record, or is suppressed.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "runtime/core/code/ExceptionHandling.h"
#include "runtime/core/gc/HandledInstances.h"
#include "runtime/core/interpreter/VMInternal.h"
#include "runtime/core/objects/PropertyModel.h"
#include "runtime/core/support/Error.h"
#include "tests/runtime/core/vm/VMTestSupport.h"
#include "tests/support/core/FakeInstance.h"

namespace {

// The local of the running code that holds the tracked string.
constexpr int kTracked = 1;

// An instance that can sit in the handled-instance list.
class Target : public FakeInstance {
public:
    explicit Target(int32_t id) : FakeInstance(id) {}
    SHandledLink link;
};
std::vector<Target*> g_targets;

int GatherTargets(int code, CInstance*, CInstance*) {
    if (code != 5) return -1;
    for (Target* t : g_targets) HandleInstance(t->AsSelf());
    return int(g_targets.size());
}

// Pushes a handler record whose catch block starts at `catchAt` (patched
// into the pushed number later through the returned position).
int TryHook(Asm& a) {
    a.PushNumberVar(-1);  // no finally block
    const int catchOperand = a.Here() + 4;
    a.PushNumberVar(0);
    a.Call(BuiltinId("@@try_hook@@"), 2);
    a.Op(VMO_POPNULL, VMT_VARIABLE);
    return catchOperand;
}

void SetCatch(Asm& a, int operandAt, int catchAt) {
    const double offset = catchAt;
    std::memcpy(a.Buffer().m_pBuffer + operandAt, &offset, 8);
}

// A division by zero: reported through the interpreter's error path.
void DivideByZero(Asm& a) {
    a.PushInt(7);
    a.PushImmediate(0);
    a.Op(VMO_DIV, VMT_INT, VMT_INT);
}

struct Program {
    std::vector<CCode*> scripts;  // owned by the script table
    CCode* code = nullptr;
};

class VMUnwind : public testing::Test {
protected:
    void SetUp() override {
        HandledInstances_SetAccess({[](CInstance* i) { return &reinterpret_cast<Target*>(i)->link; },
                                    [](CInstance* i) { return reinterpret_cast<ZVObjectBase*>(i); }});
        VMWorldAccess access;
        access.gatherWithTargets = GatherTargets;
        VM_SetWorldAccess(access);
        ZVCreateString(&tracked, "tracked text");
        locals = ZVAllocLocalStackNew(2);
        COPY_RValue(locals->InternalGetZVVar(kTracked), &tracked);
    }
    void TearDown() override {
        VM_SetWorldAccess(VMWorldAccess{});
        g_targets.clear();
        g_fSuppressErrors = 0;
        ZVObjectBase::Free(locals, false);
        FREE_RValue(&tracked);
    }

    // References to the tracked string besides this test's own and the local's.
    int Extra() const { return tracked.pRefString->m_refCount - 2; }

    // Runs `code` with the test's locals; the error it raised, if any.
    std::string Run(CCode* code) {
        RValue result;
        SET_UNDEFINED(&result);
        const std::string error =
            ErrorOf([&] { VM::Exec(code, &self, &other, &result, locals, 0, nullptr, 0, nullptr); });
        FREE_RValue(&result);
        return error;
    }

    RValue tracked;
    ZVObjectBase* locals = nullptr;
    FakeInstance self{100001};
    FakeInstance other{100002};
};

}  // namespace

TEST_F(VMUnwind, ANativeErrorReleasesTheValuesOfEveryFrameItLeaves) {
    // s0 (one argument): two copies of its argument on its stack, then a
    // built-in that raises.
    Asm s0;
    s0.PushArgument(0);
    s0.PushArgument(0);
    s0.Call(BuiltinId("vm_test_raise"), 0);
    s0.Ret();
    // s1 (one argument): passes its argument on to s0 with a copy of its
    // own kept under the call.
    Asm s1;
    s1.PushArgument(0);
    s1.PushArgument(0);
    s1.Call(100000, 1);
    s1.Ret();
    TestScripts scripts({MakeCode(s0, 0, 1), MakeCode(s1, 0, 1)});

    Asm a;
    a.PushLocal(kTracked);  // a temporary of the outermost frame
    a.PushLocal(kTracked);
    a.Call(100001, 1);
    a.Ret();
    std::unique_ptr<CCode> code(MakeCode(a));
    EXPECT_EQ(Run(code.get()), "raised in a built-in");
    EXPECT_EQ(Extra(), 0);
    EXPECT_EQ(g_pCurrentExec, nullptr);
}

TEST_F(VMUnwind, ANativeErrorUnderAWithOverManyTargetsReleasesItsTemporaries) {
    Target t1(100011), t2(100012), t3(100013);
    g_targets = {&t1, &t2, &t3};
    Asm a;
    a.PushLocal(kTracked);
    a.PushImmediate(5);
    const int push = a.Jump(VMO_PUSHENV);
    const int body = a.Here();
    a.PushLocal(kTracked);
    a.Call(BuiltinId("vm_test_raise"), 0);
    a.Op(VMO_POPNULL, VMT_VARIABLE);
    a.Op(VMO_POPNULL, VMT_VARIABLE);
    a.Patch(push, a.Here());
    a.Jump(VMO_POPENV, body);
    a.Ret();
    std::unique_ptr<CCode> code(MakeCode(a));
    EXPECT_EQ(Run(code.get()), "raised in a built-in");
    EXPECT_EQ(Extra(), 0);
}

TEST_F(VMUnwind, AThrowCaughtFurtherOutReleasesWhatLiesBetween) {
    // s0 throws the tracked string it was given, over a copy of it.
    Asm s0;
    s0.PushArgument(0);
    s0.PushArgument(0);
    s0.Call(BuiltinId("@@throw@@"), 1);
    s0.Op(VMO_POPNULL, VMT_VARIABLE);
    s0.Ret();
    TestScripts scripts({MakeCode(s0, 0, 1)});

    // tracked, then try { tracked; s0(tracked); } catch (e) { } and the
    // first copy, which the throw must leave alone, is returned.
    Asm a;
    a.PushLocal(kTracked);
    const int catchOperand = TryHook(a);
    a.PushLocal(kTracked);  // a temporary the throw abandons
    a.PushLocal(kTracked);
    a.Call(100000, 1);
    a.Op(VMO_POPNULL, VMT_VARIABLE);
    a.Op(VMO_POPNULL, VMT_VARIABLE);
    const int done = a.Jump(VMO_BRANCH);
    SetCatch(a, catchOperand, a.Here());
    a.Op(VMO_POPNULL, VMT_VARIABLE);  // the caught value
    a.Call(BuiltinId("@@finish_catch@@"), 0);
    a.Op(VMO_POPNULL, VMT_VARIABLE);
    a.Patch(done, a.Here());
    a.Call(BuiltinId("@@try_unhook@@"), 0);
    a.Op(VMO_POPNULL, VMT_VARIABLE);
    a.Ret();
    std::unique_ptr<CCode> code(MakeCode(a));
    RValue result;
    SET_UNDEFINED(&result);
    VM::Exec(code.get(), &self, &other, &result, locals, 0, nullptr, 0, nullptr);
    ASSERT_EQ(KIND_OF(&result), KIND_STRING);
    EXPECT_EQ(result.pRefString, tracked.pRefString);
    FREE_RValue(&result);
    // The thrown value itself is still held by the interpreter's exception slot.
    FREE_RValue(&g_exceptionVar);
    EXPECT_EQ(Extra(), 0);
    EXPECT_FALSE(g_fDoExceptionUnwind);
}

TEST_F(VMUnwind, ASuppressedErrorStopsEveryFrameAndReleasesItsLocalsAndValues) {
    // s0 stops on a division by zero, over a copy of its argument.
    Asm s0;
    s0.PushArgument(0);
    DivideByZero(s0);
    s0.Ret();
    // s1 keeps a copy of its argument in an owned local, another on its
    // stack, and calls s0 with a third.
    Asm s1;
    s1.PushArgument(0);
    s1.PopLocal(1);
    s1.PushArgument(0);
    s1.PushArgument(0);
    s1.Call(100000, 1);
    s1.Ret();
    TestScripts scripts({MakeCode(s0, 0, 1), MakeCode(s1, 2, 1)});

    Asm a;
    a.PushLocal(kTracked);
    a.PushLocal(kTracked);
    a.Call(100001, 1);
    a.Ret();
    std::unique_ptr<CCode> code(MakeCode(a));
    g_fSuppressErrors = 1;
    RValue result = Number(-5);
    VM::Exec(code.get(), &self, &other, &result, locals, 0, nullptr, 0, nullptr);
    g_fSuppressErrors = 0;
    EXPECT_EQ(Code_Error_Occured, 1);
    EXPECT_EQ(result.val, -5.0) << "a stopped frame leaves the result alone";
    EXPECT_EQ(Extra(), 0);
    EXPECT_EQ(g_pCurrentExec, nullptr);
}

TEST_F(VMUnwind, AnOuterFramesOwnedLocalsAreFreedAfterASuppressedErrorInANestedScript) {
    Asm s0;
    DivideByZero(s0);
    s0.Ret();
    // s1 holds the string only in an owned local while s0 runs.
    Asm s1;
    s1.PushArgument(0);
    s1.PopLocal(1);
    s1.Call(100000, 0);
    s1.Ret();
    TestScripts scripts({MakeCode(s0, 0, 0), MakeCode(s1, 2, 1)});
    Asm a;
    a.PushLocal(kTracked);
    a.Call(100001, 1);
    a.Ret();
    std::unique_ptr<CCode> code(MakeCode(a));
    g_fSuppressErrors = 1;
    Run(code.get());
    g_fSuppressErrors = 0;
    EXPECT_EQ(Extra(), 0);
}

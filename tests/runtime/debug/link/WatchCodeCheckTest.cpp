// Watch and condition code whose instruction words contradict what lies on
// the value stack is refused before it runs ("Unable to evaluate", a
// condition stops), while the code of ordinary expressions still evaluates.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "runtime/builtins/values/MathFunctions.h"
#include "runtime/core/code/Code.h"
#include "runtime/core/code/FunctionTable.h"
#include "runtime/core/interpreter/VM.h"
#include "runtime/core/interpreter/VMVerify.h"
#include "runtime/core/memory/MemoryManager.h"
#include "runtime/core/objects/ObjectBuiltins.h"
#include "runtime/core/support/Error.h"
#include "runtime/core/values/RValue.h"
#include "runtime/core/values/String.h"
#include "runtime/debug/link/DbgBreakpoints.h"
#include "runtime/debug/link/DbgLinkHost.h"
#include "runtime/debug/link/DbgPackets.h"
#include "runtime/debug/link/DbgServer.h"
#include "runtime/run/startup/DebuggerLinkHost.h"
#include "tests/runtime/debug/link/LinkTestSupport.h"

namespace {

constexpr uint64_t kForgedPointer = 0x4141414141414141ull;  // no mapped address
constexpr uint32_t kPatchStringPush = 0xC0070000u;
constexpr uint32_t kBreakpointWord = 0xFFFF0000u;
constexpr uint32_t kNoIndexSelfRef = 0xA0000000u;  // no index, scope in the immediate

// The id of a built-in of the values' set, registered for the test program
// the first time one is asked for.
int ValuesBuiltin(const char* name) {
    int id = -1;
    if (!Code_Function_Find(name, &id)) InitMathFunctions();
    EXPECT_TRUE(Code_Function_Find(name, &id)) << name;
    return id;
}

struct WatchResult {
    uint32_t kind = 0;
    double number = 0;
    std::string text;
};

// Sends one watch and reads its result record.
WatchResult EvaluateWatch(const Bytes& compiled) {
    const Bytes packet = Request(10).U32(1).U32(9).Str("watch").Put(compiled.data(), int(compiled.size())).Done();
    RecordingSocket socket;
    ProcessDebugPacket(&socket, packet.data(), int(packet.size()));
    WatchResult out;
    if (socket.replies.size() != 1) return out;
    ReplyReader reply(socket.replies[0]);
    reply.Skip(16);
    if (reply.U32() != 9u) return out;
    out.kind = reply.U32();
    if (out.kind == uint32_t(KIND_STRING))
        out.text = reply.Str();
    else if (out.kind == uint32_t(KIND_NUMBER))
        out.number = reply.F64();
    return out;
}

// Runs the words as the debugger's script without any check, the way every
// watch ran before; the result is released as the link releases it.
void RunUnchecked(const WatchCode& code) {
    auto* block = new CCode(0x7FFFFFFF, false);
    const Bytes bytes = code.AsBytes();
    auto* memory = static_cast<uint8_t*>(MemoryManager::Alloc(bytes.size(), __FILE__, __LINE__, false));
    std::memcpy(memory, bytes.data(), bytes.size());
    block->m_pVM = new VMBuffer(int32_t(bytes.size()), memory, true);
    block->m_pName = "watch";
    RValue result;
    SET_UNDEFINED(&result);
    ExecuteDebugScript("unchecked", block, &result);
    FREE_RValue(&result);
    delete block;
}

class WatchCodeCheck : public testing::Test {
protected:
    void SetUp() override {
        DbgLink_Reset();
        DbgBreakpoints_Reset();
        m_server = new StepServer([] { DbgLink_Paused() = false; });
        DbgLink_InstallServer(m_server);
        DebuggerSetConnected(true);
    }
    void TearDown() override {
        DbgBreakpoints_Reset();
        DbgLink_Reset();
        Error_Reset();
    }
    StepServer* m_server = nullptr;
};

struct Contradiction {
    const char* what;
    WatchCode code;
    bool crashesUnchecked;  // a certain crash when run without the check
};

std::vector<Contradiction> Contradictions() {
    const auto ret = VMWord(VMO_RET, VMT_VARIABLE);
    std::vector<Contradiction> cases;
    cases.push_back({"a long added as two strings",
                     WatchCode()
                         .Long(kForgedPointer)
                         .Long(kForgedPointer)
                         .Word(VMWord(VMO_ADD, VMT_STRING, VMT_STRING))
                         .Word(VMWord(VMO_CONV, VMT_STRING, VMT_VARIABLE))
                         .Return(),
                     true});
    cases.push_back({"a long converted as a string",
                     WatchCode().Long(kForgedPointer).Word(VMWord(VMO_CONV, VMT_STRING, VMT_VARIABLE)).Return(), true});
    cases.push_back({"a long duplicated as a string",
                     WatchCode().Long(kForgedPointer).Word(VMWord(VMO_DUP, VMT_STRING)).Number(0).Return(), true});
    cases.push_back({"an int converted as a value",
                     WatchCode().Short(5).Word(VMWord(VMO_CONV, VMT_VARIABLE, VMT_DOUBLE)).Number(0).Return(), false});
    cases.push_back({"an int popped where a string was pushed",
                     WatchCode().Word(kPatchStringPush).Word(0).Word(VMWord(VMO_CONV, VMT_INT, VMT_VARIABLE)).Return(),
                     false});
    cases.push_back({"a conversion from a double that is a value",
                     WatchCode().Number(1).Word(VMWord(VMO_CONV, VMT_DOUBLE, VMT_VARIABLE)).Return(), false});
    cases.push_back({"more popped than pushed",
                     WatchCode()
                         .Number(1)
                         .Word(VMWord(VMO_POPNULL, VMT_VARIABLE))
                         .Word(VMWord(VMO_POPNULL, VMT_VARIABLE))
                         .Number(2)
                         .Return(),
                     false});
    cases.push_back({"a store of a string where a double lies",
                     WatchCode()
                         .Double(1)
                         .Word(VMWord(VMO_POP, VMT_VARIABLE, VMT_STRING, -1, true))
                         .Word(kNoIndexSelfRef)
                         .Number(0)
                         .Return(),
                     false});
    cases.push_back({"a call with more arguments than the stack holds",
                     WatchCode().Number(1).Word(VMWord(VMO_CALL, VMT_INT, 0, 5, true)).Word(100000).Return(), false});
    cases.push_back({"a call through a value without its callee",
                     WatchCode().Number(1).Word(VMWord(VMO_CALL, VMT_VARIABLE, 0, 0)).Return(), false});
    cases.push_back(
        {"a call that names a double", WatchCode().Number(1).Word(VMWord(VMO_CALL, VMT_DOUBLE, 0, 0)).Return(), false});
    // string_char_at takes two arguments: given one, it takes for its second
    // the 16 bytes above the first on the stack, here a forged string record.
    const int charAt = ValuesBuiltin("string_char_at");
    cases.push_back({"a built-in given fewer arguments than it takes",
                     WatchCode()
                         .Long(uint64_t(KIND_STRING) << 32)
                         .Long(kForgedPointer)
                         .Number(1)
                         .Word(VMWord(VMO_CALL, VMT_INT, 0, 1, true))
                         .Word(uint32_t(charAt))
                         .Return(),
                     true});
    // [0] push 1, [4] branch-true to [24], [8] a value, [24] the end: one path brings a value, the other none.
    cases.push_back({"paths that meet with different stacks",
                     WatchCode().Short(1).Word(VMWord(VMO_BRANCHTRUE) | 5u).Number(5).Return(), false});
    // [0] code, [4] open to [12], [8] the body drops the record, [12] close back to [8].
    cases.push_back({"a with record dropped as a value",
                     WatchCode()
                         .Word(VMWord(VMO_PUSHIMMEDIATE, VMT_SHORT, 0, -1))
                         .Word(VMWord(VMO_PUSHENV) | 2u)
                         .Word(VMWord(VMO_POPNULL, VMT_VARIABLE))
                         .Word(VMWord(VMO_POPENV) | 0x7FFFFFu)
                         .Number(5)
                         .Return(),
                     false});
    cases.push_back({"a with block closed with nothing open",
                     WatchCode().Number(1).Word(VMWord(VMO_POPENV, 0xF0 & 15, 0xF0 >> 4)).Return(), false});
    cases.push_back({"a scope code computed at run time",
                     WatchCode()
                         .Number(1)
                         .Word(VMWord(VMO_CONV, VMT_VARIABLE, VMT_INT))
                         .Word(VMWord(VMO_PUSH, VMT_VARIABLE, 0, 0, true))
                         .Word(0x80000000u)
                         .Return(),
                     false});
    // The release loop's own store-to-local handler takes no index for a
    // prepared array reference without one; the general store takes it.
    cases.push_back({"a store to a local its two handlers read differently",
                     WatchCode()
                         .Number(1)
                         .Short(0)
                         .Word(VMWord(VMO_POP, VMT_VARIABLE, VMT_VARIABLE, -7, true))
                         .Word(0xB0000000u)
                         .Number(0)
                         .Return(),
                     false});
    cases.push_back({"a shuffle that splits a value",
                     WatchCode().Number(1).Number(2).Word(VMWord(VMO_POP, VMT_SHORT, VMT_VARIABLE, 2)).Return(),
                     false});
    cases.push_back({"a negation of a long as an int",
                     WatchCode().Long(1).Word(VMWord(VMO_NEG, VMT_INT)).Number(0).Return(), false});
    cases.push_back({"a push that names no type", WatchCode().Word(VMWord(VMO_PUSH, 9)).Number(0).Return(), false});
    cases.push_back({"a double push without its operand",
                     WatchCode().Word(VMWord(VMO_PUSH, VMT_DOUBLE)).Number(0).Return(), false});
    cases.push_back({"a breakpoint word in the code", WatchCode().Number(1).Word(kBreakpointWord).Return(), false});
    cases.push_back({"two raw doubles where the result is taken", WatchCode().Double(1).Double(2).Word(ret), false});
    // [0] branch to [8], inside the push at [4].
    cases.push_back(
        {"a jump into an instruction", WatchCode().Word(VMWord(VMO_BRANCH) | 2u).Number(1).Return(), false});
    cases.push_back({"an element read without its container", WatchCode().Short(0).Word(0xFF0FFFFEu).Return(), false});
    cases.push_back({"a comparison of a value named as bools",
                     WatchCode().Number(1).Number(2).Word(VMWord(VMO_SET, VMT_BOOL, VMT_BOOL, 3 << 8)).Return(),
                     false});
    return cases;
}

TEST_F(WatchCodeCheck, ContradictoryCodeIsUnableToEvaluate) {
    for (const Contradiction& c : Contradictions()) {
        const Bytes bytes = c.code.AsBytes();
        std::string why;
        EXPECT_FALSE(VM_VerifyUntrusted(bytes.data(), bytes.size(), &why)) << c.what;
        EXPECT_FALSE(why.empty()) << c.what;
        const WatchResult r = EvaluateWatch(CompiledWatch(c.code));
        EXPECT_EQ(r.kind, uint32_t(KIND_STRING)) << c.what;
        EXPECT_EQ(r.text, "Unable to evaluate") << c.what << " (" << why << ")";
        // As a condition it cannot be run, so it stops at its breakpoint.
        Request cond(0);
        cond.bytes.clear();
        cond.Str("condition");
        const Bytes compiled = CompiledWatch(c.code);
        cond.Put(compiled.data(), int(compiled.size()));
        EXPECT_EQ(Debug_ExecuteBreakCondition(cond.bytes.data(), uint32_t(cond.bytes.size())), 1.0) << c.what;
    }
}

// Without the check the same words crash the game: the interpreter reads the
// forged long as a string record, or the built-in reads past its arguments.
TEST_F(WatchCodeCheck, ContradictoryCodeCrashedWithoutTheCheck) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    int crashing = 0;
    for (const Contradiction& c : Contradictions()) {
        if (!c.crashesUnchecked) continue;
        ++crashing;
        EXPECT_DEATH(RunUnchecked(c.code), "") << c.what;
    }
    EXPECT_GT(crashing, 0);
}

TEST_F(WatchCodeCheck, OrdinaryExpressionsStillEvaluate) {
    struct Case {
        const char* what;
        WatchCode code;
        std::vector<std::string> strings;
        std::vector<uint32_t> refs;
        double number;
        const char* text;
    };
    const auto d = [](int op) { return VMWord(op, VMT_DOUBLE, VMT_DOUBLE); };
    const int absId = ValuesBuiltin("abs"), maxId = ValuesBuiltin("max");
    const std::vector<Case> cases = {
        {"1 + 2 * 3",
         WatchCode()
             .Double(1)
             .Double(2)
             .Double(3)
             .Word(d(VMO_MUL))
             .Word(d(VMO_ADD))
             .Word(VMWord(VMO_CONV, VMT_DOUBLE, VMT_VARIABLE))
             .Return(),
         {},
         {},
         7,
         nullptr},
        {"6 * 7 in ints",
         WatchCode()
             .Short(6)
             .Word(VMWord(VMO_PUSH, VMT_INT, 0, 0, true))
             .Word(7)
             .Word(VMWord(VMO_MUL, VMT_INT, VMT_INT))
             .Word(VMWord(VMO_CONV, VMT_INT, VMT_VARIABLE))
             .Return(),
         {},
         {},
         42,
         nullptr},
        {"values added",
         WatchCode().Number(1.5).Number(2).Word(VMWord(VMO_ADD, VMT_VARIABLE, VMT_VARIABLE)).Return(),
         {},
         {},
         3.5,
         nullptr},
        // [0] 2, [12] 2, [24] ==, [28] false: to [52], [32] 10, [48] to [68], [52] 20, [68] the end.
        {"2 == 2 ? 10 : 20",
         WatchCode()
             .Double(2)
             .Double(2)
             .Word(VMWord(VMO_SET, VMT_DOUBLE, VMT_DOUBLE, 3 << 8))
             .Word(VMWord(VMO_BRANCHFALSE) | 6u)
             .Number(10)
             .Word(VMWord(VMO_BRANCH) | 5u)
             .Number(20)
             .Return(),
         {},
         {},
         10,
         nullptr},
        {"\"ab\" + \"cd\"",
         WatchCode()
             .Word(0)
             .Word(0)
             .Word(0)
             .Word(1)
             .Word(VMWord(VMO_ADD, VMT_STRING, VMT_STRING))
             .Word(VMWord(VMO_CONV, VMT_STRING, VMT_VARIABLE))
             .Return(),
         {"ab", "cd"},
         {4, 12},
         0,
         "abcd"},
        {"a value duplicated and one copy dropped",
         WatchCode().Number(4).Word(VMWord(VMO_DUP, VMT_VARIABLE)).Word(VMWord(VMO_POPNULL, VMT_VARIABLE)).Return(),
         {},
         {},
         4,
         nullptr},
        {"-(5)", WatchCode().Number(5).Word(VMWord(VMO_NEG, VMT_VARIABLE)).Return(), {}, {}, -5, nullptr},
        {"abs(-3)",
         WatchCode().Number(-3).Word(VMWord(VMO_CALL, VMT_INT, 0, 1, true)).Word(uint32_t(absId)).Return(),
         {},
         {},
         3,
         nullptr},
        {"max(2, 9, 4), which takes any number",
         WatchCode()
             .Number(4)
             .Number(9)
             .Number(2)
             .Word(VMWord(VMO_CALL, VMT_INT, 0, 3, true))
             .Word(uint32_t(maxId))
             .Return(),
         {},
         {},
         9,
         nullptr},
    };
    for (const Case& c : cases) {
        const WatchResult r = EvaluateWatch(CompiledWatch(c.code, false, {}, c.strings, c.refs));
        if (c.text) {
            EXPECT_EQ(r.kind, uint32_t(KIND_STRING)) << c.what;
            EXPECT_EQ(r.text, c.text) << c.what;
        } else {
            EXPECT_EQ(r.kind, uint32_t(KIND_NUMBER)) << c.what << " " << r.text;
            EXPECT_EQ(r.number, c.number) << c.what;
        }
    }
}

// A registered catch offset would let a later throw jump anywhere in the
// code, past everything the check saw.
TEST_F(WatchCodeCheck, CodeThatRegistersAnExceptionHandlerIsRefused) {
    int id = -1;
    if (!Code_Function_Find("@@try_hook@@", &id)) InitJavaScriptFunctions();
    ASSERT_TRUE(Code_Function_Find("@@try_hook@@", &id));
    const WatchCode code =
        WatchCode().Number(4).Number(0).Word(VMWord(VMO_CALL, VMT_INT, 0, 2, true)).Word(uint32_t(id)).Return();
    const Bytes bytes = code.AsBytes();
    EXPECT_FALSE(VM_VerifyUntrusted(bytes.data(), bytes.size()));
    EXPECT_EQ(EvaluateWatch(CompiledWatch(code)).text, "Unable to evaluate");
}

}  // namespace

// Helpers of the interpreter tests: an assembler over VMWriteBuffer, code
// blocks and scripts made from assembled code, and built-ins that record how
// they were called.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "runtime/core/code/Code.h"
#include "runtime/core/code/Exception.h"
#include "runtime/core/code/FunctionTable.h"
#include "runtime/core/code/ScriptTable.h"
#include "runtime/core/interpreter/VM.h"
#include "runtime/core/values/RValue.h"
#include "runtime/core/values/String.h"
#include "tests/support/core/ErrorOf.h"
#include "tests/support/core/MadeValues.h"

// An instruction word.
constexpr uint32_t W(int op, int t1 = 0, int t2 = 0, int imm = 0, bool operand = false) {
    return (uint32_t(op & 31) << 24) | (operand ? 0x40000000u : 0u) | (uint32_t(t2 & 15) << 20) |
           (uint32_t(t1 & 15) << 16) | (uint32_t(imm) & 0xFFFFu);
}

// Reference operand of a local without an index (scope in the immediate).
constexpr uint32_t LocalRef(int id) { return uint32_t(id) | 0x20000000u | 0x80000000u; }

class Asm {
public:
    Asm() : m_buffer(std::make_unique<VMWriteBuffer>(16)) {}

    int Here() const { return m_buffer->Written(); }
    void Word(uint32_t w) { m_buffer->Add(1, int(w)); }
    void Op(int op, int t1 = 0, int t2 = 0, int imm = 0) { Word(W(op, t1, t2, imm)); }

    void PushDouble(double d) {
        Word(W(VMO_PUSH, VMT_DOUBLE, 0, 0, true));
        m_buffer->AddVal(d);
    }
    void PushInt(int32_t i) {
        Word(W(VMO_PUSH, VMT_INT, 0, 0, true));
        m_buffer->AddVal(int(i));
    }
    void PushLong(int64_t l) {
        Word(W(VMO_PUSH, VMT_LONG, 0, 0, true));
        m_buffer->AddVal(l);
    }
    void PushBool(bool b) {
        Word(W(VMO_PUSH, VMT_BOOL, 0, 0, true));
        m_buffer->AddVal(b);
    }
    void PushFloat(float f) {
        Word(W(VMO_PUSH, VMT_FLOAT, 0, 0, true));
        m_buffer->AddVal(f);
    }
    // A double as a variable.
    void PushNumberVar(double d) {
        PushDouble(d);
        Op(VMO_CONV, VMT_DOUBLE, VMT_VARIABLE);
    }
    void PushImmediate(int16_t v) { Op(VMO_PUSHIMMEDIATE, 0, 0, v); }
    void PushLocal(int id) {
        Word(W(VMO_PUSH, VMT_VARIABLE, 0, -7, true));
        Word(LocalRef(id));
    }
    // Stores the value on top (of `type`) into a local.
    void PopLocal(int id, int type = VMT_VARIABLE) {
        Word(W(VMO_POP, VMT_VARIABLE, type, -7, true));
        Word(LocalRef(id));
    }
    // A push or pop of an argument (scope -13, depth 0).
    void PushArgument(int index) {
        Word(W(VMO_PUSH, VMT_VARIABLE, 0, -13, true));
        Word(uint32_t(index) | 0x20000000u | 0x80000000u);
    }
    void PushSelfVar(int id) {
        Word(W(VMO_PUSH, VMT_VARIABLE, 0, -1, true));
        Word(uint32_t(id) | 0x20000000u | 0x80000000u);
    }
    void PopSelfVar(int id) {
        Word(W(VMO_POP, VMT_VARIABLE, VMT_VARIABLE, -1, true));
        Word(uint32_t(id) | 0x20000000u | 0x80000000u);
    }
    void Call(int id, int argc) {
        Word(W(VMO_CALL, VMT_INT, 0, argc, true));
        m_buffer->AddVal(int(id));
    }
    void Ret(int type = VMT_VARIABLE) { Op(VMO_RET, type); }
    void Exit() { Op(VMO_EXIT); }
    // A jump whose target is set later with Patch (or now, when known).
    int Jump(int op, int target = -1, int typeByte = 0) {
        const int at = Here();
        Word((uint32_t(op & 31) << 24) | (uint32_t(typeByte & 0xFF) << 16));
        if (target >= 0) Patch(at, target);
        return at;
    }
    void Patch(int at, int target) {
        uint32_t w;
        std::memcpy(&w, m_buffer->m_pBuffer + at, 4);
        w = (w & ~0x7FFFFFu) | (uint32_t((target - at) / 4) & 0x7FFFFFu);
        std::memcpy(m_buffer->m_pBuffer + at, &w, 4);
    }
    // The finished code: the buffer's size becomes what was written.
    VMBuffer* Take() {
        m_buffer->m_size = m_buffer->Written();
        return m_buffer.release();
    }
    VMWriteBuffer& Buffer() { return *m_buffer; }

private:
    std::unique_ptr<VMWriteBuffer> m_buffer;
};

// A code block over assembled code (the block owns the buffer).
inline CCode* MakeCode(Asm& a, int locals = 4, int args = 0, const char* name = "ktl_Script_test") {
    auto* code = new CCode(0, false);
    code->m_pVM = a.Take();
    code->m_locals = locals;
    code->m_args = args;
    code->m_pName = name;
    return code;
}

// A script table of bytecode scripts, freed with the object.
class TestScripts {
public:
    explicit TestScripts(const std::vector<CCode*>& codes) {
        Script_Free();
        Script_Init();
        Script_Table_Reset(uint32_t(codes.size()));
        for (size_t i = 0; i < codes.size(); ++i) {
            auto* s = new CScript;
            s->m_pCode = codes[i];
            m_names.push_back("ktl_Script_s" + std::to_string(i));
            s->m_pName = m_names.back().c_str();
            Script_Table_Set(uint32_t(i), s);
        }
        ZVKTL_ForgetScriptArray();
    }
    ~TestScripts() {
        Script_Free();
        ZVKTL_ForgetScriptArray();
    }
    TestScripts(const TestScripts&) = delete;
    TestScripts& operator=(const TestScripts&) = delete;

private:
    std::vector<std::string> m_names;
};

// Runs a block and returns its result (undefined when it leaves none).
RValue RunCode(CCode* code, ZVObjectBase* self = nullptr, ZVObjectBase* other = nullptr);

// Built-ins registered for the tests, and what the last call saw.
void RegisterTestBuiltins();
int BuiltinId(const char* name);
struct BuiltinCall {
    int argc = -1;
    std::vector<RValue> args;  // shallow copies
    ZVObjectBase* self = nullptr;
    ZVObjectBase* other = nullptr;
};
extern BuiltinCall g_lastBuiltinCall;
// What "vm_test_stack" saw: the running execution's stack size and the
// argument count of the running function.
struct StackProbe {
    int size = -1;
    int argumentCount = -1;
    int poolBlocks = -1;  // stack pool blocks in use
};
extern StackProbe g_lastStack;

using madevalues::Kind;  // a value of a kind with raw payload bits
using madevalues::Number;

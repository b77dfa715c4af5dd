// The bytecode interpreter: the instruction encoding, the write buffer that
// code is assembled in, the execution of code blocks with their value stack
// and script frames, the debugger's breakpoints, and what the interpreter is
// handed by the layers above the core.
#pragma once

#include <cstdint>

#include "runtime/core/code/VMBuffer.h"
#include "runtime/core/code/VMExec.h"

struct RValue;
class CCode;
class CInstance;
class ZVObjectBase;
class CScriptRef;

// Data types of the instruction word's type nibbles.
enum VMType : int {
    VMT_DOUBLE = 0,
    VMT_FLOAT = 1,
    VMT_INT = 2,
    VMT_LONG = 3,
    VMT_BOOL = 4,
    VMT_VARIABLE = 5,
    VMT_STRING = 6,
    VMT_PATCHSTRING = 7,
    VMT_DELETE = 8,
    VMT_SHORT = 15,
};

// Opcode indices (bits 24-28 of the instruction word).
enum VMOpcode : int {
    VMO_PUSH = 0,
    VMO_PUSHLOCAL = 1,
    VMO_PUSHGLOBAL = 2,
    VMO_PUSHBUILTIN = 3,
    VMO_PUSHIMMEDIATE = 4,
    VMO_POP = 5,
    VMO_DUP = 6,
    VMO_CONV = 7,
    VMO_MUL = 8,
    VMO_DIV = 9,
    VMO_REM = 10,
    VMO_MOD = 11,
    VMO_ADD = 12,
    VMO_SUB = 13,
    VMO_AND = 14,
    VMO_OR = 15,
    VMO_XOR = 16,
    VMO_NEG = 17,
    VMO_NOT = 18,
    VMO_SHL = 19,
    VMO_SHR = 20,
    VMO_SET = 21,
    VMO_BRANCH = 22,
    VMO_BRANCHTRUE = 23,
    VMO_BRANCHFALSE = 24,
    VMO_CALL = 25,
    VMO_PUSHENV = 26,
    VMO_POPENV = 27,
    VMO_RET = 28,
    VMO_EXIT = 29,
    VMO_POPNULL = 30,
    VMO_BREAK = 31,
};

// Code flags of a bytecode block (CCode::m_flags, from the entry's argument
// word); bit 31 marks a constructor.
constexpr int32_t VM_CODE_NO_LOCALS = 1;
constexpr int32_t VM_CODE_KEEPS_LOCALS = 2;
constexpr int32_t VM_CODE_USES_ARGUMENTS = 4;
constexpr int32_t VM_CODE_CONSTRUCTOR = int32_t(0x80000000u);

// The words every frame header on the value stack starts with.
constexpr uint32_t VM_FRAME_MARKER = 0xAABBCCDDu;
constexpr int VM_FRAME_HEADER_SIZE = 120;
constexpr uint32_t VM_BREAKPOINT_WORD = 0xFFFF0000u;
constexpr uint32_t VM_SINGLESTEP_WORD = 0xFF0F0000u;

// An instruction handler: the word, the stack pointer, the operand bytes and
// the frame; returns the new stack pointer.
using VMHandler = uint8_t* (*)(uint32_t word, uint8_t* sp, uint8_t* operand, VMExec* exec);

// Operand bytes of a type when the word's operand flag is set (0 above 6).
extern const int g_paramSize[16];
// Bytes a value of the type occupies on the value stack (0 above 6).
int ParamSizeOnStack(int type);
// Bytes an instruction word with its operand occupies.
inline int VMInstructionLength(uint32_t word) {
    return 4 + ((word & 0x40000000u) ? g_paramSize[(word >> 16) & 15] : 0);
}

// The opcode table, indexed by bits 24-28.
extern const VMHandler g_instructions[32];

// A buffer that words are appended to; the capacity is the base's size.
class VMWriteBuffer : public VMBuffer {
public:
    explicit VMWriteBuffer(int capacity);
    ~VMWriteBuffer() override = default;

    // Makes room for `bytes` more bytes after the cursor.
    void Reserve(int bytes);
    // Appends `count` 32-bit words.
    void Add(int count, ...);
    void AddVal(double value);
    void AddVal(int64_t value);
    void AddVal(float value);
    void AddVal(int value);
    void AddVal(bool value);

    // Bytes written so far.
    int32_t Written() const { return int32_t(m_pCurrent - m_pBuffer); }

    uint8_t* m_pCurrent;
};

// The conversion map's entry count (tests and diagnostics).
int VMConversionMap_Count();
// The buffer registered for a code address, or null.
VMBuffer* VMConversionMap_Find(const uint8_t* code);

// One debugger breakpoint; a free entry has the address 0xFFFFFFFF.
struct VMBreakpoint {
    uint32_t savedWord;
    uint8_t* address;
    uint32_t conditionSize;
    uint8_t* condition;
};

namespace VM {

constexpr int kMaxBreakpoints = 256;
extern VMBreakpoint m_breakpoints[kMaxBreakpoints];

void Init();
// The game's end: the throw state lets go of the ended game's values.
void Quit();
// Runs a bytecode block; the result (if any) is moved into `result`.
void Exec(CCode* code, ZVObjectBase* self, ZVObjectBase* other, RValue* result, ZVObjectBase* locals, int argc,
          RValue* args, int mode, void* unused);
void ExecRelease(VMExec* exec, RValue* result);
void ExecDebug(VMExec* exec, RValue* result, bool freeLocals);

void SetBreakpoint(uint8_t* address, uint32_t conditionSize, uint8_t* condition);
void ClearBreakpoint(uint8_t* address);
VMBreakpoint* GetBreakpoint(uint8_t* address);
void ResetBreakpoints();
void WriteBreakpointsToMemory();
void ClearBreakpointsFromMemory();

}  // namespace VM

// True when some running frame has a catch or finally handler record.
bool HasKTLExceptionHandler();
// Consistency check of the running executions' script frames: follows each
// execution's chain of frame headers and stops the program at a header
// without its marker (a corrupt value stack).
void CheckAllVMCallStackFrames();
// Pops the current script frame without a value; returns the address just
// past the callee's arguments.
uint8_t* PerformReturn(uint8_t* sp, VMExec* exec);
// Grows the value stack by `extra` bytes when fewer than 1,024 bytes are left
// under the stack pointer, or fewer than `need` when that is larger; returns
// the moved stack pointer.
uint8_t* CheckForStackResize(uint8_t* sp, VMExec* exec, int extra, int need = 0);
// Calls a method whose script is bytecode with `argc` arguments, of which the
// caller passed `passed` (the rest pad to the method's length): a locals
// record (with the method's scope as its enclosing one, and the arguments
// object in local 0 when the code uses `arguments`), freed afterwards unless
// the code keeps it.
void JS_RunBytecodeMethod(ZVObjectBase* self, ZVObjectBase* other, RValue* result, CScriptRef* method, int argc,
                          RValue* args, int passed);
// The interpreter's call-stack text: a buffer nothing fills, so always empty.
const char* vmGetCallStack();

// Interpreter globals.
extern int32_t g_execCount;
extern int32_t g_retCount;
extern bool g_fVMTrace;
extern bool g_fVMDebug;
extern bool g_fJSIgnoreBadRefs;
// The debugger server; while set every execution runs under VM::ExecDebug.
extern void* g_pServer;
extern int32_t g_InstructionCount;
extern int32_t g_DebugStepType;
extern bool g_DoSingleStep;
extern const char* g_SingleStepCurrentScript;
extern int32_t g_SingleStepCurrentLine;
extern ZVObjectBase* g_SingleStepSelf;
extern int32_t g_SingleStepRetCount;
extern int64_t g_DbgLastTickTime;
extern bool g_DebuggerRestartingGame;
extern VMExec* g_pCrashExec;
extern char** g_ppDebugPatchStrings;
extern int32_t g_nDebugPatchStrings;
extern ZVObjectBase* g_pSavedArraySetContainer;
// Where the arguments of the built-in being called lie on the value stack.
extern uint8_t* g_pVMCallArgs;

// What the interpreter reaches above the core, installed by the run layer.
// Every entry may be null: the access then fails as when nothing is found.
struct VMWorldAccess {
    // Generic variable access through an instance or object code.
    bool (*getValue)(int target, int slot, int arrayIndex, RValue* result, bool prepareArray,
                     bool forAssignment) = nullptr;
    bool (*setValue)(int target, int slot, int arrayIndex, RValue* value) = nullptr;
    // The name of what a target designates, for messages.
    const char* (*objectName)(CInstance* self, CInstance* other, int target, int slot) = nullptr;
    // Gathers the active instances a `with` over `code` runs on into the
    // handled-instance list (HandleInstance), in running order; returns how
    // many, or -1 when the code names no object or instance at all.
    int (*gatherWithTargets)(int code, CInstance* self, CInstance* other) = nullptr;
    // The text of entry `index` of the game data's string table, or null.
    const char* (*constantString)(int index) = nullptr;
    // Whether the game is running (the debugger counts instructions only then).
    bool (*running)() = nullptr;
    // Whether the runner runs as a live wallpaper: pointer values taken from
    // the stack are then checked against the element-reference marker.
    bool (*wallpaper)() = nullptr;
};
void VM_SetWorldAccess(const VMWorldAccess& access);
const VMWorldAccess& VM_GetWorldAccess();

// What the interpreter calls of the debugger link. Every entry may be null.
struct VMDebuggerHooks {
    // Services the link (messages, watches) during long runs.
    void (*tick)() = nullptr;
    // Runs until the debugger resumes after a stop.
    void (*messageLoop)() = nullptr;
    // Evaluates a breakpoint condition's bytecode; the value decides the stop.
    double (*executeBreakCondition)(const uint8_t* code, uint32_t size) = nullptr;
    // Whether a debugger is connected.
    bool (*connected)() = nullptr;
    // Pauses the profiler: a stop at a breakpoint is not the game's time.
    void (*pauseProfiler)() = nullptr;
};
void VM_SetDebuggerHooks(const VMDebuggerHooks& hooks);

// Hands the interpreter to the core's seams (bytecode methods, the call-stack
// text of error objects); done by VM::Init and by the run layer's link.
void VM_Install();

// Shared by the interpreter's files: the handlers, the frame header and the
// helpers that read and write values on the value stack. Stack elements are
// 4, 8 or 16 bytes and nothing aligns them, so every access copies bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "runtime/core/interpreter/VM.h"
#include "runtime/core/values/RValue.h"

class CCode;

// ---- value stack access ---------------------------------------------------------

template <typename T>
inline T VMLoad(const uint8_t* p) {
    T v;
    std::memcpy(&v, p, sizeof(T));
    return v;
}
template <typename T>
inline void VMStore(uint8_t* p, const T& v) {
    std::memcpy(p, &v, sizeof(T));
}
inline RValue VMLoadValue(const uint8_t* p) { return VMLoad<RValue>(p); }
inline void VMStoreValue(uint8_t* p, const RValue& v) { VMStore<RValue>(p, v); }

inline int32_t VMImmediate(uint32_t word) { return int16_t(word & 0xFFFF); }
inline int VMType1(uint32_t word) { return int((word >> 16) & 15); }
inline int VMType2(uint32_t word) { return int((word >> 20) & 15); }
// The signed 23-bit word count of a jump.
inline int32_t VMJumpWords(uint32_t word) { return int32_t(word << 9) >> 9; }

// ---- frame header ---------------------------------------------------------------

struct VMHandlerRecord {
    VMHandlerRecord* next;
    ZVObjectBase* self;
    ZVObjectBase* other;
    int32_t stackPosition;
    int32_t catchOffset;
    int32_t finallyOffset;
    int32_t argumentCount;
    int32_t argumentPosition;
    int32_t contextStackTop;
};
static_assert(offsetof(VMHandlerRecord, catchOffset) == 28, "catch offset at byte 28");
static_assert(offsetof(VMHandlerRecord, finallyOffset) == 32, "finally offset at byte 32");

struct VMFrameHeader {
    uint32_t marker;
    int32_t callerOffset;
    int32_t callerFrameWord;
    int32_t callerArgumentCount;
    int32_t callerFrameDistance;  // from the end of the stack memory; -1 none
    int32_t callerLocalsBorrowed;
    int32_t callerArgumentDistance;
    int32_t zero0;
    ZVObjectBase* callerSelf;
    ZVObjectBase* callerOther;
    CCode* callerCode;
    VMBuffer* callerBuffer;
    VMBuffer* callerDebugInfo;
    const char* callerSource;
    const char* callerName;
    VMHandlerRecord* handlers;
    ZVObjectBase* callerLocals;
    void* zero1;
    ZVObjectBase* callerSelfPrototype;
};
static_assert(sizeof(VMFrameHeader) == VM_FRAME_HEADER_SIZE, "frame header is 120 bytes");
static_assert(offsetof(VMFrameHeader, handlers) == 88, "handler records at byte 88");

inline VMFrameHeader VMReadHeader(const uint8_t* p) { return VMLoad<VMFrameHeader>(p); }
inline void VMWriteHeader(uint8_t* p, const VMFrameHeader& h) { VMStore<VMFrameHeader>(p, h); }
// The header's handler-record field, read and written in place.
inline VMHandlerRecord* VMHeaderHandlers(const uint8_t* header) {
    return VMLoad<VMHandlerRecord*>(header + offsetof(VMFrameHeader, handlers));
}
inline void VMSetHeaderHandlers(uint8_t* header, VMHandlerRecord* r) {
    VMStore<VMHandlerRecord*>(header + offsetof(VMFrameHeader, handlers), r);
}
// Stops the program when a header lacks its marker: the stack is corrupt.
void VMCheckMarker(const uint8_t* header);

// ---- frame helpers ----------------------------------------------------------------

// Takes the buffer's tables (converting it first); false when the code is damaged.
bool VMTakeTables(VMExec* exec);
// Moves the frame to `offset` (a jump): the instruction number follows when
// the frame has an index table.
inline void VMJumpTo(VMExec* exec, int32_t offset) {
    exec->offs = offset;
    if (exec->pIndices) exec->instructionNumber = exec->pIndices[offset >> 2];
}
// Frees a locals object a frame owns.
void VMFreeLocals(ZVObjectBase* locals, bool flag);
// Releases the value a stack slot holds when it owns something.
void VMReleaseSlot(uint8_t* p);
// The frame's self and other as instances for the built-in signature.
inline CInstance* VMAsInstance(ZVObjectBase* o) { return reinterpret_cast<CInstance*>(o); }
// A new string record for a text (a null text gives an empty record).
RefString* VMNewString(const char* text);
void VMReleaseString(RefString* s);

// ---- handlers ------------------------------------------------------------------------

#define VM_HANDLER(name) uint8_t* name(uint32_t word, uint8_t* sp, uint8_t* operand, VMExec* exec)
VM_HANDLER(DoPush);
VM_HANDLER(DoPushLocal);
VM_HANDLER(DoPushGlobal);
VM_HANDLER(DoPushBuiltin);
VM_HANDLER(DoPushImmediate);
VM_HANDLER(DoPop);
VM_HANDLER(DoPopLocalVariable);
VM_HANDLER(DoDup);
VM_HANDLER(DoConv);
VM_HANDLER(DoConvIntToVariable);
VM_HANDLER(DoMul);
VM_HANDLER(DoDiv);
VM_HANDLER(DoRem);
VM_HANDLER(DoMod);
VM_HANDLER(DoAdd);
VM_HANDLER(DoSub);
VM_HANDLER(DoAnd);
VM_HANDLER(DoOr);
VM_HANDLER(DoXor);
VM_HANDLER(DoNeg);
VM_HANDLER(DoNot);
VM_HANDLER(DoShl);
VM_HANDLER(DoShr);
VM_HANDLER(DoSet);
VM_HANDLER(DoBranch);
VM_HANDLER(DoBranchTrue);
VM_HANDLER(DoBranchFalse);
VM_HANDLER(DoCall);
VM_HANDLER(DoCallLibrary);
VM_HANDLER(DoCallKTL);
VM_HANDLER(DoPushEnv);
VM_HANDLER(DoPopEnv);
VM_HANDLER(DoRet);
VM_HANDLER(DoExit);
VM_HANDLER(DoPopNull);
VM_HANDLER(DoBreak);

class CScript;
// Pushes a script frame for `script` over the `argc` arguments at `sp`.
uint8_t* DoCallScript(CScript* script, int argc, uint8_t* sp, VMExec* exec, ZVObjectBase* locals);

// The debugger hooks the breakpoint stop uses.
const VMDebuggerHooks& VMDebugger();

// Shared by the interpreter's files: the handlers, the frame header and the
// helpers that read and write values on the value stack. Stack elements are
// 4, 8 or 16 bytes and nothing aligns them, so every access copies bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "runtime/core/code/VMExec.h"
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

// ---- layout tags of the value stack ------------------------------------------------
// Nothing on the stack says what an element is, yet an error that abandons
// part of the stack must release what that part holds. So each execution
// keeps one tag byte per 4-byte word of its stack memory (VMExec::pTags),
// naming what starts at the word; the words an element covers after its
// first are VMTAG_NONE.
//
// Invariants:
// - Every element the interpreter writes onto the stack is written through
//   the VMPut* helpers (or moved with VMMoveStack / VMRotateStack), which
//   set the tags of the words it covers; the words from the stack pointer to
//   the end of the stack memory are therefore always tagged as they are laid
//   out. Writes through a value pointer into a VMTAG_VALUE element keep its
//   layout.
// - An element a handler has released or handed on is gone from the stack
//   before the handler can raise an error: a handler that fails leaves the
//   operands it had not consumed where they were, tags and all.
// - The argument area VM::Exec is given is borrowed (VMTAG_NONE): it is the
//   caller's to release.
enum VMStackTag : uint8_t {
    VMTAG_NONE = 0,
    // A 16-byte value; released when its kind holds something.
    VMTAG_VALUE = 1,
    // An 8-byte pointer to a counted string record owning one reference (or null).
    VMTAG_STRING = 2,
    // The 8-byte target list of a `with` over three or more instances
    // (memory-manager memory).
    VMTAG_WITHLIST = 3,
};

// Tags `bytes` bytes at `p` (a multiple of 4) as one element of `tag`.
inline void VMTagElement(VMExec* e, const uint8_t* p, int bytes, VMStackTag tag) {
    if (!e || !e->pTags) return;
    uint8_t* t = e->pTags + ((p - e->pStack) >> 2);
    std::memset(t, VMTAG_NONE, size_t(bytes >> 2));
    t[0] = tag;
}
// Clears the tags of `bytes` bytes at `p`: no element there holds anything.
inline void VMUntag(VMExec* e, const uint8_t* p, int bytes) {
    if (!e || !e->pTags || bytes <= 0) return;
    std::memset(e->pTags + ((p - e->pStack) >> 2), VMTAG_NONE, size_t(bytes >> 2));
}
// The tag of the element at `p` (VMTAG_NONE without tags).
inline VMStackTag VMTagOf(const VMExec* e, const uint8_t* p) {
    return e && e->pTags ? VMStackTag(e->pTags[(p - e->pStack) >> 2]) : VMTAG_NONE;
}

// Stack writes that keep the tags.
inline void VMPutValue(VMExec* e, uint8_t* p, const RValue& v) {
    VMStoreValue(p, v);
    VMTagElement(e, p, 16, VMTAG_VALUE);
}
inline void VMPutString(VMExec* e, uint8_t* p, RefString* s) {
    VMStore<RefString*>(p, s);
    VMTagElement(e, p, 8, s ? VMTAG_STRING : VMTAG_NONE);
}
// A plain element (a number, a code, a pointer that owns nothing).
template <typename T>
inline void VMPut(VMExec* e, uint8_t* p, const T& v) {
    static_assert(sizeof(T) == 4 || sizeof(T) == 8, "stack elements are 4 or 8 bytes");
    VMStore<T>(p, v);
    VMUntag(e, p, int(sizeof(T)));
}
// Moves `bytes` bytes (a multiple of 4) of elements with their tags.
void VMMoveStack(VMExec* e, uint8_t* to, const uint8_t* from, int bytes);
// std::rotate of [first, last) around `middle`, elements with their tags.
void VMRotateStack(VMExec* e, uint8_t* first, uint8_t* middle, uint8_t* last);
// Releases every element in [from, to) that holds something and leaves it
// holding nothing; what lies there is abandoned.
void VMReleaseStackRange(VMExec* e, uint8_t* from, uint8_t* to);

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
// Writes a frame header; nothing in it is released with the stack.
inline void VMWriteHeader(VMExec* e, uint8_t* p, const VMFrameHeader& h) {
    VMStore<VMFrameHeader>(p, h);
    VMUntag(e, p, VM_FRAME_HEADER_SIZE);
}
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
// Releases the value a stack slot holds and leaves undefined there, so that
// the slot holds nothing more to release if the handler fails afterwards.
void VMReleaseSlot(VMExec* e, uint8_t* p);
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
// The local that holds a call's arguments object (enclosing functions' calls
// are read through it, scope -13).
constexpr int kVMArgumentsLocal = 0;
// The locals record of a call of `method`'s bytecode `code` with `passed`
// arguments at `args`: its enclosing scope is the method's scope, and when
// the code uses `arguments` the arguments object is its local
// kVMArgumentsLocal. Null when the code needs none.
ZVObjectBase* MakeCallLocals(CCode* code, CScriptRef* method, int passed, RValue* args);
// Pushes a script frame for `script` over the `argc` arguments at `sp`.
uint8_t* DoCallScript(CScript* script, int argc, uint8_t* sp, VMExec* exec, ZVObjectBase* locals);

// The debugger hooks the breakpoint stop uses.
const VMDebuggerHooks& VMDebugger();

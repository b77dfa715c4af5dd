// Code blocks (CCode): event handlers, scripts and creation codes bound to a
// compiled routine, their numbered entries, execution, statics and locals.
#pragma once

#include <cstdint>

#include "runtime/core/code/CodeStamp.h"
#include "runtime/core/values/RValue.h"

class CInstance;
class ZVObjectBase;
class VMBuffer;
struct CompiledCodeEntry;

class CCode {
public:
    // Makes the block of code index `index` (top bit kept as a code flag) and
    // links it at the head of the list of all blocks.
    CCode(int index, bool flag);
    virtual ~CCode();
    CCode(const CCode&) = delete;
    CCode& operator=(const CCode&) = delete;

    const char* GetText() const { return m_pText; }
    // The block's static struct, made on the first call and kept (shared with
    // the block's script).
    ZVObjectBase* GetStatic();

    CCode* m_pNext = nullptr;
    StampedField<int32_t> m_kind = 0;  // 1 or 2 executable, 3 a constant block
    uint8_t m_valid = 0;
    const char* m_pText = "";
    RValue m_value;  // a constant block's value
    VMBuffer* m_pVM = nullptr;
    VMBuffer* m_pVMDebugInfo = nullptr;
    const char* m_pSource = "";
    const char* m_pName = nullptr;
    int32_t m_index = 0;
    StampedField<CompiledCodeEntry*> m_pFunc = nullptr;
    uint8_t m_unlisted = 0;
    // Native build: 1 when the name starts with "ktl_Script" or "ktl_GlobalScript".
    int32_t m_compiledScript = 0;
    int32_t m_locals = 0;
    int32_t m_args = 0;
    int32_t m_flags = 0;
    ZVObjectBase* m_pStatic = nullptr;
};

extern CCode* g_pFirstCode;
extern int32_t g_TotalCodeBlocks;
extern CCode** g_ppCodeEntries;
extern int32_t g_nCodeEntries;
extern int32_t g_nCodeCurrEntry;

// The code entry number of something without code. Entry 0 is a real entry
// (the code of the first stored instance loaded), so "none" is a number no
// entry has.
constexpr int32_t kNoCodeEntry = -1;

// Adds a numbered code entry for code index `index`; returns its number
// (kNoCodeEntry when the table cannot grow).
int Code_CreateEntry(unsigned index, bool flag);
// Entry n, or null when n is negative or not below the number in use.
CCode* Code_GetEntry(int n);
// Runs the block with self and other; always true.
bool Code_Execute(CInstance* self, CInstance* other, CCode* block, RValue* result, int mode);
bool Code_Execute_Special(CInstance* self, CInstance* other, CCode* block, RValue* result, int mode);
// A new static struct ("[[Method]]") that lives for the whole run.
ZVObjectBase* Code_CreateStatic();
// The locals record of a call: null for n <= 0, else a collectable object
// of n unset slots (class "Locals", no enclosing scope). A call frees it on
// return unless its code keeps it (a closure made in the call holds it as
// its scope); a kept record is the collector's to free.
ZVObjectBase* ZVAllocLocalStackNew(int n);
// Makes `scope` the enclosing scope of a locals record; the record keeps it
// alive for the collector.
void ZVSetEnclosingScope(ZVObjectBase* locals, ZVObjectBase* scope);
// The operand size of a bytecode data type: the size for types 0 to 6, else 0.
int ParamSize(int type);
void FINALIZE_Code_Main();

// Empties the numbered entries (tests and a fresh load); the blocks stay with
// their owners.
void Code_ResetEntries();

// Code blocks, numbered code entries and execution.
#include "runtime/core/code/Code.h"
#include "runtime/core/code/EventCode.h"

#include <cstring>

#include "runtime/core/code/CodeSources.h"
#include "runtime/core/code/ScriptArguments.h"
#include "runtime/core/code/ScriptTable.h"
#include "runtime/core/code/VMBuffer.h"
#include "runtime/core/gc/GCObjectContainer.h"
#include "runtime/core/gc/GarbageCollector.h"
#include "runtime/core/interpreter/VM.h"
#include "runtime/core/memory/MemoryManager.h"
#include "runtime/core/objects/ObjectBase.h"
#include "runtime/core/objects/PropertyModel.h"
#include "runtime/core/objects/Structs.h"
#include "runtime/core/support/Error.h"
#include "runtime/core/support/ProfileHooks.h"
#include "runtime/core/values/ZVRValue.h"

uint64_t g_codeStamp = 1;
CCode* g_pFirstCode = nullptr;
int32_t g_TotalCodeBlocks = 0;
CCode** g_ppCodeEntries = nullptr;
int32_t g_nCodeEntries = 0;
int32_t g_nCodeCurrEntry = 0;

namespace {

constexpr char kScriptPrefix[] = "ktl_Script";              // 10 characters
constexpr char kGlobalScriptPrefix[] = "ktl_GlobalScript";  // 16 characters

bool IsScriptName(const char* name) {
    if (!name) return false;
    return std::strncmp(name, kScriptPrefix, 10) == 0 || std::strncmp(name, kGlobalScriptPrefix, 16) == 0;
}

// True when [p, p + n) lies inside [begin, end).
bool Inside(const uint8_t* p, uint64_t n, const uint8_t* begin, const uint8_t* end) {
    return begin && p && p >= begin && p <= end && uint64_t(end - p) >= n;
}

uint32_t ReadU32(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

uint16_t ReadU16(const uint8_t* p) {
    uint16_t v;
    std::memcpy(&v, p, 2);
    return v;
}

// A code block of the bytecode build: its buffer, name, locals, arguments and
// start offset come from entry `index` of the code chunk, and its line table
// from the debug information file. Offsets from the file are checked against
// it; an entry that points outside leaves the block without code.
void BindBytecode(CCode* block, int index) {
    const uint8_t* entry = g_ppZVCode ? g_ppZVCode[index] : nullptr;
    const uint8_t* fileBegin = g_pWADBaseAddress;
    const uint8_t* fileEnd = g_pWADEndAddress;
    const uint64_t headerSize = g_subFunctionsOption ? 20 : 8;
    if (!Inside(entry, headerSize, fileBegin, fileEnd)) return;
    const uint32_t nameOffset = ReadU32(entry);
    const uint32_t length = ReadU32(entry + 4);
    if (nameOffset < uint64_t(fileEnd - fileBegin)) {
        const char* name = reinterpret_cast<const char*>(fileBegin + nameOffset);
        if (std::memchr(name, 0, size_t(fileEnd - fileBegin) - nameOffset)) block->m_pName = name;
    }
    const uint8_t* code = entry + 8;
    if (g_subFunctionsOption) {
        block->m_locals = ReadU16(entry + 8);
        const uint16_t argumentWord = ReadU16(entry + 10);
        block->m_args = argumentWord & 0x1FFF;
        block->m_flags |= int32_t((argumentWord >> 13) & 0x7);
        int32_t distance;
        std::memcpy(&distance, entry + 12, 4);
        code = entry + 12 + distance;
        block->m_compiledScript = int32_t(ReadU32(entry + 16));  // the start offset
    }
    if (length > 0 && Inside(code, length, fileBegin, fileEnd))
        block->m_pVM = new VMBuffer(int32_t(length), const_cast<uint8_t*>(code));
    const uint8_t* info = Code_DebugInfo(index);
    if (info && Inside(info, 4, g_pDebugFile, g_pDebugFile + g_DebugFileSize)) {
        const uint64_t bytes = uint64_t(ReadU32(info)) * 4;
        if (Inside(info + 4, bytes, g_pDebugFile, g_pDebugFile + g_DebugFileSize))
            block->m_pVMDebugInfo = new VMBuffer(int32_t(bytes), const_cast<uint8_t*>(info + 4));
    }
}

void ExecuteIt(CInstance* self, CInstance* other, CCode* block, RValue* result) {
    Code_Error_Occured = 0;
    if (!block) return;
    const ProfileScope timed(kProfileScript, block->m_index);
    if ((block->m_kind == 1 || block->m_kind == 2) && block->m_pFunc) {
        CompiledCodeEntry* entry = block->m_pFunc;
        if (!entry->function) return;
        // A compiled script writes into the compiled value class, which has
        // the value's layout; an event's result, and a script's nobody asked
        // for, goes to a scratch value released here.
        ZVRValue scratch;
        ZVRValue& into = block->m_compiledScript == 1 && result ? *static_cast<ZVRValue*>(result) : scratch;
        entry->function(self, other, into, 0, nullptr);
        return;
    }
    if (block->m_kind == 3 && result) COPY_RValue(result, &block->m_value);
    if ((block->m_kind == 1 || block->m_kind == 2) && block->m_pVM && block->m_pVM->m_size > 0)
        VM::Exec(block, reinterpret_cast<ZVObjectBase*>(self), reinterpret_cast<ZVObjectBase*>(other), result, nullptr,
                 g_ArgumentCount, Argument, 0, nullptr);
}

}  // namespace

CCode::CCode(int index, bool flag) {
    m_value.v64 = 0;
    m_value.flags = 0;
    m_value.kind = KIND_UNSET;
    m_index = index & 0x7FFFFFFF;
    m_flags = int32_t(uint32_t(index) & 0x80000000u);
    if (g_fZVC) {
        if (g_pLLVMVars && g_pLLVMVars->pKTLFuncs && m_index < g_pLLVMVars->nZVCode) {
            m_pFunc = &g_pLLVMVars->pKTLFuncs[m_index];
            m_pName = m_pFunc->name;
            m_compiledScript = IsScriptName(m_pName) ? 1 : 0;
        }
    }
    m_pText = "";
    if (!g_fZVC && m_index < g_nZVCode) {
        BindBytecode(this, m_index);
        // The interpreter reads the source text for line numbers.
        if (const char* text = Code_DebugScript(m_index)) m_pText = text;
    }
    m_pSource = m_pText;
    m_valid = 1;
    m_kind = flag ? 2 : 1;
    m_pNext = g_pFirstCode;
    g_pFirstCode = this;
    ++g_TotalCodeBlocks;
}

CCode::~CCode() {
    if (m_unlisted == 0) {
        CCode** link = &g_pFirstCode;
        while (*link && *link != this) link = &(*link)->m_pNext;
        if (*link) *link = m_pNext;
        --g_TotalCodeBlocks;
    }
    delete m_pVM;  // the line table belongs to the debug information file's owner
    if (KIND_IN_RELEASE_SET(m_value.kind)) FREE_RValue(&m_value);
}

// The static is kept with the block's script too, so that the function has
// one static however it is reached: its methods and the compiled code read
// the script's, the interpreter's static scope the block's. A script that
// already has one lends it to the block rather than being given a second.
ZVObjectBase* CCode::GetStatic() {
    if (m_pStatic) return m_pStatic;
    CScript* script = Script_FindCompileIndex(m_index);
    if (script && script->m_pStatic) {
        m_pStatic = script->m_pStatic;
    } else {
        m_pStatic = Code_CreateStatic();
        if (script) script->m_pStatic = m_pStatic;
    }
    return m_pStatic;
}

int Code_CreateEntry(unsigned index, bool flag) {
    if (g_nCodeCurrEntry >= g_nCodeEntries) {
        int32_t grown = g_nCodeEntries == 0 ? g_nZVCode : (3 * g_nCodeEntries + 1) / 2;
        // A file without code entries, or a table of 1, must still make room.
        if (grown <= g_nCodeCurrEntry) grown = g_nCodeCurrEntry + 1;
        // No entry rather than entry 0, which holds another instance's code.
        if (!MemoryManager::Resize(g_ppCodeEntries, size_t(grown), __FILE__, __LINE__)) return kNoCodeEntry;
        for (int32_t i = g_nCodeEntries; i < grown; ++i) g_ppCodeEntries[i] = nullptr;
        g_nCodeEntries = grown;
    }
    CCode* block = nullptr;
    if (index != unsigned(-1) && (g_fCompiledToVM || g_fZVC)) block = new CCode(int(index), flag);
    g_ppCodeEntries[g_nCodeCurrEntry] = block;
    return g_nCodeCurrEntry++;
}

CCode* Code_GetEntry(int n) {
    if (n < 0 || n >= g_nCodeCurrEntry) return nullptr;
    return g_ppCodeEntries[n];
}

bool Code_Execute(CInstance* self, CInstance* other, CCode* block, RValue* result, int) {
    ExecuteIt(self, other, block, result);
    return true;
}

void Code_ExecuteDiscardingResult(CInstance* self, CInstance* other, CCode* block) {
    RValue result{};
    result.kind = KIND_UNDEFINED;
    ExecuteIt(self, other, block, &result);
    FREE_RValue(&result);
}

bool Code_Execute_Special(CInstance* self, CInstance* other, CCode* block, RValue* result, int) {
    ExecuteIt(self, other, block, result);
    return true;
}

ZVObjectBase* Code_CreateStatic() {
    ZVObjectBase* proto = Create_StandardBuiltInObjectPrototype();
    ZVObjectBase* obj;
    if (g_pGCObjectContainer) {
        RValue v;
        SET_UNDEFINED(&v);
        ZVSetInstance(&v);
        obj = v.pObj;
    } else {
        // Before the game data is loaded there is no global container to keep
        // a collectable static alive: such a static stays out of the
        // collector's reach instead.
        obj = new ZVObjectBase(0, KIND_UNSET);
        obj->m_kind = OBJECT_KIND_STRUCT;
    }
    obj->m_pPrototype = proto;
    DeterminePotentialRoot(obj, proto);
    obj->m_className = "[[Method]]";
    obj->m_flags |= ZVOBJ_EXTENSIBLE | ZVOBJ_STATIC;
    obj->m_getOwnPropertyHook = JS_DefaultGetOwnProperty;
    // Statics live as long as the program.
    AddGlobalObject(obj);
    return obj;
}

ZVObjectBase* ZVAllocLocalStackNew(int n) {
    if (n <= 0) return nullptr;
    // A record the code keeps outlives the call: it must be the collector's
    // to find and free like any struct.
    ZVObjectBase* obj = ZVObjectBase::Alloc(uint32_t(n), KIND_UNSET, OBJECT_KIND_STRUCT);
    obj->m_className = "Locals";
    obj->m_flags |= ZVOBJ_SCOPE;
    obj->m_pPrev = nullptr;
    return obj;
}

void ZVSetEnclosingScope(ZVObjectBase* locals, ZVObjectBase* scope) {
    if (!locals) return;
    locals->m_pPrev = scope;
    DeterminePotentialRoot(locals, scope);
}

int ParamSize(int type) {
    static constexpr int kSizes[7] = {8, 4, 4, 8, 4, 4, 4};
    return type >= 0 && type <= 6 ? kSizes[type] : 0;
}

void FINALIZE_Code_Main() {}

void Code_ResetEntries() {
    MemoryManager::Free(g_ppCodeEntries);
    g_ppCodeEntries = nullptr;
    g_nCodeEntries = 0;
    g_nCodeCurrEntry = 0;
}

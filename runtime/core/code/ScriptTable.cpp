// The script table and its name lookups.
#include "runtime/core/code/ScriptTable.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "runtime/core/code/Code.h"
#include "runtime/core/code/CodeSources.h"
#include "runtime/core/code/FunctionTable.h"
#include "runtime/core/code/PaddedCalls.h"
#include "runtime/core/code/ScriptArguments.h"
#include "runtime/core/memory/MemoryManager.h"
#include "runtime/core/support/Console.h"
#include "runtime/core/support/Error.h"
#include "runtime/core/values/Array.h"
#include "runtime/core/values/String.h"
#include "runtime/core/values/ZVRValue.h"

// Keeps the scripts in an array of slots and finds them by name, slot, id, code index or compiled
// function. Loading sizes the table with Script_Table_Reset and fills it with Script_Table_Set in
// slot order, which keeps the name list parallel to the slots; Compile then binds a script to a
// compiled entry or to bytecode. An id is 100000 plus the slot, and smaller numbers given to
// Script_Perform are built-in functions. The table owns its scripts, and Script_Free deletes them
// along with the lookup caches that point at them.
CScript** Script_Main_items = nullptr;
int32_t Script_Main_number = 0;

namespace {

std::vector<std::string>& Script_Main_names() {
    // Allocated once and never deleted, like the other tables below, so it stays usable while
    // static objects are destroyed at exit.
    static auto* names = new std::vector<std::string>();
    return *names;
}

std::unordered_map<std::string, int32_t>& Script_Main_names_lookup() {
    static auto* lookup = new std::unordered_map<std::string, int32_t>();
    return *lookup;
}

// The lookup caches: code index to script and compiled function to script,
// misses (null) included. Slots never change while the game runs.
std::unordered_map<int, CScript*>& g_pHashScriptIndex() {
    static auto* cache = new std::unordered_map<int, CScript*>();
    return *cache;
}
std::unordered_map<const void*, CScript*>& g_pHashScriptRef() {
    static auto* cache = new std::unordered_map<const void*, CScript*>();
    return *cache;
}

}  // namespace

// Code blocks owned here: Script_Free deletes each one, so a block listed here must not also be
// some script's m_pCode.
std::vector<CCode*>& Script_GlobalCodes() {
    static auto* codes = new std::vector<CCode*>();
    return *codes;
}

namespace {

constexpr const char* kScriptPrefix = "ktl_Script_";

// Why the last script could not be bound.
std::string g_scriptError;

// Little-endian and read byte by byte, so the record needs no alignment: bytes 05 00 00 80 give
// 0x80000005.
uint32_t ReadWord(const uint8_t* p) {
    return uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
}

}  // namespace

// The text stays after a later success, so it means something only right after Compile has
// returned false.
const char* Script_LastCompileError() { return g_scriptError.c_str(); }

CScript::~CScript() { Clear(); }

// Leaves m_pName alone, since the name is not owned by the script.
void CScript::Clear() {
    // The static struct belongs to the collector and is only forgotten.
    delete m_pCode;
    m_pCode = nullptr;
    m_pCompiledEntry = nullptr;
    ZVKTL_ForgetScriptFunctions();
    m_pStatic = nullptr;
    m_codeIndex = 0;
    m_reserved = 0;
}

// A record is two words: the name's offset from `base`, 0 for no name, then the code index. The
// name is not copied, so the chunk has to outlive the script.
void CScript::LoadFromChunk(const uint8_t* record, const uint8_t* base) {
    const uint32_t nameOffset = ReadWord(record);
    m_pName = nameOffset ? reinterpret_cast<const char*>(base + nameOffset) : nullptr;
    m_codeIndex = static_cast<int32_t>(ReadWord(record + 4));
}

bool CScript::Compile() {
    // The top bit marks a constructor and is not part of the index: 0x80000005 selects entry 5.
    // With it masked off the index can't be negative, so the upper bound is the only range test
    // needed.
    const int32_t index = m_codeIndex & 0x7FFFFFFF;
    if (g_fZVC) {
        if (!g_pLLVMVars || !g_pLLVMVars->pKTLFuncs || index >= g_pLLVMVars->nZVCode) {
            g_scriptError = "no compiled function for the script";
            return false;
        }
        // Points into the application's function table, which the script does not own; m_pCode is
        // deleted in Clear, this is only set to null.
        m_pCompiledEntry = &g_pLLVMVars->pKTLFuncs[index];
        ZVKTL_ForgetScriptFunctions();
        return true;
    }
    if (!g_fCompiledToVM) {
        g_scriptError = "the game data holds no bytecode";
        return false;
    }
    delete m_pCode;
    m_pCode = new CCode(m_codeIndex, false);
    return true;
}

// Drops the array and the names but does not delete the scripts; Script_Free does that.
void Script_Init() {
    if (Script_Main_items == nullptr && Script_Main_number == 0) return;
    rel_csol.Output("Script_Init called with Script_Main_number %d\n", Script_Main_number);
    Script_Main_names().clear();
    MemoryManager::Free(Script_Main_items);
    Script_Main_items = nullptr;
    Script_Main_number = 0;
    Script_Main_names_lookup().clear();
}

void Script_Free() {
    rel_csol.Output("Script_Free called with %d and global %d\n", Script_Main_number, int(Script_GlobalCodes().size()));
    for (CCode* c : Script_GlobalCodes()) delete c;
    Script_GlobalCodes().clear();
    // Both caches hold bare script pointers, and remembered misses too, so they have to be emptied
    // before another table is loaded.
    g_pHashScriptIndex().clear();
    g_pHashScriptRef().clear();
    // The call path's slot array points at the scripts about to be deleted.
    ZVKTL_ForgetScriptArray();
    for (int32_t i = 0; i < Script_Main_number; ++i) delete Script_Main_items[i];
    MemoryManager::Free(Script_Main_items);
    Script_Main_items = nullptr;
    Script_Main_number = 0;
    Script_Main_names().clear();
    Script_Main_names_lookup().clear();
}

// Does not release the previous array or clear the names, so Script_Init or Script_Free has to run
// first. Zero slots still allocate one entry.
void Script_Table_Reset(uint32_t slots) {
    Script_Main_items =
        static_cast<CScript**>(MemoryManager::Alloc(sizeof(CScript*) * (slots ? slots : 1), __FILE__, __LINE__, true));
    Script_Main_number = static_cast<int32_t>(slots);
    // The call path's slot arrays describe the table that was.
    ZVKTL_ForgetScriptArray();
}

// Takes ownership of `script`, which is deleted at once when the slot is out of range.
void Script_Table_Set(uint32_t slot, CScript* script) {
    if (slot >= uint32_t(Script_Main_number)) {
        delete script;
        return;
    }
    // Names are appended, not stored by index, so slots must be set as 0, 1, 2 and so on, without
    // gaps or repeats.
    if (Script_Main_names().size() != slot) ZVError("Script_Main_names mismatch");
    if (!script) {
        // An empty slot still takes a place in the list, or every later name would be off by one.
        // It is not entered in the lookup.
        Script_Main_names().emplace_back("Missing Func");
        return;
    }
    Script_Main_items[slot] = script;
    ZVKTL_ForgetScriptArray();
    const char* name = script->m_pName ? script->m_pName : "";
    Script_Main_names().emplace_back(name);
    // With duplicate names the later slot replaces the earlier one.
    Script_Main_names_lookup()[name] = static_cast<int32_t>(slot);
}

int32_t Script_Number() { return Script_Main_number; }

CScript* Script_Data(int index) {
    if (index < 0 || index >= Script_Main_number) return nullptr;
    return Script_Main_items[index];
}

// Matches the stored name exactly, prefix included, and returns a slot, not an id.
int32_t Script_Find(const char* name) {
    if (name == nullptr) return -1;
    auto it = Script_Main_names_lookup().find(name);
    return it == Script_Main_names_lookup().end() ? -1 : it->second;
}

int32_t Script_Find_Id(const char* name) {
    if (name == nullptr) return -1;
    const std::string prefixed = std::string(kScriptPrefix) + name;
    // Runs from the top so that the highest slot wins among duplicates, as in Script_Find. A match
    // in slot 7 returns 100007.
    for (int32_t i = Script_Main_number - 1; i >= 0; --i) {
        if (!Script_Main_items[i]) continue;
        const std::string& n = Script_Main_names()[size_t(i)];
        if (n == prefixed || n == name) return 100000 + i;
    }
    return -1;
}

bool Script_Exists(int idOrIndex) {
    // Accepts both forms: 100003 and 3 test the same slot.
    const int index = idOrIndex >= 100000 ? idOrIndex - 100000 : idOrIndex;
    return Script_Data(index) != nullptr;
}

const char* Script_Name(int index) {
    CScript* s = Script_Data(index);
    return s && s->m_pName ? s->m_pName : "<undefined>";
}

const char* Script_Id_Name(int idOrIndex) {
    const int index = idOrIndex >= 100000 ? idOrIndex - 100000 : idOrIndex;
    CScript* s = Script_Data(index);
    if (!s || !s->m_pName) return "<undefined>";
    const size_t n = std::strlen(kScriptPrefix);
    // "ktl_Script_move" is returned as "move", a pointer into the stored name.
    return std::strncmp(s->m_pName, kScriptPrefix, n) == 0 ? s->m_pName + n : s->m_pName;
}

void Script_List(std::vector<int>& out) {
    // Empty slots are listed too, so callers may need Script_Exists.
    for (int32_t i = 0; i < Script_Main_number; ++i) out.push_back(100000 + i);
}

CScript* Script_FindCompileIndex(int codeIndex) {
    auto& cache = g_pHashScriptIndex();
    auto it = cache.find(codeIndex);
    if (it != cache.end()) return it->second;
    CScript* found = nullptr;
    for (int32_t i = 0; i < Script_Main_number && !found; ++i) {
        CScript* s = Script_Main_items[i];
        if (s && s->m_pCode && s->m_pCode->m_index == codeIndex) found = s;
    }
    // A miss is kept until Script_Free, so asking before the scripts are compiled would fix the
    // answer at null.
    cache.emplace(codeIndex, found);
    return found;
}

// Leads from a compiled function back to its script, which is how a method holding just the
// function finds what to rebind. The lowest matching slot wins.
CScript* Script_FindCallZVC(const void* function) {
    auto& cache = g_pHashScriptRef();
    auto it = cache.find(function);
    if (it != cache.end()) return it->second;
    CScript* found = nullptr;
    for (int32_t i = 0; i < Script_Main_number && !found; ++i) {
        CScript* s = Script_Main_items[i];
        if (s && s->m_pCompiledEntry && reinterpret_cast<const void*>(s->m_pCompiledEntry->function) == function)
            found = s;
    }
    cache.emplace(function, found);
    return found;
}

// Returns false when the id names nothing that can be called; true does not promise that any code
// ran.
bool Script_Perform(int id, CInstance* self, CInstance* other, int argc, RValue* result, RValue* args) {
    if (argc < 0) argc = 0;
    // The callee sees its own arguments; the caller's come back however the
    // call ends (an empty slot, a built-in, an exception).
    struct ArgumentsScope {
        RValue* argument = Argument;
        int count = g_ArgumentCount;
        ~ArgumentsScope() {
            Argument = argument;
            g_ArgumentCount = count;
        }
    } scope;
    static RValue s_noArguments[MAX_ARGUMENTS];
    Argument = args ? args : s_noArguments;
    g_ArgumentCount = args ? argc : 0;
    if (id >= 100000) {
        CScript* s = Script_Data(id - 100000);
        if (!s) return false;
        if (s->m_pCode) {
            // Bytecode runs only through the interpreter; a block without
            // instructions (or bound to a compiled function) runs nothing.
            if (s->m_pCode->m_pFunc || !s->m_pCode->m_pVM) return true;
            Code_Execute(self, other, s->m_pCode, result, 0);
            return true;
        }
        if (!s->m_pCompiledEntry || !s->m_pCompiledEntry->function) return false;
        // One extra null entry keeps the array non-empty when there are no arguments. The entries
        // point at the caller's values, so the callee works on those, not on copies.
        std::vector<ZVRValue*> pointers(size_t(argc) + 1, nullptr);
        for (int i = 0; i < argc; ++i) pointers[size_t(i)] = static_cast<ZVRValue*>(&args[i]);
        s->m_pCompiledEntry->function(self, other, *static_cast<ZVRValue*>(result), argc, pointers.data());
        return true;
    }
    if (id < 0 || id >= the_numb) return false;
    RFunction* f = &the_functions[id];
    RFunction* saved = g_pFunction;
    g_pFunction = f;
    // The frame lives on this stack and is linked into the global trace, so it must be unlinked
    // before returning; Pop does that even when the routine throws.
    SZVStackTrace frame{SZVStackTrace::s_pStart, f->f_name, -1};
    SZVStackTrace::s_pStart = &frame;
    struct Pop {
        SZVStackTrace* prev;
        RFunction* fn;
        ~Pop() {
            SZVStackTrace::s_pStart = prev;
            g_pFunction = fn;
        }
    } pop{frame.pNext, saved};
    // The count is whatever the caller (an extension among them) chose: a
    // built-in handed fewer than it takes reads undefined for the rest.
    CallPadded(f->f_routine, f->f_argnumb, *result, self, other, argc, args);
    return true;
}

CScript* Script_Find_Parent(const char* name) {
    // An unknown name gives -1, which Script_Data turns into null.
    const int32_t slot = Script_Find(name);
    CScript* named = Script_Data(slot);
    if (!named || !named->m_pCode || !named->m_pCode->m_pVM) return nullptr;
    const VMBuffer* block = named->m_pCode->m_pVM;
    // A bytecode block's sub-functions start inside it; the script body is the
    // code that starts the block (start offset 0).
    for (int32_t i = Script_Main_number - 1; i >= 0; --i) {
        CScript* s = Script_Data(i);
        // If slots 4 and 9 share a block and slot 4 has offset 0, the name in slot 9 returns the
        // script in slot 4.
        if (s && s->m_pCode && s->m_pCode->m_compiledScript == 0 && s->m_pCode->m_pVM == block) return s;
    }
    return nullptr;
}

// Variable name registries.
#include "runtime/core/code/VariableRegistry.h"

#include <cstring>

#include "runtime/core/code/BuiltinVariables.h"
#include "runtime/core/code/CodeSources.h"
#include "runtime/core/memory/MemoryManager.h"
#include "runtime/core/support/Error.h"
#include "runtime/core/values/String.h"

// Turns variable names into slot numbers and back through two separate stores. One is the flat
// list VarNames, searched by text and appended to by Variable_FindName; the other is
// g_VarNamesInstance, paired with a hash lookup from name to slot. Both number a name as 100,000
// plus its index, so 100,003 is the name at index 3. Declared globals sit in an array of their own
// and are known by their bare index. Each store keeps its own copies of the names, so one can be
// freed without touching another.
CHashMap<const char*, int, 3>* g_instanceVarLookup = nullptr;
// Both arrays get their start capacity of 8 on first use rather than during
// static initialisation, which may run before the memory manager is ready.
cARRAY_OF_POINTERS g_VarNamesInstance;
cARRAY_OF_POINTERS g_VarNamesGlobal;
char** VarNames = nullptr;
int32_t VarNumb = 0;

uint32_t g_variableNamesEpoch = 0;

namespace {

constexpr const char* kUnknownVariable = "<unknown variable>";

// True once both arrays have been given a capacity. It keeps EnsureStartArrays from replacing
// arrays that Code_Variable_Init sized, which would lose their contents.
bool s_arraysSized = false;
bool s_initialised = false;

// A capacity of 0 or less gives an array without a block; AddPointer can still grow it, first to
// (3 * 0 + 2) / 2 = 1.
cARRAY_OF_POINTERS MakeArray(int capacity) {
    cARRAY_OF_POINTERS a;
    a.Length = capacity > 0 ? capacity : 0;
    a.pArray = a.Length ? static_cast<void**>(ZV_ALLOC_CLEAR(sizeof(void*) * size_t(a.Length))) : nullptr;
    return a;
}

void EnsureStartArrays() {
    if (s_arraysSized) return;
    s_arraysSized = true;
    g_VarNamesInstance = MakeArray(8);
    g_VarNamesGlobal = MakeArray(8);
}

void FreeNames(cARRAY_OF_POINTERS& a) {
    // The names go first, as Destroy frees the item block alone and would leave them without an
    // owner.
    for (int i = 0; i < a.Count; ++i) ZVStrFree(static_cast<const char*>(a.pArray[i]));
    a.Destroy();
}

// An equal name inserted again keeps one key: the old copy is released.
void ReleaseReplacedKey(const char** key, CHashMap<const char*, int, 3>::Element*) { ZVStrFree(*key); }

CHashMap<const char*, int, 3>* NewLookup() {
    auto* map = new CHashMap<const char*, int, 3>();
    map->SetDeleter(ReleaseReplacedKey);
    return map;
}

CHashMap<const char*, int, 3>& Lookup() {
    if (!g_instanceVarLookup) g_instanceVarLookup = NewLookup();
    return *g_instanceVarLookup;
}

void FreeLookup() {
    // Counted even when no lookup exists: the callers have just emptied the name arrays, so slots
    // kept from before are stale either way.
    ++g_variableNamesEpoch;
    if (!g_instanceVarLookup) return;
    for (int i = 0; i < g_instanceVarLookup->GetCapacity(); ++i) {
        auto& e = g_instanceVarLookup->ElementAt(i);
        // Only entries with a hash above 0 hold a key.
        if (e.hash > 0) ZVStrFree(e.k);
    }
    delete g_instanceVarLookup;
    g_instanceVarLookup = nullptr;
}

int LookupInstance(const char* name) {
    // Does not make a lookup, so a search before any registration just gives -1.
    if (!g_instanceVarLookup || !name) return -1;
    int slot;
    return g_instanceVarLookup->Find(name, slot) ? slot : -1;
}

int IndexInVarNames(const char* name) {
    for (int i = 0; i < VarNumb; ++i)
        if (VarNames[i] && std::strcmp(VarNames[i], name) == 0) return i;
    return -1;
}

// Makes room for count entries and nulls those from VarNumb up, but leaves VarNumb to the caller,
// which raises it only after success. At least one entry is asked for, so the size is never 0.
bool ResizeVarNames(int count) {
    if (!MemoryManager::Resize(VarNames, size_t(count > 0 ? count : 1), __FILE__, __LINE__)) return false;
    for (int i = VarNumb; i < count; ++i) VarNames[i] = nullptr;
    return true;
}

int AppendVarName(const char* name) {
    if (!ResizeVarNames(VarNumb + 1)) return -1;
    VarNames[VarNumb] = ZVStrDup(name);
    return VarNumb++;
}

int IndexInGlobals(const char* name) {
    for (int i = 0; i < g_VarNamesGlobal.Count; ++i) {
        const char* n = static_cast<const char*>(g_VarNamesGlobal.pArray[i]);
        if (n && std::strcmp(n, name) == 0) return i;
    }
    return -1;
}

}  // namespace

int32_t cARRAY_OF_POINTERS::AddPointer(void* p) {
    if (Count == Length) {
        // The added 2 lets the smallest capacities grow as well: 0 gives 1, 1 gives 2, 8 gives 13.
        const int32_t grown = (3 * Length + 2) / 2;
        // On failure the pointer is not stored and still belongs to the caller, which has to
        // release it.
        if (!MemoryManager::Resize(pArray, size_t(grown), __FILE__, __LINE__)) return -1;
        for (int32_t i = Length; i < grown; ++i) pArray[i] = nullptr;
        Length = grown;
    }
    pArray[Count] = p;
    return Count++;
}

void cARRAY_OF_POINTERS::Destroy() {
    MemoryManager::Free(pArray);
    pArray = nullptr;
    Length = 0;
    Count = 0;
}

// Slots handed out from the instance names before this call no longer hold. VarNames is not
// touched.
void Code_Variable_Init(int globalCount, int instanceCount, int) {
    FreeNames(g_VarNamesGlobal);
    FreeNames(g_VarNamesInstance);
    g_VarNamesGlobal = MakeArray(globalCount);
    g_VarNamesInstance = MakeArray(instanceCount);
    s_arraysSized = true;
    FreeLookup();
    g_instanceVarLookup = NewLookup();
    s_initialised = true;
}

bool Code_Variable_Initialised() { return s_initialised; }

// Searches the declared globals, then the lookup, then the built-ins, so a global hides a built-in
// of the same name. A new name goes into the array and the lookup together: with two names
// present, the third gets index 2 and slot 100,002.
int Code_Variable_Find_Set(const char* name, int, int) {
    if (!name) return -1;
    EnsureStartArrays();
    const int global = IndexInGlobals(name);
    if (global >= 0) return global;
    const int slot = LookupInstance(name);
    if (slot >= 0) return slot;
    const int builtin = Variable_BuiltIn_Find(name);
    if (builtin >= 0) return builtin;
    const int i = g_VarNamesInstance.Count;
    // Unlike Code_Variable_FindAlloc_Slot_From_Name, this does not grow the array: at the start
    // capacity of 8, a ninth new name ends here.
    if (i >= g_VarNamesInstance.Length) {
        // The registries were set up for fewer names than are being declared.
        ZVAssertFailed("i < Length", __FILE__, __LINE__);
        return -1;
    }
    g_VarNamesInstance.pArray[i] = ZVStrDup(name);
    g_VarNamesInstance.Count = i + 1;
    Lookup().Insert(ZVStrDup(name), VARIABLE_SLOT_BASE + i);
    return VARIABLE_SLOT_BASE + i;
}

int Code_Variable_Find(const char* name) {
    if (!name) return -1;
    const int builtin = Variable_BuiltIn_Find(name);
    if (builtin >= 0) return builtin;
    return Variable_FindName(name);
}

int Variable_FindName(const char* name) {
    if (!name) return -1;
    int i = IndexInVarNames(name);
    if (i < 0) i = AppendVarName(name);
    return i < 0 ? -1 : VARIABLE_SLOT_BASE + i;
}

int Variable_FindNameNoAlloc(const char* name) {
    if (!name) return -1;
    const int i = IndexInVarNames(name);
    return i < 0 ? -1 : VARIABLE_SLOT_BASE + i;
}

const char* Variable_GetName(int slot) {
    // The lower bound is tested first, so the subtraction gives an index of 0 or more. A null
    // entry, such as a gap left by Code_Variable_SetVarName, reads as unknown too.
    if (slot < VARIABLE_SLOT_BASE || slot - VARIABLE_SLOT_BASE >= VarNumb) return kUnknownVariable;
    const char* n = VarNames[slot - VARIABLE_SLOT_BASE];
    return n ? n : kUnknownVariable;
}

int New_Code_Variable_Find(const char* name, EVariableType kind) {
    const int builtin = Variable_BuiltIn_Find(name);
    if (builtin >= 0) return builtin;
    switch (kind) {
        case eVarType_Self:
        case eVarType_Global:
        case eVarType_Local:
        case eVarType_Instance:
            return LookupInstance(name);
        // Built-in names were answered above, so eVarType_BuiltIn gets here only with a name that
        // is not one.
        default:
            return -1;
    }
}

int Code_Variable_Find_Slot_From_Local_Name(const char* name) { return LookupInstance(name); }

int Code_Variable_Find_Slot_From_Name(ZVObjectBase*, const char* name) {
    // The lookup is asked before the built-ins, the reverse of New_Code_Variable_Find, so a
    // registered name hides a built-in here.
    const int slot = LookupInstance(name);
    if (slot >= 0) return slot;
    return Variable_BuiltIn_Find(name);
}

int Code_Variable_FindAlloc_Slot_From_Name(ZVObjectBase*, const char* name) {
    if (!name) return -1;
    EnsureStartArrays();
    int slot;
    if (Lookup().Find(name, slot)) return slot;
    const int builtin = Variable_BuiltIn_Find(name);
    if (builtin >= 0) return builtin;
    // The registry's name and the lookup's key are separate copies, so that
    // either can be released on its own.
    char* copy = ZVStrDup(name);
    const int index = g_VarNamesInstance.AddPointer(copy);
    if (index < 0) {
        ZVStrFree(copy);
        return -1;
    }
    Lookup().Insert(ZVStrDup(name), VARIABLE_SLOT_BASE + index);
    return VARIABLE_SLOT_BASE + index;
}

int Code_Variable_Find_Slot_From_Global_Name(const char* name) { return name ? IndexInGlobals(name) : -1; }

// Fills the lookup alone; the slot gets no entry in g_VarNamesInstance.
void InsertToInstanceVarLookup(const char* name, int slot) {
    if (name) Lookup().Insert(ZVStrDup(name), slot);
}

const char* Code_Variable_Find_Name(int, int slot) {
    if (slot < VARIABLE_SLOT_BASE) return Variable_BuiltIn_Find_Name(slot);
    const int n = slot - VARIABLE_SLOT_BASE;
    // The option picks the store that names the slot: VarNames when it is off, the instance names
    // when it is on.
    if (!g_subFunctionsOption) {
        if (n < VarNumb && VarNames[n]) return VarNames[n];
        return kUnknownVariable;
    }
    if (n < g_VarNamesInstance.Count && g_VarNamesInstance.pArray[n])
        return static_cast<const char*>(g_VarNamesInstance.pArray[n]);
    // A slot entered through InsertToInstanceVarLookup may have no array entry, so its name is
    // searched for by value, over the whole table if need be.
    if (g_instanceVarLookup) {
        for (int i = g_instanceVarLookup->GetCapacity() - 1; i >= 0; --i) {
            const auto& e = g_instanceVarLookup->ElementAt(i);
            if (e.hash > 0 && e.v == slot) return e.k;
        }
    }
    return kUnknownVariable;
}

const char* Variable_GetName_Scope(int scope, int slot) {
    if (slot < VARIABLE_SLOT_BASE) return kUnknownVariable;
    return Code_Variable_Find_Name(scope, slot);
}

void FINALIZE_Code_Variable() {}

void Code_Variable_AddGlobalName(const char* name) {
    EnsureStartArrays();
    // A null name still takes an index, so the globals after it keep their declaration positions.
    char* copy = ZVStrDup(name ? name : "");
    if (g_VarNamesGlobal.AddPointer(copy) < 0) ZVStrFree(copy);
}

void Code_Variable_SetVarNames(int count) {
    for (int i = 0; i < VarNumb; ++i) ZVStrFree(VarNames[i]);
    // Dropping to 0 before the resize makes ResizeVarNames null the entries from index 0,
    // overwriting the pointers just freed.
    VarNumb = 0;
    if (count <= 0) return;
    if (ResizeVarNames(count)) VarNumb = count;
}

// Puts separate copies at the same index of VarNames and g_VarNamesInstance, replacing what was
// there. Both are padded with null: on empty lists, index 2 leaves 0 and 1 null. The lookup is not
// updated here.
void Code_Variable_SetVarName(int index, const char* name) {
    if (index < 0 || !name) return;
    EnsureStartArrays();
    if (index >= VarNumb) {
        if (!ResizeVarNames(index + 1)) return;
        VarNumb = index + 1;
    }
    ZVStrFree(VarNames[index]);
    VarNames[index] = ZVStrDup(name);
    cARRAY_OF_POINTERS& names = g_VarNamesInstance;
    while (names.Count <= index)
        if (names.AddPointer(nullptr) < 0) return;
    ZVStrFree(static_cast<const char*>(names.pArray[index]));
    names.pArray[index] = ZVStrDup(name);
}

void Code_Variable_Reset() {
    FreeNames(g_VarNamesGlobal);
    FreeNames(g_VarNamesInstance);
    // Lets the next registration give the arrays their start capacity again.
    s_arraysSized = false;
    s_initialised = false;
    FreeLookup();
    for (int i = 0; i < VarNumb; ++i) ZVStrFree(VarNames[i]);
    MemoryManager::Free(VarNames);
    VarNames = nullptr;
    VarNumb = 0;
}

// Variable name registries: built-in variables keep their ids, every other
// name gets one slot 100,000 + n shared by instances, structs and globals.
#pragma once

#include <cstdint>

#include "runtime/core/support/CHashMap.h"

class ZVObjectBase;

// First slot of the named (non-built-in) variables.
constexpr int32_t VARIABLE_SLOT_BASE = 100000;

// A growable array of pointers; destroying it frees the item array only.
struct cARRAY_OF_POINTERS {
    int32_t Length = 0;  // capacity
    int32_t Count = 0;   // used
    void** pArray = nullptr;

    // Appends, growing to (3 * capacity + 2) / 2 when full; returns the index used.
    int32_t AddPointer(void* p);
    // Frees the item array (not what the items point to) and zeroes the fields.
    void Destroy();
};

// The kinds New_Code_Variable_Find is asked about (the debugger's evaluation).
enum EVariableType : int32_t {
    eVarType_Self = 0,
    eVarType_Global = 1,
    eVarType_Local = 2,
    eVarType_BuiltIn = 3,
    eVarType_Instance = 4,
};

// Name to slot for every non-built-in name; the map owns copies of the names.
extern CHashMap<const char*, int, 3>* g_instanceVarLookup;
// Name of slot 100,000 + i at index i (copies).
extern cARRAY_OF_POINTERS g_VarNamesInstance;
// Names of the declared global variables in declaration order (copies).
extern cARRAY_OF_POINTERS g_VarNamesGlobal;
// The compiled application's variable names: slot 100,000 + i at index i.
extern char** VarNames;
extern int32_t VarNumb;

// Frees both name arrays, gives them the counts as capacities (used 0) and
// makes a new empty name lookup (the third count is not read).
void Code_Variable_Init(int globalCount, int instanceCount, int unused);
// True once Code_Variable_Init ran (the data file has been loaded).
bool Code_Variable_Initialised();
// The slot of a name, registering it when new: a declared global's index, an
// existing slot, a built-in id, or a new 100,000 + n.
int Code_Variable_Find_Set(const char* name, int unused1, int unused2);
// A built-in id, else 100,000 + the index of the name in VarNames (appended when absent).
int Code_Variable_Find(const char* name);
// As Code_Variable_Find without the built-in step.
int Variable_FindName(const char* name);
// 100,000 + the index of the name in VarNames, else -1.
int Variable_FindNameNoAlloc(const char* name);
// The name of a slot from VarNames, or "<unknown variable>".
const char* Variable_GetName(int slot);
// A built-in id, else for kinds 0, 1, 2 and 4 the slot of the name or -1.
int New_Code_Variable_Find(const char* name, EVariableType kind);
// The slot from the name lookup, or -1.
int Code_Variable_Find_Slot_From_Local_Name(const char* name);
// The slot from the name lookup, else the built-in id, else -1.
int Code_Variable_Find_Slot_From_Name(ZVObjectBase* obj, const char* name);
// The slot of a struct member name, registering it when new.
int Code_Variable_FindAlloc_Slot_From_Name(ZVObjectBase* obj, const char* name);
// Changes whenever a name could come to give another slot (the registries or
// the built-in variable table were reset or extended), so that slots kept
// from earlier look-ups can tell they are stale.
extern uint32_t g_variableNamesEpoch;
// The index of a declared global's name, or -1.
int Code_Variable_Find_Slot_From_Global_Name(const char* name);
// Inserts a copy of the name with its slot into the name lookup.
void InsertToInstanceVarLookup(const char* name, int slot);
// The name of a slot (built-in or named); the scope is not used.
const char* Code_Variable_Find_Name(int scope, int slot);
// As Code_Variable_Find_Name, but "<unknown variable>" below 100,000.
const char* Variable_GetName_Scope(int scope, int slot);
void FINALIZE_Code_Variable();

// Binding helpers: appends a declared global variable's name; sizes the flat
// list VarNames; puts a name at index i of VarNames and of the instance names.
void Code_Variable_AddGlobalName(const char* name);
void Code_Variable_SetVarNames(int count);
void Code_Variable_SetVarName(int index, const char* name);

// Frees every registry and returns to the start state (tests, shut-down).
void Code_Variable_Reset();

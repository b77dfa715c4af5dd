// The built-in variable table: 500 records of name, getter, setter and can-set
// flag, with small dense ids; instance entries take the low ids, globals follow.
#pragma once

#include <vector>

#include <cstdint>

#include "runtime/core/support/CHashMap.h"

struct RValue;
class CInstance;

// Getter or setter of a built-in variable: (self, array index, value).
using BuiltinVarFn = bool (*)(CInstance* self, int arrayIndex, RValue* value);

struct RBuiltinVar {
    char* f_name;
    BuiltinVarFn f_getroutine;
    BuiltinVarFn f_setroutine;
    uint8_t f_canset;  // 1 exactly when a setter was given
};

constexpr int MAX_BUILTIN_VARIABLES = 500;

extern RBuiltinVar builtin_variables[MAX_BUILTIN_VARIABLES];
extern int builtin_numb;
// The id of the first global entry (the number of instance entries).
extern int g_nStartGlobalVariables;
// Name to id; its keys are the records' own names.
extern CHashMap<const char*, int, 3>* g_builtinVarLookup;

// Creates the name lookup, clears the table, then registers the instance
// entries and the global entries.
void INITIALIZE_Variable_BuiltIn();
// A module's rows of the table, added with Variable_BuiltIn_Add.
using BuiltinVariableRegistrar = void (*)();
// The registrars INITIALIZE_Variable_BuiltIn runs, each list in order: the
// instance rows first, then (from g_nStartGlobalVariables on) the global rows.
void Variable_BuiltIn_SetRegistrars(std::vector<BuiltinVariableRegistrar> instanceRows,
                                    std::vector<BuiltinVariableRegistrar> globalRows);
// Registers the instance entries (x, y, sprite_index ...).
void InitLocalVariables();
// Marks the start of the global entries and registers them.
void InitGlobalVariables();

// The single way to add an entry; the last argument is accepted and not
// stored. Returns the new id, or -1 when the table is full.
int Variable_BuiltIn_Add(const char* name, BuiltinVarFn getter, BuiltinVarFn setter, bool unused = false);
// The id of a name, or -1.
int Variable_BuiltIn_Find(const char* name);
// The name of an id, or "<unknown built-in variable>".
const char* Variable_BuiltIn_Find_Name(int id);
// Frees every name and empties the table (shut-down and tests).
void Variable_BuiltIn_Clear();

// Writes every registered name to "vnames.txt", "*" after read-only names.
void CreateNameFile();
// The same into a chosen file.
void CreateNameFile(const char* path);

// Fixes the text of working_directory from the game data file's name, once.
void SetWorkingDirectory();
// The working directory text ("" until set, or when the name has no separator).
const char* GetWorkingDirectory();
// A string value of the path ending with a separator.
void CreateDirectoryWithTrailingSlash(RValue* result, const char* path);

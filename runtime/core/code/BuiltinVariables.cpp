// The built-in variable table: registration, lookup and its diagnostics.
#include "runtime/core/code/BuiltinVariables.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "runtime/core/code/VariableRegistry.h"
#include "runtime/core/support/Console.h"
#include "runtime/core/support/Error.h"
#include "runtime/core/support/ProcessFlags.h"
#include "runtime/core/values/RValue.h"
#include "runtime/core/values/String.h"

// Keeps the built-in variables in a fixed array whose index is the variable's id, with a hash map
// from name to id beside it. Registrars are handed over first; initialisation then empties the
// table and runs them, and each one adds its rows through Variable_BuiltIn_Add. The map's keys
// point at the name copies owned by the records, so names and map have to be renewed together. The
// working directory text at the end is separate state, derived once from the game's file name.
RBuiltinVar builtin_variables[MAX_BUILTIN_VARIABLES];
int builtin_numb = 0;
int g_nStartGlobalVariables = 0;
CHashMap<const char*, int, 3>* g_builtinVarLookup = nullptr;

namespace {

constexpr const char* kUnknownBuiltin = "<unknown built-in variable>";

std::vector<BuiltinVariableRegistrar> s_instanceRegistrars;
std::vector<BuiltinVariableRegistrar> s_globalRegistrars;

std::string s_workingDirectory;
bool s_workingDirectorySet = false;

}  // namespace

void INITIALIZE_Variable_BuiltIn() {
    // The old map cannot be kept: ids restart at 0, and its keys are names that later adds will
    // free.
    delete g_builtinVarLookup;
    g_builtinVarLookup = new CHashMap<const char*, int, 3>();
    // Names still held are freed when their record is filled again.
    for (RBuiltinVar& entry : builtin_variables) {
        char* name = entry.f_name;
        entry = RBuiltinVar{name, nullptr, nullptr, 0};
    }
    builtin_numb = 0;
    InitLocalVariables();
    InitGlobalVariables();
}

void Variable_BuiltIn_SetRegistrars(std::vector<BuiltinVariableRegistrar> instanceRows,
                                    std::vector<BuiltinVariableRegistrar> globalRows) {
    // Takes effect at the next INITIALIZE_Variable_BuiltIn; the lists stay stored, so a repeated
    // initialisation runs them again.
    s_instanceRegistrars = std::move(instanceRows);
    s_globalRegistrars = std::move(globalRows);
}

// The instance rows and the global rows are registered by the modules that
// own their getters and setters, in the order of their tables.
void InitLocalVariables() {
    for (BuiltinVariableRegistrar add : s_instanceRegistrars) add();
}

void InitGlobalVariables() {
    // Must be read after the instance rows and before the first global one: with 120 instance rows
    // they hold ids 0 to 119 and this becomes 120.
    g_nStartGlobalVariables = builtin_numb;
    for (BuiltinVariableRegistrar add : s_globalRegistrars) add();
}

int Variable_BuiltIn_Add(const char* name, BuiltinVarFn getter, BuiltinVarFn setter, bool) {
    ++g_variableNamesEpoch;
    // Valid ids run from 0 to 499, so a further add is reported and refused with the table
    // unchanged.
    if (builtin_numb >= MAX_BUILTIN_VARIABLES) {
        const char* text = "INTERNAL ERROR: Adding too many variables";
        if (Error_GetReportHooks().showMessage)
            Error_GetReportHooks().showMessage(text);
        else
            std::fprintf(stderr, "%s\n", text);
        return -1;
    }
    if (!name) return -1;
    RBuiltinVar& entry = builtin_variables[builtin_numb];
    if (entry.f_name) ZVStrFree(entry.f_name);
    // The record owns this copy, so the caller's text may go away; the map key below must be the
    // copy, not the argument.
    entry.f_name = ZVStrDup(name);
    entry.f_getroutine = getter;
    entry.f_setroutine = setter;
    entry.f_canset = setter != nullptr ? 1 : 0;
    // Covers an add made when no map exists, as after Variable_BuiltIn_Clear.
    if (!g_builtinVarLookup) g_builtinVarLookup = new CHashMap<const char*, int, 3>();
    g_builtinVarLookup->Insert(entry.f_name, builtin_numb);
    return builtin_numb++;
}

int Variable_BuiltIn_Find(const char* name) {
    if (!name || !g_builtinVarLookup) return -1;
    int id;
    // id is read only when Find succeeds, since it is not initialised.
    return g_builtinVarLookup->Find(name, id) ? id : -1;
}

const char* Variable_BuiltIn_Find_Name(int id) {
    if (id < 0 || id >= builtin_numb || !builtin_variables[id].f_name) return kUnknownBuiltin;
    return builtin_variables[id].f_name;
}

void Variable_BuiltIn_Clear() {
    ++g_variableNamesEpoch;
    for (RBuiltinVar& entry : builtin_variables) {
        if (entry.f_name) ZVStrFree(entry.f_name);
        entry = RBuiltinVar{nullptr, nullptr, nullptr, 0};
    }
    builtin_numb = 0;
    g_nStartGlobalVariables = 0;
    delete g_builtinVarLookup;
    g_builtinVarLookup = nullptr;
}

void CreateNameFile() { CreateNameFile("vnames.txt"); }

void CreateNameFile(const char* path) {
    FILE* f = std::fopen(path, "wt");
    if (!f) return;
    for (int i = 0; i < builtin_numb; ++i) {
        const RBuiltinVar& entry = builtin_variables[i];
        if (!entry.f_name) {
            std::fclose(f);
            ZVAssertFailed("builtin_variables[i].f_name != NULL", __FILE__, __LINE__);
            return;
        }
        std::fprintf(f, entry.f_canset == 1 ? "%s\n" : "%s*\n", entry.f_name);
    }
    std::fclose(f);
}

void SetWorkingDirectory() {
    if (s_workingDirectorySet) return;
    // Set before the name is examined, so the first call is final even if it finds no name or no
    // separator.
    s_workingDirectorySet = true;
    const char* name = g_pGameName ? g_pGameName : "";
    const char* sep = std::strrchr(name, '/');
    // A backslash counts only when the name has no slash at all.
    if (!sep) sep = std::strrchr(name, '\\');
    if (!sep) {
        s_workingDirectory.clear();
        return;
    }
    // The separator is kept: for "assets/game.dat" it sits at index 6, so 7 characters give
    // "assets/".
    s_workingDirectory.assign(name, size_t(sep - name) + 1);
    const std::string hashes(73, '#');
    init_csol.Output("%s\n", hashes.c_str());
    init_csol.Output("####!!!!$$$$$$ pwd - %s\n", s_workingDirectory.c_str());
    init_csol.Output("%s\n", hashes.c_str());
}

const char* GetWorkingDirectory() { return s_workingDirectory.c_str(); }

// A null path counts as empty; "data" becomes "data/", while a path already ending in either
// separator is unchanged.
void CreateDirectoryWithTrailingSlash(RValue* result, const char* path) {
    std::string text = path ? path : "";
    // An empty path (a data file name without any folder) stays empty rather
    // than turning into the file system's root.
    if (!text.empty() && text.back() != '/' && text.back() != '\\') text += '/';
    ZVCreateString(result, text.c_str());
}

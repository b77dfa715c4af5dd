// The built-in variable table.
#include "runtime/core/BuiltinVariables.h"

#include <cstring>
#include <string>
#include <unordered_map>

#include "runtime/core/MemoryManager.h"

// Registers native accessor pairs under unique names and resolves names to ids and back. An id is
// the entry's index in a fixed array, while a hash map gives the reverse lookup; both change
// together, so ids run densely from 0 to builtin_numb - 1.
int builtin_numb = 0;

namespace {

constexpr int kMaxBuiltins = 500;
RBuiltinVar builtin_variables[kMaxBuiltins];
std::unordered_map<std::string, int> g_builtinVarLookup;

}  // namespace

int Variable_BuiltIn_Add(const char* name, BuiltinVarFn getter, BuiltinVarFn setter) {
    if (!name || builtin_numb >= kMaxBuiltins || g_builtinVarLookup.count(name)) return -1;
    // The table keeps its own copy, terminator included, so the caller's buffer need not outlive
    // the call; Variable_BuiltIn_Clear frees it.
    const size_t n = std::strlen(name) + 1;
    char* copy = static_cast<char*>(MemoryManager::Alloc(n, __FILE__, __LINE__, false));
    std::memcpy(copy, name, n);
    RBuiltinVar& v = builtin_variables[builtin_numb];
    v.f_name = copy;
    v.getter = getter;
    v.setter = setter;
    v.canSet = setter ? 1 : 0;
    g_builtinVarLookup[name] = builtin_numb;
    return builtin_numb++;
}

int Variable_BuiltIn_Find(const char* name) {
    if (!name) return -1;
    auto it = g_builtinVarLookup.find(name);
    return it == g_builtinVarLookup.end() ? -1 : it->second;
}

const char* Variable_BuiltIn_Find_Name(int id) {
    if (id < 0 || id >= builtin_numb) return nullptr;
    return builtin_variables[id].f_name;
}

void Variable_BuiltIn_Clear() {
    for (int i = 0; i < builtin_numb; ++i) {
        MemoryManager::Free(const_cast<char*>(builtin_variables[i].f_name));
        builtin_variables[i] = RBuiltinVar();
    }
    // Ids restart at 0, so those handed out earlier no longer hold.
    builtin_numb = 0;
    g_builtinVarLookup.clear();
}

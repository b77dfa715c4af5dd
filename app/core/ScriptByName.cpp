/*
 * Resolves a script name by scanning the compiled code table afresh on each call; both public
 * functions share that one lookup.
 */
#include "app/core/ScriptByName.h"

#include <string>

#include "app/core/Calls.h"
#include "app/core/Scripts.h"
#include "app/core/TovarinApp.h"

namespace tovarin::rt {

namespace {

ScriptFn Find(const char* name) {
    const std::string wanted = std::string("ktl_Script_") + name;
    int count = 0;
    const CompiledCodeEntry* table = Tovarin_CodeTable(&count);
    // The null test must come first, since comparing a std::string with a null pointer is
    // undefined.
    for (int i = 0; i < count; ++i)
        if (table[i].name && wanted == table[i].name) return table[i].function;
    return nullptr;
}

}  // namespace

bool ScriptBuilt(const char* name) { return Find(name) != nullptr; }

ZVRValue RunScriptByName(const char* name, CInstance* self, std::initializer_list<ZVRValue> args) {
    if (ScriptFn script = Find(name)) return RunScript(script, self, args);
    // The message script is called directly, not by name, so a failed lookup cannot recurse.
    RunScript(ktl_Script_sc_show_debug_message, self, {Text(std::string("not built yet: ") + name)});
    return ZVRValue{};
}

}  // namespace tovarin::rt

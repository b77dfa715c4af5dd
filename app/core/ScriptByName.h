// Scripts of subsystems that may not be built yet, called by their script
// name through the compiled code table: a script that is there runs as if
// called directly; one that is not is skipped (traced in debug mode), so a
// caller needs no change once the script lands.
#pragma once

#include <initializer_list>

#include "runtime/core/values/ZVRValue.h"

class CInstance;

namespace tovarin::rt {

// True when the code table holds the script's routine (`ktl_Script_<name>`).
bool ScriptBuilt(const char* name);

// Runs the script with the instance as self and other and hands back its
// result; undefined when the script is not built.
ZVRValue RunScriptByName(const char* name, CInstance* self, std::initializer_list<ZVRValue> args = {});

}  // namespace tovarin::rt

// The argument array outside any call: sixteen unset slots.
#include "runtime/core/code/ScriptArguments.h"

namespace {
RValue s_argumentSlots[MAX_ARGUMENTS];
}  // namespace

RValue* Argument = s_argumentSlots;
int g_ArgumentCount = 0;

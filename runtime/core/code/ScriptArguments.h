// The running script's argument array and count: set by each call (scripts,
// the interpreter's frames) and restored when it returns.
#pragma once

#include "runtime/core/values/RValue.h"

constexpr int MAX_ARGUMENTS = 16;
extern RValue* Argument;
extern int g_ArgumentCount;

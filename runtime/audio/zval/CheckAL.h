// The engine's check after each call into the sound core: the core's error
// is read and cleared, and logged with the action and where the call was.
#pragma once

#include "runtime/audio/core/Errors.h"

#define ZVAL_CHECK_AL(action) __CheckAL(action, __FILE__, __func__, __LINE__)

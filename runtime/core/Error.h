// Runtime errors and warnings: the one path through which every runtime error
// is reported (ZVError) and the warning printer (ZVWarning).
#pragma once

#include <cstdint>

#include "runtime/core/Exception.h"

// Errors are only noted, not reported, while this is set.
extern uint8_t g_fSuppressErrors;
// An error was noted while errors were suppressed.
extern uint8_t Code_Error_Occured;

// Reports a runtime error. In running code this raises a ZVKTLException and
// does not return; while errors are suppressed it only notes the error.
void ZVError(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The same for callers that pass a finished text.
void ZVErrorC(const char* text);
// Prints "Warning! - %s(%d) : %s\n" on the release console.
void ZVWarning(const char* format, ...) __attribute__((format(printf, 1, 2)));

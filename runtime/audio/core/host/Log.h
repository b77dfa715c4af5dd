// The engine's log: every engine thread formats its line through
// zval::log::_prelog, which hands it to the host's log function (installed by
// ZVAL_SetLogFunctions). With none installed nothing is logged.
#pragma once

#include "runtime/audio/core/host/HostTables.h"

namespace zval::log {

// Levels the engine logs at.
constexpr int kUnsupported = 1;  // a query the engine does not support
constexpr int kError = 2;        // "Error: ..." and the sound core's error reports
constexpr int kWarning = 3;      // "Warning: ..."
constexpr int kNote = 4;         // decoding notes, channel count changes
constexpr int kDebug = 5;        // debug notes

// A formatted line is cut to this many characters (the buffer holds one more).
constexpr int kMaxLineLength = 1023;

extern void (*_log)(int level, const char* text);

// Copies the table into the holder without checks (null table: no logging).
void init(const zval_log_fns_t* fns);

void _prelog(int level, const char* format, ...) __attribute__((format(printf, 2, 3)));

}  // namespace zval::log

// The runtime's host functions for the audio engine: its memory from the
// memory manager, files of the save area and the bundle (nothing else), its log lines on the
// runtime's console, and the runtime's recursive Mutex and CThread. The
// engine calls them from its own threads too, so each one is thread-safe.
#pragma once

#include "runtime/audio/core/host/HostTables.h"
#include "runtime/audio/zval/Result.h"

// The file table handed to the engine.
zval_fs_fns_t Audio_GetFilesystemFunctions();
// Hands all five tables to the engine, each result through the policy;
// the first failure is returned (0 when every table was taken).
zval_result_t Audio_InstallHostFunctions();
// While on, the engine's error and warning lines go to the debug console as
// plain lines (the engine's start, whose device fallback is expected on a
// machine without a sound card).
void Audio_LogAsStartUpLines(bool on);
// Tests: replaces how the thread table starts its CThread (null restores).
void Audio_SetThreadStarter(bool (*start)(void* thread, void* (*function)(void*), void* record));

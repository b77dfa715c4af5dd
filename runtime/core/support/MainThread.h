// The main-thread marker: the thread that starts the runtime marks itself, and
// code that must run only there can ask or complain.
#pragma once

#include <cstdint>

extern thread_local uint32_t g_isMainThread;
void SetMainThread();
bool IsMainThread();
// Logs a thread-safety error naming `context` when called off the main thread.
void ErrorIfNotMainThread(const char* context);

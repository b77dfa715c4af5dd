// The main-thread marker: the thread that starts the runtime marks itself, and
// code that must run only there can ask or complain.
#pragma once

#include <cstdint>

// The marker's value on the main thread; every other thread reads 0.
constexpr uint32_t kMainThreadMark = 0x1337C0DE;
// Constant-initialised, so that other units read it directly, without a call
// to its thread's initialiser: the question is asked on every hot path.
extern thread_local constinit uint32_t g_isMainThread;
void SetMainThread();
inline bool IsMainThread() { return g_isMainThread == kMainThreadMark; }
// Logs a thread-safety error naming `context` when called off the main thread.
void ErrorIfNotMainThread(const char* context);

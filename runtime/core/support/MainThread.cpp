// The main-thread marker.
#include "runtime/core/support/Console.h"
#include "runtime/run/startup/Startup.h"

thread_local uint32_t g_isMainThread = 0;

void SetMainThread() { g_isMainThread = 0x1337C0DE; }
bool IsMainThread() { return g_isMainThread == 0x1337C0DE; }
void ErrorIfNotMainThread(const char* context) {
    if (!IsMainThread())
        dbg_csol.Output("THREAD SAFETY ERROR, this code can only be executed on the main thread:\n%s\n",
                        context ? context : "");
}

// The context stack.
#include "runtime/core/code/ContextStack.h"

#include "runtime/core/memory/MemoryManager.h"

ZVObjectBase** g_ContextStack = nullptr;
int32_t g_ContextStackTop = 0;
int32_t g_ContextStackMax = 0;

bool GrowAndPushContextStack(ZVObjectBase* obj) {
    const int32_t grown = g_ContextStackMax == 0 ? 1 : g_ContextStackMax * 2;
    // A failed growth gives null and leaves the stack where it was (SetLength
    // would keep the old pointer, which could not tell a failure from a
    // growth: the count would double over the old block).
    void* p = MemoryManager::ReAlloc(g_ContextStack, sizeof(ZVObjectBase*) * static_cast<size_t>(grown), __FILE__,
                                     __LINE__, true);
    if (p == nullptr) return false;
    g_ContextStack = static_cast<ZVObjectBase**>(p);
    g_ContextStackMax = grown;
    g_ContextStack[g_ContextStackTop++] = obj;
    return true;
}

// The context stack.
#include "runtime/core/code/ContextStack.h"

#include "runtime/core/memory/MemoryManager.h"

ZVObjectBase** g_ContextStack = nullptr;
int32_t g_ContextStackTop = 0;
int32_t g_ContextStackMax = 0;

bool GrowAndPushContextStack(ZVObjectBase* obj) {
    const int32_t grown = g_ContextStackMax == 0 ? 1 : g_ContextStackMax * 2;
    void* p = g_ContextStack;
    MemoryManager::SetLength(&p, sizeof(ZVObjectBase*) * static_cast<size_t>(grown), __FILE__, __LINE__);
    if (p == nullptr) return false;
    g_ContextStack = static_cast<ZVObjectBase**>(p);
    g_ContextStackMax = grown;
    g_ContextStack[g_ContextStackTop++] = obj;
    return true;
}

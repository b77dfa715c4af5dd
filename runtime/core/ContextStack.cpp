// The context stack.
#include "runtime/core/ContextStack.h"

#include "runtime/core/GarbageCollector.h"
#include "runtime/core/MemoryManager.h"

// Keeps a growable array of object pointers, with Top counting the used slots and Max the
// allocated ones.
ZVObjectBase** g_ContextStack = nullptr;
int32_t g_ContextStackTop = 0;
int32_t g_ContextStackMax = 0;

void PushContextStack(ZVObjectBase* obj) {
    if (!g_fGarbageCollection) return;
    if (g_ContextStackTop >= g_ContextStackMax) {
        // Capacity runs 1, 2, 4, 8; Max changes only once the new block is known to exist.
        const int32_t grown = g_ContextStackMax == 0 ? 1 : g_ContextStackMax * 2;
        void* p = g_ContextStack;
        MemoryManager::SetLength(&p, sizeof(ZVObjectBase*) * static_cast<size_t>(grown), __FILE__, __LINE__);
        if (p == nullptr) return;
        g_ContextStack = static_cast<ZVObjectBase**>(p);
        g_ContextStackMax = grown;
    }
    g_ContextStack[g_ContextStackTop++] = obj;
}

void PopContextStack(int n) {
    g_ContextStackTop -= n;
    // Pushes are skipped while collection is off but pops are not, so surplus pops must stop at
    // empty.
    if (g_ContextStackTop < 0) g_ContextStackTop = 0;
}

ZVObjectBase* GetContextStackTop() { return g_ContextStackTop > 0 ? g_ContextStack[g_ContextStackTop - 1] : nullptr; }

// The per-frame string arena.
#include "runtime/core/values/StringNursery.h"

#include "runtime/core/memory/Locks.h"
#include "runtime/core/memory/MemoryManager.h"

char* g_pStringNursery = nullptr;
size_t g_nStringNurserySize = 0;
size_t g_nStringNurseryTargetSize = 0;
char* g_pCurrStringNursery = nullptr;
size_t g_nStringNurseryFree = 0;
char* g_pStringNurseryLastAlloc = nullptr;
char* g_pStringNurseryTemp = nullptr;

namespace {

// Created on first use by whichever arena operation runs first.
Mutex& NurseryMutex() {
    static Mutex* m = new Mutex("NurseryMutex");
    return *m;
}

}  // namespace

NurseryLocker::NurseryLocker() { NurseryMutex().Lock(); }
NurseryLocker::~NurseryLocker() { NurseryMutex().Unlock(); }

void* NurseryAlloc(size_t n) {
    NurseryLocker lock;
    if (g_nStringNurseryFree < n) {
        // Spill into an overflow block sized for half as much again, so a
        // frame's temporary text settles in the main block after the next reset.
        size_t target = g_nStringNurseryTargetSize * 3 / 2;
        if (target < n) target = n * 3 / 2;
        char* block = static_cast<char*>(MemoryManager::Alloc(target + 8, __FILE__, __LINE__, true));
        // No block: null, the arena as it was (the failure is already reported).
        if (!block) return nullptr;
        g_nStringNurseryTargetSize = target;
        *reinterpret_cast<char**>(block) = g_pStringNurseryTemp;
        g_pStringNurseryTemp = block;
        g_pCurrStringNursery = block + 8;
        g_nStringNurseryFree = g_nStringNurseryTargetSize;
    }
    char* p = g_pCurrStringNursery;
    g_pStringNurseryLastAlloc = p;
    g_pCurrStringNursery += n;
    g_nStringNurseryFree -= n;
    return p;
}

void NurseryFree(void* p) {
    NurseryLocker lock;
    if (p == nullptr || p != g_pStringNurseryLastAlloc) return;
    char* c = static_cast<char*>(p);
    g_nStringNurseryFree += static_cast<size_t>(g_pCurrStringNursery - c);
    g_pCurrStringNursery = c;
    g_pStringNurseryLastAlloc = nullptr;
}

void NurseryReset() {
    NurseryLocker lock;
    while (g_pStringNurseryTemp != nullptr) {
        char* next = *reinterpret_cast<char**>(g_pStringNurseryTemp);
        MemoryManager::Free(g_pStringNurseryTemp);
        g_pStringNurseryTemp = next;
    }
    if (g_nStringNurseryTargetSize != g_nStringNurserySize) {
        // A block that cannot be resized is kept at its size; the next reset
        // tries again.
        void* block = MemoryManager::ReAlloc(g_pStringNursery, g_nStringNurseryTargetSize, __FILE__, __LINE__, true);
        if (block || g_nStringNurseryTargetSize == 0) {
            g_pStringNursery = static_cast<char*>(block);
            g_nStringNurserySize = g_nStringNurseryTargetSize;
        }
    }
    g_pCurrStringNursery = g_pStringNursery;
    g_nStringNurseryFree = g_nStringNurserySize;
    g_pStringNurseryLastAlloc = nullptr;
}

void NurseryCheck() { NurseryLocker lock; }

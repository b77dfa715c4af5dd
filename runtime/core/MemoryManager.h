// The runtime's single allocator: every runtime allocation names its caller's
// source file and line.
#pragma once

#include <cstddef>

class MemoryManager {
public:
    static void Init();
    // Size 0 gives null. `clear` zeroes the block.
    static void* Alloc(size_t size, const char* file, int line, bool clear);
    static void* _Alloc(size_t size, const char* file, int line, bool clear);
    // Null is ignored. With `locked` true the caller already holds the stripe lock.
    static void Free(void* p, bool locked = false);
    static void* ReAlloc(void* p, size_t size, const char* file, int line, bool clear);
    // Replaces *p by ReAlloc(*p, size, ..., clear = true).
    static void SetLength(void** p, size_t size, const char* file, int line);
    static void* AllocAligned(size_t size, size_t alignment, const char* file, int line, bool clear);
    static bool IsAllocated(void* p);
    static void Memory_Tick();
};

#define ZV_ALLOC(size) MemoryManager::Alloc((size), __FILE__, __LINE__, false)
#define ZV_ALLOC_CLEAR(size) MemoryManager::Alloc((size), __FILE__, __LINE__, true)
#define ZV_REALLOC(p, size) MemoryManager::ReAlloc((p), (size), __FILE__, __LINE__, false)
#define ZV_FREE(p) MemoryManager::Free((p), false)

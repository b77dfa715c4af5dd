// The runtime's single allocator.
// Interim form: the system allocator behind the manager's interface, so that
// callers are written against it while the pools are built.
#include "runtime/core/MemoryManager.h"

#include <cstdlib>
#include <cstring>
#include <malloc.h>

// Serves the runtime's allocations straight from the C library heap, with optional clearing. Alloc
// and ReAlloc meet in SetLength, which resizes a block through the caller's own pointer.
void MemoryManager::Init() {}

void* MemoryManager::_Alloc(size_t size, const char*, int, bool clear) {
    return clear ? std::calloc(1, size) : std::malloc(size);
}

void* MemoryManager::Alloc(size_t size, const char* file, int line, bool clear) {
    if (size == 0) return nullptr;
    return _Alloc(size, file, line, clear);
}

void MemoryManager::Free(void* p, bool) { std::free(p); }

void* MemoryManager::ReAlloc(void* p, size_t size, const char* file, int line, bool clear) {
    if (!p) return Alloc(size, file, line, clear);
    const size_t old = malloc_usable_size(p);
    void* q = std::realloc(p, size);
    if (q && clear && size > old) std::memset(static_cast<char*>(q) + old, 0, size - old);
    return q;
}

void MemoryManager::SetLength(void** p, size_t size, const char* file, int line) {
    void* q = ReAlloc(*p, size, file, line, true);
    // Null with a nonzero size means the resize failed and the old block is still valid, so *p
    // keeps it.
    if (q || size == 0) *p = q;
}

void* MemoryManager::AllocAligned(size_t size, size_t alignment, const char*, int, bool clear) {
    // The size is rounded up to a multiple of the alignment, as aligned_alloc expects: 100 bytes
    // at alignment 64 become 128.
    void* p = std::aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment);
    if (p && clear) std::memset(p, 0, size);
    return p;
}

bool MemoryManager::IsAllocated(void*) { return false; }

void MemoryManager::Memory_Tick() {}

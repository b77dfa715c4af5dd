// The program's global operator new and delete, routed through the runtime's
// memory manager (zeroed memory). Built only with KESTOVA_OWN_ALLOCATOR; the
// build forces this object into every program that links the runtime.
#if defined(KESTOVA_OWN_ALLOCATOR) && KESTOVA_OWN_ALLOCATOR

#include <new>

#include "runtime/core/memory/MemoryBucket.h"
#include "runtime/core/memory/MemoryManager.h"

// Referenced by the build (linker option --undefined) so that this object is
// always taken from the library, whatever else the program uses.
extern "C" const int kestova_own_allocator_linked = 1;

namespace {

// A zero-byte request still gets a unique block, as C++ requires.
inline size_t AtLeastOne(size_t size) { return size == 0 ? 1 : size; }

// A failure is reported like every other allocation failure; the report's
// own error is then set aside, since C++ callers expect std::bad_alloc or null.
void ReportQuietly(size_t size) noexcept {
    try {
        MemoryManager::ReportAllocationFailure(size);
    } catch (...) {
    }
}

// The manager's allocation entered directly (MemoryManager::_Alloc only forwards to it).
void* NewBlock(size_t size, int line) {
    if (void* p = bucketAllocOrLarge(AtLeastOne(size), true, __FILE__, line)) return p;
    ReportQuietly(size);
    throw std::bad_alloc();
}

void* NewBlockOrNull(size_t size, int line) noexcept {
    if (void* p = bucketAllocOrLarge(AtLeastOne(size), true, __FILE__, line)) return p;
    ReportQuietly(size);
    return nullptr;
}

void* NewAligned(size_t size, std::align_val_t alignment, int line) {
    if (void* p = MemoryManager::_AllocAligned(AtLeastOne(size), static_cast<size_t>(alignment), __FILE__, line, true))
        return p;
    ReportQuietly(size);
    throw std::bad_alloc();
}

void* NewAlignedOrNull(size_t size, std::align_val_t alignment, int line) noexcept {
    if (void* p = MemoryManager::_AllocAligned(AtLeastOne(size), static_cast<size_t>(alignment), __FILE__, line, true))
        return p;
    ReportQuietly(size);
    return nullptr;
}

// MemoryManager::Free, entered directly.
inline void Release(void* p) noexcept {
    if (p) bucketFreeOrLarge(p, false);
}

}  // namespace

void* operator new(size_t size) { return NewBlock(size, 1246); }
void* operator new[](size_t size) { return NewBlock(size, 1252); }
void* operator new(size_t size, const std::nothrow_t&) noexcept { return NewBlockOrNull(size, 1272); }
void* operator new[](size_t size, const std::nothrow_t&) noexcept { return NewBlockOrNull(size, 1278); }
void* operator new(size_t size, std::align_val_t a) { return NewAligned(size, a, 1246); }
void* operator new[](size_t size, std::align_val_t a) { return NewAligned(size, a, 1252); }
void* operator new(size_t size, std::align_val_t a, const std::nothrow_t&) noexcept {
    return NewAlignedOrNull(size, a, 1272);
}
void* operator new[](size_t size, std::align_val_t a, const std::nothrow_t&) noexcept {
    return NewAlignedOrNull(size, a, 1278);
}

void operator delete(void* p) noexcept { Release(p); }
void operator delete[](void* p) noexcept { Release(p); }
void operator delete(void* p, size_t) noexcept { Release(p); }
void operator delete[](void* p, size_t) noexcept { Release(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { Release(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { Release(p); }
void operator delete(void* p, std::align_val_t) noexcept { Release(p); }
void operator delete[](void* p, std::align_val_t) noexcept { Release(p); }
void operator delete(void* p, size_t, std::align_val_t) noexcept { Release(p); }
void operator delete[](void* p, size_t, std::align_val_t) noexcept { Release(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { Release(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { Release(p); }

#endif

// The runtime's single allocator: every runtime allocation names its caller's
// source file and line.
#pragma once

#include <cstddef>
#include <cstdint>

// Called by DumpMemory with (user data, figure name, value) for each non-zero figure.
using MemoryDumpCallback = void (*)(void* user, const char* name, int64_t value);

// The system allocator under the manager. Tests replace it to inject failures.
struct MemorySystemAllocator {
    void* (*allocate)(size_t size);
    void (*release)(void* p);
};

// Names what is running (the running event's object) for the tag of a large
// block; null when nothing is.
using MemoryTagSource = const char* (*)();

class MemoryManager {
public:
    static void Init();
    // Size 0 gives null. `clear` zeroes the block. A failure prints the memory
    // report and raises "Memory allocation failed: ..." (null when it returns).
    static void* Alloc(size_t size, const char* file, int line, bool clear);
    // The routing alone: a pool block or a large block, null on failure.
    static void* _Alloc(size_t size, const char* file, int line, bool clear);
    // Null is ignored. With `locked` true the caller already holds the stripe lock.
    static void Free(void* p, bool locked = false);
    // Resizes a block, keeping its bytes (and zeroing the new ones with `clear`).
    // The block stays in place when the new size is served by the same pool,
    // and a large block is resized by the system allocator when it is the
    // default one; otherwise it moves. On failure the old block stays valid and
    // null is returned.
    static void* ReAlloc(void* p, size_t size, const char* file, int line, bool clear);
    // The bytes a block can hold: its pool's block size, or a large block's
    // size; 0 for null and for memory that is not a block of this manager.
    static size_t UsableSize(const void* p);
    // Replaces *p by ReAlloc(*p, size, ..., clear = true); on failure *p is kept.
    static void SetLength(void** p, size_t size, const char* file, int line);
    // Resizes `block` to `count` (> 0) elements, the new ones zeroed. False on
    // failure, `block` left as it was: a table grows its count only on true
    // (SetLength keeps the old pointer, so a failure reads as a growth).
    template <typename T>
    static bool Resize(T*& block, size_t count, const char* file, int line) {
        void* p = ReAlloc(block, sizeof(T) * count, file, line, true);
        if (!p) return false;
        block = static_cast<T*>(p);
        return true;
    }
    // Released with Free. `alignment` must be a power of two (else null).
    static void* AllocAligned(size_t size, size_t alignment, const char* file, int line, bool clear);
    // The same without the failure report.
    static void* _AllocAligned(size_t size, size_t alignment, const char* file, int line, bool clear);
    // Prints the memory report and raises "Memory allocation failed: Attempting
    // to allocate %llu bytes\n"; returns null when the error returns.
    static void* ReportAllocationFailure(size_t size);
    // True for a large block or an aligned block over one; false for null and pool blocks.
    static bool IsAllocated(void* p);
    static void Memory_Tick();
    // The memory report: "totalUsed", "free" and "peakUsage".
    static void DumpMemory(MemoryDumpCallback callback, void* user, bool quiet);
    static void CheckMemory() {}
    static void Quit() {}
    static int GetStackTrace() { return 0; }

    // Replaces the system allocator (null restores malloc/free). Blocks must be
    // released through the allocator that made them.
    // Installs the source of the object name large blocks are tagged with.
    static void SetTagSource(MemoryTagSource source);
    static void SetSystemAllocator(const MemorySystemAllocator* allocator);

    // Large blocks only (pool pages count, pool blocks do not).
    static uint64_t m_Total;
    static uint64_t m_Peak;
    static int64_t m_InUse;
    static int32_t m_StandardCount;
    static uint64_t m_StandardSize;
};

// The 64 bytes in front of every large block.
struct MemoryBlockHeader {
    uint64_t size;           // full requested size
    const char* file;        // caller's source file
    const char* objectName;  // object whose event was running, or null
    uint32_t sizeLow;        // requested size, low 32 bits
    uint32_t magic1;         // 0xDEADC0DE
    uint32_t magic2;         // 0xBAADB00B
    int32_t line;            // caller's line
    int32_t frame;           // frame number at allocation
    uint32_t dirtyPages;     // mapped block: 4 KB pages from the header on that may have been written
    uint64_t zero;
    uint64_t mapped;  // bytes mapped from the kernel for the block, 0 when the system allocator made it
};
static_assert(sizeof(MemoryBlockHeader) == 64, "the large-block header is 64 bytes");

constexpr uint32_t kMemoryMagic1 = 0xDEADC0DE;
constexpr uint32_t kMemoryMagic2 = 0xBAADB00B;
constexpr uint32_t kAlignedTag = 0x1234ABCD;

extern int64_t g_FrameCounter;
extern bool g_MemoryInitialised;

// The allocator handed to the JSON library.
extern "C" {
void* zv_malloc(size_t size);
void* zv_calloc(size_t count, size_t size);
void* zv_realloc(void* p, size_t size);
void zv_free(void* p);
char* zv_strdup(const char* text);
}

#define ZV_ALLOC(size) MemoryManager::Alloc((size), __FILE__, __LINE__, false)
#define ZV_ALLOC_CLEAR(size) MemoryManager::Alloc((size), __FILE__, __LINE__, true)
#define ZV_REALLOC(p, size) MemoryManager::ReAlloc((p), (size), __FILE__, __LINE__, false)
#define ZV_FREE(p) MemoryManager::Free((p), false)

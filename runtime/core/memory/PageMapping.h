// Memory taken straight from the kernel. A fresh mapping reads as zero until
// it is written, so what comes from here needs no clearing; mappings of a
// huge page or more start on a huge-page boundary and ask for huge pages,
// so that filling them costs one fault per 2 MB instead of one per 4 KB.
#pragma once

#include <sys/mman.h>

#include <cstddef>
#include <cstdint>

#include "runtime/core/memory/Locks.h"

constexpr size_t kMapPage = 4096;
constexpr size_t kMapHugePage = size_t(2) << 20;
// The advice that rebuilds a range's small pages into huge ones (Linux 6.1;
// older C libraries do not name it).
#ifdef MADV_COLLAPSE
inline constexpr int kCollapseToHugePages = MADV_COLLAPSE;
#else
inline constexpr int kCollapseToHugePages = 25;
#endif

// Whether the pools' pages and large blocks are mapped from the kernel. Under
// the address sanitizer they come from its allocator instead, as before
// mappings were used: it checks their bounds, and its leak check finds
// pointers only in memory it handed out (a pointer held only in a mapped
// page would make whatever it points to read as leaked).
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kMapFromKernel = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kMapFromKernel = false;
#else
inline constexpr bool kMapFromKernel = true;
#endif
#else
inline constexpr bool kMapFromKernel = true;
#endif

inline size_t MapRoundUp(size_t bytes, size_t unit) { return (bytes + unit - 1) & ~(unit - 1); }

// A zeroed read-write mapping of `bytes` (a multiple of kMapPage); null on failure.
void* MapFresh(size_t bytes);
// Resizes a mapping made by MapFresh; the bytes it gains read as zero. Null on
// failure, the old mapping then being unchanged.
void* RemapFresh(void* p, size_t oldBytes, size_t newBytes);
void Unmap(void* p, size_t bytes);

// Bytes currently mapped by MapFresh/RemapFresh (less those unmapped).
size_t MappedBytes();

// A range of address space reserved once, from which pages are carved front
// to back and never returned. Each 4 KB of the range records the tag of the
// page lying there (0: none), so finding what holds an address is one
// subtraction and one load, without a lock. The memory is committed as it is
// carved; beyond its first 16 MB it asks for huge pages (see PreferHugePages).
class PageArena {
public:
    constexpr PageArena() noexcept = default;
    PageArena(const PageArena&) = delete;
    PageArena& operator=(const PageArena&) = delete;

    // Reserves `bytes` of address space (rounded up to huge pages) on the
    // first Carve; 0 keeps the default. Must be called before that.
    void SetReserve(size_t bytes) { m_reserveWanted = bytes; }
    // Asks for huge pages from the range's first byte on, for a program that
    // will use its pools heavily at once (a start): what is committed already
    // is rebuilt into huge pages where the kernel can.
    void PreferHugePages();

    // A zeroed page of `bytes` starting on a 4 KB boundary, tagged `tag`
    // (1-255); null when the arena could not be reserved or is full.
    void* Carve(size_t bytes, uint8_t tag);

    // The tag of the page holding `p`, 0 when p lies in no carved page.
    uint8_t TagOf(const void* p) const {
        const uintptr_t base = __atomic_load_n(&m_base, __ATOMIC_ACQUIRE);
        const uintptr_t offset = reinterpret_cast<uintptr_t>(p) - base;
        if (base == 0 || offset >= m_reserved) return 0;
        return __atomic_load_n(&m_tags[offset / kMapPage], __ATOMIC_ACQUIRE);
    }

    // The reserved range's first address and size; both 0 until the first
    // Carve reserves it, and fixed from then on.
    uintptr_t Base() const { return __atomic_load_n(&m_base, __ATOMIC_ACQUIRE); }
    size_t Reserved() const { return Base() == 0 ? 0 : m_reserved; }

    // Bytes carved so far, and bytes committed (carved, rounded up to the next huge page).
    size_t Carved() const { return __atomic_load_n(&m_carved, __ATOMIC_RELAXED); }
    size_t Committed() const { return __atomic_load_n(&m_committed, __ATOMIC_RELAXED); }

private:
    bool Reserve();

    // Published last: what TagOf reads is set before it.
    uintptr_t m_base = 0;
    size_t m_reserved = 0;
    uint8_t* m_tags = nullptr;
    size_t m_carved = 0;
    size_t m_committed = 0;
    size_t m_reserveWanted = 0;
    // The pools' first pages keep small pages: a huge page is resident whole
    // once touched, so a program whose pools hold a few megabytes would pay
    // up to 2 MB more per region it touches (measured: 16 MB keeps the struct
    // workload's peak 1.9 MB lower for about 3% of its time).
    static constexpr size_t kDefaultSmallPageBytes = size_t(16) << 20;
    // The first bytes of the range that keep small pages.
    size_t m_smallPageBytes = kDefaultSmallPageBytes;
    bool m_failed = false;
    SLock m_lock;
};

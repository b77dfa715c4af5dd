// Mappings straight from the kernel, aligned for huge pages.
#include "runtime/core/memory/PageMapping.h"

#include <sys/mman.h>

#include <algorithm>
#include <atomic>

namespace {

std::atomic<size_t> g_mappedBytes{0};

// `bytes` of address space starting on a huge-page boundary, with protection
// `prot`; null on failure. The slack in front and behind is given back.
void* MapAlignedRange(size_t bytes, int prot, int flags) {
    const size_t padded = bytes + kMapHugePage;
    void* raw = mmap(nullptr, padded, prot, MAP_PRIVATE | MAP_ANONYMOUS | flags, -1, 0);
    if (raw == MAP_FAILED) return nullptr;
    const uintptr_t start = reinterpret_cast<uintptr_t>(raw);
    const uintptr_t aligned = MapRoundUp(start, kMapHugePage);
    if (aligned > start) munmap(raw, aligned - start);
    const uintptr_t end = aligned + bytes;
    const uintptr_t rawEnd = start + padded;
    if (rawEnd > end) munmap(reinterpret_cast<void*>(end), rawEnd - end);
    return reinterpret_cast<void*>(aligned);
}

bool HugeAligned(const void* p) { return (reinterpret_cast<uintptr_t>(p) & (kMapHugePage - 1)) == 0; }

}  // namespace

void* MapFresh(size_t bytes) {
    void* p;
    if (bytes >= kMapHugePage) {
        p = MapAlignedRange(bytes, PROT_READ | PROT_WRITE, 0);
        if (!p) return nullptr;
    } else {
        p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED) return nullptr;
    }
    // Also for a small mapping: it keeps the mark when it grows.
    madvise(p, bytes, MADV_HUGEPAGE);
    g_mappedBytes.fetch_add(bytes, std::memory_order_relaxed);
    return p;
}

void* RemapFresh(void* p, size_t oldBytes, size_t newBytes) {
    if (newBytes == oldBytes) return p;
    void* q = MAP_FAILED;
    if (newBytes < oldBytes || newBytes < kMapHugePage || HugeAligned(p)) q = mremap(p, oldBytes, newBytes, 0);
    if (q == MAP_FAILED && newBytes >= kMapHugePage) {
        // Moved to a huge-page boundary, so that the huge pages it holds move
        // whole and the part it gains can be made of them.
        if (void* target = MapAlignedRange(newBytes, PROT_NONE, MAP_NORESERVE)) {
            q = mremap(p, oldBytes, newBytes, MREMAP_MAYMOVE | MREMAP_FIXED, target);
            if (q == MAP_FAILED) munmap(target, newBytes);
        }
    }
    if (q == MAP_FAILED) q = mremap(p, oldBytes, newBytes, MREMAP_MAYMOVE);
    if (q == MAP_FAILED) return nullptr;
    if (newBytes > oldBytes) {
        g_mappedBytes.fetch_add(newBytes - oldBytes, std::memory_order_relaxed);
    } else {
        g_mappedBytes.fetch_sub(oldBytes - newBytes, std::memory_order_relaxed);
    }
    return q;
}

void Unmap(void* p, size_t bytes) {
    munmap(p, bytes);
    g_mappedBytes.fetch_sub(bytes, std::memory_order_relaxed);
}

size_t MappedBytes() { return g_mappedBytes.load(std::memory_order_relaxed); }

bool PageArena::Reserve() {
    // Address space only: nothing is committed until it is carved.
    size_t want = MapRoundUp(m_reserveWanted ? m_reserveWanted : size_t(32) << 30, kMapHugePage);
    for (; want >= kMapHugePage; want /= 4) {
        void* base = MapAlignedRange(want, PROT_NONE, MAP_NORESERVE);
        if (!base) continue;
        void* tags =
            mmap(nullptr, want / kMapPage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        if (tags == MAP_FAILED) {
            munmap(base, want);
            continue;
        }
        m_tags = static_cast<uint8_t*>(tags);
        m_reserved = want;
        __atomic_store_n(&m_base, reinterpret_cast<uintptr_t>(base), __ATOMIC_RELEASE);
        return true;
    }
    return false;
}

void PageArena::PreferHugePages() {
    SLockGuard guard(m_lock);
    if (m_smallPageBytes == 0) return;
    const size_t advisedFrom = m_smallPageBytes;
    m_smallPageBytes = 0;
    const size_t small = std::min(m_committed, advisedFrom);
    if (m_base == 0 || small == 0) return;
    // A window that already holds a small page never gets a huge one at a
    // later fault: rebuild what is committed (kernels before 6.1 decline and
    // keep it as it is; only the pages touched so far are copied).
    char* base = reinterpret_cast<char*>(m_base);
    if (madvise(base, small, MADV_HUGEPAGE) == 0) madvise(base, small, kCollapseToHugePages);
}

void* PageArena::Carve(size_t bytes, uint8_t tag) {
    SLockGuard guard(m_lock);
    if (m_base == 0) {
        if (m_failed) return nullptr;
        if (!Reserve()) {
            m_failed = true;
            return nullptr;
        }
    }
    const size_t size = MapRoundUp(bytes, kMapPage);
    if (size > m_reserved - m_carved) return nullptr;
    const size_t end = m_carved + size;
    if (end > m_committed) {
        const size_t committed = MapRoundUp(end, kMapHugePage);
        char* from = reinterpret_cast<char*>(m_base) + m_committed;
        if (mprotect(from, committed - m_committed, PROT_READ | PROT_WRITE) != 0) return nullptr;
        // A huge page is resident whole once any byte of it is touched, and
        // the pools' newest pages are used from the front: the first few
        // megabytes keep small pages, so that a program that uses the pools
        // lightly keeps a small footprint.
        if (committed > m_smallPageBytes) {
            const size_t start = std::max(m_committed, m_smallPageBytes);
            madvise(reinterpret_cast<char*>(m_base) + start, committed - start, MADV_HUGEPAGE);
        }
        __atomic_store_n(&m_committed, committed, __ATOMIC_RELAXED);
    }
    for (size_t at = m_carved; at < end; at += kMapPage)
        __atomic_store_n(&m_tags[at / kMapPage], tag, __ATOMIC_RELEASE);
    void* page = reinterpret_cast<void*>(m_base + m_carved);
    __atomic_store_n(&m_carved, end, __ATOMIC_RELAXED);
    return page;
}

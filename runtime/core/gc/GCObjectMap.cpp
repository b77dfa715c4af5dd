// The collector's object set.
#include "runtime/core/gc/GCObjectMap.h"

#include <cstring>

#include "runtime/core/memory/MemoryManager.h"

// A hash table keyed by object pointer, with open addressing and Robin Hood probing: a carried
// entry takes the slot of one closer to its home, which lets lookups stop early. Insert grows the
// table before placing, and Delete closes gaps instead of leaving markers. Hash 0 means an empty
// slot, and sizes must be powers of two because indexes are masked.
GCObjectMap::GCObjectMap(int32_t minSize) : m_minSize(minSize) { Allocate(minSize); }

GCObjectMap::~GCObjectMap() { MemoryManager::Free(m_elements); }

// Drops the low six address bits and reserves 0 for empty slots. Address 0x1000 gives 64 * 7 + 1 =
// 449, whose home in 8 slots is 1.
int32_t GCObjectMap::HashOf(const ZVObjectBase* key) {
    const uint32_t h = (uint32_t(reinterpret_cast<uintptr_t>(key) >> 6) * 7u + 1u) & 0x7FFFFFFFu;
    return int32_t(h == 0 ? 1 : h);
}

void GCObjectMap::Allocate(int32_t size) {
    ++m_moves;
    m_curSize = size;
    m_curMask = size - 1;
    m_growThreshold = int32_t(0.6 * size);
    m_numUsed = 0;
    m_elements = static_cast<Element*>(ZV_ALLOC_CLEAR(sizeof(Element) * size_t(size)));
}

void GCObjectMap::Place(Element carried) {
    int32_t i = carried.hash & m_curMask;
    int32_t d = 0;
    for (;;) {
        Element& e = m_elements[i];
        if (e.hash == 0) {
            e = carried;
            ++m_numUsed;
            return;
        }
        if (e.hash == carried.hash && e.k == carried.k) {
            e.v = carried.v;
            return;
        }
        // Distance from home, correct across the wrap: home 6, slot 1, size 8 gives (1 + 8 - 6) &
        // 7 = 3.
        const int32_t resident = (i + m_curSize - (e.hash & m_curMask)) & m_curMask;
        if (resident < d) {
            const Element t = e;
            e = carried;
            carried = t;
            d = resident;
        }
        i = (i + 1) & m_curMask;
        if (i == 0) ++m_moves;
        ++d;
    }
}

void GCObjectMap::Insert(ZVObjectBase* key, ZVObjectBase* value) {
    // Eight slots give a threshold of 4, so an insert that finds 5 entries doubles to 16, even for
    // a key already present.
    if (m_numUsed > m_growThreshold) {
        Element* old = m_elements;
        const int32_t oldSize = m_curSize;
        Allocate(oldSize * 2);
        for (int32_t i = 0; i < oldSize; ++i)
            if (old[i].hash != 0) Place(old[i]);
        MemoryManager::Free(old);
    }
    Place(Element{value, key, HashOf(key)});
}

bool GCObjectMap::Contains(const ZVObjectBase* key) const {
    const int32_t h = HashOf(key);
    int32_t i = h & m_curMask;
    for (int32_t d = 0;; ++d) {
        const Element& e = m_elements[i];
        if (e.hash == 0) return false;
        if (e.hash == h && e.k == key) return true;
        // Place would have displaced an entry this close to home, so the key is absent.
        if (((i + m_curSize - (e.hash & m_curMask)) & m_curMask) < d) return false;
        i = (i + 1) & m_curMask;
    }
}

bool GCObjectMap::Delete(const ZVObjectBase* key) {
    const int32_t h = HashOf(key);
    int32_t i = h & m_curMask;
    for (int32_t d = 0;; ++d) {
        Element& e = m_elements[i];
        if (e.hash == 0) return false;
        if (e.hash == h && e.k == key) break;
        if (((i + m_curSize - (e.hash & m_curMask)) & m_curMask) < d) return false;
        i = (i + 1) & m_curMask;
    }
    // Backward shift: pull following displaced entries one step home.
    for (;;) {
        const int32_t next = (i + 1) & m_curMask;
        Element& n = m_elements[next];
        // An entry already at home must stay: one slot back, a probe starting at its home would
        // miss it.
        if (n.hash == 0 || (n.hash & m_curMask) == next) break;
        m_elements[i] = n;
        i = next;
    }
    m_elements[i] = Element{nullptr, nullptr, 0};
    --m_numUsed;
    ++m_moves;
    return true;
}

void GCObjectMap::Shrink() {
    // Five entries want about 8.33 slots, so the size becomes 16, or m_minSize if that is larger.
    const float want = float(m_numUsed) * 1.6666666f;
    int32_t size = 1;
    while (float(size) < want) size <<= 1;
    if (size < m_minSize) size = m_minSize;
    if (size >= m_curSize) return;
    Element* old = m_elements;
    const int32_t oldSize = m_curSize;
    Allocate(size);
    for (int32_t i = 0; i < oldSize; ++i)
        if (old[i].hash != 0) Place(old[i]);
    MemoryManager::Free(old);
}

void GCObjectMap::Clear() {
    std::memset(m_elements, 0, sizeof(Element) * size_t(m_curSize));
    m_numUsed = 0;
    ++m_moves;
}

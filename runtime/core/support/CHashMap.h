// CHashMap: the runtime's open-addressing hash map with Robin Hood probing,
// used for name tables, caches and object maps; it doubles above 60 % load.
#pragma once

#include <cstdint>
#include <cstring>
#include <type_traits>

#include "runtime/core/memory/MemoryManager.h"
#include "runtime/core/support/Murmur.h"

class ZVObjectBase;

// ---- hash and equality per key type (the map clears the top bit) -------------

inline uint32_t CHashMapCalculateHash(const char* key) {
    return murmurhash(key, static_cast<int>(std::strlen(key)), 0);
}
inline uint32_t CHashMapCalculateHash(const void* key) {
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(key) >> 8) + 1u;
}
inline uint32_t CHashMapCalculateHash(int key) { return static_cast<uint32_t>(key) * 2654435761u + 1u; }
inline uint32_t CHashMapCalculateHash(const ZVObjectBase* key) {
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(key) / 64) * 7u + 1u;
}

inline bool CHashMapCompareKeys(const char* a, const char* b) { return a == b || std::strcmp(a, b) == 0; }
template <typename K>
inline bool CHashMapCompareKeys(const K& a, const K& b) {
    return a == b;
}

namespace chashmap_detail {

// Pointer keys other than texts and objects (void*, unsigned char*, function
// pointers) hash by address.
template <typename K>
inline uint32_t Hash(const K& key) {
    if constexpr (std::is_same_v<K, const char*> || std::is_same_v<K, char*>) {
        return CHashMapCalculateHash(static_cast<const char*>(key));
    } else if constexpr (std::is_pointer_v<K> &&
                         std::is_base_of_v<ZVObjectBase, std::remove_cv_t<std::remove_pointer_t<K>>>) {
        return CHashMapCalculateHash(static_cast<const ZVObjectBase*>(key));
    } else if constexpr (std::is_pointer_v<K> && std::is_function_v<std::remove_pointer_t<K>>) {
        return CHashMapCalculateHash(reinterpret_cast<const void*>(key));
    } else if constexpr (std::is_pointer_v<K>) {
        return CHashMapCalculateHash(static_cast<const void*>(key));
    } else {
        return CHashMapCalculateHash(static_cast<int>(key));
    }
}

template <typename K>
inline bool Equal(const K& a, const K& b) {
    if constexpr (std::is_same_v<K, const char*> || std::is_same_v<K, char*>)
        return CHashMapCompareKeys(static_cast<const char*>(a), static_cast<const char*>(b));
    else
        return a == b;
}

}  // namespace chashmap_detail

template <typename K, typename V, int N>
class CHashMap {
    static_assert(std::is_trivially_copyable_v<K> && std::is_trivially_copyable_v<V>,
                  "elements are moved as plain memory");

public:
    struct Element {
        V v;
        K k;
        int32_t hash;  // 0: empty
    };
    using Deleter = void (*)(K* key, Element* element);

    CHashMap() { Allocate(1 << N); }
    ~CHashMap() { MemoryManager::Free(m_elements); }
    CHashMap(const CHashMap&) = delete;
    CHashMap& operator=(const CHashMap&) = delete;

    // The hash the map stores for a key: top bit cleared, never 0 (0 marks an
    // empty element, so a key whose hash is 0 would otherwise be lost).
    static int32_t HashOf(const K& key) {
        const uint32_t h = chashmap_detail::Hash<K>(key) & 0x7FFFFFFFu;
        return static_cast<int32_t>(h == 0 ? 1 : h);
    }

    void Insert(K key, V value) {
        if (m_numUsed > m_growThreshold || (m_longestProbe > 16 && m_numUsed > m_sparseThreshold)) Grow();
        Place<true>(Element{value, key, HashOf(key)});
    }

    // The element holding `key`, or null.
    Element* FindElement(const K& key) const {
        const int32_t h = HashOf(key);
        int32_t i = h & m_curMask;
        int32_t d = -1;
        for (;;) {
            Element& e = m_elements[i];
            if (e.hash == 0) return nullptr;
            if (e.hash == h && chashmap_detail::Equal<K>(e.k, key)) return &e;
            ++d;
            if (((i + m_curSize - (e.hash & m_curMask)) & m_curMask) < d) return nullptr;
            i = (i + 1) & m_curMask;
        }
    }

    // The value held for `key`, or null.
    V* Find(const K& key) const {
        Element* e = FindElement(key);
        return e ? &e->v : nullptr;
    }

    bool Find(const K& key, V& out) const {
        Element* e = FindElement(key);
        if (!e) return false;
        out = e->v;
        return true;
    }

    // Removes the key's element (the deleter sees it first) and moves each
    // following element that sits past its own slot back by one, so every
    // other key is still found; false when the key is absent.
    bool DeleteCheckKey(const K& key) {
        Element* found = FindElement(key);
        if (!found) return false;
        if (m_deleter) m_deleter(&found->k, found);
        int32_t i = static_cast<int32_t>(found - m_elements);
        for (;;) {
            const int32_t next = (i + 1) & m_curMask;
            const Element& n = m_elements[next];
            if (n.hash == 0 || ((next + m_curSize - (n.hash & m_curMask)) & m_curMask) == 0) break;
            m_elements[i] = n;
            i = next;
        }
        m_elements[i] = Element{};
        --m_numUsed;
        return true;
    }

    // Empties the map, keeping its capacity (the deleter sees each element).
    void Clear() {
        for (int32_t i = 0; i < m_curSize; ++i) {
            if (m_elements[i].hash > 0 && m_deleter) m_deleter(&m_elements[i].k, &m_elements[i]);
            m_elements[i] = Element{};
        }
        m_numUsed = 0;
        m_longestProbe = 0;
    }

    void SetDeleter(Deleter d) { m_deleter = d; }

    int32_t GetCapacity() const { return m_curSize; }
    int32_t GetCount() const { return m_numUsed; }
    int32_t GetLongestProbe() const { return m_longestProbe; }
    // Element i of the array (hash 0: empty), for walks in array order.
    Element& ElementAt(int32_t i) const { return m_elements[i]; }

private:
    void Allocate(int32_t size) {
        m_curSize = size;
        m_curMask = size - 1;
        m_growThreshold = static_cast<int32_t>(0.6 * size);
        m_sparseThreshold = static_cast<int32_t>(0.4 * size);
        m_longestProbe = 0;
        m_numUsed = 0;
        m_elements = static_cast<Element*>(ZV_ALLOC_CLEAR(sizeof(Element) * static_cast<size_t>(size)));
    }

    void Grow() {
        Element* old = m_elements;
        const int32_t oldSize = m_curSize;
        Allocate(oldSize * 2);
        for (int32_t i = 0; i < oldSize; ++i)
            if (old[i].hash > 0) Place<false>(old[i]);
        MemoryManager::Free(old);
    }

    // Places an element with Robin Hood swaps. With kMayHoldKey (an insert)
    // an element of the same key met on the way takes its place, the deleter
    // seeing the old one; growth places keys known to be absent.
    template <bool kMayHoldKey>
    void Place(Element carried) {
        ++m_numUsed;
        int32_t i = carried.hash & m_curMask;
        int32_t d = 0;
        int32_t steps = 0;
        for (;;) {
            Element& e = m_elements[i];
            if (e.hash == 0) {
                e = carried;
                break;
            }
            if constexpr (kMayHoldKey) {
                if (e.hash == carried.hash && chashmap_detail::Equal<K>(e.k, carried.k)) {
                    if (m_deleter) m_deleter(&e.k, &e);
                    e = carried;
                    --m_numUsed;
                    break;
                }
            }
            const int32_t resident = (i + m_curSize - (e.hash & m_curMask)) & m_curMask;
            if (resident < d) {
                Element t = e;
                e = carried;
                carried = t;
                d = resident;
            }
            i = (i + 1) & m_curMask;
            ++d;
            ++steps;
        }
        if (steps > m_longestProbe) m_longestProbe = steps;
    }

    int32_t m_curSize = 0;
    int32_t m_numUsed = 0;
    int32_t m_curMask = 0;
    int32_t m_growThreshold = 0;
    Element* m_elements = nullptr;
    Deleter m_deleter = nullptr;
    int32_t m_longestProbe = 0;
    int32_t m_sparseThreshold = 0;
};

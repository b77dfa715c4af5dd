// A map from a 32-bit id to a pointer, as a room keeps its layers, elements
// and instance elements. Open addressing with linear probing; removal shifts
// the following entries back, so lookups never pass tombstones. The table
// only grows, so steady-state inserts and removals allocate nothing.
#pragma once

#include <cstdint>

template <typename V>
class LayerIdMap {
public:
    LayerIdMap() = default;
    ~LayerIdMap() { delete[] m_slots; }
    LayerIdMap(const LayerIdMap&) = delete;
    LayerIdMap& operator=(const LayerIdMap&) = delete;

    V* Find(int32_t key) const {
        if (!m_slots) return nullptr;
        for (uint32_t i = Home(key);; i = (i + 1) & m_mask) {
            const Slot& s = m_slots[i];
            if (!s.value) return nullptr;
            if (s.key == key) return s.value;
        }
    }

    // Stores or replaces the entry of the key (a null value removes it).
    void Insert(int32_t key, V* value) {
        if (!value) {
            Delete(key);
            return;
        }
        if ((m_count + 1) * 4 > m_capacity * 3) Grow();
        for (uint32_t i = Home(key);; i = (i + 1) & m_mask) {
            Slot& s = m_slots[i];
            if (!s.value) {
                s.key = key;
                s.value = value;
                ++m_count;
                return;
            }
            if (s.key == key) {
                s.value = value;
                return;
            }
        }
    }

    void Delete(int32_t key) {
        if (!m_slots) return;
        uint32_t i = Home(key);
        for (;; i = (i + 1) & m_mask) {
            if (!m_slots[i].value) return;
            if (m_slots[i].key == key) break;
        }
        // Shift back every later entry of the run that may sit at the hole.
        for (uint32_t j = (i + 1) & m_mask;; j = (j + 1) & m_mask) {
            if (!m_slots[j].value) break;
            const uint32_t home = Home(m_slots[j].key);
            // The entry at j may move to i when its home is not in (i, j].
            const bool between = i <= j ? (home > i && home <= j) : (home > i || home <= j);
            if (!between) {
                m_slots[i] = m_slots[j];
                i = j;
            }
        }
        m_slots[i] = Slot{};
        --m_count;
    }

    void Clear() {
        for (uint32_t i = 0; i < m_capacity; ++i) m_slots[i] = Slot{};
        m_count = 0;
    }

    int32_t Count() const { return int32_t(m_count); }

private:
    struct Slot {
        int32_t key = 0;
        V* value = nullptr;
    };

    uint32_t Home(int32_t key) const { return (uint32_t(key) * 2654435761u) & m_mask; }

    void Grow() {
        Slot* old = m_slots;
        const uint32_t oldCapacity = m_capacity;
        m_capacity = m_capacity ? m_capacity * 2 : 64;
        m_mask = m_capacity - 1;
        m_slots = new Slot[m_capacity];
        m_count = 0;
        for (uint32_t i = 0; i < oldCapacity; ++i)
            if (old[i].value) Insert(old[i].key, old[i].value);
        delete[] old;
    }

    Slot* m_slots = nullptr;
    uint32_t m_capacity = 0;
    uint32_t m_mask = 0;
    uint32_t m_count = 0;
};

// GCObjectMap: the collector's set of objects (object to object), open
// addressing with Robin Hood probing, backward-shift removal and shrinking.
#pragma once

#include <cstdint>

class ZVObjectBase;

class GCObjectMap {
public:
    struct Element {
        ZVObjectBase* v;
        ZVObjectBase* k;
        int32_t hash;  // 0: empty
    };

    // `minSize` is both the initial capacity and the least one Shrink keeps.
    explicit GCObjectMap(int32_t minSize);
    ~GCObjectMap();
    GCObjectMap(const GCObjectMap&) = delete;
    GCObjectMap& operator=(const GCObjectMap&) = delete;

    static int32_t HashOf(const ZVObjectBase* key);

    // Inserts (or replaces) key -> value; grows above 60 % load.
    void Insert(ZVObjectBase* key, ZVObjectBase* value);
    bool Contains(const ZVObjectBase* key) const;
    // Removes the key; false when it was absent.
    bool Delete(const ZVObjectBase* key);
    // Resizes to the least power of two not below count x 1.6666666 (at least
    // the minimum) when that is smaller than the capacity.
    void Shrink();
    // Removes every entry and keeps the capacity.
    void Clear();

    // Counts the changes that may have moved an entry to another place in
    // the table: growth, shrinking, clearing, a removal (which shifts the
    // entries after it back), and an insertion whose probe wrapped round the
    // table's end. A walk over the table may go on from where it stopped
    // while this is unchanged: other insertions only move entries forward.
    uint32_t GetMoves() const { return m_moves; }

    int32_t GetCapacity() const { return m_curSize; }
    int32_t GetCount() const { return m_numUsed; }
    Element& ElementAt(int32_t i) const { return m_elements[i]; }

    // Calls fn(key) for every entry (fn must not change the map).
    template <typename F>
    void ForEach(F&& fn) const {
        for (int32_t i = 0; i < m_curSize; ++i)
            if (m_elements[i].hash != 0) fn(m_elements[i].k);
    }

private:
    void Allocate(int32_t size);
    void Place(Element e);

    int32_t m_curSize = 0;
    int32_t m_numUsed = 0;
    int32_t m_curMask = 0;
    int32_t m_growThreshold = 0;
    int32_t m_minSize = 8;
    Element* m_elements = nullptr;
    uint32_t m_moves = 0;
};

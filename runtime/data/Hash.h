// A hash table of a fixed number of buckets, each a doubly linked chain in
// insertion order; it never grows and never rehashes. Only the buckets that
// hold a key take memory.
#pragma once

#include <cstdint>

#include "runtime/core/memory/MemoryManager.h"

// What deleting a node does with its entry.
enum eDeleteType : int32_t {
    eDelete_NodeOnly = 0,      // the node alone
    eDelete_Entry = 1,         // the entry's values released and the entry deleted
    eDelete_FreeEntry = 2,     // the entry's memory freed, its values not released
    eDelete_UndefineValue = 3  // the entry's values released, its value made undefined, the entry freed
};

template <typename T>
struct HashNode {
    HashNode* m_pPrev;
    HashNode* m_pNext;
    uint32_t m_Hash;
    T* m_pObj;
};

// An entry type tells the table how it is released (eDelete_Entry) and how
// only its value is (eDelete_UndefineValue) through two functions found by
// its type: HashReleaseEntry(T*) and HashUndefineEntry(T*).

template <typename T>
class Hash {
public:
    // A table holding keys in few buckets keeps only those buckets, in
    // bucket order, in one array of their numbers and first nodes: a small
    // map (a decoded JSON object of a few members, an event's map) costs a
    // few dozen bytes of buckets, where buckets made sixteen at a time when
    // a key first fell into them cost such a map some 900 bytes (a 40 MB
    // account file of small objects took 600 MB of them). Such a bucket is
    // found by a binary search, and its last node by walking its chain (an
    // insertion looks along the chain for its key first anyway). Once keys
    // fall into more than kSparseMost buckets the table takes every bucket
    // with its first and last node, found by its number. Bucket numbers and
    // the iteration order are those of one flat table either way.
    static constexpr int32_t kSparseMost = 64;

    explicit Hash(int buckets) : m_Mask(buckets > 0 ? buckets - 1 : -1), m_Count(0) {}
    ~Hash() { Clear(eDelete_NodeOnly); }
    Hash(const Hash&) = delete;
    Hash& operator=(const Hash&) = delete;

    int Buckets() const { return m_Mask + 1; }
    int BucketOf(uint32_t hash) const { return int(hash & uint32_t(m_Mask)); }
    HashNode<T>* FirstIn(int bucket) const {
        if (m_pDense) return m_pDense[bucket].first;
        const Kept* k = SparseAt(bucket);
        return k ? k->first : nullptr;
    }

    // Appends an entry to the end of its bucket.
    HashNode<T>* Insert(uint32_t hash, T* entry) {
        if (m_Mask < 0) return nullptr;
        const int bucket = BucketOf(hash);
        if (!m_pDense && !SparseAt(bucket) && m_KeptCount == kSparseMost && Buckets() > kSparseMost && !MakeDense())
            return nullptr;
        HashNode<T>** first = nullptr;
        HashNode<T>* last = nullptr;
        if (m_pDense) {
            first = &m_pDense[bucket].first;
            last = m_pDense[bucket].last;
        } else {
            Kept* k = MakeSparse(bucket);
            if (!k) return nullptr;
            first = &k->first;
            for (last = k->first; last && last->m_pNext;) last = last->m_pNext;
        }
        auto* node = new HashNode<T>{last, nullptr, hash, entry};
        if (last)
            last->m_pNext = node;
        else
            *first = node;
        if (m_pDense) m_pDense[bucket].last = node;
        ++m_Count;
        return node;
    }

    void DeleteNode(HashNode<T>* node, eDeleteType type) {
        const int bucket = BucketOf(node->m_Hash);
        if (node->m_pPrev)
            node->m_pPrev->m_pNext = node->m_pNext;
        else if (m_pDense)
            m_pDense[bucket].first = node->m_pNext;
        else if (node->m_pNext)
            SparseAt(bucket)->first = node->m_pNext;
        else
            DropSparse(bucket);
        if (node->m_pNext)
            node->m_pNext->m_pPrev = node->m_pPrev;
        else if (m_pDense)
            m_pDense[bucket].last = node->m_pPrev;
        --m_Count;
        DeleteEntry(node->m_pObj, type);
        delete node;
    }

    // Deletes every node; the buckets go too.
    void Clear(eDeleteType type) {
        const int32_t chains = m_pDense ? Buckets() : m_KeptCount;
        for (int32_t c = 0; c < chains; ++c) {
            HashNode<T>* node = m_pDense ? m_pDense[c].first : m_pKept[c].first;
            while (node) {
                HashNode<T>* next = node->m_pNext;
                DeleteEntry(node->m_pObj, type);
                delete node;
                node = next;
            }
        }
        MemoryManager::Free(m_pKept);
        MemoryManager::Free(m_pDense);
        m_pKept = nullptr;
        m_pDense = nullptr;
        m_KeptCount = m_KeptCapacity = 0;
        m_Count = 0;
    }

    // Iteration order: buckets upwards, each from its first node to its last.
    HashNode<T>* First() const { return FirstFrom(0); }
    HashNode<T>* Next(const HashNode<T>* node) const {
        return node->m_pNext ? node->m_pNext : FirstFrom(BucketOf(node->m_Hash) + 1);
    }
    HashNode<T>* Last() const {
        if (m_pDense) {
            for (int b = Buckets() - 1; b >= 0; --b)
                if (m_pDense[b].last) return m_pDense[b].last;
            return nullptr;
        }
        if (m_KeptCount == 0) return nullptr;
        HashNode<T>* last = m_pKept[m_KeptCount - 1].first;
        while (last->m_pNext) last = last->m_pNext;
        return last;
    }

    int32_t m_Mask;
    int32_t m_Count;

private:
    struct Kept {
        int32_t number;
        HashNode<T>* first;
    };
    struct Bucket {
        HashNode<T>* first;
        HashNode<T>* last;
    };
    static constexpr int32_t kFirstKept = 2;

    // The position of the first kept bucket numbered `bucket` or higher.
    int32_t LowerBound(int bucket) const {
        int32_t lo = 0, hi = m_KeptCount;
        while (lo < hi) {
            const int32_t mid = (lo + hi) / 2;
            if (m_pKept[mid].number < bucket)
                lo = mid + 1;
            else
                hi = mid;
        }
        return lo;
    }
    // A kept bucket, or null while it holds no key. Valid until the next
    // bucket is kept or dropped.
    Kept* SparseAt(int bucket) const {
        const int32_t at = LowerBound(bucket);
        return at < m_KeptCount && m_pKept[at].number == bucket ? &m_pKept[at] : nullptr;
    }
    // The bucket, kept from now on when it was not (with no node yet); null
    // when that fails.
    Kept* MakeSparse(int bucket) {
        const int32_t at = LowerBound(bucket);
        if (at < m_KeptCount && m_pKept[at].number == bucket) return &m_pKept[at];
        if (m_KeptCount == m_KeptCapacity) {
            const int32_t capacity = m_KeptCapacity > 0 ? m_KeptCapacity * 2 : kFirstKept;
            if (!MemoryManager::Resize(m_pKept, size_t(capacity), __FILE__, __LINE__)) return nullptr;
            m_KeptCapacity = capacity;
        }
        for (int32_t k = m_KeptCount; k > at; --k) m_pKept[k] = m_pKept[k - 1];
        m_pKept[at] = Kept{bucket, nullptr};
        ++m_KeptCount;
        return &m_pKept[at];
    }
    // Forgets an emptied bucket.
    void DropSparse(int bucket) {
        const int32_t at = LowerBound(bucket);
        if (at >= m_KeptCount || m_pKept[at].number != bucket) return;
        for (int32_t k = at; k + 1 < m_KeptCount; ++k) m_pKept[k] = m_pKept[k + 1];
        --m_KeptCount;
    }
    // Every bucket, with its first and last node, from the kept ones; false
    // (nothing changed) when that fails.
    bool MakeDense() {
        auto* dense =
            static_cast<Bucket*>(MemoryManager::Alloc(sizeof(Bucket) * size_t(Buckets()), __FILE__, __LINE__, true));
        if (!dense) return false;
        for (int32_t k = 0; k < m_KeptCount; ++k) {
            HashNode<T>* last = m_pKept[k].first;
            while (last->m_pNext) last = last->m_pNext;
            dense[m_pKept[k].number] = Bucket{m_pKept[k].first, last};
        }
        MemoryManager::Free(m_pKept);
        m_pKept = nullptr;
        m_KeptCount = m_KeptCapacity = 0;
        m_pDense = dense;
        return true;
    }
    HashNode<T>* FirstFrom(int bucket) const {
        if (m_Count == 0 || m_Mask < 0) return nullptr;
        if (m_pDense) {
            for (int b = bucket; b < Buckets(); ++b)
                if (m_pDense[b].first) return m_pDense[b].first;
            return nullptr;
        }
        const int32_t at = LowerBound(bucket);
        return at < m_KeptCount ? m_pKept[at].first : nullptr;
    }

    // Few buckets: those holding a key, in bucket order. Many: every bucket.
    Kept* m_pKept = nullptr;
    int32_t m_KeptCount = 0;
    int32_t m_KeptCapacity = 0;
    Bucket* m_pDense = nullptr;

    static void DeleteEntry(T* entry, eDeleteType type) {
        switch (type) {
            case eDelete_Entry:
                HashReleaseEntry(entry);
                delete entry;
                break;
            case eDelete_FreeEntry:
                delete entry;
                break;
            case eDelete_UndefineValue:
                HashUndefineEntry(entry);
                delete entry;
                break;
            default:
                break;
        }
    }
};

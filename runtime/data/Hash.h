// A hash table of a fixed number of buckets, each a doubly linked chain in
// insertion order; it never grows and never rehashes. The buckets are made
// in groups as keys first fall into them.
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
    struct Bucket {
        HashNode<T>* m_pFirst;
        HashNode<T>* m_pLast;
    };

    // The buckets are made a group of kGroupBuckets at a time, when a key
    // first falls in the group: a small map (a decoded JSON object of a few
    // members, an event's map) then costs a few hundred bytes, not a whole
    // table of empty buckets, and clearing or walking it passes over the
    // groups that were never made. Bucket numbers and the iteration order
    // are those of one flat table.
    static constexpr int kGroupBuckets = 16;

    explicit Hash(int buckets) {
        m_Groups = (buckets + kGroupBuckets - 1) / kGroupBuckets;
        m_pGroups =
            static_cast<Bucket**>(MemoryManager::Alloc(sizeof(Bucket*) * size_t(m_Groups), __FILE__, __LINE__, true));
        m_Mask = m_pGroups ? buckets - 1 : -1;
        m_Count = 0;
    }
    ~Hash() {
        Clear(eDelete_NodeOnly);
        MemoryManager::Free(m_pGroups);
    }
    Hash(const Hash&) = delete;
    Hash& operator=(const Hash&) = delete;

    int Buckets() const { return m_Mask + 1; }
    int BucketOf(uint32_t hash) const { return int(hash & uint32_t(m_Mask)); }
    HashNode<T>* FirstIn(int bucket) const {
        const Bucket* b = BucketAt(bucket);
        return b ? b->m_pFirst : nullptr;
    }

    // Appends an entry to the end of its bucket.
    HashNode<T>* Insert(uint32_t hash, T* entry) {
        if (m_Mask < 0) return nullptr;
        Bucket* b = MakeBucket(BucketOf(hash));
        if (!b) return nullptr;
        auto* node = new HashNode<T>{nullptr, nullptr, hash, entry};
        node->m_pPrev = b->m_pLast;
        if (b->m_pLast)
            b->m_pLast->m_pNext = node;
        else
            b->m_pFirst = node;
        b->m_pLast = node;
        ++m_Count;
        return node;
    }

    void DeleteNode(HashNode<T>* node, eDeleteType type) {
        Bucket& b = *BucketAt(BucketOf(node->m_Hash));
        if (node->m_pPrev)
            node->m_pPrev->m_pNext = node->m_pNext;
        else
            b.m_pFirst = node->m_pNext;
        if (node->m_pNext)
            node->m_pNext->m_pPrev = node->m_pPrev;
        else
            b.m_pLast = node->m_pPrev;
        --m_Count;
        DeleteEntry(node->m_pObj, type);
        delete node;
    }

    // Deletes every node; the groups go too.
    void Clear(eDeleteType type) {
        for (int g = 0; g < m_Groups; ++g) {
            Bucket* group = m_pGroups[g];
            if (!group) continue;
            for (int i = 0; i < kGroupBuckets; ++i) {
                HashNode<T>* node = group[i].m_pFirst;
                while (node) {
                    HashNode<T>* next = node->m_pNext;
                    DeleteEntry(node->m_pObj, type);
                    delete node;
                    node = next;
                }
            }
            MemoryManager::Free(group);
            m_pGroups[g] = nullptr;
        }
        m_Count = 0;
    }

    // Iteration order: buckets upwards, each from its first node to its last.
    HashNode<T>* First() const { return FirstFrom(0); }
    HashNode<T>* Next(const HashNode<T>* node) const {
        return node->m_pNext ? node->m_pNext : FirstFrom(BucketOf(node->m_Hash) + 1);
    }
    HashNode<T>* Last() const {
        for (int g = m_Groups - 1; g >= 0; --g) {
            const Bucket* group = m_pGroups[g];
            if (!group) continue;
            for (int i = kGroupBuckets - 1; i >= 0; --i)
                if (group[i].m_pLast) return group[i].m_pLast;
        }
        return nullptr;
    }

    int32_t m_Mask;
    int32_t m_Count;

private:
    // The bucket, or null while its group was never made.
    Bucket* BucketAt(int bucket) const {
        Bucket* group = m_pGroups[bucket / kGroupBuckets];
        return group ? &group[bucket % kGroupBuckets] : nullptr;
    }
    // The bucket, its group made when needed; null when that fails.
    Bucket* MakeBucket(int bucket) {
        Bucket*& group = m_pGroups[bucket / kGroupBuckets];
        if (!group)
            group = static_cast<Bucket*>(
                MemoryManager::Alloc(sizeof(Bucket) * size_t(kGroupBuckets), __FILE__, __LINE__, true));
        return group ? &group[bucket % kGroupBuckets] : nullptr;
    }
    HashNode<T>* FirstFrom(int bucket) const {
        if (m_Count == 0 || m_Mask < 0) return nullptr;
        for (int g = bucket / kGroupBuckets; g < m_Groups; ++g) {
            const Bucket* group = m_pGroups[g];
            if (!group) continue;
            for (int i = g == bucket / kGroupBuckets ? bucket % kGroupBuckets : 0; i < kGroupBuckets; ++i)
                if (group[i].m_pFirst) return group[i].m_pFirst;
        }
        return nullptr;
    }

    Bucket** m_pGroups;
    int32_t m_Groups;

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

// A hash table of a fixed number of buckets, each a doubly linked chain in
// insertion order; it never grows and never rehashes.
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

    explicit Hash(int buckets) {
        m_pBuckets =
            static_cast<Bucket*>(MemoryManager::Alloc(sizeof(Bucket) * size_t(buckets), __FILE__, __LINE__, true));
        m_Mask = m_pBuckets ? buckets - 1 : -1;
        m_Count = 0;
    }
    ~Hash() {
        Clear(eDelete_NodeOnly);
        MemoryManager::Free(m_pBuckets);
    }
    Hash(const Hash&) = delete;
    Hash& operator=(const Hash&) = delete;

    int Buckets() const { return m_Mask + 1; }
    int BucketOf(uint32_t hash) const { return int(hash & uint32_t(m_Mask)); }
    HashNode<T>* FirstIn(int bucket) const { return m_pBuckets[bucket].m_pFirst; }

    // Appends an entry to the end of its bucket.
    HashNode<T>* Insert(uint32_t hash, T* entry) {
        if (m_Mask < 0) return nullptr;
        auto* node = new HashNode<T>{nullptr, nullptr, hash, entry};
        Bucket& b = m_pBuckets[BucketOf(hash)];
        node->m_pPrev = b.m_pLast;
        if (b.m_pLast)
            b.m_pLast->m_pNext = node;
        else
            b.m_pFirst = node;
        b.m_pLast = node;
        ++m_Count;
        return node;
    }

    void DeleteNode(HashNode<T>* node, eDeleteType type) {
        Bucket& b = m_pBuckets[BucketOf(node->m_Hash)];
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

    void Clear(eDeleteType type) {
        for (int i = 0; i <= m_Mask; ++i) {
            HashNode<T>* node = m_pBuckets[i].m_pFirst;
            while (node) {
                HashNode<T>* next = node->m_pNext;
                DeleteEntry(node->m_pObj, type);
                delete node;
                --m_Count;
                node = next;
            }
            m_pBuckets[i].m_pFirst = m_pBuckets[i].m_pLast = nullptr;
        }
        m_Count = 0;
    }

    // Iteration order: buckets upwards, each from its first node to its last.
    HashNode<T>* First() const { return FirstFrom(0); }
    HashNode<T>* Next(const HashNode<T>* node) const {
        return node->m_pNext ? node->m_pNext : FirstFrom(BucketOf(node->m_Hash) + 1);
    }
    HashNode<T>* Last() const {
        for (int i = m_Mask; i >= 0; --i)
            if (m_pBuckets[i].m_pLast) return m_pBuckets[i].m_pLast;
        return nullptr;
    }

    Bucket* m_pBuckets;
    int32_t m_Mask;
    int32_t m_Count;

private:
    HashNode<T>* FirstFrom(int bucket) const {
        for (int i = bucket; i <= m_Mask; ++i)
            if (m_pBuckets[i].m_pFirst) return m_pBuckets[i].m_pFirst;
        return nullptr;
    }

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

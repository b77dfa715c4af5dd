// The tables that hold containers by index, the lock that guards them, and
// the destruction of the containers that marked values name.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <vector>

#include "runtime/core/memory/Locks.h"

struct RValue;
class DS_GCProxy;
class CDS_Map;
class CDS_List;
class CDS_Stack;
class CDS_Queue;
class CDS_Priority;
class CDS_Grid;

// "DsMutex": one recursive lock for every container table.
extern Mutex g_DsMutex;

// Holds "DsMutex" for a scope.
class DS_AutoMutex {
public:
    DS_AutoMutex() { g_DsMutex.Lock(); }
    ~DS_AutoMutex() { g_DsMutex.Unlock(); }
    DS_AutoMutex(const DS_AutoMutex&) = delete;
    DS_AutoMutex& operator=(const DS_AutoMutex&) = delete;
};

// A table of containers by index. A null entry is a free slot; freed slots
// are reused lowest first and the used length never shrinks. The table owns
// what its entries point to.
//
// Creating a container is constant time on average however many exist: the
// freed slots wait in a min-heap (a slot filled again by Set while waiting
// is dropped when it reaches the top), and the entries grow geometrically.
template <typename T>
class CDsTable {
public:
    // The lowest free slot, or a new one at the end; its entry stays null
    // (asked again before it is filled, the same slot comes back).
    int Allocate() {
        while (!m_free.empty()) {
            const int slot = m_free.front();
            if (!m_items[size_t(slot)]) return slot;
            PopFree();
        }
        m_items.push_back(nullptr);
        m_free.push_back(int(m_items.size() - 1));
        return int(m_items.size() - 1);
    }
    // The container of a slot, or null (outside the table or free).
    T* Get(int slot) const { return slot < 0 || size_t(slot) >= m_items.size() ? nullptr : m_items[size_t(slot)]; }
    void Set(int slot, T* container) {
        if (slot < 0 || size_t(slot) >= m_items.size()) return;
        T*& entry = m_items[size_t(slot)];
        if (entry && !container) PushFree(slot);
        entry = container;
    }
    // Frees the slot and hands its container to the caller.
    T* Take(int slot) {
        T* container = Get(slot);
        if (container) Set(slot, nullptr);
        return container;
    }
    int Used() const { return int(m_items.size()); }
    int Capacity() const { return int(m_items.capacity()); }
    // Forgets every slot so a fresh game starts from slot 0 with an empty
    // table; only when every entry is free (false, unchanged, otherwise).
    bool Reset() {
        for (T* c : m_items)
            if (c) return false;
        m_items.clear();
        m_items.shrink_to_fit();
        m_free.clear();
        m_free.shrink_to_fit();
        return true;
    }
    // The entries (Used() of them).
    T** Items() { return m_items.data(); }
    int Count() const {
        int n = 0;
        for (T* c : m_items) n += c != nullptr;
        return n;
    }

private:
    // The heap keeps each free slot once: a slot enters when its entry
    // becomes null and leaves when found filled at the top.
    void PushFree(int slot) {
        m_free.push_back(slot);
        std::push_heap(m_free.begin(), m_free.end(), std::greater<int>());
    }
    void PopFree() {
        std::pop_heap(m_free.begin(), m_free.end(), std::greater<int>());
        m_free.pop_back();
    }

    std::vector<T*> m_items;
    std::vector<int> m_free;  // min-heap of slots that may be free
};

extern CDsTable<CDS_Map> themaps;
extern CDsTable<CDS_List> thelists;
extern CDsTable<CDS_Stack> thestacks;
extern CDsTable<CDS_Queue> thequeues;
extern CDsTable<CDS_Priority> theprio;
extern CDsTable<CDS_Grid> thegrids;

// Marks, without marking further, every object a live container of any
// table holds (the collector's older incremental cycle), under "DsMutex".
void DsTables_MarkOnlyChildren4GC(uint32_t* map, int32_t numBits);
// The module's link: hands that pass to the collector.
void DataStructures_Link();

// The entries of a table and its used length.
CDS_Stack** GetTheStacks(int& length);
CDS_Queue** GetTheQueues(int& length);
CDS_Priority** GetThePriorityQueues(int& length);
// The live containers of a kind; `highest` the highest live slot (-1 when
// none), `length` the used length.
int CountDsStackEntries(int& highest, int& length);
int CountDsQueueEntries(int& highest, int& length);
int CountDsListEntries(int& highest, int& length);
int CountDsMapEntries(int& highest, int& length);
int CountDsPrioEntries(int& highest, int& length);
int CountDsGridEntries(int& highest, int& length);

// Slots for a new map (takes the lock) and a new list (the caller holds it).
int FindFreeDsMapIndex();
int FindFreeDsListIndex();

// A new empty list in the list table: its index.
int CreateDsList();
// Destroys list `index` when it exists; nothing otherwise.
void DestroyDsList(int index);
CDS_List* GetDsList(int index);

// Reference tags of the container kinds.
constexpr uint32_t DS_TAG_LIST = 0x2000001;
constexpr uint32_t DS_TAG_MAP = 0x2000002;
constexpr uint32_t DS_TAG_GRID = 0x2000004;
constexpr uint32_t DS_TAG_QUEUE = 0x2000008;
constexpr uint32_t DS_TAG_STACK = 0x2000010;
constexpr uint32_t DS_TAG_PRIORITY = 0x2000020;

// Nested-container marks in a value's kind word: bit 31 a map index, bit 30
// a list index.
constexpr uint32_t DS_MARK_MAP = 0x80000000u;
constexpr uint32_t DS_MARK_LIST = 0x40000000u;
constexpr uint32_t DS_MARKS = DS_MARK_MAP | DS_MARK_LIST;

// The destroy generations shared by maps and lists.
extern int32_t g_DsDestroyCounter;
extern int32_t g_DsMapGeneration;
extern int32_t g_DsListGeneration;

// Destroys the map or list a marked value names, by the generation rule,
// and frees its slot. A container that is already being cleared or
// destroyed is left to finish; so is a free slot. Called with the lock held.
void DS_DestroyNested(const RValue* value);

// The container's collector proxy goes; the container forgets it.
void DS_DetachProxy(DS_GCProxy*& proxy);

// The sign of list and grid sorts: 1 ascending, -1 descending.
extern int g_DsSortSign;

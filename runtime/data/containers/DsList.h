// List containers: values by position, searched, sorted and shuffled with the
// value comparison; elements marked as map or list indexes destroy the
// containers they name when the list is cleared or destroyed.
#pragma once

#include <cstdint>

#include "runtime/core/values/RValue.h"

class DS_GCProxy;
class CGCGeneration;

class CDS_List {
public:
    CDS_List() = default;
    virtual ~CDS_List();
    CDS_List(const CDS_List&) = delete;
    CDS_List& operator=(const CDS_List&) = delete;

    void Add(const RValue* value);
    // Before `position`; outside 0 to the count nothing happens.
    void Insert(int position, const RValue* value);
    // Stores at `position`, extending the list with zeros; `slot`, when given,
    // receives what the position held. A negative position raises
    // "DS_LIST index is negative (%d)\n".
    void Set(int position, const RValue* value, RValue* slot = nullptr);
    // Overwrites an existing position; another raises "ds_list_replace ::
    // Trying to access an out-of-bounds index [| %d]".
    void Replace(int position, const RValue* value);
    void Delete(int position);
    // The first position equal to value, or -1.
    int Find(const RValue* value);
    // The element at a position, or null outside the list.
    RValue* GetValue(int position);
    void Sort(bool ascending);
    void Shuffle();
    // Destroys the containers marked elements name, then empties the list.
    void Clear();
    // A copy of the source; marked elements share their nested containers.
    // A null source clears.
    void Assign(CDS_List* source);
    bool Empty() const { return m_Count == 0; }
    int Size() const { return m_Count; }

    // The text form (version 303); the caller frees the text.
    void WriteToString(const char*& text);
    // False, with the list unchanged, for a text that is not a sound list text.
    bool ReadFromString(const char* text, bool legacy = false);

    void MarkOnlyChildren4GC(uint32_t* map, int32_t numBits);
    void Mark4GC(uint32_t* map, int32_t numBits);
    void Add4GC(CGCGeneration* generation);

    int32_t m_Count = 0;
    int32_t m_Capacity = 0;
    RValue* m_pItems = nullptr;
    int32_t m_destroyMark = 0;
    DS_GCProxy* m_pProxy = nullptr;
    // Set while the list is being cleared or destroyed: nested destruction
    // leaves it alone.
    bool m_bClearing = false;

private:
    bool EnsureCapacity(int64_t count, int64_t step);
};

// Priority containers: values with priorities in two parallel slot arrays,
// in the order they were added. The least or greatest priority is found by a
// linear scan; removal moves the last slot into the hole.
#pragma once

#include <cstdint>

#include "runtime/core/values/RValue.h"

class DS_GCProxy;
class CGCGeneration;

class CDS_Priority {
public:
    CDS_Priority() = default;
    virtual ~CDS_Priority();
    CDS_Priority(const CDS_Priority&) = delete;
    CDS_Priority& operator=(const CDS_Priority&) = delete;

    void Add(const RValue* value, const RValue* priority);
    // The value of least / greatest priority (the slot itself), or null when empty.
    RValue* FindMin();
    RValue* FindMax();
    // `out` becomes the number 0, then a copy of the value of least /
    // greatest priority, which is removed.
    void DeleteMin(RValue* out);
    void DeleteMax(RValue* out);
    // Removes the first slot whose value equals `value`.
    void Delete(const RValue* value);
    // Gives the first slot whose value equals `value` a new priority.
    void Change(const RValue* value, const RValue* priority);
    // The priority of the first slot whose value equals `value`, or null.
    RValue* Find(const RValue* value);
    void Clear();
    bool Empty() const { return m_Count == 0; }
    int Size() const { return m_Count; }
    // A copy of the source; a null source clears.
    void Assign(CDS_Priority* source);

    // The text form (version 503: the count, the priorities, the values).
    void WriteToString(const char*& text);
    // False, with the queue unchanged, for a text that is not a sound priority text.
    bool ReadFromString(const char* text, bool legacy = false);

    void MarkOnlyChildren4GC(uint32_t* map, int32_t numBits);
    void Mark4GC(uint32_t* map, int32_t numBits);
    void Add4GC(CGCGeneration* generation);

    int32_t m_Count = 0;
    int32_t m_ValueCapacity = 0;
    RValue* m_pValues = nullptr;
    int32_t m_PriorityCapacity = 0;
    RValue* m_pPriorities = nullptr;
    DS_GCProxy* m_pProxy = nullptr;

private:
    int Best(bool least) const;
    int IndexOf(const RValue* value) const;
    void RemoveSlot(int slot);
};

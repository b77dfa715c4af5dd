// Queue containers: values enqueued at the tail and dequeued at the head of a
// slot array that is compacted once enough of its front is spent.
#pragma once

#include <cstdint>

#include "runtime/core/values/RValue.h"

class DS_GCProxy;
class CGCGeneration;

class CDS_Queue {
public:
    CDS_Queue() = default;
    virtual ~CDS_Queue();
    CDS_Queue(const CDS_Queue&) = delete;
    CDS_Queue& operator=(const CDS_Queue&) = delete;

    void Enqueue(const RValue* value);
    // Moves the head value into `out` (its old value released) and removes
    // it; false, with `out` unchanged, when the queue is empty. The spent slot
    // keeps nothing.
    bool Dequeue(RValue* out);
    RValue* Head();
    RValue* Tail();
    bool Empty() const { return m_Head == m_Tail; }
    int Size() const { return m_Tail - m_Head; }
    int GetSize() const { return m_Tail - m_Head; }
    // Releases every value; the storage block stays but the capacity reads 0.
    void Clear();
    // A copy of the source, every slot included; a null source clears.
    void Assign(CDS_Queue* source);

    // The text form (version 203): every storage slot; the caller frees the text.
    void WriteToString(const char*& text);
    // False, with the queue unchanged, for a text that is not a sound queue
    // text (head and tail must lie within the capacity). The records of the
    // slots outside head to tail are read and let go: those slots hold the
    // number 0, as spent slots do.
    bool ReadFromString(const char* text, bool legacy = false);

    void MarkOnlyChildren4GC(uint32_t* map, int32_t numBits);
    void Mark4GC(uint32_t* map, int32_t numBits);
    void Add4GC(CGCGeneration* generation);

    // Slots outside m_Head to m_Tail hold nothing to release (the number 0,
    // or undefined after a clear): the collector does not see them.
    int32_t m_Tail = 0;
    int32_t m_Head = 0;
    int32_t m_Capacity = 0;
    RValue* m_pItems = nullptr;
    DS_GCProxy* m_pProxy = nullptr;
};

// Queues in the queue table for the runtime's own use, by index. An index
// that holds no queue (negative, past the table or freed) is passed over
// without an error: these are called from runtime code, sometimes off the
// script's path, where a script error must not unwind.
int DsQueueCreate();
// Enqueues `count` (double number, const char* text) pairs: the text as a
// string when it is not null, else the number.
void DsQueueEnqueue(int index, int count, ...);
// Enqueues `count` (double number, void* pointer) pairs: the pointer when it
// is not null, else the number.
void DsQueueEnqueuePtr(int index, int count, ...);
// `out` receives the head value (removed), or is left undefined when empty.
void DsQueueDequeue(int index, RValue* out);
int DsQueueSize(int index);
void DsQueueClear(int index);

// Stack containers: values pushed and popped at the top, with their text form.
#pragma once

#include <cstdint>

#include "runtime/core/values/RValue.h"

class DS_GCProxy;
class CGCGeneration;

class CDS_Stack {
public:
    CDS_Stack() = default;
    virtual ~CDS_Stack();
    CDS_Stack(const CDS_Stack&) = delete;
    CDS_Stack& operator=(const CDS_Stack&) = delete;

    void Push(const RValue* value);
    // Moves the top value into `out` (its old value released) and removes it;
    // false, with `out` unchanged, when the stack is empty. The spent slot
    // keeps nothing.
    bool Pop(RValue* out);
    RValue* Top();
    bool Empty() const { return m_Count == 0; }
    int Size() const { return m_Count; }
    // Releases every value and frees the storage.
    void Clear();
    // A copy of the source (values shared as any copy shares them); a null
    // source clears this stack.
    void Assign(CDS_Stack* source);

    // The text form (version 103); the caller frees the text.
    void WriteToString(const char*& text);
    // False, with the stack unchanged, for a text that is not a sound stack text.
    bool ReadFromString(const char* text, bool legacy = false);

    void MarkOnlyChildren4GC(uint32_t* map, int32_t numBits);
    void Mark4GC(uint32_t* map, int32_t numBits);
    void Add4GC(CGCGeneration* generation);

    int32_t m_Count = 0;
    int32_t m_Capacity = 0;
    RValue* m_pItems = nullptr;
    DS_GCProxy* m_pProxy = nullptr;
};

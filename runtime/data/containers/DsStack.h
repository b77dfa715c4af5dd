// Stack containers: values pushed and popped at the top, with their text form.
#pragma once

#include <cstdint>

#include "runtime/core/values/RValue.h"
#include "runtime/data/containers/DsSlots.h"

class CDS_Stack : public CDS_CountedSlots {
public:
    CDS_Stack() = default;
    ~CDS_Stack() override;

    void Push(const RValue* value);
    // Moves the top value into `out` (its old value released) and removes it;
    // false, with `out` unchanged, when the stack is empty. The spent slot
    // keeps nothing.
    bool Pop(RValue* out);
    RValue* Top();
    // Releases every value and frees the storage.
    void Clear();
    // A copy of the source (values shared as any copy shares them); a null
    // source clears this stack.
    void Assign(CDS_Stack* source);

    // The text form (version 103); the caller frees the text.
    void WriteToString(const char*& text);
    // False, with the stack unchanged, for a text that is not a sound stack text.
    bool ReadFromString(const char* text, bool legacy = false);
};

// The code stamp: a count that moves on at every write of what decides the
// routine an event handler runs (an event's code and owner, a block's kind
// and routine entry) and whenever an event or a block is freed. The dispatch
// keeps each object's routines beside its kept events, with the stamp they
// were read at, and trusts them only while the stamp has not moved: the
// reads it saves are of cold records, once per event and frame.
//
// The routine table a block's entry points into is the compiled game's, fixed
// once it is bound; a new table comes with new blocks, whose making moves the
// stamp.
#pragma once

#include <cstdint>
#include <type_traits>

// Never zero: a kept record with stamp zero holds no routine (never read,
// or its handler is not a compiled block).
extern uint64_t g_codeStamp;

inline void Code_StampMoved() { ++g_codeStamp; }

// A field whose every write (its making included) moves the code stamp; it
// reads as the plain value.
template <typename T>
class StampedField {
public:
    StampedField() { Code_StampMoved(); }
    StampedField(T value) : m_value(value) { Code_StampMoved(); }
    StampedField(const StampedField& other) : m_value(other.m_value) { Code_StampMoved(); }
    StampedField& operator=(const StampedField& other) { return *this = other.m_value; }
    StampedField& operator=(T value) {
        m_value = value;
        Code_StampMoved();
        return *this;
    }
    ~StampedField() { Code_StampMoved(); }

    operator T() const { return m_value; }
    T operator->() const requires std::is_pointer_v<T> { return m_value; }

private:
    T m_value{};
};

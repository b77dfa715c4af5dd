// Values and helpers shared by the container tests.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>

#include "runtime/core/code/Exception.h"
#include "runtime/core/memory/MemoryManager.h"
#include "runtime/core/support/Error.h"
#include "runtime/core/values/Array.h"
#include "runtime/core/values/RValue.h"
#include "runtime/core/values/String.h"
#include "tests/support/core/ErrorOf.h"

namespace containers_test {

// A value that releases what it holds when it goes.
struct Value : RValue {
    Value() {
        v64 = 0;
        flags = 0;
        kind = KIND_UNDEFINED;
    }
    Value(const Value& other) : Value() { COPY_RValue(this, &other); }
    Value& operator=(const Value& other) {
        COPY_RValue(this, &other);
        return *this;
    }
    ~Value() { FREE_RValue(this); }
};

inline Value Num(double d) {
    Value v;
    v.kind = KIND_NUMBER;
    v.val = d;
    return v;
}

inline Value Str(const char* text) {
    Value v;
    ZVCreateString(&v, text);
    return v;
}

inline Value I32(int32_t i) {
    Value v;
    v.kind = KIND_INT32;
    v.v32 = i;
    return v;
}

inline Value I64(int64_t i) {
    Value v;
    v.kind = KIND_INT64;
    v.v64 = i;
    return v;
}

inline Value Bool(bool b) {
    Value v;
    v.kind = KIND_BOOL;
    v.val = b ? 1.0 : 0.0;
    return v;
}

// An array of numbers.
inline Value Arr(std::initializer_list<double> items) {
    Value v;
    RefDynamicArrayOfRValue* a = ARRAY_RefAlloc();
    v.kind = KIND_ARRAY;
    v.pRefArray = a;
    if (items.size()) {
        ARRAY_Grow(a, int32_t(items.size()) - 1);
        int i = 0;
        for (double d : items) {
            a->m_items[i].kind = KIND_NUMBER;
            a->m_items[i].flags = 0;
            a->m_items[i++].val = d;
        }
    }
    return v;
}

// A marked index: bit 31 a map, bit 30 a list.
inline Value Marked(int index, uint32_t mark) {
    Value v = Num(index);
    v.kind |= mark;
    return v;
}

inline std::string Text(const RValue* v) { return RValueStringText(v); }

// Takes a text from the memory manager and frees it.
inline std::string Take(const char* text) {
    std::string s = text ? text : "";
    MemoryManager::Free(const_cast<char*>(text));
    return s;
}

}  // namespace containers_test

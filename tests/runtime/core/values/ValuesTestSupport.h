// Helpers for the value tests: making values, reading their text, and
// standing in for the collector by freeing the arrays a test made.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "runtime/core/gc/GCArrayThing.h"
#include "runtime/core/gc/SlotTable.h"
#include "runtime/core/memory/MemoryManager.h"
#include "runtime/core/values/Array.h"
#include "runtime/core/values/RValue.h"
#include "runtime/core/values/String.h"
#include "tests/support/core/MadeValues.h"

inline RValue Num(double d) { return madevalues::Number(d); }

inline RValue Undef() { return madevalues::Undefined(); }
inline RValue Str(const char* text) { return madevalues::Text(text); }

using madevalues::Kind;

// The text form of a value, as STRING_RValue writes it.
inline std::string Text(const RValue& v) {
    int capacity = 16;
    char* start = static_cast<char*>(MemoryManager::Alloc(capacity, __FILE__, __LINE__, true));
    char* cursor = start;
    try {
        STRING_RValue(&cursor, &start, &capacity, &v);
    } catch (...) {
        MemoryManager::Free(start);
        throw;
    }
    std::string s(start, static_cast<size_t>(cursor - start));
    MemoryManager::Free(start);
    return s;
}

// Stands in for the collector: remembers the arrays reachable from the values
// a test hands it and frees them all at the end of the test.
class ArraySweeper {
public:
    ~ArraySweeper() { Sweep(); }

    void Track(const RValue& v) {
        if (KIND_OF(&v) == KIND_ARRAY && v.pRefArray != nullptr) holders_.insert(v.pRefArray->m_holder);
    }

    void Sweep() {
        // Everything reachable from a tracked array is freed with it.
        std::vector<GCArrayThing*> work(holders_.begin(), holders_.end());
        while (!work.empty()) {
            RefDynamicArrayOfRValue* a = work.back()->m_pArray;
            work.pop_back();
            for (int i = 0; i < a->m_length; ++i) {
                const RValue& e = a->m_items[i];
                if (KIND_OF(&e) == KIND_ARRAY && e.pRefArray != nullptr &&
                    holders_.insert(e.pRefArray->m_holder).second)
                    work.push_back(e.pRefArray->m_holder);
            }
        }
        // Elements that are arrays are only forgotten, so that freeing one
        // holder never reaches into another already freed.
        for (GCArrayThing* h : holders_) {
            RefDynamicArrayOfRValue* a = h->m_pArray;
            for (int i = 0; i < a->m_length; ++i)
                if (KIND_OF(&a->m_items[i]) == KIND_ARRAY) SET_UNDEFINED(&a->m_items[i]);
        }
        // Each holder's slot is emptied first, as the collector does, so the
        // slot table keeps no deleted object.
        for (GCArrayThing* h : holders_) {
            if (g_slotObjects.Get(h->m_slot) == h) g_slotObjects.freeSlot(h->m_slot);
            delete h;
        }
        holders_.clear();
    }

private:
    std::set<GCArrayThing*> holders_;
};

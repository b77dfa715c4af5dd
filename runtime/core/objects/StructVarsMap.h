// StructVarsMap: an object's own variables, a Robin Hood hash map from
// variable id to a separately allocated 16-byte value cell.
//
// An empty entry (hash 0) may still hold a spare cell: a recycled struct
// keeps the cells of its previous use there, so its next variables take
// cells whose addresses are at hand rather than popping scattered cells
// off a shared list one dependent load at a time. Spares are never values:
// every reader skips entries with hash 0, and the map frees its spares
// when it is deleted.
#pragma once

#include <cstdint>

struct RValue;

class StructVarsMap {
public:
    struct Element {
        RValue* v;
        int32_t k;
        int32_t hash;  // 0: empty; (id + 1) with the top bit cleared
    };

    StructVarsMap();
    ~StructVarsMap();
    StructVarsMap(const StructVarsMap&) = delete;
    StructVarsMap& operator=(const StructVarsMap&) = delete;

    // The cell of variable `id`, or null.
    RValue* Find(int id) const;
    // Stores the cell for `id` (replacing the cell of an equal id).
    void Insert(int id, RValue* cell);
    // Removes the entry of `id` (backward-shift delete); the cell is the
    // caller's. False when the id is not in the map.
    bool DeleteCheckKey(int id);
    // Takes a spare cell out of the map, or null when it holds none.
    RValue* TakeSpare();
    // Parks `cell` (whose value has been released) as a spare in an empty
    // entry; frees it when every empty entry already holds one.
    void KeepSpare(RValue* cell);

    int32_t m_curSize;
    int32_t m_numUsed;
    uint32_t m_curMask;
    int32_t m_growThreshold;
    Element* m_elements;
};

// A new cell of the given kind with payload 0 and flags 0.
RValue* AllocRValueCell(uint32_t kind);
// Releases a cell's value and gives the cell back.
void FreeRValueCell(RValue* cell);

// StructVarsMap: an object's own variables, a Robin Hood hash map from
// variable id to a separately allocated 16-byte value cell.
//
// An object with few variables keeps them inline (ObjectVars) and has no map
// until it needs one.
//
// The first table (8 entries, enough for a map of up to five variables) is
// part of the map's own block, so a small struct's variables are found
// without reaching another block; a map that outgrows it takes a table of its
// own and never returns to the inline one. The map's block also holds its
// first cells: they start as spares, so a small struct's variables sit in
// the same block as the entries that find them. Such a cell belongs to the
// map: it is never given back to the memory manager, only released
// (ReleaseCell) and kept, and it lives exactly as long as the map.
//
// An empty entry (hash 0) may still hold a spare cell: a recycled struct
// keeps the cells of its previous use there, so its next variables take
// cells whose addresses are at hand rather than popping scattered cells
// off a shared list one dependent load at a time. Spares are never values:
// every reader skips entries with hash 0, and the map frees its spares
// when it is deleted.
#pragma once

#include <cstdint>

#include "runtime/core/values/RValue.h"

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
    RValue* Find(int id) const {
        uint32_t i;
        int32_t d;
        const Element* e = Probe(HashOfId(id), &i, &d);
        return e ? e->v : nullptr;
    }
    // The cell of variable `id` when its entry is the one its hash points
    // at (as for most ids of a small map), else null, which does not mean
    // the id is absent.
    RValue* FindAtHome(int id) const {
        const int32_t h = HashOfId(id);
        const Element& e = m_elements[uint32_t(h) & m_curMask];
        return e.hash == h && h != 0 ? e.v : nullptr;
    }
    // The cell of variable `id`; when absent, a new entry is made with a cell
    // of kind `kind` (payload 0, flags 0), found by the same probe that found
    // the id absent. The new cell is the spare of the entry the map fills,
    // else any spare it holds, else a fresh one.
    RValue* FindOrAdd(int id, uint32_t kind);
    // Whether the map holds no variable and still uses its first table, so
    // that ids added to it land where FirstTableLayout says.
    bool IsFreshFirstTable() const { return m_numUsed == 0 && m_elements == m_inline; }
    // Where each of `count` ids lands when they are added in this order to an
    // empty first table (FindOrAdd's placement): false when an id repeats or
    // the ids would not all fit in that table.
    static bool FirstTableLayout(const int32_t* ids, int count, uint8_t* entries);
    // Adds `id` at `entry` of a fresh first table, as FindOrAdd would once
    // the ids before it in FirstTableLayout's order are in: no probe. The
    // cell (kind `kind`, payload 0, flags 0) is the entry's spare, else any
    // spare, else a fresh one.
    RValue* AddAtPlannedEntry(uint32_t entry, int id, uint32_t kind) {
        Element& e = m_inline[entry];
        RValue* cell = e.v;
        if (cell)
            ClearCell(cell, kind);
        else
            cell = SpareOrNewCell(kind);
        e = Element{cell, id, HashOfId(id)};
        ++m_numUsed;
        return cell;
    }
    // Stores the cell for `id` (replacing the cell of an equal id).
    void Insert(int id, RValue* cell);
    // Removes the entry of `id` (backward-shift delete); the cell is the
    // caller's, who gives it back with ReleaseCell. False when the id is not
    // in the map.
    bool DeleteCheckKey(int id);
    // Removes variable `id`, releases its value and keeps its cell as a
    // spare. False when the id is not in the map.
    bool Remove(int id);
    // Releases the value of `cell`, a cell of this map no entry holds any
    // more, and gives the cell back: one of the map's own block stays with
    // the map as a spare, any other goes back to the memory manager.
    void ReleaseCell(RValue* cell);
    // Whether `cell` is one of the cells of the map's own block, or of the
    // object's block the map was made from (m_ext).
    bool OwnsCell(const RValue* cell) const {
        return (cell >= m_cells && cell < m_cells + kOwnCells) ||
               (m_ext != nullptr && cell >= m_ext && cell < m_ext + kExtCells);
    }
    // Takes a spare cell out of the map, or null when it holds none.
    RValue* TakeSpare();
    // Parks `cell` (whose value has been released) as a spare in an empty
    // entry; frees it when every empty entry already holds one.
    void KeepSpare(RValue* cell);

    static int32_t HashOfId(int id) { return int32_t((uint32_t(id) + 1u) & 0x7FFFFFFFu); }

    // Counts the changes that may have moved a variable's entry to another
    // place in the table, or given an entry another cell: growth, a removal
    // (which shifts the entries after it back), an insertion whose probe
    // wrapped round the table's end, and a cell replaced under its id. A
    // walk over the table may go on from where it stopped while this is
    // unchanged: other insertions only move entries forward.
    uint32_t GetMoves() const { return m_moves; }

    int32_t m_curSize;
    int32_t m_numUsed;
    uint32_t m_curMask;
    int32_t m_growThreshold;
    Element* m_elements;
    // The first table; m_elements points here until the map grows.
    Element m_inline[8];
    // The cells of the map's own block.
    static constexpr int kOwnCells = 4;
    RValue m_cells[kOwnCells];
    // The cells of the object that kept its variables inline before this
    // map was made for it (null for any other map): the map holds them
    // where they are, like its own cells, and never gives them back.
    static constexpr int kExtCells = 6;
    RValue* m_ext = nullptr;
    uint32_t m_moves = 0;

private:
    // The Robin Hood probe for hash `h`: the entry holding it, or null with
    // *i and *d (the entry and its distance from h's home) where the probe
    // stopped, which is where h would be placed.
    const Element* Probe(int32_t h, uint32_t* i, int32_t* d) const {
        *i = uint32_t(h) & m_curMask;
        *d = 0;
        for (;;) {
            const Element& e = m_elements[*i];
            if (e.hash == 0) return nullptr;
            if (e.hash == h) return &e;
            if (*d > int32_t((*i + uint32_t(m_curSize) - (uint32_t(e.hash) & m_curMask)) & m_curMask)) return nullptr;
            *i = (*i + 1) & m_curMask;
            ++*d;
        }
    }
    // A cell made ready as a new variable's: kind `kind`, payload 0, flags 0.
    static void ClearCell(RValue* cell, uint32_t kind) {
        cell->v64 = 0;
        cell->flags = 0;
        cell->kind = kind;
    }
    // A spare cell taken out of the map, else a fresh one, of kind `kind`
    // with payload 0 and flags 0.
    RValue* SpareOrNewCell(uint32_t kind);
    // Robin Hood placement of an id known to be absent, starting at entry i
    // at distance d from its home (where a probe for it stopped). Returns
    // the entry the new id lands in, and the spare that entry's empty end of
    // the chain held in *spare.
    Element* PlaceAbsent(int id, uint32_t i, int32_t d, RValue** spare);
    void Grow();
};

// A new cell of the given kind with payload 0 and flags 0.
RValue* AllocRValueCell(uint32_t kind);
// Releases a cell's value and gives the cell back.
void FreeRValueCell(RValue* cell);

// ObjectVars: an object's own variables, kept in the object itself while
// they are few.
//
// A small object keeps up to kInline variables in the object: (id, cell)
// pairs in the order they were added, found by a linear search, with no map.
// The map (StructVarsMap) is made the first time a variable past kInline is
// added, or anything asks for the map itself (enumeration, removal, copies,
// serialisation: every reader that walks the table converts the field to a
// map pointer). It is filled by adding the inline ids in the order they were
// added, which gives exactly the table, and so exactly the member order, the
// object would have had with a map from the start: inline variables are
// never removed (a removal goes through the map), so the order in which they
// were added is the map's whole history.
//
// Invariants:
// - ObjectVars is the object's last field and ends the object's 128 bytes;
//   the room (m_capacity pairs, 0 or kInline) follows in the same block;
// - while m_map is null, ids [0, m_count) are distinct variable ids and cells
//   [0, m_count) their cells; cells past m_count hold no value;
// - a cell never moves: the map made from inline variables holds the
//   object's cells where they are (as cells it owns, never given back to the
//   memory manager), so a cell pointer handed out stays valid;
// - once made, the map stays until the object's variables are all released
//   with it (assigning null), which makes the inline cells free again.
#pragma once

#include <cstddef>
#include <cstdint>

#include "runtime/core/objects/StructVarsMap.h"
#include "runtime/core/values/Array.h"
#include "runtime/core/values/RValue.h"

class ObjectVars {
public:
    // Six pairs after the object's own 128 bytes fill a 256-byte block.
    static constexpr int kInline = StructVarsMap::kExtCells;
    // The bytes of the room that follows an object with inline variables.
    static constexpr size_t kRoomBytes = kInline * sizeof(int32_t) + kInline * sizeof(RValue);

    ObjectVars() { NoteChange(); }
    ObjectVars(const ObjectVars&) = delete;
    ObjectVars& operator=(const ObjectVars&) = delete;

    // The map, made from the inline variables when there are any; null when
    // the object holds no variable and has no map.
    operator StructVarsMap*() const {
        NoteChange();
        return m_map != nullptr || m_count == 0 ? m_map : Materialise();
    }
    StructVarsMap* operator->() const { return static_cast<StructVarsMap*>(*this); }
    // The same, by name.
    StructVarsMap* Map() const { return static_cast<StructVarsMap*>(*this); }
    friend bool operator==(const ObjectVars& v, std::nullptr_t) { return static_cast<StructVarsMap*>(v) == nullptr; }
    friend bool operator!=(const ObjectVars& v, std::nullptr_t) { return !(v == nullptr); }
    // Hands the variables to `map` (null: every variable has been released
    // together with the map, and the inline cells are free again). A map is
    // only handed over while there is neither a map nor an inline variable.
    ObjectVars& operator=(StructVarsMap* map) {
        NoteChange();
        m_map = map;
        m_count = 0;
        return *this;
    }
    // Gives the object room for kInline variables, which its block must
    // hold right after the object; only while it has no variable.
    void GiveRoom() { m_capacity = kInline; }
    uint32_t Capacity() const { return m_capacity; }

    // The map when there is one; never makes it.
    StructVarsMap* MapIfAny() const {
        NoteChange();
        return m_map;
    }
    // The same, only to read it: the stamp stays.
    const StructVarsMap* PeekMap() const { return m_map; }
    bool IsInline() const { return m_map == nullptr; }
    int32_t InlineCount() const { return m_map == nullptr ? int32_t(m_count) : 0; }
    // The same for variables known to be inline (no map): one read.
    int32_t InlineCountWithNoMap() const { return m_count; }
    // Number of variables, wherever they are kept.
    int32_t Count() const { return m_map ? m_map->m_numUsed : int32_t(m_count); }

    // The inline cell of `id`, or null (also when the variables are in a map).
    RValue* FindInline(int id) const {
        NoteChange();
        return InlineAt(id);
    }
    // The cell of `id`, or null; makes nothing.
    RValue* Find(int id) const {
        NoteChange();
        return m_map ? m_map->Find(id) : InlineAt(id);
    }
    // The same two, only to read the cell: the stamp stays.
    const RValue* PeekInline(int id) const { return InlineAt(id); }
    const RValue* Peek(int id) const { return m_map ? m_map->Find(id) : InlineAt(id); }

    // The change stamp: moved on to the clock, and read (see above).
    void NoteChange() const { m_stamp = static_cast<uint32_t>(__atomic_load_n(&g_arrayStampClock, __ATOMIC_RELAXED)); }
    uint32_t Stamp() const { return m_stamp; }
    // The cell of `id`; when absent, a new one of kind `kind` (payload 0,
    // flags 0), inline while there is room, else in the map.
    RValue* FindOrAdd(int id, uint32_t kind) {
        NoteChange();
        if (m_map) return m_map->FindOrAdd(id, kind);
        if (RValue* cell = InlineAt(id)) return cell;
        if (m_count < m_capacity) return AddInline(id, kind);
        return Materialise()->FindOrAdd(id, kind);
    }
    // Adds `id`, known to be absent, inline; there must be room and no map.
    RValue* AddInline(int id, uint32_t kind) {
        NoteChange();
        RValue* cell = CellsAt() + m_count;
        IdsAt()[m_count++] = id;
        cell->v64 = 0;
        cell->flags = 0;
        cell->kind = kind;
        return cell;
    }
    // Adds `count` ids, known distinct, inline into an object that has no
    // variable (room for them, no map) in one run, and returns their cells
    // unwritten, in the ids' order: the caller writes each whole before
    // anything can read it. `ids` holds kInline entries; those past `count`
    // are copied too (the room's ids past the count are never read), so the
    // copy is of a fixed size.
    RValue* AddInlineRun(const int32_t* ids, uint32_t count) {
        NoteChange();
        __builtin_memcpy(IdsAt(), ids, kInline * sizeof(int32_t));
        m_count = static_cast<uint16_t>(count);
        return CellsAt();
    }
    // The room's cells for an object with no variable (room for them, no
    // map), to be written ahead of an AddInlineRun that counts them in:
    // nothing reads a cell past the inline count, and the stamp stays.
    RValue* RoomCellsAhead() { return CellsAt(); }
    // The room's ids, written ahead in the same way (AddInlineRun's copy):
    // nothing reads an id past the inline count, and the stamp stays.
    void WriteIdsAhead(const int32_t* ids) { __builtin_memcpy(IdsAt(), ids, kInline * sizeof(int32_t)); }
    // Counts in the `count` ids and cells written ahead, stamped as
    // AddInlineRun stamps them.
    void CountInlineRunAhead(uint32_t count) {
        NoteChange();
        m_count = static_cast<uint16_t>(count);
    }
    // Calls f(id, cell) for every variable, in no particular order, without
    // making a map (the collector's walks).
    template <typename F>
    void ForEachCell(F&& f) const {
        NoteChange();
        if (m_map) {
            for (int32_t i = 0; i < m_map->m_curSize; ++i) {
                const StructVarsMap::Element& e = m_map->m_elements[i];
                if (e.hash != 0 && e.v) f(e.k, e.v);
            }
            return;
        }
        for (uint32_t i = 0; i < m_count; ++i) f(IdsAt()[i], CellsAt() + i);
    }
    // Forgets the inline variables, whose values the caller has released;
    // their cells are free for the next ones.
    void ForgetInline() {
        NoteChange();
        m_count = 0;
    }
    // The inline cell at `index` (< InlineCount()).
    RValue* InlineCell(int32_t index) {
        NoteChange();
        return CellsAt() + index;
    }
    // The inline cells, stamped once for a pass over all of them (each
    // InlineCell would load the clock and store the stamp again).
    RValue* InlineCells() {
        NoteChange();
        return CellsAt();
    }
    // The inline cells for a release that ends with ForgetInline, whose
    // stamp is the one the release leaves: nothing reads the stamp between
    // the two, so they are not stamped here.
    RValue* InlineCellsToForget() { return CellsAt(); }
    // The same, only to read it (the collector's marking): the stamp stays.
    const RValue* PeekInlineCell(int32_t index) const { return CellsAt() + index; }
    int32_t InlineId(int32_t index) const { return IdsAt()[index]; }
    // Where the room starts: the ids, then the cells (8-byte aligned).
    int32_t* Ids() const {
        NoteChange();
        return IdsAt();
    }
    RValue* Cells() const {
        NoteChange();
        return CellsAt();
    }

private:
    // Makes the map from the inline variables, adding them in the order
    // they were added (the order a map from the start would have seen).
    StructVarsMap* Materialise() const;

    // The room is reached by address: it lies past this field, in the
    // block the object was made in.
    uintptr_t RoomAddress() const { return reinterpret_cast<uintptr_t>(this) + sizeof(ObjectVars); }
    int32_t* IdsAt() const { return reinterpret_cast<int32_t*>(RoomAddress()); }
    RValue* CellsAt() const { return reinterpret_cast<RValue*>(RoomAddress() + kInline * sizeof(int32_t)); }
    RValue* InlineAt(int id) const {
        const int32_t* ids = IdsAt();
        for (uint32_t i = 0; i < m_count; ++i)
            if (ids[i] == id) return CellsAt() + i;
        return nullptr;
    }

    StructVarsMap* m_map = nullptr;
    // Both at most kInline.
    uint16_t m_count = 0;
    uint16_t m_capacity = 0;
    mutable uint32_t m_stamp = 0;
};
static_assert(sizeof(ObjectVars) == 16, "the variables end the object's 128 bytes as before");

// Whether no variable of `vars` can have changed since the seal was taken
// (ArrayStampSeal) : the same rule as ArrayUnchangedSince, so variables
// made after the seal, and every object made after it, count as changed.
inline bool VarsUnchangedSince(const ObjectVars& vars, uint64_t seal) {
    const uint64_t now = __atomic_load_n(&g_arrayStampClock, __ATOMIC_RELAXED);
    return (now >> 32) == (seal >> 32) && vars.Stamp() <= static_cast<uint32_t>(seal);
}
static_assert(ObjectVars::kInline * sizeof(int32_t) % alignof(RValue) == 0, "the cells follow the ids aligned");

// An object's variable map and its cells.
#include "runtime/core/objects/StructVarsMap.h"

#include "runtime/core/gc/GCThread.h"
#include "runtime/core/memory/MemoryManager.h"
#include "runtime/core/objects/ObjectBase.h"
#include "runtime/core/objects/ObjectVars.h"
#include "runtime/core/support/MainThread.h"
#include "runtime/core/values/RValue.h"

namespace {

StructVarsMap::Element* NewElements(int32_t size) {
    return static_cast<StructVarsMap::Element*>(ZV_ALLOC_CLEAR(sizeof(StructVarsMap::Element) * size_t(size)));
}

}  // namespace

StructVarsMap::StructVarsMap()
    : m_curSize(8), m_numUsed(0), m_curMask(7), m_growThreshold(4), m_elements(m_inline), m_inline() {
    // The own cells wait as spares in the last entries, where the first
    // variables' entries take them (or, from elsewhere, TakeSpare finds them).
    for (int i = 0; i < kOwnCells; ++i) {
        ClearCell(&m_cells[i], KIND_UNDEFINED);
        m_inline[8 - kOwnCells + i].v = &m_cells[i];
    }
}

StructVarsMap::~StructVarsMap() {
    for (int32_t i = 0; i < m_curSize; ++i)
        if (m_elements[i].hash == 0 && m_elements[i].v && !OwnsCell(m_elements[i].v))
            MemoryManager::Free(m_elements[i].v);
    if (m_elements != m_inline) MemoryManager::Free(m_elements);
}

void StructVarsMap::ReleaseCell(RValue* cell) {
    if (!cell) return;
    if (!OwnsCell(cell)) {
        FreeRValueCell(cell);
        return;
    }
    if (KIND_IN_RELEASE_SET(cell->kind)) FREE_RValue(cell);
    KeepSpare(cell);
}

bool StructVarsMap::Remove(int id) {
    RValue* cell = Find(id);
    if (!cell || !DeleteCheckKey(id)) return false;
    if (KIND_IN_RELEASE_SET(cell->kind)) FREE_RValue(cell);
    KeepSpare(cell);
    return true;
}

RValue* StructVarsMap::TakeSpare() {
    for (int32_t i = 0; i < m_curSize; ++i) {
        Element& e = m_elements[i];
        if (e.hash == 0 && e.v) {
            RValue* cell = e.v;
            e.v = nullptr;
            return cell;
        }
    }
    return nullptr;
}

void StructVarsMap::KeepSpare(RValue* cell) {
    for (int32_t i = 0; i < m_curSize; ++i) {
        Element& e = m_elements[i];
        if (e.hash == 0 && !e.v) {
            e.v = cell;
            return;
        }
    }
    // No room: an own cell simply goes unused until the map is deleted.
    if (!OwnsCell(cell)) MemoryManager::Free(cell);
}

void StructVarsMap::Grow() {
    ++m_moves;
    Element* old = m_elements;
    const int32_t oldSize = m_curSize;
    m_curSize *= 2;
    m_curMask = uint32_t(m_curSize - 1);
    m_growThreshold = int32_t(0.6 * m_curSize);
    m_elements = NewElements(m_curSize);
    m_numUsed = 0;
    for (int32_t i = 0; i < oldSize; ++i)
        if (old[i].hash != 0) Insert(old[i].k, old[i].v);
    for (int32_t i = 0; i < oldSize; ++i)
        if (old[i].hash == 0 && old[i].v) KeepSpare(old[i].v);
    if (old == m_inline) {
        for (Element& e : m_inline) e = Element{nullptr, 0, 0};
    } else {
        MemoryManager::Free(old);
    }
}

void StructVarsMap::Insert(int id, RValue* cell) {
    if (m_numUsed > m_growThreshold) Grow();
    ++m_numUsed;
    Element carried{cell, id, HashOfId(id)};
    uint32_t i = uint32_t(carried.hash) & m_curMask;
    int32_t d = 0;
    for (;;) {
        Element& e = m_elements[i];
        if (e.hash == 0) {
            RValue* spare = e.v;
            e = carried;
            if (spare) KeepSpare(spare);
            return;
        }
        const int32_t resident = int32_t((i + uint32_t(m_curSize) - (uint32_t(e.hash) & m_curMask)) & m_curMask);
        if (e.hash == carried.hash && resident == d && e.k == carried.k) {
            if (e.v != carried.v) ++m_moves;
            e.v = carried.v;
            --m_numUsed;
            return;
        }
        if (resident < d) {
            const Element t = e;
            e = carried;
            carried = t;
            d = resident;
        }
        i = (i + 1) & m_curMask;
        if (i == 0) ++m_moves;
        ++d;
    }
}

StructVarsMap::Element* StructVarsMap::PlaceAbsent(int id, uint32_t i, int32_t d, RValue** spare) {
    ++m_numUsed;
    Element carried{nullptr, id, HashOfId(id)};
    Element* placed = nullptr;
    for (;;) {
        Element& e = m_elements[i];
        if (e.hash == 0) {
            *spare = e.v;
            e = carried;
            return placed ? placed : &e;
        }
        const int32_t resident = int32_t((i + uint32_t(m_curSize) - (uint32_t(e.hash) & m_curMask)) & m_curMask);
        if (resident < d) {
            // The new id stays here; the resident moves on, the last one of
            // the chain into the empty entry that ends it.
            const Element t = e;
            e = carried;
            carried = t;
            d = resident;
            if (!placed) placed = &e;
        }
        i = (i + 1) & m_curMask;
        if (i == 0) ++m_moves;
        ++d;
    }
}

RValue* StructVarsMap::FindOrAdd(int id, uint32_t kind) {
    const int32_t h = HashOfId(id);
    uint32_t i;
    int32_t d;
    if (const Element* found = Probe(h, &i, &d)) return found->v;
    if (m_numUsed > m_growThreshold) {
        // The table grows first, as Insert would, and the place is found again.
        Grow();
        Probe(h, &i, &d);
    }
    RValue* cell = nullptr;
    Element* placed = PlaceAbsent(id, i, d, &cell);
    if (cell)
        ClearCell(cell, kind);
    else
        cell = SpareOrNewCell(kind);
    placed->v = cell;
    return cell;
}

bool StructVarsMap::FirstTableLayout(const int32_t* ids, int count, uint8_t* entries) {
    // The placement is FindOrAdd's own, run on a scratch map.
    StructVarsMap scratch;
    bool fits = true;
    for (int k = 0; k < count && fits; ++k) {
        if (ids[k] < 0 || scratch.Find(ids[k]) != nullptr)
            fits = false;
        else
            scratch.FindOrAdd(ids[k], KIND_UNDEFINED);
        if (scratch.m_elements != scratch.m_inline) fits = false;
    }
    for (int k = 0; k < count && fits; ++k)
        for (uint32_t i = 0; i < uint32_t(scratch.m_curSize); ++i)
            if (scratch.m_elements[i].hash != 0 && scratch.m_elements[i].k == ids[k]) entries[k] = uint8_t(i);
    // Cells taken from the pool go back; the scratch map frees only its spares.
    for (int32_t i = 0; i < scratch.m_curSize; ++i) {
        Element& e = scratch.m_elements[i];
        if (e.hash != 0 && !scratch.OwnsCell(e.v)) FreeRValueCell(e.v);
        if (e.hash != 0) e = Element{nullptr, 0, 0};
    }
    return fits;
}

RValue* StructVarsMap::SpareOrNewCell(uint32_t kind) {
    RValue* cell = TakeSpare();
    if (!cell) return AllocRValueCell(kind);
    ClearCell(cell, kind);
    return cell;
}

bool StructVarsMap::DeleteCheckKey(int id) {
    const int32_t h = HashOfId(id);
    uint32_t i = uint32_t(h) & m_curMask;
    int32_t d = 0;
    for (;;) {
        const Element& e = m_elements[i];
        if (e.hash == 0) return false;
        if (e.hash == h && e.k == id) break;
        if (d > int32_t((i + uint32_t(m_curSize) - (uint32_t(e.hash) & m_curMask)) & m_curMask)) return false;
        i = (i + 1) & m_curMask;
        ++d;
    }
    // Shift every following entry that is away from its home back by one.
    ++m_moves;
    for (;;) {
        const uint32_t next = (i + 1) & m_curMask;
        const Element& n = m_elements[next];
        if (n.hash == 0 || ((next + uint32_t(m_curSize) - (uint32_t(n.hash) & m_curMask)) & m_curMask) == 0) break;
        m_elements[i] = n;
        i = next;
    }
    m_elements[i] = Element{nullptr, 0, 0};
    --m_numUsed;
    return true;
}

RValue* AllocRValueCell(uint32_t kind) {
    // On the main thread a cell comes from the reuse list first: the cells the
    // collector thread gives back wait there, and would otherwise pile up
    // while every new variable took fresh memory. The list has no lock, so
    // other threads allocate directly.
    auto* cell = IsMainThread() ? GetRValue() : static_cast<RValue*>(ZV_ALLOC(sizeof(RValue)));
    cell->v64 = 0;
    cell->flags = 0;
    cell->kind = kind;
    return cell;
}

void FreeRValueCell(RValue* cell) {
    if (!cell) return;
    if (KIND_IN_RELEASE_SET(cell->kind)) FREE_RValue(cell);
    MemoryManager::Free(cell);
}

// ---- the object's own-variable accessors -----------------------------------

RValue* ZVObjectBase::InternalReadZVVar(int id) const { return m_zvvarsMap.Find(id); }

RValue* ZVObjectBase::InternalGetZVVar(int id) { return m_zvvarsMap.FindOrAdd(id, uint32_t(m_initKind)); }

StructVarsMap* ObjectVars::Materialise() const {
    auto* self = const_cast<ObjectVars*>(this);
    auto* map = new StructVarsMap();
    if (m_capacity > 0) map->m_ext = Cells();
    for (uint32_t i = 0; i < m_count; ++i) map->Insert(Ids()[i], Cells() + i);
    self->m_map = map;
    self->m_count = 0;
    return map;
}

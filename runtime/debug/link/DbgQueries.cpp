/*
 * Turns interpreter values into records for the debugger and writes edited values back into
 * containers. Debug_WriteValue produces the basic record, and the struct and container writers are
 * built from it. The addresses it sends for structs and arrays can come back as handles, which the
 * lookup functions match against the collector's slot table before use. Pages and pokes share one
 * numbering of positions, so a position seen in a page can be poked as it stands while the
 * container is unchanged. The call-stack built-in stands apart: it returns a script array and
 * writes nothing to the link.
 */
#include "runtime/debug/link/DbgQueries.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "runtime/core/code/VariableRegistry.h"
#include "runtime/core/gc/GCArrayThing.h"
#include "runtime/core/gc/SlotTable.h"
#include "runtime/core/objects/ObjectBase.h"
#include "runtime/core/objects/StructVarsMap.h"
#include "runtime/core/support/Error.h"
#include "runtime/core/values/ArgumentConverters.h"
#include "runtime/core/values/Array.h"
#include "runtime/core/values/RValue.h"
#include "runtime/core/values/String.h"
#include "runtime/data/containers/DsGrid.h"
#include "runtime/data/containers/DsList.h"
#include "runtime/data/containers/DsMap.h"
#include "runtime/data/containers/DsPriority.h"
#include "runtime/data/containers/DsQueue.h"
#include "runtime/data/containers/DsStack.h"
#include "runtime/data/containers/DsTables.h"
#include "runtime/debug/link/DbgWire.h"

namespace {

constexpr uint32_t kKindFlagBits = 0x0FFFFFFFu;  // the kind word with its top 4 bits cleared
constexpr const char* kMethodClassName = "[[Method]]";

// The null test on pObj comes before the kind test because a struct value may carry no object.
bool IsPropertyMember(const RValue* v) {
    return KIND_OF(v) == KIND_STRUCT && v->pObj && v->pObj->m_kind == OBJECT_KIND_PROPERTY;
}

}  // namespace

void Debug_WriteValue(DbgWriter& out, const RValue* value) {
    // The kind word goes out whole, flag bits included, while the switch below looks at the masked
    // kind. A number with a flag in its top 4 bits therefore still gets its 8-byte payload.
    out.U32(value->kind);
    switch (value->kind & kKindFlagBits) {
        case KIND_NUMBER:
        case KIND_BOOL:
            out.F64(value->val);
            break;
        case KIND_STRING:
            out.Str(RValueStringText(value));
            break;
        case KIND_ARRAY:
        case KIND_PTR:
        case KIND_INT64:
        case KIND_REF:
            out.U64(static_cast<uint64_t>(value->v64));
            break;
        case KIND_STRUCT:
            // A struct takes 12 bytes after the kind word: the address, then the object's kind. A
            // null object keeps that layout with two zeros.
            out.U64(reinterpret_cast<uintptr_t>(value->pObj));
            out.S32(value->pObj ? value->pObj->m_kind : 0);
            break;
        case KIND_INT32:
            out.S32(value->v32);
            break;
        // Kinds without a case send the kind word alone, so a reader must expect no payload for
        // them.
        default:
            break;
    }
}

ZVObjectBase* Debug_LiveObject(uint64_t handle) {
    if (handle == 0) return nullptr;
    // Compared as numbers: nothing is read through the handle until the
    // collector's table proves it names a live object.
    for (int32_t s = 0; s < g_slotObjects.m_capacity; ++s) {
        if (!g_slotObjects.IsUsed(s)) continue;
        ZVObjectBase* obj = g_slotObjects.Get(s);
        if (reinterpret_cast<uintptr_t>(obj) == handle) return obj;
    }
    return nullptr;
}

// Arrays are found through their holders: a slot counts if its object is a GCArrayThing whose
// m_pArray equals the handle. The cast gives null for other objects, which skips them. The cost is
// a scan over the whole table per lookup.
RefDynamicArrayOfRValue* Debug_LiveArray(uint64_t handle) {
    if (handle == 0) return nullptr;
    for (int32_t s = 0; s < g_slotObjects.m_capacity; ++s) {
        if (!g_slotObjects.IsUsed(s)) continue;
        auto* holder = dynamic_cast<GCArrayThing*>(g_slotObjects.Get(s));
        if (holder && reinterpret_cast<uintptr_t>(holder->m_pArray) == handle) return holder->m_pArray;
    }
    return nullptr;
}

void Debug_WriteStructVariables(DbgWriter& out, ZVObjectBase* object) {
    // The number of variables is known only after the filters below have run, so a zero is
    // reserved here and patched at the end.
    const int countAt = out.Position();
    out.U32(0);
    uint32_t count = 0;
    // The object's own variables come first, then those of each prototype outward. A name held at
    // two levels is sent once for each level, the nearer one first.
    for (ZVObjectBase* o = object; o; o = o->m_pPrototype) {
        if (!o->m_zvvarsMap) continue;
        // Skips the variables of this level only; the walk still goes on to its prototype.
        if (o->m_className && std::strcmp(o->m_className, kMethodClassName) == 0) continue;
        const StructVarsMap& map = *o->m_zvvarsMap;
        for (int32_t i = 0; i < map.m_curSize; ++i) {
            const StructVarsMap::Element& e = map.m_elements[i];
            // A zero hash marks an empty map slot. Unset values are left out as well, so the count
            // can be smaller than m_curSize.
            if (e.hash == 0 || !e.v || KIND_OF(e.v) == KIND_UNSET) continue;
            out.Str(Variable_GetName(e.k));
            // A property shows what reading it gives (its getter's result),
            // not the object that holds the getter and setter.
            if (IsPropertyMember(e.v)) {
                RValue resolved;
                SET_UNDEFINED(&resolved);
                GET_RValue(&resolved, e.v, o, ARRAY_INDEX_NONE, false, false);
                Debug_WriteValue(out, &resolved);
                // The getter's result is held by this local, so it has to be released once its
                // record has been written.
                FREE_RValue(&resolved);
            } else {
                Debug_WriteValue(out, e.v);
            }
            ++count;
        }
    }
    out.PatchU32(countAt, count);
}

// The order is fixed and differs from DbgContainerKind: stacks come before maps here, while the
// enum has map 1 and stack 2.
void Debug_WriteStructureCounts(DbgWriter& out) {
    out.U32(static_cast<uint32_t>(thelists.Used()));
    out.U32(static_cast<uint32_t>(thestacks.Used()));
    out.U32(static_cast<uint32_t>(themaps.Used()));
    out.U32(static_cast<uint32_t>(thequeues.Used()));
    out.U32(static_cast<uint32_t>(theprio.Used()));
    out.U32(static_cast<uint32_t>(thegrids.Used()));
}

// A negative start asks for the whole container, which is granted up to 50 items; a larger one
// reports its size with 0 items, so the debugger can ask page by page. With size 120, start 100
// gives 20 items and start 130 gives clamp(-10, 0, 50) = 0.
void Debug_WriteDSSizeCount(DbgWriter& out, int size, int& start) {
    int n;
    if (start < 0) {
        n = size <= kDbgPageItems ? size : 0;
        start = 0;
    } else {
        n = std::clamp(size - start, 0, kDbgPageItems);
    }
    out.U32(static_cast<uint32_t>(size));
    out.U32(static_cast<uint32_t>(n));
}

namespace {

// Items a page sends by the page rule.
int PageCount(int size, int start) {
    // Must stay the same rule as in Debug_WriteDSSizeCount, or the announced count and the items
    // sent would disagree.
    return start < 0 ? (size <= kDbgPageItems ? size : 0) : std::clamp(size - start, 0, kDbgPageItems);
}

// Writes size and count, then `item(i)` for each position of the page.
template <typename Item>
void WritePage(DbgWriter& out, int size, int start, Item item) {
    // Taken before the call below, which turns a negative start into 0. Computed afterwards, a
    // container of 120 items asked for with -1 would announce 0 items and then send 50.
    const int n = PageCount(size, start);
    Debug_WriteDSSizeCount(out, size, start);
    for (int i = 0; i < n; ++i) item(start + i);
}

void WriteListPage(DbgWriter& out, int index, int start) {
    CDS_List* list = thelists.Get(index);
    // The absent word stands where the size would be, which tells a missing container from an
    // empty one, whose size is 0.
    if (!list) return out.U32(kDbgAbsent);
    WritePage(out, list->Size(), start, [&](int i) { Debug_WriteValue(out, list->GetValue(i)); });
}

void WriteStackPage(DbgWriter& out, int index, int start) {
    CDS_Stack* stack = thestacks.Get(index);
    if (!stack) return out.U32(kDbgAbsent);
    // The top is the last array element: with 3 items, position 0 reads m_pItems[2] and position 2
    // reads m_pItems[0].
    const int size = stack->Size();
    // Position 0 is the top.
    WritePage(out, size, start, [&](int i) { Debug_WriteValue(out, &stack->m_pItems[size - 1 - i]); });
}

void WriteQueuePage(DbgWriter& out, int index, int start) {
    CDS_Queue* queue = thequeues.Get(index);
    if (!queue) return out.U32(kDbgAbsent);
    // Positions count from m_Head, so entries before it are not shown; the index does not wrap
    // round.
    WritePage(out, queue->Size(), start, [&](int i) { Debug_WriteValue(out, &queue->m_pItems[queue->m_Head + i]); });
}

void WritePriorityPage(DbgWriter& out, int index, int start) {
    CDS_Priority* prio = theprio.Get(index);
    if (!prio) return out.U32(kDbgAbsent);
    // Each item is two parts: the value's full record, then its priority as a bare 64-bit float
    // without a kind word. Items go out in array order.
    WritePage(out, prio->Size(), start, [&](int i) {
        Debug_WriteValue(out, &prio->m_pValues[i]);
        const RValue& p = prio->m_pPriorities[i];
        out.F64(KIND_OF(&p) == KIND_NUMBER ? p.val : 0.0);
    });
}

void WriteMapPage(DbgWriter& out, int index, int start) {
    const DS_AutoMutex lock;
    CDS_Map* map = themaps.Get(index);
    if (!map) return out.U32(kDbgAbsent);
    WritePage(out, map->Size(), start, [&](int i) {
        const RValue* key = map->KeyAt(i);
        const RValue* value = map->ValueAt(i);
        // Stands in for a missing key or value, so that each counted entry still sends exactly two
        // records and the reader stays aligned.
        RValue undefined;
        SET_UNDEFINED(&undefined);
        Debug_WriteValue(out, key ? key : &undefined);
        Debug_WriteValue(out, value ? value : &undefined);
    });
}

// Stores a copy of `value` in a container's cell.
void Store(RValue* cell, const RValue& value) {
    // The old content is released first, and the cell is made undefined so that the copy does not
    // start from a released payload. `value` must not be the cell itself, since it would be gone
    // before being copied.
    FREE_RValue(cell);
    SET_UNDEFINED(cell);
    COPY_RValue(cell, &value);
}

void WriteGridPage(DbgWriter& out, int index, int start) {
    CDS_Grid* grid = thegrids.Get(index);
    if (!grid) {
        out.U32(kDbgAbsent);
        return;
    }
    // For a grid, start is a column number. A negative start sends the whole grid up to 400 cells:
    // 20 x 20 fits, while 21 x 20 = 420 sends its dimensions and 0 columns. Otherwise one full
    // column is sent, whatever its height, or none when start is past the width. The product is
    // taken in 64 bits so that large dimensions cannot overflow it.
    const int w = grid->m_Width, h = grid->m_Height;
    int first = 0, columns = 0;
    if (start < 0) {
        columns = int64_t(w) * h <= kDbgGridCells ? w : 0;
    } else if (start < w) {
        first = start;
        columns = 1;
    }
    out.U32(static_cast<uint32_t>(w));
    out.U32(static_cast<uint32_t>(h));
    out.U32(static_cast<uint32_t>(columns));
    // Cells go column by column, top to bottom within each.
    for (int c = first; c < first + columns; ++c)
        for (int r = 0; r < h; ++r) Debug_WriteValue(out, grid->Get(c, r));
}

}  // namespace

void Debug_WriteContainerPage(DbgWriter& out, uint32_t kind, int index, int start) {
    switch (kind) {
        case eDbgList:
            WriteListPage(out, index, start);
            break;
        case eDbgMap:
            WriteMapPage(out, index, start);
            break;
        case eDbgStack:
            WriteStackPage(out, index, start);
            break;
        case eDbgQueue:
            WriteQueuePage(out, index, start);
            break;
        case eDbgPriority:
            WritePriorityPage(out, index, start);
            break;
        case eDbgGrid:
            WriteGridPage(out, index, start);
            break;
        default:
            break;
    }
}

// Each branch checks the container and the position before touching a cell, so a false return
// leaves the container as it was. `row` matters for grids alone.
bool Debug_PokeContainer(uint32_t kind, int index, int position, int row, const RValue& value) {
    if (kind == eDbgList) {
        CDS_List* list = thelists.Get(index);
        if (!list || position < 0 || position >= list->Size()) return false;
        list->Set(position, &value);
        return true;
    }
    if (kind == eDbgStack) {
        CDS_Stack* stack = thestacks.Get(index);
        if (!stack || position < 0 || position >= stack->Size()) return false;
        // The same mirrored index as in WriteStackPage, so position 0 replaces the top.
        Store(&stack->m_pItems[stack->Size() - 1 - position], value);
        return true;
    }
    if (kind == eDbgQueue) {
        CDS_Queue* queue = thequeues.Get(index);
        if (!queue || position < 0 || position >= queue->Size()) return false;
        Store(&queue->m_pItems[queue->m_Head + position], value);
        return true;
    }
    if (kind == eDbgPriority) {
        CDS_Priority* prio = theprio.Get(index);
        if (!prio || position < 0 || position >= prio->Size()) return false;
        // The priority beside the value is left alone, so the item keeps its rank.
        Store(&prio->m_pValues[position], value);
        return true;
    }
    if (kind == eDbgMap) {
        // Held until after the store, so the entry found at this position stays put while it is
        // overwritten.
        const DS_AutoMutex lock;
        CDS_Map* map = themaps.Get(index);
        if (!map || position < 0 || position >= map->Size()) return false;
        const RValue* cell = map->ValueAt(position);
        if (!cell) return false;
        // The map hands out its values as const. Replacing a value in place leaves the key, and
        // with it the entry's position, unchanged.
        Store(const_cast<RValue*>(cell), value);
        return true;
    }
    if (kind == eDbgGrid) {
        CDS_Grid* grid = thegrids.Get(index);
        if (!grid || position < 0 || position >= grid->m_Width || row < 0 || row >= grid->m_Height) return false;
        grid->Set(position, row, &value);
        return true;
    }
    return false;
}

void F_VMGetCallStack(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    const int maxDepth = argc > 0 ? ZVGetInt32(args, 0) : kDbgDefaultCallStackDepth;
    int entries = 0;
    SZVStackTrace* head = g_ppZVStackTrace ? *g_ppZVStackTrace : SZVStackTrace::s_pStart;
    for (SZVStackTrace* t = head; t; t = t->pNext) ++entries;
    // A negative depth gives just the closing 0.
    const int k = std::clamp(std::min(maxDepth, entries), 0, entries);
    FREE_RValue(&result);
    RefDynamicArrayOfRValue* a = ARRAY_RefAlloc();
    a->m_owner = g_CurrentArrayOwner;
    // The argument is the highest index needed, not a length: index k is written below as the
    // closing element.
    ARRAY_Grow(a, k);
    SZVStackTrace* t = head;
    for (int i = 0; i < k; ++i, t = t->pNext) {
        SET_UNDEFINED(&a->m_items[i]);
        const std::string text = t->line < 0
                                     ? std::string(t->pName ? t->pName : "")
                                     : std::string(t->pName ? t->pName : "") + ":" + std::to_string(t->line + 1);
        ZVCreateString(&a->m_items[i], text.c_str());
    }
    a->m_items[k].val = 0;
    a->m_items[k].flags = 0;
    a->m_items[k].kind = KIND_NUMBER;
    result.pRefArray = a;
    result.flags = 0;
    result.kind = KIND_ARRAY;
}

// ZVObjectBase: construction, the per-kind free lists, the Add family, names,
// native properties, weak-reference lists and the collector's release paths.
#include "runtime/core/objects/ObjectBase.h"

#include <cstring>
#include <new>
#include <typeinfo>

#include "runtime/core/code/BuiltinVariables.h"
#include "runtime/core/code/ContextStack.h"
#include "runtime/core/code/VariableRegistry.h"
#include "runtime/core/gc/GCGeneration.h"
#include "runtime/core/gc/GCPressure.h"
#include "runtime/core/gc/GCRunningRoots.h"
#include "runtime/core/gc/GCThread.h"
#include "runtime/core/gc/GarbageCollector.h"
#include "runtime/core/gc/SlotTable.h"
#include "runtime/core/memory/MemoryManager.h"
#include "runtime/core/objects/ObjectAlloc.h"
#include "runtime/core/objects/StructVarsMap.h"
#include "runtime/core/objects/Structs.h"
#include "runtime/core/objects/WeakRef.h"
#include "runtime/core/support/Assert.h"
#include "runtime/core/support/Error.h"
#include "runtime/core/support/MainThread.h"
#include "runtime/core/support/Timing.h"
#include "runtime/core/values/Array.h"
#include "runtime/core/values/RValue.h"
#include "runtime/core/values/String.h"
#include "runtime/core/values/StringNursery.h"

uint32_t ZVObjectBase::ms_currentCounter = 0;
ZVObjectBase* ZVObjectBase::ms_pFreeList[OBJECT_KIND_MAX] = {};

// The header keeps to two cache lines and to its pool, and a plain object's
// inline room fits the rest of its block.
static_assert(sizeof(ZVObjectBase) == 128);
static_assert(sizeof(ZVObjectBase) + ObjectVars::kRoomBytes <= ZVObjectBase::kBlockWithRoom);
ZVObjectBase* g_pObjectGCFreeList[OBJECT_KIND_MAX] = {};
ZVObjectBase* g_pObjectGCFreeListTail[OBJECT_KIND_MAX] = {};
int32_t g_disposeSlotID = -1;

namespace {

void ReleaseSlot(ZVObjectBase* obj) {
    if (obj->m_slot == -1) return;
    ZVObjectSlot_Free(obj->m_slot);
    obj->m_slot = -1;
    obj->m_generation = 0;
}

// Releases the cell's old string, array or struct before a new value goes in.
inline void ReleaseOld(RValue* cell) {
    if (KIND_IN_RELEASE_SET(cell->kind)) FREE_RValue__Pre(cell);
}

// Whether entries [from, size) hold no variable: the map's count of its
// variables was exact.
[[maybe_unused]] bool NoVariablesFrom(const StructVarsMap::Element* elements, int32_t from, int32_t size) {
    for (int32_t i = from; i < size; ++i)
        if (elements[i].hash != 0) return false;
    return true;
}

}  // namespace

ZVObjectBase::ZVObjectBase(uint32_t numVars, int32_t initKind)
    : m_numVars(numVars),
      m_flags(ZVOBJ_EXTENSIBLE),
      m_maxVars(numVars),
      m_generation(0),
      m_createCounter(ms_currentCounter),
      m_slot(-1),
      m_kind(OBJECT_KIND_STRUCT),
      m_initKind(initKind) {
    GC_IndexObjectMemory(this);
}

ZVObjectBase::~ZVObjectBase() {
    // The shared struct prototype is made on first use; where nothing held it
    // (a program with no global object yet) it can be collected, and the next
    // struct must then make it again rather than reach the freed one.
    if (g_ZVJSStandardBuiltInObjectPrototype == this) g_ZVJSStandardBuiltInObjectPrototype = nullptr;
    GC_UnindexObjectMemory(this);
    FreeVars();
    MemoryManager::Free(m_pWeakRefs);
    m_pWeakRefs = nullptr;
    m_numWeakRefs = 0;
    m_numVars = 0;
    m_pPrototype = nullptr;
}

// ---- creation and release ---------------------------------------------------

ZVObjectBase* object_alloc::NewObjectWithRoom(uint32_t numVars, int32_t initKind, int32_t kind) {
    // A plain object gets room for a few variables in its own block.
    auto* obj = new (::operator new(ZVObjectBase::kBlockWithRoom)) ZVObjectBase(numVars, initKind);
    KESTOVA_ASSERT(reinterpret_cast<char*>(&obj->m_zvvarsMap) + sizeof(ObjectVars) ==
                   reinterpret_cast<char*>(obj) + sizeof(ZVObjectBase));
    obj->m_zvvarsMap.GiveRoom();
    obj->m_kind = kind;
    return obj;
}

ZVObjectBase* ZVObjectBase::Alloc(uint32_t numVars, int32_t initKind, int32_t kind, bool) {
    if (kind < 0 || kind >= OBJECT_KIND_MAX) kind = OBJECT_KIND_STRUCT;
    return object_alloc::AllocObject(numVars, initKind, kind);
}

void ZVObjectBase::Free(ZVObjectBase* obj, bool flag) {
    if (!obj) return;
    if (obj->m_kind == OBJECT_KIND_SCRIPTREF) {
        ReleaseSlot(obj);
        obj->PreFree();
        delete obj;
        return;
    }
    ReleaseSlot(obj);
    obj->m_pPrototype = nullptr;
    obj->m_className = nullptr;
    obj->m_flags = ZVOBJ_EXTENSIBLE;
    const int32_t kind = obj->m_kind;
    if (IsRecycledKind(kind)) {
        obj->Free(flag);
        ZVObjectBase* head = ms_pFreeList[kind];
        obj->m_pNext = head;
        obj->m_pPrev = nullptr;
        if (head) head->m_pPrev = obj;
        ms_pFreeList[kind] = obj;
    } else {
        // Derived classes delete themselves in Free; a plain object of a kind
        // that is not recycled (a prototype) has no class to do it for it.
        const bool plain = typeid(*obj) == typeid(ZVObjectBase);
        obj->Free(flag);
        if (plain) delete obj;
    }
}

void ZVObjectBase::ThreadFree(ZVObjectBase* obj, bool flag, GCContext* context) {
    if (!obj) return;
    const int32_t kind = obj->m_kind;
    // Read before the object's own release, which may delete it; a recycled
    // kind never asks (its type is not compared by name for every struct).
    const bool plain = !IsRecycledKind(kind) && typeid(*obj) == typeid(ZVObjectBase);
    obj->ThreadFree(flag, context);
    if (!IsRecycledKind(kind)) {
        if (plain) delete obj;
        return;
    }
    ParkFreed(obj, kind);
}

void ZVObjectBase::Free(bool) {
    PreFree();
    FreeVars(this, true, nullptr);
}

void ZVObjectBase::ThreadFree(bool, GCContext* context) { FreeVars(this, true, context); }

void ZVObjectBase::FreeAndDelete() {
    PreFree();
    FreeVars(this, false, nullptr);
    delete this;
}

void ZVObjectBase::ThreadFreeAndDelete(GCContext* context) {
    FreeVars(this, false, context);
    delete this;
}

void ZVObjectBase::PreFree() {
    // Most objects never had a weak reference: nothing to clear or give back.
    if (m_pWeakRefs == nullptr && m_numWeakRefs == 0) return;
    for (uint32_t i = 0; i < m_numWeakRefs; ++i)
        if (m_pWeakRefs[i]) CWeakRef_ClearTarget(m_pWeakRefs[i], this);
    MemoryManager::Free(m_pWeakRefs);
    m_pWeakRefs = nullptr;
    m_numWeakRefs = 0;
}

namespace {

ZVObjectBase::GameRunningQuery g_gameRunning = nullptr;

}  // namespace

void ZVObjectBase::SetGameRunningQuery(GameRunningQuery query) { g_gameRunning = query; }

RValue* ZVObjectBase::GetDispose() {
    if (g_disposeSlotID < 0 || (g_gameRunning && !g_gameRunning())) return nullptr;
    RValue* cell = InternalReadZVVar(g_disposeSlotID);
    return cell && KIND_OF(cell) == KIND_STRUCT ? cell : nullptr;
}

namespace {

// Releases the values of an object's inline variables. Their cells are part
// of the object: when the object is kept (`keep`, a recycled kind parked
// whole) an array, or a string off the main thread, waits in its cell for
// the decrement list like a kept map cell; otherwise the object may be
// deleted before that list is worked through, so the value moves to a cell
// of its own.
// `mainThread`: 1 when the caller knows it runs on the main thread, -1 when
// it is to be asked the first time a string needs it.
void ReleaseInlineVars(ZVObjectBase* obj, bool keep, GCContext* context, int mainThread = -1) {
    ObjectVars& vars = obj->m_zvvarsMap;
    const int32_t count = vars.InlineCount();
    for (int32_t i = 0; i < count; ++i) {
        RValue* cell = vars.InlineCell(i);
        const uint32_t k = KIND_OF(cell);
        if (context && (k == KIND_ARRAY || k == KIND_STRING)) {
            if (k == KIND_STRING && mainThread < 0) mainThread = IsMainThread() ? 1 : 0;
            if (k == KIND_ARRAY || mainThread == 0) {
                if (keep) {
                    GCContext_AddRValToDecRef(context, cell, 0);
                    continue;
                }
                auto* moved = static_cast<RValue*>(ZV_ALLOC(sizeof(RValue)));
                *moved = *cell;
                GCContext_AddRValToDecRef(context, moved, 1);
                cell->v64 = 0;
                cell->flags = 0;
                cell->kind = KIND_UNDEFINED;
                continue;
            }
        }
        FREE_RValue(cell);
    }
    vars.ForgetInline();
}

}  // namespace

// The plain teardown's release of the inline cells from `first` on (see
// ThreadFreePlainInline, whose thread alone lets a shared string's count be
// taken down by a plain step); out of line, as a dead literal's cells rarely
// need more than the teardown gives them in line.
void ZVObjectBase::ReleaseInlineCellsInRunFrom(ObjectVars& vars, GCContext* context, int32_t first) {
    const int32_t count = vars.InlineCount();
    for (int32_t i = first; i < count; ++i) {
        RValue* cell = vars.InlineCell(i);
        if (!KIND_IN_RELEASE_SET(cell->kind)) continue;
        const uint32_t k = KIND_OF(cell);
        if (k == KIND_STRING) {
            RefString* text = cell->pRefString;
            if (text != nullptr && text->m_refCount > 1) {
                --text->m_refCount;
                continue;
            }
        } else if (k == KIND_ARRAY && context) {
            GCContext_AddRValToDecRef(context, cell, 0);
            continue;
        }
        FREE_RValue(cell);
    }
}

void ZVObjectBase::FreeVars(ZVObjectBase* obj, bool flag, GCContext* context) {
    if (obj->m_zvvarsMap.IsInline()) {
        ReleaseInlineVars(obj, flag && IsRecycledKind(obj->m_kind), context);
        obj->m_pPrototype = nullptr;
        if (obj->m_pWeakRefs != nullptr) ZVAssertFailed("_pO->m_pWeakRefs == NULL", __FILE__, __LINE__);
        if (obj->m_numWeakRefs != 0) ZVAssertFailed("_pO->m_numWeakRefs == 0", __FILE__, __LINE__);
        return;
    }
    StructVarsMap* map = obj->m_zvvarsMap.MapIfAny();
    if (map) {
        // A small map stays with an object of a recycled kind, and so do its
        // cells, as spares for the next use. Strings and arrays released on
        // the main thread later (the decrement list) stay parked too: such an
        // object is neither reused nor deleted before that list is worked
        // through. Objects of other kinds are deleted straight after this, and
        // their map (spares and all) with them, so their cells go back as before.
        const bool keepCells = flag && map->m_curSize <= 8 && IsRecycledKind(obj->m_kind);
        if (keepCells) {
            // Every cell stays where it is, as the spare of its emptied
            // entry; only the values go. Strings wait for the decrement list
            // only when a collector thread tears the batch down.
            StructVarsMap::Element* elements = map->m_elements;
            const int32_t size = map->m_curSize;
            int mainThread = -1;
            // The walk ends with the last variable: a small struct's entries
            // past it (often a whole line of the table) are not read.
            int32_t left = map->m_numUsed;
            int32_t i = 0;
            for (; i < size && left > 0; ++i) {
                StructVarsMap::Element& e = elements[i];
                if (e.hash == 0) continue;
                --left;
                e.hash = 0;
                RValue* cell = e.v;
                const uint32_t k = KIND_OF(cell);
                if (context && (k == KIND_ARRAY || k == KIND_STRING)) {
                    if (k == KIND_STRING && mainThread < 0) mainThread = IsMainThread() ? 1 : 0;
                    if (k == KIND_ARRAY || mainThread == 0) {
                        GCContext_AddRValToDecRef(context, cell, 0);
                        continue;
                    }
                }
                FREE_RValue(cell);
            }
            KESTOVA_ASSERT(NoVariablesFrom(elements, i, size));
            map->m_numUsed = 0;
            obj->m_pPrototype = nullptr;
            if (obj->m_pWeakRefs != nullptr) ZVAssertFailed("_pO->m_pWeakRefs == NULL", __FILE__, __LINE__);
            if (obj->m_numWeakRefs != 0) ZVAssertFailed("_pO->m_numWeakRefs == 0", __FILE__, __LINE__);
            return;
        }
        // Without a collector thread the batch is torn down on the main
        // thread, which may release strings itself: they need not wait for
        // the decrement list, whose walk would reach every such cell again.
        const bool mainThread = context && IsMainThread();
        for (int32_t i = 0; i < map->m_curSize; ++i) {
            StructVarsMap::Element& e = map->m_elements[i];
            if (e.hash == 0) continue;
            RValue* cell = e.v;
            // A cell of the map's own block stays in it whatever becomes of
            // the map; its value is released, never the cell itself.
            const bool own = map->OwnsCell(cell);
            if (flag) {
                e.hash = 0;
                e.v = keepCells || own ? cell : nullptr;
                --map->m_numUsed;
            }
            const uint32_t k = KIND_OF(cell);
            if (context && (k == KIND_ARRAY || (k == KIND_STRING && !mainThread))) {
                if (own && !keepCells) {
                    // The map may be deleted before the list is worked
                    // through: the value waits in a cell of its own.
                    auto* moved = static_cast<RValue*>(ZV_ALLOC(sizeof(RValue)));
                    *moved = *cell;
                    cell->v64 = 0;
                    cell->flags = 0;
                    cell->kind = KIND_UNDEFINED;
                    GCContext_AddRValToDecRef(context, moved, 1);
                    continue;
                }
                GCContext_AddRValToDecRef(context, cell, keepCells ? 0 : 1);
                continue;
            }
            if (keepCells || own) {
                FREE_RValue(cell);
            } else if (context) {
                FREE_RValue(cell);
                GCContext_FreeCell(context, cell);
            } else {
                FreeRValueCell(cell);
            }
        }
        if (!flag || map->m_curSize > 8) {
            delete map;
            obj->m_zvvarsMap = nullptr;
        }
    }
    obj->m_pPrototype = nullptr;
    if (obj->m_pWeakRefs != nullptr) ZVAssertFailed("_pO->m_pWeakRefs == NULL", __FILE__, __LINE__);
    if (obj->m_numWeakRefs != 0) ZVAssertFailed("_pO->m_numWeakRefs == 0", __FILE__, __LINE__);
}

int64_t ZVObjectBase::FreeDeferred(int64_t budget) {
    const int64_t start = Timing_Time();
    for (int k = 0; k < OBJECT_KIND_MAX; ++k) {
        ZVObjectBase* obj = ms_pFreeList[k];
        int destroyed = 0;
        bool outOfTime = false;
        while (obj) {
            ZVObjectBase* next = obj->m_pNext;
            delete obj;
            obj = next;
            if (++destroyed % 8 == 0 && Timing_Time() - start > budget) {
                outOfTime = true;
                break;
            }
        }
        ms_pFreeList[k] = obj;
        if (obj) obj->m_pPrev = nullptr;
        if (outOfTime) break;
    }
    const int64_t left = budget - (Timing_Time() - start);
    return left < 0 ? 0 : left;
}

void ZVObjectBase::FreeAll() {
    for (int k = 0; k < OBJECT_KIND_MAX; ++k) {
        ZVObjectBase* obj = ms_pFreeList[k];
        while (obj) {
            ZVObjectBase* next = obj->m_pNext;
            delete obj;
            obj = next;
        }
        ms_pFreeList[k] = nullptr;
    }
}

void ZVObjectBase::FreeVars() {
    StructVarsMap* map = m_zvvarsMap.MapIfAny();
    if (!map) {
        for (int32_t i = 0; i < m_zvvarsMap.InlineCount(); ++i)
            if (KIND_IN_RELEASE_SET(m_zvvarsMap.InlineCell(i)->kind)) FREE_RValue(m_zvvarsMap.InlineCell(i));
        m_zvvarsMap.ForgetInline();
        return;
    }
    for (int32_t i = 0; i < map->m_curSize; ++i) {
        StructVarsMap::Element& e = map->m_elements[i];
        if (e.hash == 0) continue;
        RValue* cell = e.v;
        e = StructVarsMap::Element{nullptr, 0, 0};
        map->ReleaseCell(cell);
    }
    delete map;
    m_zvvarsMap = nullptr;
}

// ---- variables ----------------------------------------------------------------

RValue* ZVObjectBase::InternalGetZVVarRef(int id) {
    RValue* cell = InternalReadZVVar(id);
    for (ZVObjectBase* p = m_pPrototype; !cell && p; p = p->m_pPrototype) cell = p->InternalReadZVVar(id);
    if (!cell) return InternalGetZVVar(id);
    if (KIND_OF(cell) == KIND_STRUCT && cell->pObj && cell->pObj->m_kind == OBJECT_KIND_PROPERTY) {
        auto* tmp = static_cast<RValue*>(NurseryAlloc(sizeof(RValue)));
        tmp->v64 = 0;
        tmp->flags = 0;
        tmp->kind = KIND_UNDEFINED;
        GET_RValue(tmp, cell, this, ARRAY_INDEX_NONE, false, false);
        return tmp;
    }
    return cell;
}

RValue* ZVObjectBase::InternalGetZVVarRefL(int id) { return InternalGetZVVar(id); }

void ZVObjectBase::AllocVars() {
    // For callers that fill the map directly: any inline variables move
    // into it first.
    if (!m_zvvarsMap) m_zvvarsMap = new StructVarsMap();
}

namespace {

ZVObjectBase::VariableCopier g_variableCopier = nullptr;

}  // namespace

void ZVObjectBase::SetVariableCopier(VariableCopier copier) { g_variableCopier = copier; }

void ZVObjectBase::AssignVars(ZVObjectBase* source, bool flag) {
    if (!source || !source->m_zvvarsMap) return;
    // A recycled struct keeps its emptied map: only variables already held
    // would be overwritten.
    if (m_zvvarsMap && m_zvvarsMap->m_numUsed > 0 && !flag) {
        ZVAssertFailed("m_zvvarsMap == NULL", __FILE__, __LINE__);
        return;
    }
    if (g_variableCopier) {
        g_variableCopier(this, source);
        return;
    }
    PushContextStack(this);
    const StructVarsMap* map = source->m_zvvarsMap;
    for (int32_t i = 0; i < map->m_curSize; ++i) {
        const StructVarsMap::Element& e = map->m_elements[i];
        if (e.hash == 0) continue;
        RValue* dst = InternalGetZVVar(e.k);
        COPY_RValue(dst, e.v);
        dst->flags = e.v->flags;
    }
    PopContextStack(1);
}

bool ZVObjectBase::HasValue(const char* name) {
    const int id = Code_Variable_Find_Slot_From_Name(this, name);
    if (id < 0) return false;
    const RValue* cell = InternalReadZVVar(id);
    return cell && KIND_OF(cell) != KIND_UNSET;
}

RValue* ZVObjectBase::FindValue(const char* name) {
    const int id = Code_Variable_Find_Slot_From_Name(this, name);
    return id < 0 ? nullptr : InternalReadZVVar(id);
}

RValue* ZVObjectBase::FindOrAllocValue(const char* name) {
    const int id = Code_Variable_FindAlloc_Slot_From_Name(this, name);
    if (id == -1) {
        ZVAssertFailed("slot != -1", __FILE__, __LINE__);
        return nullptr;
    }
    return InternalGetZVVar(id);
}

void ZVObjectBase::SetProperty(const char* name, bool unbound, void* getter, void* setter, int32_t flags) {
    int id = Variable_BuiltIn_Find(name);
    if (id < 0) id = Code_Variable_FindAlloc_Slot_From_Name(this, name);
    if (id == -1) {
        ZVAssertFailed("slot != -1", __FILE__, __LINE__);
        return;
    }
    RValue* cell = InternalGetZVVar(id);
    ReleaseOld(cell);
    ZVObjectBase* prop = CreateProperty(unbound ? nullptr : this, reinterpret_cast<PropertyFn>(getter),
                                        reinterpret_cast<PropertyFn>(setter));
    cell->pObj = prop;
    cell->flags = uint32_t(flags);
    cell->kind = KIND_STRUCT;
    DeterminePotentialRoot(this, prop);
}

// ---- the Add family ---------------------------------------------------------

RValue* ZVObjectBase::FindCellForAdd(const char* name) {
    if (!IsExtensible()) return nullptr;
    const int id = Code_Variable_FindAlloc_Slot_From_Name(this, name);
    if (id == -1) {
        ZVAssertFailed("slot != -1", __FILE__, __LINE__);
        return nullptr;
    }
    return InternalGetZVVar(id);
}

RValue* ZVObjectBase::FindCellForAdd(int id) {
    if (!IsExtensible()) return nullptr;
    return InternalGetZVVar(id);
}

RValue* ZVObjectBase::CellForAdd(const char* name) {
    RValue* cell = FindCellForAdd(name);
    if (cell) ReleaseOld(cell);
    return cell;
}

RValue* ZVObjectBase::CellForAdd(int id) {
    RValue* cell = FindCellForAdd(id);
    if (cell) ReleaseOld(cell);
    return cell;
}

namespace {

inline RValue* Store(RValue* cell, uint32_t kind, int64_t bits, int32_t flags) {
    if (!cell) return nullptr;
    cell->v64 = bits;
    cell->kind = kind;
    cell->flags = uint32_t(flags);
    return cell;
}

inline int64_t Bits(double d) {
    int64_t b;
    std::memcpy(&b, &d, sizeof b);
    return b;
}

}  // namespace

// FIND gives the cell: CellForAdd when the old value goes before the new
// one is stored, FindCellForAdd when the new value may be, or point into,
// the old one and must be taken first.
#define ZV_ADD_PAIR(TYPE, FIND, BODY)                                        \
    RValue* ZVObjectBase::Add(const char* name, TYPE value, int32_t flags) { \
        RValue* cell = FIND(name);                                           \
        BODY                                                                 \
    }                                                                        \
    RValue* ZVObjectBase::Add(int id, TYPE value, int32_t flags) {           \
        RValue* cell = FIND(id);                                             \
        BODY                                                                 \
    }

ZV_ADD_PAIR(ZVObjectBase*, CellForAdd, {
    if (!Store(cell, KIND_STRUCT, 0, flags)) return nullptr;
    cell->pObj = value;
    DeterminePotentialRoot(this, value);
    return cell;
})
ZV_ADD_PAIR(bool, CellForAdd, { return Store(cell, KIND_BOOL, Bits(value ? 1.0 : 0.0), flags); })
ZV_ADD_PAIR(int32_t, CellForAdd, { return Store(cell, KIND_NUMBER, Bits(double(value)), flags); })
ZV_ADD_PAIR(double, CellForAdd, { return Store(cell, KIND_NUMBER, Bits(value), flags); })
ZV_ADD_PAIR(int64_t, CellForAdd, { return Store(cell, KIND_INT64, value, flags); })
ZV_ADD_PAIR(void*, CellForAdd, { return Store(cell, KIND_PTR, reinterpret_cast<int64_t>(value), flags); })
// The text may lie in the string the cell holds.
ZV_ADD_PAIR(const char*, FindCellForAdd, {
    if (!cell) return nullptr;
    RValue made;
    SET_UNDEFINED(&made);
    ZVCreateString(&made, value);
    ReleaseOld(cell);
    *cell = made;
    cell->flags = uint32_t(flags);
    return cell;
})
// The value may be the cell itself, or lie in what it holds: the copy takes
// its own share before the old content gives its share back.
ZV_ADD_PAIR(const RValue&, FindCellForAdd, {
    if (!cell) return nullptr;
    RValue held;
    SET_UNDEFINED(&held);
    PushContextStack(this);
    COPY_RValue(&held, &value);
    PopContextStack(1);
    ReleaseOld(cell);
    *cell = held;
    cell->flags = uint32_t(flags);
    return cell;
})

#undef ZV_ADD_PAIR

RValue* ZVObjectBase::AddNull(const char* name, int32_t flags) { return Store(CellForAdd(name), KIND_NULL, 0, flags); }
RValue* ZVObjectBase::AddNull(int id, int32_t flags) { return Store(CellForAdd(id), KIND_NULL, 0, flags); }
RValue* ZVObjectBase::AddRef(const char* name, int64_t value, int32_t flags) {
    return Store(CellForAdd(name), KIND_REF, value, flags);
}
RValue* ZVObjectBase::AddRef(int id, int64_t value, int32_t flags) {
    return Store(CellForAdd(id), KIND_REF, value, flags);
}

// ---- weak references ----------------------------------------------------------

void ZVObjectBase::AddWeakReference(CWeakRef* ref) {
    for (uint32_t i = 0; i < m_numWeakRefs; ++i)
        if (m_pWeakRefs[i] == ref) {
            ZVAssertFailed("false", __FILE__, __LINE__);
            return;
        }
    // A failed growth gives null and leaves the list as it was.
    void* p = MemoryManager::ReAlloc(m_pWeakRefs, sizeof(CWeakRef*) * (m_numWeakRefs + 1), __FILE__, __LINE__, true);
    if (!p) return;
    m_pWeakRefs = static_cast<CWeakRef**>(p);
    m_pWeakRefs[m_numWeakRefs++] = ref;
    DeterminePotentialRoot(this, reinterpret_cast<ZVObjectBase*>(ref));
}

void ZVObjectBase::DetachWeakReference(CWeakRef* ref) {
    for (uint32_t i = 0; i < m_numWeakRefs; ++i)
        if (m_pWeakRefs[i] == ref) {
            m_pWeakRefs[i] = m_pWeakRefs[m_numWeakRefs - 1];
            m_pWeakRefs[--m_numWeakRefs] = nullptr;
            return;
        }
}

bool ZVObjectBase::AsInstanceId(int32_t*) const { return false; }

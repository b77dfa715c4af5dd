// Array records, copy-on-write, growth and element access.
#include "runtime/core/values/Array.h"

#include "runtime/core/values/ArrayFill.h"

#include <cstring>

#include "runtime/core/code/ContextStack.h"
#include "runtime/core/gc/GCArrayThing.h"
#include "runtime/core/gc/GarbageCollector.h"
#include "runtime/core/memory/MemoryManager.h"
#include "runtime/core/objects/ObjectBase.h"
#include "runtime/core/support/Assert.h"
#include "runtime/core/support/Error.h"
#include "runtime/core/values/ZVRValue.h"

uint8_t g_fIndexOutOfRange = 0;
int32_t g_nIndexOutOfRange1 = 0;
int32_t g_nIndexOutOfRange2 = 0;
int32_t g_nMaxIndexRange1 = 0;
int32_t g_nMaxIndexRange2 = 0;
ZVObjectBase* g_pGetRValueContainer = nullptr;
ZVObjectBase* g_pArraySetContainer = nullptr;
ZVObjectBase* g_pGlobal = nullptr;
uint64_t g_arrayStampClock = 1;

uint64_t ArrayStampSeal() { return __atomic_fetch_add(&g_arrayStampClock, 1, __ATOMIC_RELAXED); }

namespace {

inline ZVObjectBase* ContextOrGlobal() {
    ZVObjectBase* top = GetContextStackTop();
    return top ? top : g_pGlobal;
}

inline ZVObjectBase* AccessContainerOrGlobal() { return g_pGetRValueContainer ? g_pGetRValueContainer : g_pGlobal; }

inline void BarrierArray(ZVObjectBase* container, RefDynamicArrayOfRValue* a) {
    if (a) DeterminePotentialRoot(container, a->m_holder);
}

inline bool IsPropertyObject(const RValue* v) {
    return v->kind == KIND_STRUCT && v->pObj != nullptr && v->pObj->m_kind == OBJECT_KIND_PROPERTY;
}

void SetOutOfRange(int32_t index, int32_t max) {
    g_fIndexOutOfRange = 1;
    g_nIndexOutOfRange1 = index;
    g_nIndexOutOfRange2 = 0;
    g_nMaxIndexRange1 = max;
    g_nMaxIndexRange2 = -1;
}

// Copy-on-write test: a write from a frame other than the owner copies first
// (while the array is shared, when `checkSharing` is set).
inline bool MustCopy(const RefDynamicArrayOfRValue* a, bool checkSharing) {
    return g_fCopyOnWriteEnabled == 1 && a->m_owner != g_CurrentArrayOwner && (!checkSharing || a->m_sharingCount != 1);
}

void CopyForWrite(RValue* v, ZVObjectBase* container) {
    RefDynamicArrayOfRValue* copy = CopyRefArrayAndUnref(v->pRefArray, g_CurrentArrayOwner, 0, ARRAY_COPY_ALL);
    v->pRefArray = copy;
    BarrierArray(container, copy);
}

// Resizes the items block to `capacity` elements, clearing the new part.
bool ResizeItems(RefDynamicArrayOfRValue* a, int32_t capacity) {
    KESTOVA_ASSERT(capacity >= a->m_length);
    void* p =
        MemoryManager::ReAlloc(a->m_items, sizeof(RValue) * static_cast<size_t>(capacity), __FILE__, __LINE__, true);
    if (p == nullptr) return false;
    a->m_items = static_cast<RValue*>(p);
    a->m_capacity = capacity;
    return true;
}

// Makes v an array value holding a new record (v's old content released).
RefDynamicArrayOfRValue* MakeArrayValue(RValue* v, bool keepFlags) {
    const uint32_t flags = v->flags;
    FREE_RValue(v);
    RefDynamicArrayOfRValue* a = ARRAY_RefAlloc();
    v->flags = keepFlags ? flags : 0;
    v->kind = KIND_ARRAY;
    v->pRefArray = a;
    return a;
}

// Reads one of a property object's three member slots (0 owner, 1 getter, 2 setter).
inline const RValue* PropertySlot(const ZVObjectBase* prop, int slot) { return prop->InternalReadZVVar(slot); }

}  // namespace

RefDynamicArrayOfRValue* ARRAY_RefAlloc() {
    GCArrayThing* holder = new GCArrayThing();
    RefDynamicArrayOfRValue* a = holder->m_pArray;
    a->m_holder = holder;
    if (g_fCopyOnWriteEnabled) {
        a->m_sharingCount = 1;
        a->m_owner = nullptr;
    }
    KESTOVA_ASSERT(a->m_length == 0 && a->m_capacity == 0);
    return a;
}

RefDynamicArrayOfRValue* CopyRefArrayAndUnref(RefDynamicArrayOfRValue* src, void* owner, int first, int count) {
    if (src == nullptr) return nullptr;
    RefDynamicArrayOfRValue* a = ARRAY_RefAlloc();
    a->m_owner = owner;
    if (count == ARRAY_COPY_ALL) count = src->m_length;
    // Never copy past the source's end.
    if (first < 0) first = 0;
    if (first > src->m_length) first = src->m_length;
    if (count > src->m_length - first) count = src->m_length - first;
    if (count < 0) count = 0;
    if (count >= 1 && ResizeItems(a, count)) {
        a->m_length = count;
        PushContextStack(a->m_holder);
        for (int i = 0; i < count; ++i) COPY_RValue(&a->m_items[i], &src->m_items[first + i]);
        PopContextStack(1);
    }
    if (g_fCopyOnWriteEnabled) --src->m_sharingCount;
    KESTOVA_ASSERT(a->m_length <= a->m_capacity && a->m_holder->m_pArray == a);
    return a;
}

void ARRAY_Grow(RefDynamicArrayOfRValue* a, int32_t i) {
    // A length beyond the largest 32-bit count cannot be held.
    if (i >= INT32_MAX) return;
    ArrayRenewStamp(a);
    const int32_t oldCapacity = a->m_capacity;
    // A first store comes cleared from the allocator: nothing in it needs clearing again.
    const bool firstStore = a->m_items == nullptr;
    if (i >= a->m_capacity) {
        // The growth rule. A record flagged to grow by half always does. An
        // unflagged one grows to the exact size, except for a write just past
        // its end (the array being filled in order): that grows the store by
        // half too, so that filling n elements one by one copies O(n) of them
        // and not O(n^2). Only the spare store differs; the length stays
        // exact, and what scripts read is the same either way.
        const bool appending = i == a->m_length && a->m_capacity > 0;
        int64_t capacity =
            ((a->m_flags & ARRAY_FLAG_GROW_BY_HALF) || appending) ? int64_t{a->m_capacity} * 3 / 2 : int64_t{i} + 1;
        if (capacity < int64_t{i} + 1) capacity = int64_t{i} + 1;
        if (capacity > 0x7FFFFFFF) capacity = 0x7FFFFFFF;
        if (!ResizeItems(a, static_cast<int32_t>(capacity))) return;
    }
    // Elements exposed from store just gained are zero bytes (the number 0),
    // whatever a block kept in place held there; elements exposed again
    // within the old store read as they were left when the array shrank
    // (released to undefined).
    const int32_t fresh = a->m_length > oldCapacity ? a->m_length : oldCapacity;
    if (i + 1 > fresh && !firstStore)
        std::memset(static_cast<void*>(a->m_items + fresh), 0, sizeof(RValue) * static_cast<size_t>(i + 1 - fresh));
    a->m_length = i + 1;
    // Every element below the length lies in the items block.
    KESTOVA_ASSERT(a->m_length <= a->m_capacity && a->m_items != nullptr);
}

bool ARRAY_FillNew(RefDynamicArrayOfRValue* a, int32_t n, const RValue* value) {
    // The kinds whose copy goes past the payload (see COPY_RValue).
    constexpr uint32_t kSharedKinds = MASK_KIND_RVALUE | (1u << KIND_UNDEFINED);
    if (n <= 0 || a->m_items != nullptr || a->m_capacity != 0 || ((1u << (value->kind & 31)) & kSharedKinds) != 0)
        return false;
    ArrayRenewStamp(a);
    const size_t bytes = sizeof(RValue) * static_cast<size_t>(n);
    auto* items = static_cast<RValue*>(MemoryManager::Alloc(bytes, __FILE__, __LINE__, false));
    if (items == nullptr) return true;
    const RValue fill = *value;
    for (int32_t i = 0; i < n; ++i) items[i] = fill;
    // A pool block's room past the elements reads as a cleared block's would.
    const size_t room = MemoryManager::UsableSize(items);
    if (room > bytes) std::memset(reinterpret_cast<char*>(items) + bytes, 0, room - bytes);
    a->m_items = items;
    a->m_capacity = n;
    a->m_length = n;
    KESTOVA_ASSERT(a->m_length <= a->m_capacity);
    return true;
}

namespace {

// Everything but a write inside an array the writer may change in place:
// making the array, copying it first, the immutable report, growth.
__attribute__((noinline)) RValue* ElementForWriteSlow(ZVRValue* v, int i) {
    if (KIND_OF(v) != KIND_ARRAY || v->pRefArray == nullptr) {
        RefDynamicArrayOfRValue* a = MakeArrayValue(v, false);
        a->m_owner = g_CurrentArrayOwner;
        BarrierArray(ContextOrGlobal(), a);
    } else if (MustCopy(v->pRefArray, true)) {
        CopyForWrite(v, ContextOrGlobal());
    }
    RefDynamicArrayOfRValue* a = v->pRefArray;
    if (a->m_flags & ARRAY_FLAG_IMMUTABLE) {
        // Refused, not written, also when the report does not end the call
        // (errors suppressed): an immutable array is one its holders rely on
        // never changing, and the array built-ins refuse it as an array to
        // change for the same reason. Writing it behind a report that nobody
        // sees would change it for every holder. The caller gets no element
        // (the compiled store goes to a scratch value) and the array stays
        // as it was.
        ZVError("Unable to write to immutable array");
        return nullptr;
    }
    // The element is handed out for a write.
    ArrayRenewStamp(a);
    if (i >= a->m_length) ARRAY_Grow(a, i);
    if (i < 0 || i >= a->m_length) return nullptr;
    return &a->m_items[i];
}

}  // namespace

RValue* ARRAY_LVAL_RValue(ZVRValue* v, int i) {
    // The usual write: an element of an array this frame may change in place.
    // The slow path would copy nothing, report nothing and grow nothing, and
    // does only what is done here.
    if (KIND_OF(v) == KIND_ARRAY) {
        RefDynamicArrayOfRValue* a = v->pRefArray;
        if (a != nullptr && !MustCopy(a, true) && !(a->m_flags & ARRAY_FLAG_IMMUTABLE) &&
            static_cast<uint32_t>(i) < static_cast<uint32_t>(a->m_length)) {
            ArrayRenewStamp(a);
            return &a->m_items[i];
        }
    }
    return ElementForWriteSlow(v, i);
}

RValue* ARRAY_RVAL_RValue(const RValue* v, int i) {
    const uint32_t k = KIND_OF(v);
    if (k == KIND_UNSET) {
        ZVError("ARRAY argument is unset");
        return nullptr;
    }
    if (k == KIND_ARRAY && v->pRefArray != nullptr && i >= 0 && i < v->pRefArray->m_length)
        return &v->pRefArray->m_items[i];
    return nullptr;
}

void SET_RValue_Property(RValue* target, RValue* value, ZVObjectBase* self, int index) {
    if (IsPropertyObject(target)) {
        const ZVObjectBase* prop = target->pObj;
        const RValue* owner = PropertySlot(prop, 0);
        const RValue* setter = PropertySlot(prop, 2);
        if (owner == nullptr || setter == nullptr) return;
        if (setter->ptr == nullptr) {
            ZVError("Unable to set property");
            return;
        }
        ZVObjectBase* on = owner->ptr ? static_cast<ZVObjectBase*>(owner->ptr) : self;
        if (on == nullptr) {
            ZVError("Dynamically bound property called with NULL self");
            return;
        }
        ZVRValue scratch;
        RValue indexValue;
        indexValue.v64 = index;
        indexValue.flags = 0;
        indexValue.kind = KIND_INT64;
        ZVRValue* args[2] = {static_cast<ZVRValue*>(value), static_cast<ZVRValue*>(&indexValue)};
        CInstance* inst = reinterpret_cast<CInstance*>(on);
        reinterpret_cast<PropertyFn>(setter->ptr)(inst, inst, scratch, 1, args);
        return;
    }
    if (target == value) return;
    COPY_RValue(target, value);
}

void GET_RValue_Property(RValue* result, RValue* source, ZVObjectBase* self, int index) {
    if (!IsPropertyObject(source)) {
        COPY_RValue(result, source);
        return;
    }
    const ZVObjectBase* prop = source->pObj;
    const RValue* owner = PropertySlot(prop, 0);
    const RValue* getter = PropertySlot(prop, 1);
    if (getter == nullptr || getter->ptr == nullptr) {
        ZVError("Unable to get property");
        return;
    }
    ZVObjectBase* on = (owner && owner->ptr) ? static_cast<ZVObjectBase*>(owner->ptr) : self;
    if (on == nullptr) {
        ZVError("Dynamically bound property called with NULL self");
        return;
    }
    if (on->m_kind == OBJECT_KIND_PROTOTYPE) return;
    RValue indexValue;
    indexValue.v64 = index;
    indexValue.flags = 0;
    indexValue.kind = KIND_INT64;
    ZVRValue* args[1] = {static_cast<ZVRValue*>(&indexValue)};
    CInstance* inst = reinterpret_cast<CInstance*>(on);
    reinterpret_cast<PropertyFn>(getter->ptr)(inst, inst, *static_cast<ZVRValue*>(result), 1, args);
    const uint32_t k = KIND_OF(result);
    if (k == KIND_ARRAY)
        BarrierArray(GetContextStackTop(), result->pRefArray);
    else if (k == KIND_STRUCT || k == KIND_ACCESSOR)
        DeterminePotentialRoot(GetContextStackTop(), result->pObj);
}

void SET_RValue_Array(RValue* array, RValue* value, ZVObjectBase* self, int index) {
    RefDynamicArrayOfRValue* a = array->pRefArray;
    if (a->m_flags & ARRAY_FLAG_IMMUTABLE) {
        // Refused even when the report does not end the call: see ElementForWriteSlow.
        ZVError("Unable to write to immutable array");
        return;
    }
    ArrayRenewStamp(a);
    if (index >= a->m_length) {
        // A value read from this same array must follow its element when the
        // items block moves.
        const RValue* oldItems = a->m_items;
        const int32_t oldCapacity = a->m_capacity;
        const bool inside = oldItems != nullptr && value >= oldItems && value < oldItems + oldCapacity;
        const ptrdiff_t offset = inside ? value - oldItems : 0;
        ARRAY_Grow(a, index);
        if (inside) value = a->m_items + offset;
        if (index >= a->m_length) return;
    }
    if (index < 0) {
        SetOutOfRange(index, a->m_length);
        return;
    }
    PushContextStack(a->m_holder);
    SET_RValue_Property(&a->m_items[index], value, self, index);
    PopContextStack(1);
}

void SET_RValue(RValue* container, RValue* value, ZVObjectBase* self, int index) {
    const bool isArray = KIND_OF(container) == KIND_ARRAY;
    if (index == ARRAY_INDEX_NONE && !isArray) {
        SET_RValue_Property(container, value, self, index);
        return;
    }
    if (isArray && index == ARRAY_INDEX_NONE) {
        if (container == value) return;
        ZVRValue keep;
        keep = *value;
        FREE_RValue(container);
        COPY_RValue(container, &keep);
        return;
    }
    if (isArray && container->pRefArray != nullptr) {
        if (MustCopy(container->pRefArray, true)) CopyForWrite(container, ContextOrGlobal());
        RefDynamicArrayOfRValue* a = container->pRefArray;
        if (a->m_owner == nullptr) a->m_owner = g_CurrentArrayOwner;
        SET_RValue_Array(container, value, self, index);
        return;
    }
    if (IsPropertyObject(container)) {
        SET_RValue_Property(container, value, self, index);
        return;
    }
    // The value may be the container itself (a string stored into its own
    // element): keep a reference while the container is replaced.
    ZVRValue keep;
    keep = *value;
    RefDynamicArrayOfRValue* a = MakeArrayValue(container, true);
    a->m_owner = g_CurrentArrayOwner;
    BarrierArray(GetContextStackTop(), a);
    SET_RValue_Array(container, &keep, self, index);
}

bool GET_RValue(RValue* result, RValue* container, ZVObjectBase* self, int index, bool prepare, bool forAssign) {
    if (index == ARRAY_INDEX_NONE) {
        if (IsPropertyObject(container)) {
            GET_RValue_Property(result, container, self, index);
            return true;
        }
        if (KIND_OF(container) == KIND_ARRAY && container->pRefArray != nullptr && g_fCopyOnWriteEnabled &&
            container->pRefArray->m_owner == nullptr)
            container->pRefArray->m_owner = g_CurrentArrayOwner;
        COPY_RValue(result, container);
        return true;
    }
    if (KIND_OF(container) != KIND_ARRAY) {
        if (!prepare) {
            if (IsPropertyObject(container)) {
                GET_RValue_Property(result, container, self, index);
            } else {
                ZVError("trying to index a variable which is not an array");
                COPY_RValue(result, container);
            }
            return true;
        }
        RefDynamicArrayOfRValue* a = MakeArrayValue(container, true);
        BarrierArray(AccessContainerOrGlobal(), a);
    }
    RefDynamicArrayOfRValue* a = container->pRefArray;
    if (a != nullptr && a->m_owner == nullptr) a->m_owner = g_CurrentArrayOwner;
    if (index >= 0 && a != nullptr) {
        // An element handed out for writing (or a length grown for it).
        if (prepare) ArrayRenewStamp(a);
        // The private copy comes before the growth, so that the array other
        // holders still see keeps its length.
        if (prepare && forAssign && g_fCopyOnWriteEnabled && a->m_owner != g_CurrentArrayOwner) {
            CopyForWrite(container, AccessContainerOrGlobal());
            a = container->pRefArray;
            ArrayRenewStamp(a);
        }
        if (prepare && forAssign && index >= a->m_length && index < INT32_MAX) {
            if (index + 1 <= a->m_capacity || ResizeItems(a, index + 1)) a->m_length = index + 1;
        }
        if (index < a->m_length && a->m_items != nullptr) {
            RValue* element = &a->m_items[index];
            if (!prepare) {
                GET_RValue_Property(result, element, self, index);
                g_pArraySetContainer = nullptr;
                return true;
            }
            if (KIND_OF(element) != KIND_ARRAY) {
                RefDynamicArrayOfRValue* inner = MakeArrayValue(element, false);
                BarrierArray(a->m_holder, inner);
            }
            FREE_RValue(result);
            result->ptr = element;
            result->flags = g_flagBitPattern;
            result->kind = KIND_PTR;
            g_pArraySetContainer = a->m_holder;
            return true;
        }
    }
    const bool hasRecord = KIND_OF(container) == KIND_ARRAY && container->pRefArray != nullptr;
    SetOutOfRange(index, hasRecord ? container->pRefArray->m_length : 0);
    if (KIND_IN_RELEASE_SET(result->kind)) FREE_RValue__Pre(result);
    result->v64 = 0;
    result->kind = KIND_NUMBER;
    return false;
}

ZVObjectBase* CreateProperty(ZVObjectBase* owner, PropertyFn getter, PropertyFn setter) {
    // Made by the object base like any struct, so the collector knows it: the
    // cell holding it never gives it back, only the collector does.
    ZVObjectBase* prop = ZVObjectBase::Alloc(3, KIND_UNSET, OBJECT_KIND_PROPERTY);
    prop->m_className = "Property";
    void* const slots[3] = {owner, reinterpret_cast<void*>(getter), reinterpret_cast<void*>(setter)};
    for (int i = 0; i < 3; ++i) {
        RValue* cell = prop->InternalGetZVVar(i);
        cell->ptr = slots[i];
        cell->flags = 0;
        cell->kind = KIND_PTR;
    }
    return prop;
}

void RValue_AssignProperty(RValue* v, ZVObjectBase* owner, PropertyFn getter, PropertyFn setter) {
    v->pObj = CreateProperty(owner, getter, setter);
    v->flags = 0;
    v->kind = KIND_STRUCT;
}

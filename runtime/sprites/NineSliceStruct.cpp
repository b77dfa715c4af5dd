// The nine-slice script struct and its properties.
#include "runtime/sprites/NineSliceStruct.h"
#include "runtime/core/objects/PropertyIndex.h"

#include "runtime/core/gc/SlotTable.h"
#include "runtime/core/objects/SharedPrototype.h"
#include "runtime/core/support/Console.h"
#include "runtime/core/support/Error.h"
#include "runtime/core/values/Array.h"
#include "runtime/core/values/RValue.h"
#include "runtime/core/values/ResultSetters.h"
#include "runtime/core/values/ZVRValue.h"
#include "runtime/sprites/Sprite.h"

// Exposes a sprite's nine-slice data to scripts as a struct object whose properties read and write
// that data directly. NineSliceScript_ToValue wraps the data in an object that holds a reference
// to it, and the shared prototype routes property access to the getters and setters below. Those
// find the data again through DataOf and pass the borders through GetBorder and SetBorder. Setters
// that alter the layout end with MarkDirty, which makes the next cached draw rebuild its vertices.
ZVObjectBase* g_pNineSlicePrototype = nullptr;

namespace {

// Bounds both the tilemode indices and the mode values, which each run from 0 to 4, so a new mode
// would need this split in two.
constexpr int kModes = 5;

// The cast to void* drops the function type, so the compiler cannot catch an accessor whose
// signature differs from the others.
const SharedPrototypeProperty kProperties[] = {
    {"left", reinterpret_cast<void*>(&NineSlice_prop_GetLeft), reinterpret_cast<void*>(&NineSlice_prop_SetLeft)},
    {"top", reinterpret_cast<void*>(&NineSlice_prop_GetTop), reinterpret_cast<void*>(&NineSlice_prop_SetTop)},
    {"right", reinterpret_cast<void*>(&NineSlice_prop_GetRight), reinterpret_cast<void*>(&NineSlice_prop_SetRight)},
    {"bottom", reinterpret_cast<void*>(&NineSlice_prop_GetBottom), reinterpret_cast<void*>(&NineSlice_prop_SetBottom)},
    {"enabled", reinterpret_cast<void*>(&NineSlice_prop_GetEnabled),
     reinterpret_cast<void*>(&NineSlice_prop_SetEnabled)},
    {"tilemode", reinterpret_cast<void*>(&NineSlice_prop_GetTilemode),
     reinterpret_cast<void*>(&NineSlice_prop_SetTilemode)},
};

// The kind is checked before the cast because self may be some other object. Null tells the
// accessors to leave the result and the data untouched.
CNineSliceData* DataOf(CInstance* self) {
    auto* obj = reinterpret_cast<ZVObjectBase*>(self);
    if (!obj || obj->m_kind != OBJECT_KIND_NINESLICE) return nullptr;
    return static_cast<CNineSliceObject*>(obj)->m_pData;
}

// The array index a getter (argument 0) or setter (argument 1) was called with.

void SetNumber(ZVRValue& result, double d) {
    // Releases whatever the result held before the number overwrites it.
    FREE_RValue(&result);
    result.val = d;
    result.flags = 0;
    result.kind = KIND_NUMBER;
}

// Whether an index was given to a property that has none (raises the error).
bool IndexedScalar(ZVRValue** args, int at) { return PropertyIndexedScalar(args, at); }

// The member pointer picks the border, so the four border getters share one body. The index check
// comes first, and a border read with an index leaves the result as it came.
ZVRValue& GetBorder(CInstance* self, ZVRValue& result, ZVRValue** args, int32_t CNineSliceData::*field) {
    if (IndexedScalar(args, 0)) return result;
    if (const CNineSliceData* d = DataOf(self)) SetNumber(result, d->*field);
    return result;
}

// Here the new value is argument 0 and the index argument 1, whereas a getter has its index at 0.
ZVRValue& SetBorder(CInstance* self, ZVRValue& result, ZVRValue** args, int32_t CNineSliceData::*field) {
    if (IndexedScalar(args, 1)) return result;
    CNineSliceData* d = DataOf(self);
    if (!d || !args || !args[0]) return result;
    // Stored as given, even when negative or larger than the sprite: NineSlice_Axis clamps it at
    // layout time, so -5 draws like 0 while the getter still returns -5.
    d->*field = INT32_RValue(args[0]);
    // Without this a tiled draw at the same size, frame and sprite would reuse the vertices built
    // with the old border.
    d->MarkDirty();
    return result;
}

// A mode from a script, kept to the known ones.
int32_t CheckedMode(int32_t mode) {
    // Modes 0 to 4 pass through; 7, for example, is reported on the console and becomes 0,
    // stretch.
    if (mode >= 0 && mode < kModes) return mode;
    dbg_csol.Output("Invalid mode (%d) passed to tilemode property in nineslice, defaulting to stretch mode\n", mode);
    return 0;
}

// The range is tested on the full 64-bit index, and the narrowing cast serves only the message.
// Callers must return without touching tilemode on false.
bool ModeIndexInRange(int64_t index) {
    if (index >= 0 && index < kModes) return true;
    ZVError("trying to access index %d from an array with %d elements", static_cast<int>(index), kModes);
    return false;
}

}  // namespace

CNineSliceObject::CNineSliceObject(CNineSliceData* data) : ZVObjectBase(0, KIND_UNSET), m_pData(data) {
    m_kind = OBJECT_KIND_NINESLICE;
    // Pairs with the Release in the destructor, so the data outlives its sprite's own reference
    // while a script still holds this object.
    if (m_pData) m_pData->AddRef();
    GCRegisterNewObject(this);
    // The prototype pointer goes in by address, so all nine-slice objects share the one it holds.
    JS_SharedPrototypeObjectConstructor(this, &g_pNineSlicePrototype, "NineSlice", "NineSlicePrototype", kProperties,
                                        static_cast<int32_t>(sizeof kProperties / sizeof kProperties[0]));
}

CNineSliceObject::~CNineSliceObject() { CNineSliceData::Release(m_pData); }

void CNineSliceObject::Free(bool) {
    // The variables are released while the object is still whole, since the delete ends its life.
    FreeVars(this, false, nullptr);
    delete this;
}

void CNineSliceObject::ThreadFree(bool, GCContext* context) { ThreadFreeAndDelete(context); }

void NineSliceScript_ToValue(RValue& out, CNineSliceData* data, bool) {
    // The old value is released first and the result stands as undefined until the object exists.
    // Null data therefore gives undefined, and the struct kind is set only once pObj is valid.
    // Each call makes a new object, so two reads of the same data give distinct structs sharing
    // it.
    FREE_RValue(&out);
    out.flags = 0;
    out.kind = KIND_UNDEFINED;
    if (!data) return;
    out.pObj = new CNineSliceObject(data);
    out.kind = KIND_STRUCT;
}

// The returned pointer is borrowed: no reference is added, so a caller that keeps it beyond the
// value's life must take its own.
CNineSliceData* NineSliceScript_FromValue(const RValue& value) {
    if (KIND_OF(&value) != KIND_STRUCT || !value.pObj || value.pObj->m_kind != OBJECT_KIND_NINESLICE) return nullptr;
    return static_cast<CNineSliceObject*>(value.pObj)->m_pData;
}

ZVRValue& NineSlice_prop_GetLeft(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue** args) {
    return GetBorder(self, result, args, &CNineSliceData::left);
}
ZVRValue& NineSlice_prop_SetLeft(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue** args) {
    return SetBorder(self, result, args, &CNineSliceData::left);
}
ZVRValue& NineSlice_prop_GetTop(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue** args) {
    return GetBorder(self, result, args, &CNineSliceData::top);
}
ZVRValue& NineSlice_prop_SetTop(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue** args) {
    return SetBorder(self, result, args, &CNineSliceData::top);
}
ZVRValue& NineSlice_prop_GetRight(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue** args) {
    return GetBorder(self, result, args, &CNineSliceData::right);
}
ZVRValue& NineSlice_prop_SetRight(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue** args) {
    return SetBorder(self, result, args, &CNineSliceData::right);
}
ZVRValue& NineSlice_prop_GetBottom(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue** args) {
    return GetBorder(self, result, args, &CNineSliceData::bottom);
}
ZVRValue& NineSlice_prop_SetBottom(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue** args) {
    return SetBorder(self, result, args, &CNineSliceData::bottom);
}

ZVRValue& NineSlice_prop_GetEnabled(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue** args) {
    if (IndexedScalar(args, 0)) return result;
    if (const CNineSliceData* d = DataOf(self)) SetNumber(result, d->enabled ? 1 : 0);
    return result;
}

ZVRValue& NineSlice_prop_SetEnabled(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue** args) {
    if (IndexedScalar(args, 1)) return result;
    CNineSliceData* d = DataOf(self);
    // The cache holds geometry, which switching the drawing on and off leaves as it was.
    if (d && args && args[0]) {
        d->enabled = BOOL_RValue(args[0]);
        // Takes a new generation number but leaves cache.dirty alone.
        d->PictureChanged();
    }
    return result;
}

ZVRValue& NineSlice_prop_GetTilemode(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue** args) {
    const CNineSliceData* d = DataOf(self);
    if (!d) return result;
    const int64_t index = PropertyIndexArg(args, 0);
    // No index means the whole array is wanted; otherwise a single mode is returned as a number.
    if (index != int64_t(ARRAY_INDEX_NONE)) {
        if (ModeIndexInRange(index)) SetNumber(result, d->tilemode[index]);
        return result;
    }
    resultset::SetNewArray(result, 0);
    // Index 4 is stored first, so any growth the array needs comes with the first store. The
    // script gets a copy, and editing it does not change the sprite until it is assigned back.
    for (int i = kModes - 1; i >= 0; --i) {
        RValue v;
        v.val = d->tilemode[i];
        v.flags = 0;
        v.kind = KIND_NUMBER;
        SET_RValue(&result, &v, nullptr, i);
    }
    return result;
}

ZVRValue& NineSlice_prop_SetTilemode(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue** args) {
    CNineSliceData* d = DataOf(self);
    if (!d || !args || !args[0]) return result;
    const int64_t index = PropertyIndexArg(args, 1);
    if (index != int64_t(ARRAY_INDEX_NONE)) {
        if (!ModeIndexInRange(index)) return result;
        d->tilemode[index] = INT32_RValue(args[0]);
        d->MarkDirty();
        return result;
    }
    if (KIND_OF(args[0]) != KIND_ARRAY || !args[0]->pRefArray) return result;  // anything else is ignored
    const RefDynamicArrayOfRValue* a = args[0]->pRefArray;
    // A length with no item storage is refused before the loop below could read through the null
    // pointer.
    if (a->m_length >= 1 && !a->m_items) {
        ZVError("Invalid array passed to tilemode property");
        return result;
    }
    // Checked before anything is stored, so a short array leaves all five modes as they were. A
    // longer one is accepted, and of seven elements only the first five are read.
    if (a->m_length < kModes) {
        ZVError("Array passed to tilemode property is too small - should have %d elements", kModes);
        return result;
    }
    for (int i = 0; i < kModes; ++i) d->tilemode[i] = CheckedMode(INT32_RValue(&a->m_items[i]));
    // One call after the loop covers all five modes.
    d->MarkDirty();
    return result;
}

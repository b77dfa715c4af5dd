#include "app/core/InstanceFields.h"

#include <link.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "app/core/Calls.h"
#include "app/core/HeldFields.h"
#include "app/core/OwnCells.h"
#include "runtime/builtins/variables/BuiltinInstanceVariables.h"
#include "runtime/core/code/BuiltinVariableValues.h"
#include "runtime/core/code/BuiltinVariables.h"
#include "runtime/core/code/VariableAccess.h"
#include "runtime/core/code/VariableOwnAccess.h"
#include "runtime/core/code/VariableRegistry.h"
#include "runtime/core/objects/ObjectBase.h"
#include "runtime/core/values/Array.h"
#include "runtime/world/Instance.h"

namespace tovarin::rt {
namespace {

// The slots of the names asked for last, by the name's address and checked
// against a copy of its text (a caller's buffer may hold another name later),
// valid while the registries' epoch is the one they were found in. Only
// found slots are kept: a name not yet registered may be registered later.
constexpr size_t kSlotCacheSize = 512;
constexpr size_t kCachedNameMax = 47;

struct NameSlot {
    const char* address = nullptr;
    uint32_t epoch = 0;
    int slot = -1;
    bool builtin = false;
    bool fixed = false;  // the name lies in memory that cannot change
    // Where in an instance's variable table the name's variable was found
    // last (see FieldName::EntryHint): a hint only, checked before use.
    uint32_t entry = 0;
    char text[kCachedNameMax + 1] = {};
};

// The program's own read-only load segments (its text literals among them):
// a name there can never be rewritten, so a hit by its address needs no
// comparison of the text.
struct Span {
    uintptr_t begin, end;
};

std::vector<Span> ReadOnlySpans() {
    std::vector<Span> spans;
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* out) {
            auto* found = static_cast<std::vector<Span>*>(out);
            for (int i = 0; i < info->dlpi_phnum; ++i) {
                const ElfW(Phdr)& h = info->dlpi_phdr[i];
                if (h.p_type != PT_LOAD || (h.p_flags & PF_W)) continue;
                const uintptr_t begin = info->dlpi_addr + h.p_vaddr;
                found->push_back({begin, begin + h.p_memsz});
            }
            return 1;  // the first object is the program itself
        },
        &spans);
    return spans;
}

bool Fixed(const char* name) {
    static const std::vector<Span> spans = ReadOnlySpans();
    const uintptr_t a = reinterpret_cast<uintptr_t>(name);
    for (const Span& s : spans)
        if (a >= s.begin && a < s.end) return true;
    return false;
}

// Each thread's cache is made at its first lookup. As a thread-local array
// it would be part of every thread's static block, copied into each new
// thread of the process (the software driver's rasterisers, the mixer, the
// job workers) by the thread creating it: ten pages touched per thread for
// a cache most threads never use.
thread_local NameSlot* t_slotCache = nullptr;

struct SlotCacheOwner {
    NameSlot* slots = nullptr;
    ~SlotCacheOwner() {
        delete[] slots;
        slots = nullptr;
        t_slotCache = nullptr;
    }
};

[[gnu::noinline]] NameSlot* MakeSlotCache() {
    thread_local SlotCacheOwner owner;
    if (!owner.slots) owner.slots = new NameSlot[kSlotCacheSize];
    t_slotCache = owner.slots;
    return owner.slots;
}

// The two entries a name may be kept in. Two ways, so that two names a
// loop reads in turn that fall on the same set (text literals move with
// every build) do not keep taking each other's entry.
NameSlot* SetFor(const char* name) {
    NameSlot* cache = t_slotCache;
    if (!cache) [[unlikely]]
        cache = MakeSlotCache();
    const uintptr_t a = reinterpret_cast<uintptr_t>(name);
    return cache + (((a >> 3) ^ (a >> 12)) & (kSlotCacheSize - 1) & ~size_t(1));
}

// The entry a name found now is kept in: the one it held, else a free one,
// else the set's first after its old first moves to the second (the less
// recently kept is let go).
NameSlot& EntryToKeep(const char* name) {
    NameSlot* set = SetFor(name);
    for (int way = 0; way < 2; ++way)
        if (set[way].address == name || set[way].address == nullptr) return set[way];
    set[1] = set[0];
    return set[0];
}

// The write as the by-slot built-in does it, on a copy of the value.
void WriteGeneral(ZVObjectBase* obj, int slot, const ZVRValue& value) {
    ZVRValue copy = value;  // the write copies it in
    Variable_SetValue_Direct(obj, slot, ARRAY_INDEX_NONE, &copy);
}

// The read of an instance's built-in variable (`x`, `id`, ...) into `out`
// (undefined before, and left so when the getter gives nothing), as the
// general read does it: that read's first step for such a slot on an
// instance is this very getter call, whatever else holds.
void ReadBuiltinInto(CInstance* instance, int slot, ZVRValue* out) {
    const BuiltinVarFn getter = builtin_variables[slot].f_getroutine;
    RValue v;
    SET_UNDEFINED(&v);
    const bool ok = getter && getter(instance, ARRAY_INDEX_NONE, &v);
    if (!ok || KIND_OF(&v) == KIND_UNSET) {
        if (KIND_OF(&v) != KIND_UNSET) FREE_RValue(&v);
        return;
    }
    static_cast<RValue&>(*out) = v;
}

// Number(value, fallback) of the instance's built-in variable in `slot` as
// ReadBuiltinInto reads it. Most are numbers (`x`, `y`, `depth`), taken
// straight from the getter's answer: the value and its release would be
// made and tested for nothing in the thousands of such reads a frame makes.
double BuiltinNumber(CInstance* instance, int slot, double fallback) {
    const BuiltinVarFn getter = builtin_variables[slot].f_getroutine;
    RValue v;
    SET_UNDEFINED(&v);
    const bool ok = getter && getter(instance, ARRAY_INDEX_NONE, &v);
    if (ok && KIND_OF(&v) == KIND_NUMBER) return v.val;
    if (!ok || KIND_OF(&v) == KIND_UNSET) {
        if (KIND_OF(&v) != KIND_UNSET) FREE_RValue(&v);
        return fallback;
    }
    ZVRValue out;
    static_cast<RValue&>(out) = v;
    return Number(out, fallback);
}

// Whether the cell holds a number the reads take as it is: a number, or a
// boolean (whose payload is its number, as Number reads it).
[[gnu::always_inline]] inline bool HoldsNumber(const RValue* cell) {
    return KIND_OF(cell) == KIND_NUMBER || KIND_OF(cell) == KIND_BOOL;
}

// Whether the general read of the cell is a copy of its 16 bytes (as
// COPY_RValue into a fresh value makes it): defined, set, and holding
// nothing to share.
[[gnu::always_inline]] inline bool CopiesAsBits(const RValue* cell) {
    return ((1u << (cell->kind & 31)) & (MASK_KIND_RVALUE | (1u << KIND_UNDEFINED))) == 0 &&
           KIND_OF(cell) != KIND_UNSET;
}

// Whether FieldInPlace may give the own cell itself for what the general
// read would give: a value it copies whole (neither an array nor a struct,
// which may be a property), or an array it would only share, having no
// owner to claim it for (a read of an array with no owner claims it for the
// current owner first). The caller reads the cell before the next write, as
// any cell read in place, while the instance still holds the array: the
// share a copy would count for that while, and the collector's note of a
// copy kept in the caller's frame, are not needed.
[[gnu::always_inline]] inline bool ReadsInPlace(const RValue* cell) {
    if (KIND_OF(cell) == KIND_ARRAY)
        return cell->pRefArray == nullptr || !g_fCopyOnWriteEnabled || cell->pRefArray->m_owner != nullptr;
    return Variable_IsReadWhole(cell) && KIND_OF(cell) != KIND_UNSET;
}

// The object's own cell of `slot` where `hint` says, for the quick reads:
// given only when the slot is held and current (not -1), cannot be one of an
// instance's built-ins, no rollback guard runs, the variables are in a table
// and the hinted entry holds that very variable (its hash). Such a cell is
// the one the general read reaches, and it runs nothing else on the way.
// Null says only "take the general read".
[[gnu::always_inline]] inline const RValue* HintedCell(const ZVObjectBase* obj, int slot, uint32_t hint) {
    if (!obj || slot < 0 || g_enableManagedObjects == 1) return nullptr;
    // The slot first: most names read are variables of the instance's own,
    // whose slots lie past the built-ins'.
    if (slot <= kLastBuiltinVariableId && obj->m_kind == OBJECT_KIND_INSTANCE) return nullptr;
    const StructVarsMap* map = obj->m_zvvarsMap.PeekMap();
    if (!map) return nullptr;
    const StructVarsMap::Element& at = map->m_elements[hint & map->m_curMask];
    return at.hash == StructVarsMap::HashOfId(slot) ? at.v : nullptr;
}

// The instance's position when `slot` is its built-in `x` or `y` and the
// table still gives that variable the getter that answers the position as
// it is (a number made from the float); null otherwise.
[[gnu::always_inline]] inline const float* PositionCell(CInstance* instance, int slot) {
    const auto* obj = reinterpret_cast<const ZVObjectBase*>(instance);
    if (!obj || !InstanceBuiltin(obj, slot)) return nullptr;
    const BuiltinVarFn getter = builtin_variables[slot].f_getroutine;
    if (getter == &GV_x) return &instance->i_x;
    if (getter == &GV_y) return &instance->i_y;
    return nullptr;
}

}  // namespace

RValue* FindAndHint(const StructVarsMap& map, int slot, uint32_t* hint) {
    RValue* cell = map.Find(slot);
    if (cell) {
        // The entry lies on the search's path from the variable's home.
        const int32_t h = StructVarsMap::HashOfId(slot);
        uint32_t i = uint32_t(h) & map.m_curMask;
        while (map.m_elements[i].hash != h) i = (i + 1) & map.m_curMask;
        *hint = i;
    }
    return cell;
}

int VariableSlotOf(const char* name, bool allocate, bool* builtin) {
    return VariableSlotOf(name, allocate, builtin, nullptr);
}

// The kept slot of `name` when the cache holds it, with its entry.
[[gnu::always_inline]] inline NameSlot* KeptSlot(const char* name) {
    NameSlot* set = SetFor(name);
    for (int way = 0; way < 2; ++way) {
        NameSlot& e = set[way];
        if (e.address == name && e.epoch == g_variableNamesEpoch && (e.fixed || std::strcmp(e.text, name) == 0))
            return &e;
    }
    return nullptr;
}

int VariableSlotOf(const char* name, bool allocate, bool* builtin, uint32_t** entryHint) {
    if (builtin) *builtin = false;
    if (entryHint) *entryHint = nullptr;
    if (!name) return -1;
    if (NameSlot* kept = KeptSlot(name)) {
        if (builtin) *builtin = kept->builtin;
        if (entryHint) *entryHint = &kept->entry;
        return kept->slot;
    }
    int slot = Variable_BuiltIn_Find(name);
    const bool isBuiltin = slot >= 0;
    if (slot < 0)
        slot = allocate ? Code_Variable_FindAlloc_Slot_From_Name(nullptr, name)
                        : Code_Variable_Find_Slot_From_Local_Name(name);
    const size_t length = std::strlen(name);
    if (slot >= 0 && length <= kCachedNameMax) {
        NameSlot& e = EntryToKeep(name);
        e.address = name;
        e.epoch = g_variableNamesEpoch;
        e.slot = slot;
        e.builtin = isBuiltin;
        e.fixed = Fixed(name);
        e.entry = 0;
        std::memcpy(e.text, name, length + 1);
        if (entryHint) *entryHint = &e.entry;
    }
    if (builtin) *builtin = isBuiltin;
    return slot;
}

namespace {

// The read of the variable in `slot` (its table entry hinted by `hint`, when
// given) as the by-name built-in reads it.
[[gnu::always_inline]] inline ZVRValue ReadVariable(ZVObjectBase* obj, int slot, uint32_t* hint) {
    // One value made in place of the result on every path: a copy of it
    // would retain and release an array once more each read.
    ZVRValue out;
    // The object's own variable read in place where the general read reads
    // that very cell and runs nothing else: a plain value copied whole, and
    // an array as the read of a whole variable takes it (it claims an array
    // with no owner for the current owner, then shares it). Anything else
    // (a built-in, a struct that may be a property, no such variable) takes
    // the general read.
    if (const RValue* own = PeekOwnCell(obj, slot, hint)) {
        if (KIND_OF(own) == KIND_ARRAY) {
            if (own->pRefArray && g_fCopyOnWriteEnabled && own->pRefArray->m_owner == nullptr)
                own->pRefArray->m_owner = g_CurrentArrayOwner;
            COPY_RValue(&out, own);
            return out;
        }
        if (Variable_IsReadWhole(own) && KIND_OF(own) != KIND_UNSET) {
            COPY_RValue(&out, own);
            return out;
        }
    }
    ReadSlotInto(obj, slot, &out);
    return out;
}

}  // namespace

ZVRValue VariableByName(ZVObjectBase* obj, const char* name) {
    if (!obj || !name) return ZVRValue();
    int slot = -1;
    uint32_t* hint = nullptr;
    if (NameSlot* kept = KeptSlot(name)) {
        slot = kept->slot;
        hint = &kept->entry;
    } else {
        slot = VariableSlotOf(name, false, nullptr, &hint);
    }
    return ReadVariable(obj, slot, hint);
}

namespace {

[[gnu::noinline]] ZVRValue VariableByNameGeneral(ZVObjectBase* obj, const FieldName& name) {
    if (!obj) return ZVRValue();
    return ReadVariable(obj, name.Slot(false), &name.EntryHint());
}

}  // namespace

ZVRValue VariableByName(ZVObjectBase* obj, const FieldName& name) {
    // A plain value found where the hint says is the very copy the general
    // read makes of it (the globals' colours, flags and sizes, read by many
    // widgets each frame, are such values).
    if (const RValue* own = HintedCell(obj, name.HeldSlot(), name.EntryHint()); own && CopiesAsBits(own))
        return ZVRValue::Adopt(*own);
    return VariableByNameGeneral(obj, name);
}

int FieldName::Resolve(bool allocate, bool* builtin) const {
    bool isBuiltin = false;
    const int slot = VariableSlotOf(name_, allocate, &isBuiltin);
    if (slot >= 0) {
        epoch_ = g_variableNamesEpoch;
        slot_ = slot;
        builtin_ = isBuiltin;
    }
    if (builtin) *builtin = isBuiltin;
    return slot;
}

ZVRValue SlotValue(ZVObjectBase* obj, int slot) {
    ZVRValue out;
    ReadSlotInto(obj, slot, &out);
    return out;
}

void ReadSlotInto(ZVObjectBase* obj, int slot, ZVRValue* out) {
    if (!obj || slot < 0) return;
    RValue v;
    SET_UNDEFINED(&v);
    const bool ok = Variable_GetValue_Direct(obj, slot, ARRAY_INDEX_NONE, &v, false, false);
    if (!ok || KIND_OF(&v) == KIND_UNSET) {
        if (KIND_OF(&v) != KIND_UNSET) FREE_RValue(&v);
        return;
    }
    static_cast<RValue&>(*out) = v;
}

void SetSlotValue(ZVObjectBase* obj, int slot, const ZVRValue& value) {
    if (!obj || slot < 0) return;
    if (WriteInPlace(PlainOwnCell(obj, slot), value)) return;
    WriteGeneral(obj, slot, value);
}

ZVRValue FieldOf(CInstance* instance, const char* name) {
    return VariableByName(reinterpret_cast<ZVObjectBase*>(instance), name);
}

double NumberField(CInstance* instance, const char* name, double fallback) {
    return Number(FieldOf(instance, name), fallback);
}

bool FlagField(CInstance* instance, const char* name) { return Truthy(FieldOf(instance, name)); }

void SetField(CInstance* instance, const char* name, const ZVRValue& value) {
    if (!instance) return;
    SetSlotValue(reinterpret_cast<ZVObjectBase*>(instance), VariableSlotOf(name, true), value);
}

namespace {

// The general reads behind the quick paths below, out of line so that the
// quick paths need no frame of their own.
[[gnu::noinline]] ZVRValue FieldOfGeneral(CInstance* instance, const FieldName& name) {
    if (!instance) return ZVRValue();
    auto* obj = reinterpret_cast<ZVObjectBase*>(instance);
    const int slot = name.Slot(false);
    if (InstanceBuiltin(obj, slot)) {
        ZVRValue out;
        ReadBuiltinInto(instance, slot, &out);
        return out;
    }
    // The instance's own variable (an array included) taken as the general
    // read takes it, found where the held name found it last.
    return ReadVariable(obj, slot, &name.EntryHint());
}

[[gnu::noinline]] double NumberFieldGeneral(CInstance* instance, const FieldName& name, double fallback) {
    // A number held by the instance itself is read in place, and an
    // instance's built-in straight from its getter; anything else (a string,
    // a missing variable) as the general read does.
    if (instance) {
        auto* obj = reinterpret_cast<ZVObjectBase*>(instance);
        const int slot = name.Slot(false);
        const RValue* own = PeekOwnCell(obj, slot, &name.EntryHint());
        if (own && HoldsNumber(own)) return own->val;
        if (InstanceBuiltin(obj, slot)) return BuiltinNumber(instance, slot, fallback);
    }
    return Number(FieldOfGeneral(instance, name), fallback);
}

}  // namespace

ZVRValue FieldOf(CInstance* instance, const FieldName& name) {
    // A plain value of the instance's own, found where the hint says, is
    // the very copy the general read makes of it.
    if (const RValue* own = HintedCell(reinterpret_cast<ZVObjectBase*>(instance), name.HeldSlot(), name.EntryHint());
        own && CopiesAsBits(own))
        return ZVRValue::Adopt(*own);  // nothing shared: the bits are the copy
    return FieldOfGeneral(instance, name);
}

double NumberField(CInstance* instance, const FieldName& name, double fallback) {
    auto* obj = reinterpret_cast<ZVObjectBase*>(instance);
    const int slot = name.HeldSlot();
    if (const RValue* own = HintedCell(obj, slot, name.EntryHint())) {
        if (HoldsNumber(own)) return own->val;
    } else if (const float* at = PositionCell(instance, slot)) {
        return *at;
    }
    return NumberFieldGeneral(instance, name, fallback);
}

double IdOf(CInstance* instance) { return double(instance->i_id); }

ZVRValue IdValue(CInstance* instance) {
    ZVRValue out;
    builtin::SetRef(&out, REFTAG_INSTANCE, instance->i_id);
    return out;
}

const RValue* OwnField(CInstance* instance, const FieldName& name) {
    return PeekOwnCell(reinterpret_cast<ZVObjectBase*>(instance), name.Slot(false), &name.EntryHint());
}

namespace {

[[gnu::noinline]] const ZVRValue& FieldInPlaceGeneral(CInstance* instance, const FieldName& name, ZVRValue& hold) {
    const RValue* own = instance ? OwnFieldInLine(instance, name) : nullptr;
    if (own && ReadsInPlace(own)) return static_cast<const ZVRValue&>(*own);
    hold = FieldOfGeneral(instance, name);
    return hold;
}

[[gnu::noinline]] bool FlagFieldGeneral(CInstance* instance, const FieldName& name) {
    // The widgets' flags are mostly numbers or booleans of their own, read
    // in place.
    const RValue* own = instance ? OwnFieldInLine(instance, name) : nullptr;
    if (own && HoldsNumber(own)) return own->val > kTruthyAbove;
    ZVRValue hold;
    return Truthy(FieldInPlaceGeneral(instance, name, hold));
}

}  // namespace

const ZVRValue& FieldInPlace(CInstance* instance, const FieldName& name, ZVRValue& hold) {
    if (const RValue* own = HintedCell(reinterpret_cast<ZVObjectBase*>(instance), name.HeldSlot(), name.EntryHint());
        own && ReadsInPlace(own))
        return static_cast<const ZVRValue&>(*own);
    return FieldInPlaceGeneral(instance, name, hold);
}

bool FlagField(CInstance* instance, const FieldName& name) {
    if (const RValue* own = HintedCell(reinterpret_cast<ZVObjectBase*>(instance), name.HeldSlot(), name.EntryHint());
        own && HoldsNumber(own))
        return own->val > kTruthyAbove;
    return FlagFieldGeneral(instance, name);
}

bool FieldHoldsExactly(CInstance* instance, const FieldName& name, const ZVRValue& value) {
    const RValue* own = OwnField(instance, name);
    return own && Variable_OverwritesWhole(own, &value) && SameValueBits(*own, value);
}

void SetFieldIfChanged(CInstance* instance, const FieldName& name, const ZVRValue& value) {
    if (FieldHoldsExactly(instance, name, value)) return;
    SetField(instance, name, value);
}

void SetField(CInstance* instance, const FieldName& name, const ZVRValue& value) {
    if (!instance) return;
    ZVObjectBase* obj = reinterpret_cast<ZVObjectBase*>(instance);
    const int slot = name.Slot(true);
    if (slot < 0) return;
    if (WriteInPlace(PlainOwnCell(obj, slot, &name.EntryHint()), value)) return;
    WriteGeneral(obj, slot, value);
}

}  // namespace tovarin::rt

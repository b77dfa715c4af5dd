// The common member read and write of compiled code, inline: a struct's own
// variable holding a plain value, reached by slot. Each answers false, having
// done nothing, whenever the general path (Variable_GetValue_Direct,
// Variable_SetValue_Direct) is needed, and otherwise does exactly what that
// path would.
#pragma once

#include "runtime/core/code/BuiltinVariables.h"
#include "runtime/core/code/VariableAccess.h"
#include "runtime/core/objects/ObjectBase.h"
#include "runtime/core/objects/StructVarsMap.h"
#include "runtime/core/values/RValue.h"

// Ids up to this one may name an instance's built-in variable.
constexpr int kLastBuiltinVariableId = 9999;

// Whether `slot` names an instance's built-in variable (reached through its
// getter and setter) rather than a variable the instance holds itself.
inline bool Variable_IsInstanceBuiltinSlot(int slot) {
    return slot >= 0 && slot <= kLastBuiltinVariableId && slot < g_nStartGlobalVariables;
}

// Where the own-member helpers below look for a variable: anywhere in the
// map, or only in the entry its id hashes to (a short look-up that callers
// inlined at many sites use, answering false for a variable found one step
// or more further on).
enum class OwnLookup { kAnywhere, kHomeEntryOnly };

// The cell of `slot` among `vars`, or null; with kHomeEntryOnly null may
// also mean the variable sits in a map past its home entry. Inline
// variables are searched whole either way (a few ids side by side).
template <OwnLookup lookup>
inline RValue* Variable_FindOwn(const ObjectVars& vars, int slot) {
    // One stamp for the look-up: MapIfAny and FindInline would each read
    // the clock and store it again.
    vars.NoteChange();
    if (const StructVarsMap* map = vars.PeekMap())
        return lookup == OwnLookup::kHomeEntryOnly ? map->FindAtHome(slot) : map->Find(slot);
    return const_cast<RValue*>(vars.PeekInline(slot));
}
// The same, only to read the cell: the variables' change stamp stays.
template <OwnLookup lookup>
inline const RValue* Variable_PeekOwn(const ObjectVars& vars, int slot) {
    if (const StructVarsMap* map = vars.PeekMap())
        return lookup == OwnLookup::kHomeEntryOnly ? map->FindAtHome(slot) : map->Find(slot);
    return vars.PeekInline(slot);
}

// Hands the own cell of `slot` among `vars` to `found`, or calls `missing`
// when there is none in its home entry (a map's entry the id hashes to, or
// the inline room), and returns what either returns. The room's search is
// unrolled over its kInline pairs: no counter, and no null test of what a
// search returned. Reads only: the change stamp stays.
template <typename Found, typename Missing>
[[gnu::always_inline]] inline bool Variable_WithOwnCellAtHome(const ObjectVars& vars, int slot, Found&& found,
                                                              Missing&& missing) {
    if (const StructVarsMap* map = vars.PeekMap()) {
        if (const RValue* cell = map->FindAtHome(slot)) return found(cell);
        return missing();
    }
    const uint32_t count = vars.InlineCountWithNoMap();
    if (count == 0) return missing();
    // The first pair has a copy of `found` of its own, its cell at a fixed
    // place; the rest share one.
    if (vars.InlineId(0) == slot) return found(vars.PeekInlineCell(0));
#pragma GCC unroll 8
    for (int32_t i = 1; i < ObjectVars::kInline; ++i) {
        if (uint32_t(i) >= count) break;
        if (vars.InlineId(i) == slot) return found(vars.PeekInlineCell(i));
    }
    return missing();
}

// An own cell that a read copies whole: neither an array (an element may be
// asked for) nor a struct (which may be a native property, whose getter runs).
inline bool Variable_IsReadWhole(const RValue* cell) {
    return KIND_OF(cell) != KIND_ARRAY && KIND_OF(cell) != KIND_STRUCT;
}

// Whether `value` may overwrite the own cell `own` by a 16-byte copy: both
// plain (no string, array or struct, so nothing to share or release and no
// native property), `own` held by nothing the collector tracks, and `value`
// defined and not the cell itself.
inline bool Variable_OverwritesWhole(const RValue* own, const RValue* value) {
    return own != value && (((1u << (own->kind & 31)) & (MASK_KIND_RVALUE | MASK_KIND_GC)) |
                            ((1u << (value->kind & 31)) & (MASK_KIND_RVALUE | (1u << KIND_UNDEFINED)))) == 0;
}

// Whether the read of `cell` into `result` is a copy of its bits: what
// COPY_RValue tests before its bit copy (result holds nothing to give back,
// the cell nothing to share and is defined). A cell that passes holds no
// array and no struct, so it is read whole as well.
inline bool Variable_ReadCopiesBits(const RValue* result, const RValue* cell) {
    return (((1u << (result->kind & 31)) & (MASK_KIND_RVALUE | MASK_KIND_GC)) |
            ((1u << (cell->kind & 31)) & (MASK_KIND_RVALUE | (1u << KIND_UNDEFINED)))) == 0;
}

// Reads own variable `slot` of `o` (not null) into `result` when it is
// neither an array nor a struct (a struct may be a native property, whose
// getter runs). An instance always takes the general path: its built-in
// variables have getters.
template <OwnLookup lookup = OwnLookup::kAnywhere>
inline bool Variable_GetOwnPlain(ZVObjectBase* o, int slot, RValue* result) {
    if (o->m_kind == OBJECT_KIND_INSTANCE) return false;
    const RValue* cell = Variable_PeekOwn<lookup>(o->m_zvvarsMap, slot);
    if (cell == nullptr) return false;
    // The common read tests the cell's kind once, in the copy's own test.
    if (Variable_ReadCopiesBits(result, cell)) [[likely]] {
        result->v64 = cell->v64;
        result->flags = cell->flags;
        result->kind = cell->kind;
        return true;
    }
    if (!Variable_IsReadWhole(cell)) return false;
    COPY_RValue_Slow(result, cell);
    return true;
}
// A value's flags and kind, read as the one word they make.
inline uint64_t Variable_FlagsAndKind(const RValue* v) {
    uint64_t word;
    __builtin_memcpy(&word, reinterpret_cast<const char*>(v) + sizeof v->v64, sizeof word);
    return word;
}
constexpr uint32_t Variable_KindOfFlagsAndKind(uint64_t word) { return static_cast<uint32_t>(word >> 32); }
// Copies a plain value into `dst` as two words, its flags and kind being the
// word already read: two stores of registers. A copy field by field packs the
// kind back beside the flags, and a copy in one 16-byte move stalls on a
// value just written in two halves (the caller's locals, a cell just set).
inline void Variable_CopyBits(RValue* dst, const RValue* src, uint64_t flagsAndKind) {
    dst->v64 = src->v64;
    __builtin_memcpy(reinterpret_cast<char*>(dst) + sizeof dst->v64, &flagsAndKind, sizeof flagsAndKind);
}

// Whether `kind`'s bit is in the kind mask `mask`, kinds read modulo 32 as
// the release set reads them: one bit test.
constexpr bool Variable_KindIn(uint32_t mask, uint32_t kind) { return ((mask >> (kind & 31)) & 1u) != 0; }

// Variable_ReadCopiesBits and Variable_OverwritesWhole (but for its test of
// the cell against the value, left to the caller) as two single-bit tests
// each, which cost fewer instructions than shifting both bits and or-ing
// them. The kind of what is copied is read on its own, beside the
// flags-and-kind word the copy then stores: a load of its own costs less
// than taking the kind out of that word.
inline bool Variable_ReadCopiesBitsTestingEach(const RValue* result, const RValue* cell) {
    return !Variable_KindIn(MASK_KIND_RVALUE | (1u << KIND_UNDEFINED), cell->kind) &&
           !Variable_KindIn(MASK_KIND_RVALUE | MASK_KIND_GC, result->kind);
}
inline bool Variable_OverwritesWholeTestingEach(const RValue* own, const RValue* value) {
    return !Variable_KindIn(MASK_KIND_RVALUE | (1u << KIND_UNDEFINED), value->kind) &&
           !Variable_KindIn(MASK_KIND_RVALUE | MASK_KIND_GC, own->kind);
}

// Overwrites own variable `slot` of `o` (not null) with `value` when both
// are plain (no string, array or struct, so nothing to release, no native
// property and nothing for the collector). Writes into managed objects while
// the rollback guard is on, and every write into an instance, take the
// general path.
template <OwnLookup lookup = OwnLookup::kAnywhere>
inline bool Variable_SetOwnPlain(ZVObjectBase* o, int slot, const RValue* value) {
    if (g_enableManagedObjects == 1 || o->m_kind == OBJECT_KIND_INSTANCE) return false;
    RValue* own = Variable_FindOwn<lookup>(o->m_zvvarsMap, slot);
    if (own == nullptr || !Variable_OverwritesWhole(own, value)) return false;
    own->v64 = value->v64;
    own->flags = value->flags;
    own->kind = value->kind;
    return true;
}

// Reads and writes of an instance's variables by name straight on the
// instance, as compiled code does them: no text value is made and no instance search
// is run per read, which matters in loops over many widgets every step.
#pragma once

#include <cstddef>
#include <cstdint>

#include "runtime/core/code/VariableRegistry.h"
#include "runtime/core/values/ZVRValue.h"

class CInstance;

namespace tovarin::rt {

// Whether two values are the same bits: kind, flags and payload (a NaN or
// -0 is a value of its own here, a string or array the same record).
inline bool SameValueBits(const RValue& a, const RValue& b) {
    return a.kind == b.kind && a.flags == b.flags && a.v64 == b.v64;
}

// The slot of a variable name as the by-name built-ins find it: a built-in
// variable's id first, else the named variable's slot (registered when
// `allocate`); -1 for an unknown name that is not registered. `builtin`, when
// given, tells which of the two it is. Each name's slot is kept between calls
// (checked against the name's text and the registries' epoch), so callers may
// pass the same or a reused buffer freely.
int VariableSlotOf(const char* name, bool allocate, bool* builtin = nullptr);
// The same, with `*entryHint` set to the entry hint kept with the name's slot
// (as FieldName::EntryHint), or null when the slot is not kept. The hint
// lives in the thread's record of names for the thread's life; another name
// may take its place there, which makes it a wrong hint, never a fault.
int VariableSlotOf(const char* name, bool allocate, bool* builtin, uint32_t** entryHint);

// A variable name fixed for the program's life (a text literal) that holds
// its slot once found, for call sites that read or write the same names over
// many instances in one pass. The slot is the one `VariableSlotOf` gives and
// is found again when the registries' epoch moves on; a name not registered
// is looked up again at each use (it may be registered later). It also holds
// the entry of an instance's variable table where the variable was found
// last: instances of one kind add their variables in the same order and so
// keep each at the same entry, which is checked before the table is
// searched. The entry is only a hint: a table where it holds another
// variable is searched as before. For the main thread, where scripts run.
class FieldName {
public:
    constexpr explicit FieldName(const char* name) : name_(name) {}
    const char* Text() const { return name_; }
    int Slot(bool allocate, bool* builtin = nullptr) const {
        if (slot_ >= 0 && epoch_ == g_variableNamesEpoch) {
            if (builtin) *builtin = builtin_;
            return slot_;
        }
        return Resolve(allocate, builtin);
    }
    // The entry where the variable was found last, in a table of any size.
    uint32_t& EntryHint() const { return entry_; }
    // The slot when it is held and still current, else -1 (then Slot finds
    // it again): for reads whose quick path must not find a name.
    int HeldSlot() const { return slot_ >= 0 && epoch_ == g_variableNamesEpoch ? slot_ : -1; }
    // The same, and -1 as well when the slot is a built-in variable's.
    int HeldVariableSlot() const { return slot_ >= 0 && !builtin_ && epoch_ == g_variableNamesEpoch ? slot_ : -1; }

private:
    int Resolve(bool allocate, bool* builtin) const;

    const char* name_;
    mutable uint32_t epoch_ = 0;
    mutable int slot_ = -1;
    mutable bool builtin_ = false;
    mutable uint32_t entry_ = 0;
};

// A variable name written in the source, as a template argument: each
// different text names one held name for the whole program.
template <size_t N>
struct NameLiteral {
    constexpr NameLiteral(const char (&text)[N]) {  // NOLINT: made from a literal on purpose
        for (size_t i = 0; i < N; ++i) this->text[i] = text[i];
    }
    char text[N];
};

// The held name of a text literal, made once for every site that writes the
// same text: `"x"_held` reads and writes as the literal "x" does, without
// finding the slot by the text at each call.
template <NameLiteral name>
const FieldName& HeldName() {
    static const FieldName held(name.text);
    return held;
}

}  // namespace tovarin::rt

template <tovarin::rt::NameLiteral name>
const tovarin::rt::FieldName& operator""_held() {
    return tovarin::rt::HeldName<name>();
}

namespace tovarin::rt {

// The variable `name` of `obj` as the by-name built-in reads it (its kept
// slot, as VariableSlotOf gives it), undefined when unset, for no object or
// for an unknown name.
ZVRValue VariableByName(ZVObjectBase* obj, const char* name);

// The variable in `slot` of `obj`, undefined when unset, for no object or for
// no slot; and the write of a copy of `value` into it.
ZVRValue SlotValue(ZVObjectBase* obj, int slot);
// The same read into `out`, which holds undefined before (left so when the
// variable is unset): for callers that build their result in place.
void ReadSlotInto(ZVObjectBase* obj, int slot, ZVRValue* out);
void SetSlotValue(ZVObjectBase* obj, int slot, const ZVRValue& value);

// The variable (or instance built-in such as `x`), undefined when unset.
ZVRValue FieldOf(CInstance* instance, const char* name);
double NumberField(CInstance* instance, const char* name, double fallback = 0);
bool FlagField(CInstance* instance, const char* name);
// Writes the variable straight into the instance (made when new), as
// compiled code writes `instance.name = value`; nothing for no instance.
void SetField(CInstance* instance, const char* name, const ZVRValue& value);

// The same through a held name.
ZVRValue FieldOf(CInstance* instance, const FieldName& name);
double NumberField(CInstance* instance, const FieldName& name, double fallback = 0);
bool FlagField(CInstance* instance, const FieldName& name);
void SetField(CInstance* instance, const FieldName& name, const ZVRValue& value);
// SetField, left out when the instance's own cell already holds exactly
// `value` (a plain value, bit for bit and with the same flags), where the
// write would copy the cell onto itself: such a write still marks the
// instance's variables changed (ObjectVars.h), and draws that kept what they
// read from them would read them again.
void SetFieldIfChanged(CInstance* instance, const FieldName& name, const ZVRValue& value);
// Whether SetFieldIfChanged(instance, name, value) would leave the cell.
bool FieldHoldsExactly(CInstance* instance, const FieldName& name, const ZVRValue& value);
// An instance's `id` as `NumberField(instance, "id"_held)` reads it, without the
// built-in's getter; `instance` is an instance (not null, not a struct).
double IdOf(CInstance* instance);
// The instance's `id` as `FieldOf(instance, "id"_held)` reads it (a reference to
// the instance), without the built-in's getter; `instance` is an instance.
ZVRValue IdValue(CInstance* instance);
// The instance's own cell of a variable that is not a built-in, to be read
// in place and not kept (the next write may move it); null when the
// instance has no such variable.
const RValue* OwnField(CInstance* instance, const FieldName& name);
// The field as FieldOf(instance, name) reads it, without its copy where it
// can: the instance's own cell read in place when FieldOf would copy that
// cell whole or only share the array it holds, else FieldOf's copy kept in
// `hold`. A copy of an array or a string retains and releases it (two
// writes to its header), which loops over hundreds of instances every frame
// need not pay. Valid until the next write to the instance's variables or
// to the array read.
const ZVRValue& FieldInPlace(CInstance* instance, const FieldName& name, ZVRValue& hold);

}  // namespace tovarin::rt

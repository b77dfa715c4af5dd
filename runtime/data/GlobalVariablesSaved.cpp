// The saved form of the script global variables: the compiled global count,
// the declared-global table, then each member's slot and value.
#include "runtime/data/GlobalVariablesSaved.h"

#include "runtime/core/objects/ObjectBase.h"
#include "runtime/core/objects/StructVarsMap.h"
#include "runtime/core/support/Error.h"
#include "runtime/core/values/ArgumentConverters.h"
#include "runtime/core/values/Array.h"
#include "runtime/data/Buffer.h"
#include "runtime/data/SavedFields.h"

namespace {

void WriteInt(IBuffer* b, int32_t n) {
    FREE_RValue(&b->m_Temp);
    b->m_Temp.kind = KIND_NUMBER;
    b->m_Temp.val = n;
    b->Write(eBuffer_S32, &b->m_Temp);
}

bool ReadInt(IBuffer* b, int32_t& n) {
    if (b->Read(eBuffer_S32, &b->m_Temp) != 0) return false;
    n = ZVGetInt32(&b->m_Temp, 0);
    return true;
}

// Whether a member read from a save can be a variable of the global object.
// No variable has a negative slot (-1 is the registries' "no slot"), and the
// variable map marks an empty entry by a hash that two ids, -1 and the largest
// int, share: stored, such a member would count as a member but never be
// walked, so every later save would write one member fewer than it declares.
bool IsPossibleSlot(int32_t slot) { return slot >= 0 && StructVarsMap::HashOfId(slot) != 0; }

}  // namespace

void Variable_Global_Serialise(IBuffer* buffer) {
    WriteInt(buffer, Variable_Global_CompiledCount());
    WriteInt(buffer, int32_t(Variable_Global_DeclaredTable().size()));
    for (uint8_t d : Variable_Global_DeclaredTable()) WriteInt(buffer, d);
    const StructVarsMap* map = g_pGlobal ? g_pGlobal->m_zvvarsMap.Map() : nullptr;
    WriteInt(buffer, map ? map->m_numUsed : 0);
    if (!map) return;
    for (int i = 0; i < map->m_curSize; ++i) {
        const StructVarsMap::Element& e = map->m_elements[i];
        if (e.hash == 0 || !e.v) continue;
        if (KIND_OF(e.v) == KIND_UNSET) Variable_Global_BuiltinMethod(e.k, e.v);
        WriteInt(buffer, e.k);
        e.v->Serialise(buffer);
    }
}

bool Variable_Global_ReadSaved(IBuffer* buffer, bool all, GlobalVariablesSaved& out) {
    int32_t count = 0;
    if (!ReadInt(buffer, count)) return false;
    // Another program's save, or a damaged one: refused with a warning, so
    // that the running game goes on as it was instead of ending.
    if (count != Variable_Global_CompiledCount()) {
        ZVWarning("Save game format has changed");
        return false;
    }
    int32_t n = 0;
    // Each entry takes four bytes: a longer table cannot be in the buffer.
    if (!ReadInt(buffer, n) || n < 0 || n > buffer->Remaining() / 4) {
        ZVWarning("Save game format has changed");
        return false;
    }
    out.declared.assign(size_t(n), 0);
    for (int32_t i = 0; i < n; ++i) {
        int32_t entry = 0;
        if (!ReadInt(buffer, entry)) return false;
        out.declared[size_t(i)] = entry != 0 ? 1 : 0;
    }
    int32_t members = 0;
    // A member is at least its slot and its value's kind word.
    if (!ReadInt(buffer, members) || members < 0 || members > buffer->Remaining() / 8) return false;
    const int32_t now = (g_pGlobal && g_pGlobal->m_zvvarsMap) ? g_pGlobal->m_zvvarsMap->m_numUsed : 0;
    // Reading a global makes its cell, so the count differs routinely: warn.
    if (members != now) ZVWarning("Save game format has changed");
    out.members.reserve(size_t(members));
    for (int32_t i = 0; i < members; ++i) {
        int32_t slot = 0;
        RValue value{};
        value.kind = KIND_UNDEFINED;
        if (!ReadInt(buffer, slot) || !value.DeSerialise(buffer) || !IsPossibleSlot(slot)) {
            FREE_RValue(&value);
            return false;
        }
        const uint32_t kind = KIND_OF(&value);
        if (!all && (kind == KIND_STRUCT || kind == KIND_ACCESSOR)) {
            FREE_RValue(&value);
            continue;
        }
        saved::SanitiseLoadedValue(&value);
        out.members.emplace_back(slot, value);
    }
    return true;
}

bool Variable_Global_DeSerialise(IBuffer* buffer, bool all) {
    GlobalVariablesSaved saved;
    if (!Variable_Global_ReadSaved(buffer, all, saved)) return false;
    Variable_Global_Apply(saved);
    return true;
}

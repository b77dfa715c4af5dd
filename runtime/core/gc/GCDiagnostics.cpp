// The collector's diagnostics: where an object or a string is referenced from.
#include <string>

#include "runtime/core/code/VariableRegistry.h"
#include "runtime/core/gc/GarbageCollector.h"
#include "runtime/core/gc/SlotTable.h"
#include "runtime/core/objects/ObjectBase.h"
#include "runtime/core/objects/StructVarsMap.h"
#include "runtime/core/support/Console.h"
#include "runtime/core/values/Array.h"
#include "runtime/core/values/RValue.h"
#include "runtime/core/values/String.h"

namespace {

// Compares identity, not content: two strings with the same text in separate records do not match.
// The kinds must agree first, as the kind decides which pointer is read.
bool SameReference(const RValue* a, const RValue* b) {
    const uint32_t k = KIND_OF(b);
    if (KIND_OF(a) != k) return false;
    switch (k) {
        case KIND_STRING:
            return a->pRefString == b->pRefString;
        case KIND_ARRAY:
            return a->pRefArray == b->pRefArray;
        case KIND_STRUCT:
            return a->pObj == b->pObj;
        default:
            return a->v64 == b->v64;
    }
}

}  // namespace

// Walks the members of the objects in the slot table, and the elements of arrays that a member
// holds directly; arrays inside those arrays are not entered. A kind other than string, array,
// struct or reference gives 0 and prints nothing.
int FindReferencedVariable(const RValue* v) {
    const uint32_t kind = KIND_OF(v);
    if (kind != KIND_STRING && kind != KIND_ARRAY && kind != KIND_STRUCT && kind != KIND_REF) return 0;
    if (kind == KIND_STRING && v->pRefString)
        dbg_csol.Output("\n\"%s\" (refcount %d) Variable found as:\n", v->pRefString->get(), v->pRefString->m_refCount);
    else
        dbg_csol.Output("\nVariable found as:\n");
    int found = 0;
    std::string places;
    for (int32_t s = 0; s < g_slotObjects.m_capacity; ++s) {
        ZVObjectBase* obj = g_slotObjects.m_pObjects[s];
        if (!obj || !obj->m_zvvarsMap) continue;
        const StructVarsMap* map = obj->m_zvvarsMap;
        for (int32_t e = 0; e < map->m_curSize; ++e) {
            const StructVarsMap::Element& el = map->m_elements[e];
            if (el.hash == 0 || !el.v) continue;
            const char* name = Code_Variable_Find_Name(-1, el.k);
            // A member that is itself the array looked for counts once, and its elements are not
            // searched.
            if (SameReference(el.v, v)) {
                // Tested before it is raised, so the first place gets no comma: matches in member
                // hp and at index 2 of member list give "hp,list[2]" and a count of 2.
                if (found++) places += ",";
                places += name ? name : "";
            } else if (KIND_OF(el.v) == KIND_ARRAY && el.v->pRefArray) {
                const RefDynamicArrayOfRValue* a = el.v->pRefArray;
                for (int32_t i = 0; i < a->m_length; ++i) {
                    if (!SameReference(&a->m_items[i], v)) continue;
                    if (found++) places += ",";
                    places += std::string(name ? name : "") + "[" + std::to_string(i) + "]";
                }
            }
        }
    }
    dbg_csol.Output("%s", places.c_str());
    dbg_csol.Output("\nNum found: %d\n", found);
    return found;
}

// The value only borrows the pointer for the comparison, so nothing is released afterwards.
void FindRefObj(ZVObjectBase* obj) {
    RValue v;
    v.pObj = obj;
    v.flags = 0;
    v.kind = KIND_STRUCT;
    FindReferencedVariable(&v);
}

void FindRefString(RefString* record) {
    RValue v;
    // Stored without raising the record's count, so the printed refcount does not include this
    // search.
    v.pRefString = record;
    v.flags = 0;
    v.kind = KIND_STRING;
    FindReferencedVariable(&v);
}

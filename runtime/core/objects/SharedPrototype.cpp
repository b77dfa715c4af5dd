// Shared prototypes of engine classes.
#include "runtime/core/objects/SharedPrototype.h"

#include <string>
#include <vector>

#include "runtime/core/code/VariableRegistry.h"
#include "runtime/core/gc/GCObjectContainer.h"
#include "runtime/core/gc/GarbageCollector.h"
#include "runtime/core/memory/MemoryManager.h"
#include "runtime/core/objects/ObjectBase.h"
#include "runtime/core/objects/StructVarsMap.h"
#include "runtime/core/objects/Structs.h"
#include "runtime/core/values/Array.h"
#include "runtime/core/values/RValue.h"
#include "runtime/core/values/String.h"

namespace {

// The places the shared prototypes were stored into, each once.
std::vector<ZVObjectBase**>& PrototypeSlots() {
    static std::vector<ZVObjectBase**> slots;
    return slots;
}

}  // namespace

// Empties each recorded cell without freeing the prototype it named. The list is cleared too,
// because the next construction through an empty cell records that cell again.
void SharedPrototypes_Forget() {
    for (ZVObjectBase** slot : PrototypeSlots()) *slot = nullptr;
    PrototypeSlots().clear();
}

// With a null `prototype` cell, obj still gets its class name, extensible flag and default hooks,
// but its prototype link is left as it was.
void JS_SharedPrototypeObjectConstructor(ZVObjectBase* obj, ZVObjectBase** prototype, const char* className,
                                         const char* prototypeClassName, const SharedPrototypeProperty* properties,
                                         int32_t count) {
    if (!obj) return;
    obj->m_className = className;
    obj->m_flags |= ZVOBJ_EXTENSIBLE;
    JS_SetDefaultHooks(obj);
    if (!prototype) return;
    // Only the call that finds the cell empty reads prototypeClassName, properties and count;
    // later calls just link obj to the prototype already there.
    if (!*prototype) {
        ZVObjectBase* proto = ZVObjectBase::Alloc(0, KIND_UNSET, OBJECT_KIND_PROTOTYPE);
        proto->m_pPrototype = Create_StandardBuiltInObjectPrototype();
        DeterminePotentialRoot(proto, proto->m_pPrototype);
        proto->m_className = prototypeClassName;
        proto->m_flags |= ZVOBJ_EXTENSIBLE;
        // A null `properties` adds nothing, whatever the count says.
        for (int32_t i = 0; i < count && properties; ++i)
            proto->SetProperty(properties[i].name, true, properties[i].getter, properties[i].setter,
                               RVALUE_FLAG_ENUMERABLE | RVALUE_FLAG_CONFIGURABLE | RVALUE_FLAG_WRITABLE);
        if (g_pGCObjectContainer) AddGlobalObject(proto);
        *prototype = proto;
        PrototypeSlots().push_back(prototype);
        // Kept while the cell names it (also when made before the global
        // container exists); the game's end empties the cell.
        GC_RegisterRuntimeRoot(prototype);
    }
    obj->m_pPrototype = *prototype;
    DeterminePotentialRoot(obj, *prototype);
}

namespace {

std::string ValueText(const RValue* v) {
    ValueTextBuffer text;
    text.Append(v);
    return std::string(text.Text());
}

// Appends the variables of obj, which is self or one of its prototypes, as "name : value" pairs.
// `first` tells whether a comma is due.
void AppendObject(std::string& out, ZVObjectBase* self, ZVObjectBase* obj, bool& first) {
    const StructVarsMap* map = obj->m_zvvarsMap;
    if (!map) return;
    for (int32_t i = 0; i < map->m_curSize; ++i) {
        const StructVarsMap::Element& e = map->m_elements[i];
        // A free entry has hash 0 but may still hold a spare cell, so testing the cell pointer
        // alone would list variables that don't exist.
        if (e.hash == 0 || !e.v || KIND_OF(e.v) == KIND_UNSET) continue;
        if (!first) out += ", ";
        first = false;
        const char* name = Code_Variable_Find_Name(-1, e.k);
        out += name ? name : "";
        out += " : ";
        const uint32_t k = KIND_OF(e.v);
        if (k == KIND_UNDEFINED) {
            out += "undefined";
        } else if (k == KIND_STRUCT && e.v->pObj && STRING_HasBeenVisited(e.v->pObj)) {
            out += "\"Warning: recursive struct found\"";
        } else {
            RValue value;
            SET_UNDEFINED(&value);
            // The read is given self, not obj, so a property found on a prototype is read for the
            // object being printed.
            GET_RValue_Property(&value, e.v, self, ARRAY_INDEX_NONE);
            out += ValueText(&value);
            FREE_RValue(&value);
        }
    }
}

}  // namespace

void F_Shared_prototype_toString(RValue& result, CInstance* self, CInstance*, int, RValue*) {
    auto* obj = reinterpret_cast<ZVObjectBase*>(self);
    std::string out = "{ ";
    if (obj) {
        // Marked before its variables are read, so that a reference back to it is recognised; the
        // mark is taken off again below, or later prints would call it recursive.
        STRING_AddVisited(obj);
        bool first = true;
        AppendObject(out, obj, obj, first);
        for (ZVObjectBase* p = obj->m_pPrototype; p; p = p->m_pPrototype) {
            out += ", ";
            // The separator was just written, so the prototype's first variable must not add
            // another: undefined a on self and b on its prototype give "{ a : undefined, b :
            // undefined }". A name present on both is listed twice.
            first = true;
            AppendObject(out, obj, p, first);
        }
        STRING_RemoveVisited(obj);
    }
    out += " }";
    FREE_RValue(&result);
    ZVCreateString(&result, out.c_str());
}

// Structs: the shared prototypes, struct literals, `new` on script and native
// constructors, static structs, the default toString and the JSON encoding.
#pragma once

#include <cstdint>

#include "runtime/core/code/BuiltinSignature.h"
#include "runtime/core/support/CHashMap.h"
#include "runtime/core/values/RValue.h"

class ZVObjectBase;
class CInstance;
class CScriptRef;
struct ZVRValue;
struct json_object;

extern ZVObjectBase* g_ZVJSStandardBuiltInObjectPrototype;
extern ZVObjectBase* g_pKTLPrototype;
extern ZVObjectBase* JS_Standard_Builtin_Function_Prototype;
extern int32_t g_hashToString;
extern int32_t g_hashLength;
// The member id of a struct's static link; listings skip it.
extern int32_t g_staticSlotIndex;
// Pending constructor calls made by `new` and inheritance calls.
extern int32_t g_ZVCConstructorCalledFromNew;
// Static structs by script index.
extern CHashMap<int, CInstance*, 3>* g_pHashStaticObjs;

ZVObjectBase* Create_StandardBuiltInObjectPrototype();
ZVObjectBase* Create_KTLPrototype();
// A new plain struct: standard built-in prototype, class "struct", extensible,
// default hooks.
ZVObjectBase* JS_NewStandardObject();
// Gives an object the three default property hooks.
void JS_SetDefaultHooks(ZVObjectBase* obj);

// The compiled code's value makers: v (released first) holds a new empty
// struct (no prototype, class or hooks: constructors add them) or a new
// method object.
void ZVSetInstance(RValue* v);
CScriptRef* ZVSetScriptRef(RValue* v);
// v (released first) holds a new method of a compiled function, bound to self
// when self is given; a script's function also gives the method the script's
// static struct and its constructor flag.
CScriptRef* ZVSetScriptRef(RValue* v, ZVRValue& (*function)(CInstance*, CInstance*, ZVRValue&, int, ZVRValue**),
                           CInstance* self);

BuiltinFunction JS_StandardBuiltInObjectConstructor;
BuiltinFunction JS_GenericObjectConstructor;
BuiltinFunction JS_StandardScriptRefConstructor;
BuiltinFunction F_JSObjectConstructor;
BuiltinFunction F_JSNewObject;
// The same literal for compiled calls, reading the caller's values in place;
// `result` may be one of them: it takes the new struct, and gives back its old
// value, only once every member is filled.
void F_JSNewObjectByPointer(RValue& result, CInstance* self, CInstance* other, int argc, ZVRValue* const* args);
BuiltinFunction F_JSNewKTLObject;
BuiltinFunction F_JSNew;
BuiltinFunction F_JSNewProperty;
BuiltinFunction F_SetStatic;
BuiltinFunction F_CopyStatic;
BuiltinFunction F_KTL_Object_prototype_toString;
// The text of a struct as the value printers show it: what its callable
// "toString" returns, else the default text. out (released first) becomes a
// string; a struct already being printed gives the recursion text.
void ZVStructToText(ZVObjectBase* obj, RValue* out);

void ZVKTL_CopyStatic(ZVObjectBase* self, ZVObjectBase* staticStruct, ZVObjectBase* parentStatic);
ZVObjectBase* ZVKTL_GetStaticObject(ZVObjectBase* self);
void ZVKTL_SetStaticObject(ZVObjectBase* self, ZVObjectBase* staticStruct);
void ZVKTL_PrepareInheritanceCall();
ZVObjectBase* ZVKTL_GetStaticObject(int functionIndex);
void ZVKTL_SetObjectConstructorName(ZVObjectBase* self, const char* name);
int32_t ZVKTL_GetID(ZVObjectBase* obj);
ZVObjectBase* ZVKTL_GetObject(CInstance* self, CInstance* other, int id);
// How an instance designator (an id, an object index, self, other, all)
// becomes its first object; installed by the world. None: nothing is found.
using ObjectFinder = ZVObjectBase* (*)(CInstance* self, CInstance* other, int id);
void ZVKTL_SetObjectFinder(ObjectFinder finder);

// A struct as a JSON object: own variables win over inherited ones; methods
// and the static link are left out.
json_object* EncodeObject(ZVObjectBase* obj);
// The encoder of a struct member's value as JSON. The data-structure module
// installs the full one; until then (null) the core one covers numbers,
// strings, booleans, null, arrays and structs.
using ValueEncoder = json_object* (*)(RValue* value);
void Structs_SetValueEncoder(ValueEncoder encoder);
// The members a struct's JSON object holds, one by one: own variables win
// over inherited ones (a name `json` holds already is passed over); unset
// members, methods and the static link are left out. The encoders add each
// member to `json` before asking for the next.
class StructJsonMembers {
public:
    StructJsonMembers(json_object* json, ZVObjectBase* obj) : m_json(json), m_obj(obj), m_holder(obj) {}
    // The next member's name and its value read as a script reads it (the
    // caller releases it); false when there are no more.
    bool Next(const char** name, RValue* value);

private:
    json_object* m_json;
    ZVObjectBase* m_obj;
    ZVObjectBase* m_holder;  // the object, then its prototypes
    int32_t m_slot = 0;
};

// Forgets the shared prototypes and statics (tests and a fresh start).
void Structs_Reset();

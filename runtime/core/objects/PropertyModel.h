// The property model of structs and methods: own properties by name, prototype
// chains, attributes, accessors, descriptors, instanceof and method calls.
#pragma once

#include <cstdint>

struct RValue;
class ZVObjectBase;
class CScriptRef;
class CInstance;

// Hidden ids of the property model (below every name's id, and never the
// map's empty marker): a function's prototype object, and the
// element store of arguments and array objects.
constexpr int JS_HIDDEN_PROTOTYPE_ID = -3;
constexpr int JS_HIDDEN_ELEMENTS_ID = -4;
// The accessor pair's getter and setter.
constexpr int JS_ACCESSOR_GETTER_ID = 0;
constexpr int JS_ACCESSOR_SETTER_ID = 1;

// The hooks, resolved along the prototype chain.
void JS_DefaultGetOwnProperty(ZVObjectBase* obj, RValue* out, const char* name);
void JS_GetOwnProperty(ZVObjectBase* obj, RValue* out, const char* name);
void JS_GetProperty(ZVObjectBase* obj, RValue* out, const char* name);
bool JS_HasProperty(ZVObjectBase* obj, const char* name);
// [[Get]]: out (not released first) becomes a counted copy of the value, or
// of an accessor's result, that the caller releases; unset when absent.
// Returns a code.
int F_JS_Object_Get(ZVObjectBase* obj, RValue* out, const char* name);
bool JS_CanPut(ZVObjectBase* obj, const char* name);
void JS_Object_Put(ZVObjectBase* obj, RValue* value, const char* name, bool fThrow);
int JS_DefineOwnProperty(ZVObjectBase* obj, const char* name, RValue* descriptor, bool fThrow);
int JS_DefineOwnPropertyRV(ZVObjectBase* obj, RValue* name, RValue* descriptor, bool fThrow);
// 1 defined, 0 refused, 2 refused with throw requested.
int JS_DefineOwnProperty_Internal(ZVObjectBase* obj, const char* name, RValue* descriptor, bool fThrow);
void JS_DeleteProperty(ZVObjectBase* obj, RValue* out, const char* name, bool fThrow);

bool JS_IsDataDescriptor(const RValue* d);
bool JS_IsAccessorDescriptor(const RValue* d);
bool JS_IsGenericDescriptor(const RValue* d);
int F_JS_ToPropertyDescriptor(RValue* out, RValue* objectValue);
void F_JS_FromPropertyDescriptor(RValue* out, const RValue* descriptor);

bool JS_IsCallable(const RValue* v);
bool JS_IsCallable_Object(const ZVObjectBase* obj);
void Call_Accessor_Get(ZVObjectBase* self, RValue* out, RValue* accessor);
void Call_Accessor_Set(ZVObjectBase* self, RValue* value, RValue* accessor);
int HasInstance(CScriptRef* function, RValue* value);

// Method calls; 2 when an exception is unwinding in the interpreter, else 0.
int Call_ScriptRef_Direct(ZVObjectBase* self, ZVObjectBase* other, RValue* result, CScriptRef* method, int argc,
                          RValue* args);
int Call_ScriptRef(ZVObjectBase* self, ZVObjectBase* other, RValue* result, CScriptRef* method, int argc, RValue* args);
// 1 when the callee is not a method object.
int CALL_RValue(ZVObjectBase* self, ZVObjectBase* other, RValue* result, RValue* callee, int argc, RValue* args);
int Call_RValue(ZVObjectBase* self, RValue* result, RValue* callee, int argc, RValue* args);

// A name of ASCII decimal digits only (the empty name included); its number.
bool JS_IsIndexName(const char* name, int64_t* index);

// The interpreter is unwinding a thrown value.
extern bool g_fDoExceptionUnwind;
// The bytecode interpreter's entry (its `JS_RunBytecodeMethod`), installed by
// the interpreter; none: bytecode methods run nothing. `argc` arguments are
// handed over (at least the method's `length`, the missing ones undefined),
// of which the caller passed the first `passed`.
using BytecodeMethodRunner = void (*)(ZVObjectBase* self, ZVObjectBase* other, RValue* result, CScriptRef* method,
                                      int argc, RValue* args, int passed);
void JS_SetBytecodeMethodRunner(BytecodeMethodRunner runner);
extern BytecodeMethodRunner g_pRunBytecodeMethod;
// The call of an extension function by index (installed by the extension
// loader; none: extension functions do nothing).
using ExtensionFunctionCaller = void (*)(CInstance* self, CInstance* other, int index, int argc, RValue* args,
                                         RValue* result);
void Extension_SetFunctionCaller(ExtensionFunctionCaller caller);
extern ExtensionFunctionCaller g_pExtensionFunctionCaller;

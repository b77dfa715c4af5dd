// Shared prototypes: one prototype object per engine class, created on first
// use and kept alive by its cell, a runtime root of the collector, until the
// game's end empties the cell; and their text routine.
#pragma once

#include <cstdint>

#include "runtime/core/code/BuiltinSignature.h"

class ZVObjectBase;
struct RValue;

// One property of an engine class: name, native getter and setter
// (compiled-function routines, see PropertyFn; either may be null).
struct SharedPrototypeProperty {
    const char* name;
    void* getter;
    void* setter;
};

// Makes `obj` an extensible object of class `className` with the default
// property hooks whose prototype is the class's shared prototype, created
// into *prototype (class `prototypeClassName`, kind 29, one native property
// per entry of `properties`) the first time.
void JS_SharedPrototypeObjectConstructor(ZVObjectBase* obj, ZVObjectBase** prototype, const char* className,
                                         const char* prototypeClassName, const SharedPrototypeProperty* properties,
                                         int32_t count);

// Forgets every shared prototype made so far (each class makes its own again
// on next use): called when all objects are freed together, so that no class
// hands out a prototype that went with them.
void SharedPrototypes_Forget();

// "{ name : value, ... }" over the variables of self and up its prototype chain.
BuiltinFunction F_Shared_prototype_toString;

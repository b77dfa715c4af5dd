// The collector of a running game, for fuzz targets whose inputs make values
// that only the collector frees (structs, arrays, the structs of raised
// errors). Without it they stay after every input and the leak check after
// an input reports them. The collector runs on the calling thread, so one
// collection after an input frees everything the input left unreachable.
#pragma once

#include "runtime/core/code/Methods.h"
#include "runtime/core/gc/GCObjectContainer.h"
#include "runtime/core/gc/GarbageCollector.h"

// Binds the global object and its object container as a game's start does.
inline void FuzzCollector_Start() {
    g_UseMultithreadedGC = g_TargetMultithreadedGC = false;
    GC_BindGlobalObject(0);
    // The method prototype is made while the global object is bound, before
    // the container of global objects exists; it joins them on its next use,
    // which a game's start makes long before any collection.
    GetMethodPrototype();
}

// A full collection: what the last input left unreachable is freed.
inline void FuzzCollector_Collect() { DoFullGC(); }

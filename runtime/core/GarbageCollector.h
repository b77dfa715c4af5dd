// The generational garbage collector: its switches, the write barrier that
// every store of an object reference goes through, and the collect hint.
#pragma once

#include <cstdint>

class ZVObjectBase;

// The collector exists and runs; off until the collector is created.
extern bool g_fGarbageCollection;
// Oldest generation of a dropped reference since the last collection began (-1 none).
extern int32_t g_GenToCollectHint;
// Generation given to new objects.
extern int32_t g_NewObjGCgen;

int32_t GetNewObjGCGen();

// Write barrier: `stored` was just stored into `container`.
void DeterminePotentialRoot(ZVObjectBase* container, ZVObjectBase* stored);
// A reference to `obj` was dropped or overwritten.
void GCCollectHint(ZVObjectBase* obj);

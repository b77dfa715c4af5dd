// GCObjectContainer: a collectable set of objects that live as long as the
// container does; the global one keeps alive what the runtime must not lose.
#pragma once

#include "runtime/core/gc/GCObjectMap.h"
#include "runtime/core/objects/ObjectBase.h"

class GCObjectContainer : public ZVObjectBase {
public:
    GCObjectContainer();
    ~GCObjectContainer() override;

    void AddObject(ZVObjectBase* obj);
    void RemoveObject(ZVObjectBase* obj);
    bool Contains(const ZVObjectBase* obj) const { return m_pObjects->Contains(obj); }

    bool Mark4GC(uint32_t* map, int32_t numBits) override;
    void Free(bool flag) override;
    void ThreadFree(bool flag, GCContext* context) override;

    GCObjectMap* m_pObjects;
};

extern GCObjectContainer* g_pGCObjectContainer;

void AddGlobalObject(ZVObjectBase* obj);
void RemoveGlobalObject(ZVObjectBase* obj);

// With the collector on, holders such as rooms root their instances in the
// global container and the collector frees them; with it off they delete them.
bool Collecting();

// Cells in which the runtime keeps objects it created for itself (the method
// prototype, the debugger's watch instance). Every collection marks the
// object a registered cell names, whatever its generation, so it lives as
// long as the cell holds it; a cell registered twice is kept once.
// GC_ForgetRuntimeRoots (called by FreeAllObjects) empties every cell, so
// that the final collection frees all.
void GC_RegisterRuntimeRoot(ZVObjectBase** where);
void GC_ForgetRuntimeRoots();

// Load time: creates the global object (when missing) with `numVars` slots
// and the global container hung on it as "@@ObjectContainer@@", registers
// the global object as a container root of generation 4 and starts the
// collector thread.
void GC_BindGlobalObject(uint32_t numVars);

// Physics bodies of instances leaving the global container are destroyed
// first; the physics subsystem sets this.
using GCPhysicsReleaseFn = void (*)(ZVObjectBase* instance);
extern GCPhysicsReleaseFn g_GCReleaseInstancePhysics;

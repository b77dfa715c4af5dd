// ZVObjectBase: construction and the own-variable lookup.
#include "runtime/core/ObjectBase.h"

#include "runtime/core/GarbageCollector.h"

uint32_t ZVObjectBase::ms_currentCounter = 0;

ZVObjectBase::ZVObjectBase(uint32_t numVars, int32_t initKind)
    : m_numVars(numVars),
      m_flags(ZVOBJ_EXTENSIBLE),
      m_maxVars(numVars),
      m_generation(0),
      m_createCounter(ms_currentCounter),
      m_slot(-1),
      m_kind(OBJECT_KIND_STRUCT),
      m_initKind(initKind) {}

ZVObjectBase::~ZVObjectBase() {
    FreeVars();
    m_numWeakRefs = 0;
    m_numVars = 0;
    m_pPrototype = nullptr;
}

// The variable accessors live with the variable map (StructVarsMap.cpp).

// ZVObjectBase: the base of every object a script can hold as a struct value
// (structs, methods, instances, array holders, engine objects).
#pragma once

#include <cstdint>

struct RValue;
class StructVarsMap;
class CWeakRef;
class ZVObjectBase;

// Object kinds; a kind also selects the object's free list.
enum ZVObjectKind : int32_t {
    OBJECT_KIND_STRUCT = 0,
    OBJECT_KIND_INSTANCE = 1,
    OBJECT_KIND_ACCESSOR = 2,
    OBJECT_KIND_SCRIPTREF = 3,
    OBJECT_KIND_PROPERTY = 4,
    OBJECT_KIND_ARRAY = 5,
    OBJECT_KIND_WEAKREF = 6,
    OBJECT_KIND_CONTAINER = 7,
    OBJECT_KIND_SEQUENCE = 8,
    OBJECT_KIND_SEQUENCEINSTANCE = 9,
    OBJECT_KIND_SEQUENCETRACK = 10,
    OBJECT_KIND_ANIMCURVE = 11,
    OBJECT_KIND_ANIMCURVECHANNEL = 12,
    OBJECT_KIND_ANIMCURVEPOINT = 13,
    OBJECT_KIND_KEYFRAMESTORE = 14,
    OBJECT_KIND_KEYFRAME = 15,
    OBJECT_KIND_TRACKKEY = 16,
    OBJECT_KIND_TRACKEVALNODE = 18,
    OBJECT_KIND_NINESLICE = 20,
    OBJECT_KIND_FILTERHOST = 21,
    OBJECT_KIND_EFFECTINSTANCE = 22,
    OBJECT_KIND_SKELETONSKIN = 23,
    OBJECT_KIND_AUDIOBUS = 26,
    OBJECT_KIND_AUDIOEFFECT = 27,
    OBJECT_KIND_ZIPFILE = 28,
    OBJECT_KIND_PROTOTYPE = 29,
    OBJECT_KIND_MAX = 30,
};

// m_flags bits.
enum : uint32_t {
    ZVOBJ_EXTENSIBLE = 0x1,
    ZVOBJ_GC_BIT = 0x2,
    ZVOBJ_CONSTRUCTOR = 0x4,
    ZVOBJ_CLASSNAME_FIXED = 0x8,
};

using GetOwnPropertyHook = void (*)(ZVObjectBase* obj, RValue* out, const char* name);
using DeletePropertyHook = void (*)(ZVObjectBase* obj, RValue* out, const char* name, bool fThrow);
using DefineOwnPropertyHook = void (*)(ZVObjectBase* obj, const char* name, RValue* descriptor, bool fThrow);

class ZVObjectBase {
public:
    // Used by derived classes; takes no collector slot.
    ZVObjectBase(uint32_t numVars, int32_t initKind);
    virtual ~ZVObjectBase();

    // The object's own cell of variable `id`, or null; creates nothing.
    RValue* InternalReadZVVar(int id) const;
    // The own cell of variable `id`, created (kind m_initKind) when absent.
    RValue* InternalGetZVVar(int id);
    // Releases every variable and the map.
    void FreeVars();

    bool IsExtensible() const { return (m_flags & ZVOBJ_EXTENSIBLE) != 0; }

    // The collection counter; stamps objects at creation.
    static uint32_t ms_currentCounter;

    StructVarsMap* m_zvvarsMap = nullptr;
    ZVObjectBase* m_pNext = nullptr;
    ZVObjectBase* m_pPrev = nullptr;
    ZVObjectBase* m_pPrototype = nullptr;
    const char* m_className = nullptr;
    GetOwnPropertyHook m_getOwnPropertyHook = nullptr;
    DeletePropertyHook m_deletePropertyHook = nullptr;
    DefineOwnPropertyHook m_defineOwnPropertyHook = nullptr;
    CWeakRef** m_pWeakRefs = nullptr;
    uint32_t m_numWeakRefs = 0;
    uint32_t m_numVars = 0;
    uint32_t m_flags = 0;
    uint32_t m_maxVars = 0;
    uint32_t m_reserved0 = 0;
    uint32_t m_markCounter = 0;
    int32_t m_generation = 0;
    uint32_t m_createCounter = 0;
    int32_t m_slot = -1;
    int32_t m_kind = OBJECT_KIND_STRUCT;
    int32_t m_initKind = 0;
    uint32_t m_reserved1 = 0;
};

// Objects (instance templates): name, parent, index, flags and the list of
// their instances (those of the object and of its descendants).
#pragma once

#include <cstdint>

#include "runtime/core/CHashMap.h"

class CInstance;

struct SInstanceListNode {
    SInstanceListNode* m_pNext;
    CInstance* m_pInstance;
};

class CObjectKT {
public:
    CObjectKT(int index, const char* name, CObjectKT* parent = nullptr);
    ~CObjectKT();
    CObjectKT(const CObjectKT&) = delete;
    CObjectKT& operator=(const CObjectKT&) = delete;

    // Appends to the end of the instance list / removes the instance from it.
    void AddInstance(CInstance* inst);
    void RemoveInstance(CInstance* inst);
    // True when this object, or one of its ancestors, has the index.
    bool IsDecendentOf(int index) const;

    char* m_pName;
    CObjectKT* m_pParent;
    int32_t m_ID;
    uint32_t m_Flags = 0;
    bool m_Managed = false;
    SInstanceListNode* m_pFirstInstance = nullptr;
    SInstanceListNode* m_pLastInstance = nullptr;
};

// Object index to object.
extern CHashMap<int, CObjectKT*, 3>* g_ObjectHash;

// The object of an index, or null.
CObjectKT* Object_Data(int index);
bool Object_Exists(int index);
// The object's name, or null when there is no such object.
const char* Object_Name(int index);
// Registers an object under its index (the loader's job; tests use it too).
void Object_Add(CObjectKT* obj);
// Deletes every object.
void Object_Init();

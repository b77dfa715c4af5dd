// Instances of objects: a collectable object of kind instance with its id,
// object, flags and variables, and the table from instance id to instance.
#pragma once

#include <cstdint>

#include "runtime/core/ObjectBase.h"

class CObjectKT;

// Instance flag bits.
enum : uint32_t {
    INSTANCE_REMOVED = 0x1,
    INSTANCE_DEACTIVATED = 0x2,
    INSTANCE_CREATED = 0x4,
    INSTANCE_MARKED = 0x100000,
    INSTANCE_MANAGED = 0x200000,
};

class CInstance;

// Instance id to instance: 512 buckets chosen by the id and a mask, each a
// chain of nodes holding id and instance.
class CInstanceIDMap {
public:
    struct Node {
        Node* m_pNext;
        int32_t m_id;
        CInstance* m_pInstance;
    };
    explicit CInstanceIDMap(int buckets = 512);
    ~CInstanceIDMap();
    CInstance* Find(int id) const;
    void Insert(int id, CInstance* inst);
    void Delete(int id);

private:
    Node** m_pBuckets;
    int32_t m_mask;
};

class CInstance : public ZVObjectBase {
public:
    // Makes an instance of `objectIndex` (which may name no object) with `id`,
    // registers it by id and adds it to its object's instance list.
    CInstance(int id, int objectIndex);
    ~CInstance() override;

    // The instance with that id, or null.
    static CInstance* Find(int id);
    static CInstanceIDMap ms_ID2Instance;

    // Neither removed, deactivated nor marked for removal.
    bool IsLive() const { return (m_InstFlags & (INSTANCE_REMOVED | INSTANCE_DEACTIVATED | INSTANCE_MARKED)) == 0; }
    // Addressable by id: neither removed nor marked (deactivated is allowed).
    bool IsAddressable() const { return (m_InstFlags & (INSTANCE_REMOVED | INSTANCE_MARKED)) == 0; }

    int32_t i_id;
    int32_t i_objectindex;
    CObjectKT* m_pObject;
    uint32_t m_InstFlags = 0;
    // The next instance of the room's active list.
    CInstance* m_pNextActive = nullptr;
};

// Instances whose object is being changed this step, and instances being
// activated or deactivated this step.
extern CInstance** g_InstanceChangeArray;
extern int g_InstanceChangeCount;
extern CInstance** g_InstanceActivateDeactive;
extern int g_InstanceActivateDeactiveCount;

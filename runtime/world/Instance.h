// Instances of objects: a collectable object of kind instance with its built-in
// fields, flag word, links into its room, and the table from id to instance.
#pragma once

#include <cstdint>
#include <vector>

#include "runtime/core/gc/HandledInstances.h"
#include "runtime/core/objects/ObjectBase.h"

class CObjectKT;
class CCode;
class CRoom;
class CSkeletonInstance;
class tagIConsole;
class IBuffer;

// Instance flag bits (i_flags, kept in m_InstFlags).
enum : uint32_t {
    INSTANCE_REMOVED = 0x1,
    INSTANCE_DEACTIVATED = 0x2,
    INSTANCE_CREATED = 0x4,
    INSTANCE_BBOX_DIRTY = 0x8,
    INSTANCE_VISIBLE = 0x10,
    INSTANCE_SOLID = 0x20,
    INSTANCE_PERSISTENT = 0x40,
    INSTANCE_DESTROYING = 0x80,
    INSTANCE_CARRIED_OVER = 0x100,
    INSTANCE_PRECISE = 0x200,
    INSTANCE_ON_LAYER = 0x400,
    INSTANCE_TIMELINE_RUNNING = 0x800,
    INSTANCE_TIMELINE_LOOP = 0x1000,
    INSTANCE_OUTSIDE_ROOM = 0x2000,
    INSTANCE_PLAIN_DRAW = 0x4000,
    INSTANCE_IN_TREE = 0x8000,
    INSTANCE_SEQUENCE_CREATED = 0x10000,
    INSTANCE_IN_SEQUENCE = 0x20000,
    INSTANCE_OBJECT_CHANGED = 0x40000,
    INSTANCE_IN_DEACTIVATED_LIST = 0x80000,
    INSTANCE_MARKED = 0x100000,  // provisionally dead (rollback)
    INSTANCE_MANAGED = 0x200000,
    INSTANCE_DESTROY_ON_CONFIRM = 0x400000,
    INSTANCE_SEQUENCE_PAIR = 0x800000,
    INSTANCE_DRAWN_BY_SEQUENCE = 0x1000000,
    INSTANCE_UI_VIEW = 0x2000000,
    INSTANCE_UI_GUI = 0x4000000,
    // Removed, deactivated or provisionally dead: loops, queries and counts skip these.
    INSTANCE_SKIP_MASK = 0x100003,
    INSTANCE_GONE_MASK = 0x100001,
    // What keeps an instance out of its objects' counts: the skipped states
    // and an object change not yet applied.
    INSTANCE_UNCOUNTED_MASK = INSTANCE_SKIP_MASK | INSTANCE_OBJECT_CHANGED,
};

class CInstance;
struct SInstanceList;

// Changes whenever what a look-up by object or of the whole room visits may
// change: a room or object list, a pending list, or an instance's created,
// removed, deactivated, changed or marked state. Look-ups may keep an answer
// while it is the same (it never repeats a value during a run).
extern uint64_t g_InstanceWorldVersion;
struct SInstanceListNode;

// An instance's flag word. It reads as a plain uint32_t; every write goes
// through here so that, when the instance enters or leaves the counted state
// (none of INSTANCE_UNCOUNTED_MASK), the counts of the object lists holding
// it follow at once. Copying one copies only the bits.
class CInstanceFlags {
public:
    CInstanceFlags(CInstance* owner, uint32_t bits) : m_owner(owner), m_bits(bits) {}
    CInstanceFlags(const CInstanceFlags&) = delete;
    CInstanceFlags& operator=(const CInstanceFlags& other) { return Set(other.m_bits); }
    CInstanceFlags& operator=(uint32_t bits) { return Set(bits); }
    CInstanceFlags& operator|=(uint32_t bits) { return Set(m_bits | bits); }
    CInstanceFlags& operator&=(uint32_t bits) { return Set(m_bits & bits); }
    CInstanceFlags& operator^=(uint32_t bits) { return Set(m_bits ^ bits); }
    operator uint32_t() const { return m_bits; }

private:
    CInstanceFlags& Set(uint32_t bits) {
        const uint32_t was = m_bits;
        m_bits = bits;
        if ((was ^ bits) & kWatched) Changed(was);
        return *this;
    }
    static constexpr uint32_t kWatched = INSTANCE_UNCOUNTED_MASK | INSTANCE_IN_DEACTIVATED_LIST | INSTANCE_CREATED;
    // Brings the object lists' counts and the activation list's tally up to date.
    void Changed(uint32_t was);
    CInstance* m_owner;
    uint32_t m_bits;
};

// Instance id to instance: a power-of-two number of buckets (512 at first)
// chosen by the id masked with their count less one, each a doubly linked
// chain with new entries at its tail. The table doubles when it holds more
// than two entries a bucket, so a chain stays short however many instances
// live; a doubling keeps the order of the entries of one id, so Find still
// answers the first entered.
class CInstanceIDMap {
public:
    struct Node {
        Node* m_pPrev;
        Node* m_pNext;
        int32_t m_id;
        CInstance* m_pInstance;
    };
    explicit CInstanceIDMap(int buckets = 512);
    ~CInstanceIDMap();
    CInstanceIDMap(const CInstanceIDMap&) = delete;
    CInstanceIDMap& operator=(const CInstanceIDMap&) = delete;
    // The first entry of the id's bucket with that id; null for a negative id.
    CInstance* Find(int id) const;
    // Appends an entry at the tail of the id's bucket.
    void Insert(int id, CInstance* inst);
    // Unlinks the first entry with the id.
    void Delete(int id);
    // Unlinks the first entry with the id that holds this instance; false when none.
    bool Remove(int id, const CInstance* inst);
    // Unlinks every entry that holds the instance, whatever its key.
    void RemoveAll(const CInstance* inst);
    int Count() const { return m_Count; }
    // Calls fn(instance) for each entry, bucket by bucket (fn may not change the map).
    template <typename Fn>
    void ForEach(Fn fn) const {
        for (int i = 0; i <= m_mask; ++i)
            for (Node* n = m_pBuckets[i].m_pFirst; n; n = n->m_pNext) fn(n->m_pInstance);
    }

private:
    struct Bucket {
        Node* m_pFirst = nullptr;
        Node* m_pLast = nullptr;
    };
    void Unlink(Bucket& b, Node* n);
    // Moves every entry into twice as many buckets.
    void Grow();
    Bucket* m_pBuckets;
    int32_t m_mask;
    int32_t m_Count = 0;
};

// Path and time-line state, made on the first write of one of its values.
struct SPathAndTimeline {
    int32_t path_index = -1;
    float path_position = 0;
    float path_positionprevious = 0;
    float path_speed = 0;
    float path_scale = 0;
    float path_orientation = 0;
    int32_t path_endaction = 0;
    float path_xorigin = 0;
    float path_yorigin = 0;
    int32_t timeline_index = -1;
    float timeline_prevposition = 0;
    float timeline_position = 0;
    float timeline_speed = 1;
};

struct SBBox {
    float left = 0, top = 0, right = 0, bottom = 0;
};

// A node of the collision dirty list or test list: a member while `m_list`
// names the list.
struct SCollisionLink {
    SCollisionLink* m_next = nullptr;
    SCollisionLink* m_prev = nullptr;
    const void* m_list = nullptr;
    CInstance* m_owner = nullptr;
};

class CInstance : public ZVObjectBase {
public:
    // An instance at (x, y) with the id and object (-1 stands for 0); with
    // `addToObjectLists` it joins its object's instance lists. The room enters
    // it in the id table when it adds the instance.
    CInstance(float x, float y, int id, int objectIndex, bool addToObjectLists);
    // An instance at (0, 0) that is entered in the id table and its object's
    // lists at once (for code that makes instances without a room).
    CInstance(int id, int objectIndex);
    ~CInstance() override;
    CInstance(const CInstance&) = delete;
    CInstance& operator=(const CInstance&) = delete;

    static CInstance* Alloc(float x, float y, int id, int objectIndex, bool addToObjectLists);

    // The instance with that id, or null.
    static CInstance* Find(int id);
    static CInstanceIDMap ms_ID2Instance;
    static int64_t ms_CurrentCreateCounter;
    // Forgets the collector's counts of instances (a fresh start).
    static void ResetCounts() { ms_markedCount = ms_provisionallyDeadCount = 0; }
    static int32_t ms_markedCount;
    static int32_t ms_provisionallyDeadCount;

    // Neither removed, deactivated nor marked for removal.
    bool IsLive() const { return (m_InstFlags & INSTANCE_SKIP_MASK) == 0; }
    // Addressable by id: neither removed nor marked (deactivated is allowed).
    bool IsAddressable() const { return (m_InstFlags & INSTANCE_GONE_MASK) == 0; }

    // Object links (see the algorithms of the instance record).
    void SetObjectIndex(int index, bool addToLists);
    void ChangeObjectIndex(int index);
    void RelinkObjectTypes();
    void DisconnectFromLists();
    // Leaves every object list that still holds the instance.
    void LeaveAllObjectLists();
    // Activation: through the pending set (Activate, Deactivate) or directly.
    void Activate();
    void Deactivate();
    void SetDeactivated(bool deactivated);
    void SetID(int id, bool updateTable);

    // ---- motion, animation and alarms ----
    // Each setter that changes position, motion, sprite, mask, scale or angle
    // marks the bounding box out of date and the instance collision-dirty.
    void SetPosition(float x, float y);
    void SetDirection(float degrees);
    void SetSpeed(float speed);
    void SetHspeed(float value);
    void SetVspeed(float value);
    // Speed and direction from the components, and the components from them.
    void Compute_Speed1();
    void Compute_Speed2();
    void AddTo_Speed(float direction, float amount);
    // Friction, then gravity, of one step.
    void Adapt_Speed();
    void SetSpriteIndex(int sprite);
    void Set_MaskIndex(int sprite);
    void SetImageIndexExt(float index);
    float GetImageIndex();
    float GetImageNumber();
    void SetImageScaleX(float scale);
    void SetImageScaleY(float scale);
    // A NaN raises a script error and keeps the angle.
    void SetImageAngle(float degrees);
    // The animation skeleton of a skeletal sprite (made on demand), or null.
    CSkeletonInstance* SkeletonAnimation();
    bool CheckSkeletonAnimation();
    // Alarms 0 to 11; GetTimer answers -1 for other numbers and SetTimer ignores them.
    int GetTimer(int index) const;
    void SetTimer(int index, int steps);
    // The physics body in the room's physics world (when the object uses physics).
    void CreatePhysicsBody(CRoom* room);
    void RebuildPhysicsBody(CRoom* room);
    // Deletes the instance's physics object (its body and joints with it).
    void ReleasePhysicsObject();

    // ---- bounding box and collision shapes ----
    void Compute_BoundingBox(bool updateTree);
    void Maybe_Compute_BoundingBox(bool updateTree);
    bool Collision_Point(float px, float py, bool precise);
    bool Collision_Rectangle(float x1, float y1, float x2, float y2, bool precise);
    bool Collision_Ellipse(float x1, float y1, float x2, float y2, bool precise);
    bool Collision_Line(float x1, float y1, float x2, float y2, bool precise);
    bool Collision_Instance(CInstance* other, bool refresh);
    bool Collision_Skeleton(CInstance* other, bool precise);
    CSkeletonInstance* MaskCollisionSkeleton();
    CSkeletonInstance* GetCollisionSkeleton();
    bool UseSkeletonCollision();
    float CollisionImageIndex(bool consume);
    // The mask sprite: mask_index when set, else sprite_index.
    int CollisionSpriteIndex() const { return i_maskindex >= 0 ? i_maskindex : i_spriteindex; }
    // Copies another instance's state (instance_copy); the caller sets the new id.
    void Assign(CInstance* other, bool addToLists);
    // The path and time-line record, made with its defaults when missing.
    SPathAndTimeline* GetPathData();
    // ---- path following ----
    // Starts (or, with a negative path, ends) following a path.
    void Assign_Path(int path, float speed, float scale, float orientation, bool relative, int endAction);
    void SetPathIndex(int path);
    // Store t limited to [0, 1]; the instance does not move.
    void SetPathPosition(float t);
    void SetPathPositionPrevious(float t);
    // One step along the path; true when an end was reached while the path speed is not 0.
    bool Adapt_Path();
    // Recomputes the plain-drawing flag from scale, angle, alpha and blend.
    void UpdatePlainDrawFlag();
    // Writes every built-in field, then each set user variable, one a line.
    void Dump(tagIConsole* console);
    // The saved instance record (the bounding box is brought up to date first).
    void Serialise(IBuffer* buffer);
    // Reads a saved record into this new instance; false on damage. With
    // `link` an active instance joins its object's lists; without it the
    // instance stays out of every running list (even the collision dirty list)
    // until the loader links it.
    bool DeSerialise(IBuffer* buffer, bool link);

    // The collector's operations: PreFree lets go of lists, trees and weak
    // references; Free (main thread) and ThreadFree (collector thread, after the
    // room has unlinked the instance) free the variables and delete the instance.
    void PreFree() override;
    // The base marking; a newly marked instance also keeps the sequence
    // instance that owns it (sequence_instance) alive.
    bool Mark4GC(uint32_t* map, int32_t numBits) override;
    void Free(bool flag) override;
    void ThreadFree(bool flag, GCContext* context) override;
    bool AsInstanceId(int32_t* id) const override {
        *id = i_id;
        return true;
    }

    int64_t i_createcounter;
    int32_t i_id;
    // The object index (i_objindex) and object (i_object).
    int32_t i_objectindex = 0;
    CObjectKT* m_pObject = nullptr;
    // The flag word (i_flags).
    CInstanceFlags m_InstFlags{this, INSTANCE_DRAWN_BY_SEQUENCE};
    void* i_physicsobject = nullptr;
    ZVObjectBase* i_sequenceinst = nullptr;
    int32_t i_spriteindex = -1;
    float i_sequencepos = 0;
    float i_lastsequencepos = 0;
    float i_sequencedir = 1;
    float i_imageindex = 0;
    float i_framecarry = 0;
    float i_imagespeed = 1;
    float i_imagescalex = 1;
    float i_imagescaley = 1;
    float i_imageangle = 0;
    float i_imagealpha = 1;
    uint32_t i_imageblend = 0xFFFFFF;
    float i_x = 0, i_y = 0;
    float i_xstart = 0, i_ystart = 0;
    float i_xprevious = 0, i_yprevious = 0;
    float i_direction = 0;
    float i_speed = 0;
    float i_friction = 0;
    float i_gravitydir = 270;
    float i_gravity = 0;
    float i_hspeed = 0, i_vspeed = 0;
    SBBox i_bbox;
    int32_t i_timer[12];
    int64_t i_deathframe = -1;
    SPathAndTimeline* i_pathdata = nullptr;
    CCode* i_creationcode = nullptr;
    CCode* i_precreatecode = nullptr;
    CObjectKT* i_oldobject = nullptr;
    int32_t i_layerid = -1;
    int32_t i_maskindex = -1;
    int16_t i_mouseover = 2;
    // Links of the room list that holds the instance (active or deactivated):
    // i_next is m_pNextActive, i_prev is m_pPrevActive.
    CInstance* m_pNextActive = nullptr;
    CInstance* m_pPrevActive = nullptr;
    // The room whose list holds the instance, so that freeing it unlinks it.
    CRoom* m_pRoom = nullptr;
    float i_depth = 0;
    float i_lastframecount = -1;
    int32_t i_collisionpass = -1;
    // The animation skeleton of a skeletal sprite and the skeleton of a
    // skeletal mask (both owned).
    CSkeletonInstance* i_skeletonanim = nullptr;
    CSkeletonInstance* i_maskskeleton = nullptr;
    // Membership of the collision dirty and test lists.
    SCollisionLink i_dirtylink;
    SCollisionLink i_testlink;
    // The node of the handled-instance list (with-iterators gather through it).
    SHandledLink m_handledLink;
    // Where the instance was last put in each pending list (object changes,
    // depth changes, activation changes), or -1: it is a member exactly when
    // that place is below the list's count and holds it, so membership costs
    // one look whatever the list's length.
    int32_t m_pendingAt[3] = {-1, -1, -1};
    // Each object-list node that holds the instance with its list, in the
    // order they were added (an instance normally sits once in a list).
    struct SListNodeRef {
        SInstanceList* list;
        SInstanceListNode* node;
    };
    std::vector<SListNodeRef> m_listNodes;

private:
    // The object's solidity, visibility, persistence and sprite, taken when
    // the instance is made from it or changed into it.
    void TakeObjectFlags(const CObjectKT* obj);
    // Set while the collector's thread deletes the instance: the main thread's
    // lists are not touched from there (the room unlinked it already).
    bool m_freedOnCollectorThread = false;
};

// Instances whose object is being changed this step, instances whose depth
// changed, and instances whose activation changes this step; each lists an
// instance at most once.
extern CInstance** g_InstanceChangeArray;
extern int g_InstanceChangeCount;
extern CInstance** g_InstanceChangeDepth;
extern int g_InstanceChangeDepthCount;
extern CInstance** g_InstanceActivateDeactive;
extern int g_InstanceActivateDeactiveCount;
extern bool g_ActiveListDirty;
extern bool g_DeactiveListDirty;

// Appends to one of the pending lists unless the instance is there already
// (at once for the three lists above; a list of a caller's own is searched).
void InstanceList_Add(CInstance**& list, int& count, CInstance* inst);
// The members of g_InstanceActivateDeactive that a look-up by object can
// yield: all but those only going to sleep (deactivated, not yet in the
// deactivated list). Zero lets a look-up skip the list. Kept as flags and the
// list change; a count set directly is noticed and the tally taken afresh.
int InstanceList_ActivationsSeen();
// Of those, the ones being woken (INSTANCE_IN_DEACTIVATED_LIST), kept the same way.
int InstanceList_ActivationsWaking();
// Removes the instance from a pending list (order kept).
void InstanceList_Remove(CInstance**& list, int& count, CInstance* inst);
bool InstanceList_Contains(CInstance* const* list, int count, const CInstance* inst);

// Shut-down: frees every instance still in the id table.
void FINALIZE_Instance_Class();

// The depth something that draws from `obj` draws at: an instance's own
// depth, and for anything else (a struct, nothing) the current drawing depth.
float GetInstanceDepth(const ZVObjectBase* obj);

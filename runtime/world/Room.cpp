// Rooms: loading, copying, instance lists and stored instance records.
#include "runtime/world/Room.h"
#include "runtime/core/code/CodeSources.h"
#include "runtime/core/support/FrameClock.h"
#include "runtime/data/GameHeader.h"

#include <cmath>
#include <cstring>
#include <string>

#include "runtime/core/code/Code.h"
#include "runtime/core/code/VariableAccess.h"
#include "runtime/core/gc/GCObjectContainer.h"
#include "runtime/core/gc/GarbageCollector.h"
#include "runtime/core/memory/MemoryManager.h"
#include "runtime/core/support/Console.h"
#include "runtime/core/support/Error.h"
#include "runtime/core/values/RValue.h"
#include "runtime/core/values/String.h"
#include "runtime/data/DataFileView.h"
#include "runtime/world/Dispatch.h"
#include "runtime/world/Event.h"
#include "runtime/world/Instance.h"
#include "runtime/world/Object.h"
#include "runtime/world/RoomList.h"
#include "runtime/world/WorldHooks.h"

// Holds a room's two instance lists, its stored instance records and its settings, and keeps them
// in step with the shared structures an instance also sits in: the id table, the layers, the
// collision trees and, when collecting, the global objects. LoadFromChunk fills a room from the
// data file, and Assign copies one room into another and creates live instances from the stored
// records. Removal and deactivation are first flagged on the instance; RemoveMarked and
// UpdateActive act on those flags later, saving the next link before they move or free anything.
CInstance** persinst = nullptr;
char** persinstlayernames = nullptr;
int persnumb = 0;
int Current_Room = -1;
// While this is false, Assign can follow the first room's stored creation order and
// AddInstanceToStorage can extend it. Assign sets it once it has copied the first room.
bool g_DoneFirstRoomCreation = false;
// Raised before use, so from this start the first id given out is 100001. WithObjIterator takes a
// target above 99999 as an instance id, so ids must stay above that.
int room_maxid = 100000;
int room_maxtileid = 10000000;

namespace {

// A room's physics world ends with the room, through the physics module that made it.
void DeletePhysicsWorld(CPhysicsWorld*& world) {
    if (world && g_WorldPhysics.deleteWorld) g_WorldPhysics.deleteWorld(world);
    // The pointer is taken by reference and cleared, so a second call on the same member does
    // nothing.
    world = nullptr;
}

bool IsPersistentCarried(int id) {
    // Assign asks this so that a stored instance is not made again when a persistent one with the
    // same id has been carried over.
    if (!persinst) return false;
    for (int i = 0; i < persnumb; ++i)
        if (persinst[i] && persinst[i]->i_id == id) return true;
    return false;
}

// A private ROOM-like record: zero but the speed and two empty lists.
uint8_t* NewPrivateRecord(int32_t speed) {
    auto* rec = static_cast<uint8_t*>(MemoryManager::Alloc(108, __FILE__, __LINE__, true));
    std::memcpy(rec + 16, &speed, 4);
    // These offsets count from m_pChunkBase, which the callers set to the record itself, so both
    // lists lie inside the 108 bytes.
    const uint32_t instanceList = 92, tileList = 100;
    std::memcpy(rec + 48, &instanceList, 4);
    std::memcpy(rec + 52, &tileList, 4);
    return rec;
}

int32_t RecordWord(const uint8_t* rec, int at) {
    int32_t v;
    std::memcpy(&v, rec + at, 4);
    return v;
}

}  // namespace

bool MemoryInWad(const void* p) {
    const auto* b = static_cast<const uint8_t*>(p);
    // Tells blocks in the loaded data file from allocated ones; the freeing code in this class
    // passes only the latter to MemoryManager::Free. Without a loaded file the answer is false.
    return g_pWADBaseAddress && b >= g_pWADBaseAddress && b <= g_pWADEndAddress;
}

void CViewKT::Clear() {
    visible = false;
    xview = yview = 0;
    wview = 640;
    hview = 480;
    xport = yport = 0;
    wport = 640;
    hport = 480;
    angle = 0;
    hborder = vborder = 32;
    hspeed = vspeed = -1;
    index = -1;
    cameraID = -1;
}

// ---- construction -----------------------------------------------------------------

CRoom::CRoom() {
    ++g_InstanceWorldVersion;  // a new room may take a freed room's address
    // The views must exist before Clear, which resets them through these pointers.
    for (auto& v : m_Views) v = new CViewKT();
    Clear();
}

void CRoom::Clear() {
    m_speed = 30;
    m_width = 640;
    m_height = 480;
    m_persistent = false;
    m_enableViews = false;
    m_clearscreen = false;
    m_clearDisplayBuffer = false;
    for (auto* v : m_Views) v->Clear();
    // The code object is not deleted here, because Assign gives the same pointer to a room's
    // copies.
    m_CreationCode = nullptr;
    m_physicsWorld = false;
    m_physicsGravityX = m_physicsGravityY = 0;
    m_physicsPixToMeters = 0;
    // Instances go before the layers, because ClearList takes each one off its layer. ClearList
    // runs no clean-up events; the destructor runs them before it calls Clear.
    ClearInstances(false);
    ClearDeactiveInstances(false);
    MemoryManager::Free(m_pCreationOrder);
    m_pCreationOrder = nullptr;
    m_creationOrderCount = m_creationOrderCapacity = 0;
    if (g_WorldLayers.cleanRoomLayers) g_WorldLayers.cleanRoomLayers(this);
    m_seqInstances.clear();
    // Only the running room's instances are in the trees.
    if (Run_Room == this) WorldCollision_Rebuild(true);
    g_fast_collision_add_all_objects = false;
}

void CRoom::FreeStorage() {
    // Only a table this room made is freed. One shared through Assign has m_storageAllocated false
    // and stays with its owner.
    if (m_storageAllocated && m_pStorage && !MemoryInWad(m_pStorage)) MemoryManager::Free(m_pStorage);
    m_pStorage = nullptr;
    m_storageAllocated = false;
}

void CRoom::FreeRecord() {
    FreeStorage();
    if (m_ownsStorage && m_pRoomRecord && !MemoryInWad(m_pRoomRecord)) MemoryManager::Free(m_pRoomRecord);
    m_pRoomRecord = nullptr;
}

std::vector<void*> CRoom::ReleaseTables() {
    // Hands the allocated blocks to the caller, who then has to free them. Clearing both flags
    // keeps FreeRecord from freeing them too, while the room's pointers still lead to the data.
    std::vector<void*> made;
    if (m_storageAllocated && m_pStorage && !MemoryInWad(m_pStorage)) made.push_back(m_pStorage);
    if (m_ownsStorage && m_pRoomRecord && !MemoryInWad(m_pRoomRecord)) made.push_back(m_pRoomRecord);
    m_storageAllocated = false;
    m_ownsStorage = false;
    return made;
}

CRoom::~CRoom() {
    ++g_InstanceWorldVersion;
    CRoom* previous = Run_Room;
    // The clean-up events run with this room as the running one; the previous value is put back
    // before the room's parts are freed.
    Run_Room = this;
    try {
        for (CInstance* i = m_pFirstActive; i; i = i->m_pNextActive)
            if ((i->m_InstFlags & (INSTANCE_REMOVED | INSTANCE_DEACTIVATED | INSTANCE_PERSISTENT | INSTANCE_UI_VIEW)) ==
                0) {
                i->m_InstFlags |= INSTANCE_DESTROYING;
                Perform_Event(i, i, EVENT_CLEANUP, 0);
            }
        for (CInstance* i = m_pFirstDeactive; i; i = i->m_pNextActive)
            if ((i->m_InstFlags & (INSTANCE_REMOVED | INSTANCE_PERSISTENT | INSTANCE_UI_VIEW)) == 0) {
                i->m_InstFlags |= INSTANCE_DESTROYING;
                Perform_Event(i, i, EVENT_CLEANUP, 0);
            }
    } catch (...) {
        // A clean-up that fails must not stop the room from being freed.
    }
    // Carried instances live on into the next room: they are only detached
    // (unlinking them as instances that die would free them without the
    // collector, and leave the carried list pointing at freed memory).
    if (persinst)
        for (int i = 0; i < persnumb; ++i)
            if (persinst[i] && persinst[i]->m_pRoom == this) RemovePersistentInstance(persinst[i], true);
    // The trees belong to the running room: clearing a room that is not (or no
    // longer) running leaves them alone.
    Run_Room = previous == this ? nullptr : previous;
    // A room frees the storage table it made (a loaded room's table points into
    // the data file, but the table itself is ours) and a private record.
    FreeRecord();
    ZVStrFree(m_pCaption);
    m_pCaption = nullptr;
    ZVStrFree(m_pCreationCodeText);
    m_pCreationCodeText = nullptr;
    // Run_Room is no longer this room, so Clear does not rebuild the collision trees. The views
    // are deleted only afterwards, since Clear still resets them.
    Clear();
    for (auto*& v : m_Views) {
        delete v;
        v = nullptr;
    }
    DeletePhysicsWorld(m_pPhysicsWorld);
    ZVStrFree(m_pName);
}

void CRoom::CreateWADStorage() {
    FreeRecord();
    m_pRoomRecord = NewPrivateRecord(30);
    // The base is the record itself, so offsets stored in it count from its own start. Owning the
    // record also makes a later Assign copy the source's instance records instead of sharing them.
    m_pChunkBase = m_pRoomRecord;
    m_ownsStorage = true;
    m_pStorage = nullptr;
}

bool CRoom::LoadFromChunk(const DataFileView& f, uint32_t record) {
    Clear();
    // The last field read is the word at 96, hence 100 bytes.
    f.Require(record, 100, "room record");
    const uint64_t r = record;
    auto w = [&](uint32_t at) { return f.I32(r + at, "room record"); };
    // Takes the four bytes as the bit pattern of a float, without converting the integer's value.
    auto fl = [&](uint32_t at) {
        const uint32_t u = f.U32(r + at, "room record");
        float v;
        std::memcpy(&v, &u, 4);
        return v;
    };
    // Has to come before m_ownsStorage is cleared, because FreeRecord uses that flag to decide
    // whether the old record is this room's to free.
    FreeRecord();
    m_ownsStorage = false;
    m_pRoomRecord = f.base() + record;
    m_pChunkBase = f.base();
    ZVStrFree(m_pName);
    m_pName = ZVStrDup(f.Text(f.U32(r, "room name"), "room name"));
    ZVStrFree(m_pCaption);
    const char* caption = f.Text(f.U32(r + 4, "room caption"), "room caption");
    m_pCaption = caption ? ZVStrDup(caption) : nullptr;
    m_width = w(8);
    m_height = w(12);
    m_speed = w(16);
    m_persistent = w(20) != 0;
    if (g_fCompiledToVM || g_fZVC) {
        ZVStrFree(m_pCreationCodeText);
        m_pCreationCodeText = ZVStrDup("");
        const int32_t code = w(32);
        // A code word of -1 means the room has no creation code.
        if (code != -1) m_CreationCode = new CCode(code, false);
    }
    // The low bits are switches and the upper half is a level that says which later fields are
    // present. For example 0x00030005 gives level 3 with views enabled, no clear screen, and no
    // clearing of the display buffer, since bit 4 turns that off.
    const uint32_t flags = uint32_t(w(36));
    const uint32_t level = flags >> 16;
    m_enableViews = flags & 1;
    m_clearscreen = flags & 2;
    m_clearDisplayBuffer = (flags & 4) == 0;
    m_physicsWorld = false;
    // Below version 6 the physics fields are not read and the values set by Clear stay.
    if (g_wadVersion >= 6) {
        m_physicsWorld = w(60) != 0;
        m_physicsGravityX = TruncatedFloat(fl(80), "room physics gravity x");
        m_physicsGravityY = TruncatedFloat(fl(84), "room physics gravity y");
        m_physicsPixToMeters = fl(88);
        if (m_physicsWorld) {
            // Every length of the world is divided by its scale.
            if (!(m_physicsPixToMeters > 0) || !std::isfinite(m_physicsPixToMeters))
                throw DataFileError("room physics scale " + std::to_string(m_physicsPixToMeters) + " is not above 0");
            if (m_pPhysicsWorld) ZVAssertFailed("m_pPhysicsWorld == NULL", __FILE__, __LINE__);
            DeletePhysicsWorld(m_pPhysicsWorld);
            if (g_WorldPhysics.makeWorld)
                m_pPhysicsWorld = g_WorldPhysics.makeWorld(m_physicsPixToMeters, static_cast<int>(g_WadGameSpeed),
                                                           float(m_physicsGravityX), float(m_physicsGravityY));
        }
    }
    // Gives the offset and the entry count of a list, after checking that all its words lie in the
    // file. An offset of 0 means no list and gives a count of 0, so callers need not test for it.
    auto list = [&](uint32_t at, const char* what) {
        const uint32_t off = f.U32(r + at, what);
        if (off == 0) return std::pair<uint32_t, uint32_t>{0, 0};
        const uint32_t n = f.U32(off, what);
        f.Require(uint64_t(off) + 4, uint64_t(n) * 4, what);
        return std::pair<uint32_t, uint32_t>{off, n};
    };
    if (list(40, "room background list").second != 0) ZVError("Background found");
    const auto views = list(44, "room view list");
    // The room has eight views; further entries in the file are not read.
    for (uint32_t i = 0; i < views.second && i < 8; ++i) {
        const uint32_t v = f.U32(uint64_t(views.first) + 4 + 4ull * i, "room view");
        f.Require(v, 14 * 4, "room view");
        auto vw = [&](int k) { return f.I32(uint64_t(v) + 4ull * uint64_t(k), "room view"); };
        CViewKT& view = *m_Views[i];
        view.visible = vw(0) != 0;
        view.xview = float(vw(1));
        view.yview = float(vw(2));
        view.wview = float(vw(3));
        view.hview = float(vw(4));
        view.xport = vw(5);
        view.yport = vw(6);
        view.wport = vw(7);
        view.hport = vw(8);
        view.hborder = vw(9);
        view.vborder = vw(10);
        view.hspeed = vw(11);
        view.vspeed = vw(12);
        view.index = vw(13);
        view.angle = 0;
        // The camera hook gets the view's 14 words in file order. Without a hook the view has
        // camera -1.
        int32_t words[14];
        for (int k = 0; k < 14; ++k) words[k] = vw(k);
        view.cameraID = g_WorldLayers.cameraFromView ? g_WorldLayers.cameraFromView(words) : -1;
    }
    const auto insts = list(48, "room instance list");
    if (insts.second == 0) {
        // The offset in the loaded data itself is set to 0, because Assign takes a non-zero word
        // at 48 as the sign that a room has an instance list.
        if (insts.first != 0) f.PutU32(r + 48, 0, "room instance list");
        m_pStorage = nullptr;
    } else {
        // The limit is tested before the count sizes an allocation.
        if (insts.second > 1000000) throw DataFileError("room instance list is over the limit of 1000000 entries");
        // Only this table is allocated: 8 bytes for the count and one pointer for each instance.
        // The records stay in the loaded data, so freeing the table does not touch them.
        m_pStorage = static_cast<SRoomStorage*>(
            MemoryManager::Alloc(8 + sizeof(void*) * insts.second, __FILE__, __LINE__, true));
        m_storageAllocated = true;
        m_pStorage->count = insts.second;
        for (uint32_t i = 0; i < insts.second; ++i) {
            const uint32_t at = f.U32(uint64_t(insts.first) + 4 + 4ull * i, "room instance");
            f.Require(at, sizeof(SRoomInstanceRecord), "room instance record");
            // The record is used in place through a struct pointer, which needs its four-byte
            // fields aligned.
            if (at & 3) throw DataFileError("room instance record at offset " + std::to_string(at) + " is not aligned");
            auto* rec = reinterpret_cast<SRoomInstanceRecord*>(f.base() + at);
            m_pStorage->records[i] = rec;
            // The code words are replaced in the loaded data: from here on they hold entry
            // numbers, which Assign resolves through Code_GetEntry.
            rec->creationCode = Code_CreateEntry(unsigned(rec->creationCode), false);
            rec->preCreateCode = Code_CreateEntry(unsigned(rec->preCreateCode), false);
        }
    }
    if (list(52, "room tile list").second != 0) ZVError("Room tiles found\n");
    // The level opens the later fields one by one: layers from 2, sequences from 3, the creation
    // order from 4. Passing the full count as capacity lets the order list be allocated once
    // instead of growing.
    if (level >= 4) {
        const auto order = list(56, "room creation order");
        for (uint32_t i = 0; i < order.second; ++i)
            AddToCreationOrderList(f.I32(uint64_t(order.first) + 4 + 4ull * i, "room creation order"),
                                   int(order.second));
    }
    if (level >= 2) {
        const uint32_t layers = f.U32(r + 92, "room layer data");
        if (g_WorldLayers.buildRoomLayers) g_WorldLayers.buildRoomLayers(this, f, layers);
    }
    if (level >= 3) {
        const uint32_t sequences = f.U32(r + 96, "room sequence data");
        if (sequences != 0 && g_WorldSequences.buildRoomSequences)
            g_WorldSequences.buildRoomSequences(this, f, sequences);
    }
    return true;
}

// ---- lists ----------------------------------------------------------------------

void CRoom::Append(CInstance* inst, bool deactivated) {
    // The two references pick one of the lists, so the code below serves both. The instance must
    // not be linked anywhere, as both its links are overwritten, and the caller has to keep
    // INSTANCE_IN_DEACTIVATED_LIST in step.
    CInstance*& first = deactivated ? m_pFirstDeactive : m_pFirstActive;
    CInstance*& last = deactivated ? m_pLastDeactive : m_pLastActive;
    inst->m_pNextActive = nullptr;
    inst->m_pPrevActive = last;
    (last ? last->m_pNextActive : first) = inst;
    last = inst;
    ++(deactivated ? m_deactiveCount : m_activeCount);
    inst->m_pRoom = this;
    // Linking and unlinking both mark the lists as changed and raise the world version, so a
    // cached view of the instances can be seen to be out of date.
    g_ActiveListDirty = g_DeactiveListDirty = true;
    ++g_InstanceWorldVersion;
}

void CRoom::LinkCarried(CInstance* inst, bool deactivated, bool atEnd) {
    // Only links the instance and sets its room. Unlike Place it does not touch the id table, the
    // layers or the collision trees.
    if (atEnd) {
        Append(inst, deactivated);
        if (deactivated) inst->m_InstFlags |= INSTANCE_IN_DEACTIVATED_LIST;
        return;
    }
    // A front link goes into the active list. If that list is empty, the instance becomes its last
    // element as well as its first.
    inst->m_pPrevActive = nullptr;
    inst->m_pNextActive = m_pFirstActive;
    (m_pFirstActive ? m_pFirstActive->m_pPrevActive : m_pLastActive) = inst;
    m_pFirstActive = inst;
    ++m_activeCount;
    inst->m_pRoom = this;
    g_ActiveListDirty = g_DeactiveListDirty = true;
    ++g_InstanceWorldVersion;
}

void CRoom::Unlink(CInstance* inst, bool deactivated) {
    // The flag must name the list that really holds the instance: at an end of the chain it is
    // that list's first or last pointer that is rewritten, and that list's count that goes down.
    CInstance*& first = deactivated ? m_pFirstDeactive : m_pFirstActive;
    CInstance*& last = deactivated ? m_pLastDeactive : m_pLastActive;
    (inst->m_pPrevActive ? inst->m_pPrevActive->m_pNextActive : first) = inst->m_pNextActive;
    (inst->m_pNextActive ? inst->m_pNextActive->m_pPrevActive : last) = inst->m_pPrevActive;
    inst->m_pNextActive = inst->m_pPrevActive = nullptr;
    --(deactivated ? m_deactiveCount : m_activeCount);
    inst->m_pRoom = nullptr;
    g_ActiveListDirty = g_DeactiveListDirty = true;
    ++g_InstanceWorldVersion;
}

bool CRoom::Holds(const CInstance* inst, bool deactivated) const {
    // This walks the list, up to its whole length. DeleteInstance lets a caller that is already
    // walking the list skip it.
    for (CInstance* i = deactivated ? m_pFirstDeactive : m_pFirstActive; i; i = i->m_pNextActive)
        if (i == inst) return true;
    return false;
}

CInstance* CRoom::NewInstance(float x, float y, int objectIndex) {
    ++room_maxid;
    return CInstance::Alloc(x, y, room_maxid, objectIndex, true);
}

// Links an instance, new or moved here, into the room: its list, the id
// table, its layer (or the one its depth names), collision and physics.
void CRoom::Place(CInstance* inst, CLayer* layer) {
    // While collecting, a placed instance is registered as a global object. DeleteInstance,
    // RemoveDeadInstance and ClearList take that back when it leaves.
    if (Collecting()) AddGlobalObject(inst);
    Append(inst, false);
    // An instance coming from another room may still be in the id table.
    if (CInstance::Find(inst->i_id) != inst) CInstance::ms_ID2Instance.Insert(inst->i_id, inst);
    if (layer)
        WorldLayers_AddInstanceToLayer(this, layer, inst);
    else
        WorldLayers_AddInstance(this, inst);
    // An object with no collision event of its own still takes part if an ancestor does. The
    // nearest flagged ancestor settles it, and the flag is kept on the object, so its next
    // instance skips this walk.
    if (CObjectKT* obj = inst->m_pObject; obj && (obj->m_Flags & (OBJECT_COLLISION | OBJECT_PARENT_COLLISION)) == 0)
        for (CObjectKT* a = obj->m_pParent; a; a = a->m_pParent)
            if (a->m_Flags & (OBJECT_COLLISION | OBJECT_PARENT_COLLISION)) {
                obj->m_Flags |= OBJECT_PARENT_COLLISION;
                break;
            }
    WorldCollision_Insert(inst);
    // Last, so that an instance whose shape data is refused is still the room's.
    inst->CreatePhysicsBody(this);
}

CInstance* CRoom::AddInstance(float x, float y, int objectIndex) {
    CInstance* inst = NewInstance(x, y, objectIndex);
    Place(inst);
    return inst;
}

// Reports a managed instance made while the guard is up; the instance is
// freed when the report raises.
bool CRoom::GuardManaged(CInstance* inst) {
    // Passes at once for an instance that is not managed or while the guard is down. It has to be
    // called before Place: the instance is then in no list of the room and can simply be deleted.
    if ((inst->m_InstFlags & INSTANCE_MANAGED) == 0 || !g_nManagedObjectGuard) return true;
    try {
        ZVError("Unable to create managed object during draw or destroy event and before the rollback start event. %s",
                g_managedObjectGuardError ? g_managedObjectGuardError : "");
    } catch (...) {
        delete inst;
        throw;
    }
    return true;
}

CInstance* CRoom::AddInstance(float x, float y, int depth, int objectIndex) {
    CInstance* inst = NewInstance(x, y, objectIndex);
    GuardManaged(inst);
    // Set before Place, which without a given layer leaves the choice of layer to the instance's
    // depth.
    inst->i_depth = float(depth);
    Place(inst);
    return inst;
}

CInstance* CRoom::AddInstance(float x, float y, CLayer* layer, int objectIndex) {
    // Tested before NewInstance, so a missing layer uses up no id.
    if (!layer) return nullptr;
    CInstance* inst = NewInstance(x, y, objectIndex);
    GuardManaged(inst);
    // The instance takes its depth from the layer, or 0 when no layer module supplies one.
    inst->i_depth = float(g_WorldLayers.layerDepth ? g_WorldLayers.layerDepth(layer) : 0);
    Place(inst, layer);
    return inst;
}

// Unlike a plain link, this also makes the physics body the instance's object
// asks for: a copy made with instance_copy starts without one, and every
// physics built-in on a physics instance without a body fails.
void CRoom::AddInstance(CInstance* inst) {
    if (!inst) return;
    // Unlinked from its old room first, since Append overwrites the links. RemoveDeadInstance
    // leaves the id table entry in place, which is why Place looks the id up before inserting.
    if (inst->m_pRoom) inst->m_pRoom->RemoveDeadInstance(inst);
    Place(inst);
}

void CRoom::DeleteInstance(CInstance* inst, bool unroot, bool removeFromLayer, bool checkMembership) {
    if (!inst) return;
    // The list the instance sits in is the one 0x80000 names: 0x2 may already
    // say deactivated while it is still in the active list (until the next
    // list update), and unlinking it from a list that does not hold it would
    // break both lists.
    const bool inDeact = (inst->m_InstFlags & INSTANCE_IN_DEACTIVATED_LIST) != 0;
    // An instance this room does not hold is left whole: not taken off its
    // layer or out of the id table either.
    if (checkMembership && (inst->m_pRoom != this || !Holds(inst, inDeact))) return;
    if (unroot || removeFromLayer) WorldLayers_RemoveInstance(this, inst);
    // The instance is passed along with the id, so the entry to remove is named by both.
    CInstance::ms_ID2Instance.Remove(inst->i_id, inst);
    // While collecting, the instance is only cut loose from its lists, and from the global objects
    // if unroot is set. Without the collector it is deleted at the end of this method, so the
    // caller must not use the pointer afterwards.
    if (Collecting()) {
        inst->DisconnectFromLists();
        if (unroot) RemoveGlobalObject(inst);
    }
    if (inst->m_pRoom == this) Unlink(inst, inDeact);
    if (!Collecting()) delete inst;
}

void CRoom::RemoveDeadInstance(CInstance* inst) {
    // Takes the instance out of this room without deleting it. Its layer and its id table entry
    // are left alone, unlike in DeleteInstance.
    if (!inst || inst->m_pRoom != this) return;
    if (Collecting()) RemoveGlobalObject(inst);
    Unlink(inst, (inst->m_InstFlags & INSTANCE_IN_DEACTIVATED_LIST) != 0);
}

void CRoom::RemovePersistentInstance(CInstance* inst, bool removeFromLayer) {
    if (!inst) return;
    CObjectKT* keep = inst->m_pObject;
    const bool inDeact = (inst->m_InstFlags & INSTANCE_IN_DEACTIVATED_LIST) != 0;
    // An instance that is not in this room's list is left untouched, so a repeated call does
    // nothing.
    if (inst->m_pRoom != this || !Holds(inst, inDeact)) return;
    // An instance with the UI flag keeps its place on its layer even when removal is asked for.
    if (removeFromLayer && (inst->m_InstFlags & INSTANCE_UI_VIEW) == 0) WorldLayers_RemoveInstance(this, inst);
    CInstance::ms_ID2Instance.Remove(inst->i_id, inst);
    // The instance lives on into the next room: it is only unlinked, and it
    // stays in its object's lists (an instance that never left the game is
    // still found by object while the old room is torn down; the restore in
    // the next room adds it only where its list does not hold it already).
    Unlink(inst, inDeact);
    inst->m_pObject = keep;
}

void CRoom::RemoveMarked(bool rollbackStep) {
    // Deaths on frames below the limit are final. In a rollback step at frame 10 the limit is 11,
    // so a death on frame 10 counts; otherwise a death must lie before the confirmed frame.
    const int64_t limit = rollbackStep ? GetCurrentRollbackFrame() + 1 : GetConfirmedRollbackFrame();
    if (CInstance::ms_provisionallyDeadCount > 0) {
        for (CInstance* i = m_pFirstActive; i && CInstance::ms_provisionallyDeadCount > 0; i = i->m_pNextActive) {
            if ((i->m_InstFlags & INSTANCE_MARKED) == 0 || (i->m_InstFlags & INSTANCE_REMOVED) ||
                i->i_deathframe >= limit)
                continue;
            // The destroy event was put off until the death was certain, so it runs here, ahead of
            // the clean-up event.
            if (i->m_InstFlags & INSTANCE_DESTROY_ON_CONFIRM) {
                i->m_InstFlags |= INSTANCE_DESTROYING;
                Perform_Event(i, i, EVENT_DESTROY, 0);
            }
            Perform_Event(i, i, EVENT_CLEANUP, 0);
            // Moves the instance from the provisional count to the marked count, so the loop below
            // deletes it in this same call.
            i->m_InstFlags |= INSTANCE_REMOVED;
            ++CInstance::ms_markedCount;
            --CInstance::ms_provisionallyDeadCount;
        }
    }
    const int m = CInstance::ms_markedCount;
    // From 251 removals on, the collision trees are dropped before the deletions and rebuilt once
    // after them, instead of being kept up to date for each instance.
    const bool wholesale = m >= 251;
    if (wholesale) WorldCollision_DeleteTrees();
    if (m > 0) {
        for (bool deact : {false, true}) {
            CInstance* i = deact ? m_pFirstDeactive : m_pFirstActive;
            // The active list is walked to its end. The deactivated list is walked only while
            // marked instances remain, so it is often not entered at all.
            while (i && (!deact || CInstance::ms_markedCount > 0)) {
                CInstance* next = i->m_pNextActive;
                if (i->m_InstFlags & INSTANCE_REMOVED) {
                    // Taken out of the depth-change list before the deletion, or that list would
                    // keep a pointer to a freed instance.
                    InstanceList_Remove(g_InstanceChangeDepth, g_InstanceChangeDepthCount, i);
                    // The membership check is switched off, as the instance was just reached
                    // through this room's list; checking would walk the list again for each
                    // deletion.
                    DeleteInstance(i, true, true, false);
                    --CInstance::ms_markedCount;
                }
                i = next;
            }
        }
    }
    if (wholesale) WorldCollision_Rebuild(false);
    CInstance::ms_markedCount = 0;
}

void CRoom::UpdateActive() {
    for (CInstance* i = m_pFirstDeactive; i;) {
        // Saved first, because Unlink clears the link and Append makes the instance the last of
        // the other list.
        CInstance* next = i->m_pNextActive;
        // INSTANCE_DEACTIVATED says where the instance should be and INSTANCE_IN_DEACTIVATED_LIST
        // where it is; this method makes the two agree. An instance woken here is met again by the
        // second loop, which leaves it since its flag is clear.
        if ((i->m_InstFlags & INSTANCE_DEACTIVATED) == 0) {
            Unlink(i, true);
            Append(i, false);
            i->m_InstFlags &= ~INSTANCE_IN_DEACTIVATED_LIST;
            if (i->m_pObject) i->m_pObject->AddInstance(i);
            WorldLayers_UpdateInstanceActivation(this, i);
        }
        i = next;
    }
    for (CInstance* i = m_pFirstActive; i;) {
        CInstance* next = i->m_pNextActive;
        if (i->m_InstFlags & INSTANCE_DEACTIVATED) {
            Unlink(i, false);
            Append(i, true);
            // A sleeping instance leaves its object's list, so WithObjIterator meets it only
            // through the deactivated list. Waking puts it back.
            if (i->m_pObject) i->m_pObject->RemoveInstance(i);
            i->m_InstFlags |= INSTANCE_IN_DEACTIVATED_LIST;
            WorldLayers_UpdateInstanceActivation(this, i);
        }
        i = next;
    }
}

void CRoom::ClearList(bool deactivated, bool keepUI) {
    CInstance* i = deactivated ? m_pFirstDeactive : m_pFirstActive;
    while (i) {
        CInstance* next = i->m_pNextActive;
        // With keepUI set, instances with the UI flag stay linked and the rest of the list closes
        // up around them.
        if (!(keepUI && (i->m_InstFlags & INSTANCE_UI_VIEW))) {
            WorldLayers_RemoveInstance(this, i);
            CInstance::ms_ID2Instance.Remove(i->i_id, i);
            // The pending change, depth and activation arrays hold plain pointers, so an active
            // instance is taken out of them before it can be freed.
            if (!deactivated) {
                InstanceList_Remove(g_InstanceChangeDepth, g_InstanceChangeDepthCount, i);
                InstanceList_Remove(g_InstanceChangeArray, g_InstanceChangeCount, i);
                InstanceList_Remove(g_InstanceActivateDeactive, g_InstanceActivateDeactiveCount, i);
            }
            if (Collecting()) {
                i->DisconnectFromLists();
                RemoveGlobalObject(i);
                // The instance is unlinked but not deleted, as its memory is left to the
                // collector.
                Unlink(i, deactivated);
            } else {
                Unlink(i, deactivated);
                delete i;
            }
        }
        i = next;
    }
}

void CRoom::ClearInstances(bool keepUI) { ClearList(false, keepUI); }
void CRoom::ClearDeactiveInstances(bool keepUI) { ClearList(true, keepUI); }

void CRoom::ClearManagedInstances() {
    for (CInstance* i = m_pFirstActive; i;) {
        CInstance* next = i->m_pNextActive;
        if (i->m_InstFlags & INSTANCE_MANAGED) {
            // The persistent flag goes first, so the instance no longer counts as one to carry
            // into another room.
            i->m_InstFlags &= ~INSTANCE_PERSISTENT;
            // Off its layer first: once unlinked, nothing would take the
            // layer's element of the freed instance away.
            WorldLayers_RemoveInstance(this, i);
            CInstance::ms_ID2Instance.Remove(i->i_id, i);
            InstanceList_Remove(g_InstanceChangeDepth, g_InstanceChangeDepthCount, i);
            InstanceList_Remove(g_InstanceChangeArray, g_InstanceChangeCount, i);
            InstanceList_Remove(g_InstanceActivateDeactive, g_InstanceActivateDeactiveCount, i);
            Unlink(i, false);
            if (Collecting()) {
                i->DisconnectFromLists();
                RemoveGlobalObject(i);
            } else {
                delete i;
            }
        }
        i = next;
    }
}

void CRoom::CleanPersistent() {
    // Runs only the clean-up event; the instances stay linked and keep their flags.
    for (CInstance* i = m_pFirstActive; i; i = i->m_pNextActive)
        if (i->m_InstFlags & INSTANCE_PERSISTENT) Perform_Event(i, i, EVENT_CLEANUP, 0);
}

void CRoom::AddToCreationOrderList(int id, int initialCapacity) {
    // A list that cannot be made or grown is left as it was and the id is
    // not added (the failure is already reported).
    if (!m_pCreationOrder) {
        // With an initial capacity of 10, the eleventh id makes the list grow to 10 + 256 = 266
        // entries. A capacity of 0 or less starts at 256.
        const int32_t capacity = initialCapacity > 0 ? initialCapacity : 256;
        m_pCreationOrder =
            static_cast<int32_t*>(MemoryManager::Alloc(sizeof(int32_t) * size_t(capacity), __FILE__, __LINE__, true));
        m_creationOrderCount = 0;
        m_creationOrderCapacity = m_pCreationOrder ? capacity : 0;
        if (!m_pCreationOrder) return;
    } else if (m_creationOrderCount >= m_creationOrderCapacity) {
        const int32_t capacity = m_creationOrderCapacity + 256;
        void* p =
            MemoryManager::ReAlloc(m_pCreationOrder, sizeof(int32_t) * size_t(capacity), __FILE__, __LINE__, true);
        if (!p) return;
        m_pCreationOrder = static_cast<int32_t*>(p);
        m_creationOrderCapacity = capacity;
    }
    m_pCreationOrder[m_creationOrderCount++] = id;
}

// ---- stored instances -------------------------------------------------------------

SRoomStorage* CRoom::CopyStorage(const SRoomStorage* from, int extra) const {
    // A null source counts as an empty one, so the first added instance needs no special case.
    const int64_t n = (from ? from->count : 0) + extra;
    // Table and records share one block, so one free releases both. With 8-byte pointers and 3
    // instances the table takes 8 + 3 * 8 = 32 bytes and the first record starts at byte 32.
    const size_t table = 8 + sizeof(void*) * size_t(n > 0 ? n : 1);
    auto* s = static_cast<SRoomStorage*>(
        MemoryManager::Alloc(table + sizeof(SRoomInstanceRecord) * size_t(n), __FILE__, __LINE__, true));
    s->count = n;
    auto* records = reinterpret_cast<SRoomInstanceRecord*>(reinterpret_cast<uint8_t*>(s) + table);
    for (int64_t i = 0; i < n; ++i) {
        s->records[i] = &records[i];
        // The records are copied by value, so changing them does not reach the source room or the
        // loaded data. The extra ones at the end are left for the caller to fill.
        if (from && i < from->count) records[i] = *from->records[i];
    }
    return s;
}

void CRoom::RetireStorage() {
    // A block this room made goes to Room_RetireBlock instead of being freed here, because Assign
    // may have given the same table to another room. A shared table or one in the data file is
    // just let go.
    SRoomStorage* made = m_storageAllocated && m_pStorage && !MemoryInWad(m_pStorage) ? m_pStorage : nullptr;
    m_pStorage = nullptr;
    m_storageAllocated = false;
    if (made) Room_RetireBlock(made);
}

int CRoom::AddInstanceToStorage(int objectIndex, float x, float y) {
    // The copy is made before RetireStorage, which gives up the old table. The new instance takes
    // the last record.
    SRoomStorage* grown = CopyStorage(m_pStorage, 1);
    RetireStorage();
    m_pStorage = grown;
    m_storageAllocated = true;
    SRoomInstanceRecord& r = *grown->records[grown->count - 1];
    // A script's position may be NaN or past the 32-bit range: the most negative integer.
    r.x = DoubleToInt32Trunc(x);
    r.y = DoubleToInt32Trunc(y);
    r.objectIndex = objectIndex;
    r.id = ++room_maxid;
    // No code, not entry 0: that entry holds the first stored instance's code.
    r.creationCode = kNoCodeEntry;
    r.scaleX = r.scaleY = 1.0f;
    r.imageSpeed = 1.0f;
    r.imageIndex = 0;
    // Opaque white: Assign reads the top byte as alpha, 255 / 255 = 1, and the rest as the blend
    // colour.
    r.colour = 0xFFFFFFFFu;
    r.angle = 0;
    r.preCreateCode = kNoCodeEntry;
    // Assign uses a stored creation order in place of the record order, so an instance added to
    // the first room before its creation must be entered in it too.
    if (!g_DoneFirstRoomCreation && isFirstRoom(this)) AddToCreationOrderList(r.id, 0);
    return r.id;
}

void CRoom::ClearStorageInstances() {
    // A table shared with the room this one copies stays with that room.
    RetireStorage();
}

// ---- copying --------------------------------------------------------------------

void CRoom::Assign(CRoom* src, bool clearFirst, bool createInstances) {
    if (clearFirst) Clear();
    if (!src) return;
    ZVStrFree(m_pCaption);
    m_pCaption = src->m_pCaption ? ZVStrDup(src->m_pCaption) : nullptr;
    m_height = src->m_height;
    m_speed = src->m_speed;
    m_width = src->m_width;
    m_persistent = src->m_persistent;
    ZVStrFree(m_pCreationCodeText);
    m_pCreationCodeText = src->m_pCreationCodeText ? ZVStrDup(src->m_pCreationCodeText) : nullptr;
    m_CreationCode = src->m_CreationCode;
    m_physicsWorld = src->m_physicsWorld;
    m_physicsGravityX = src->m_physicsGravityX;
    m_physicsGravityY = src->m_physicsGravityY;
    m_physicsPixToMeters = src->m_physicsPixToMeters;
    m_enableViews = src->m_enableViews;
    m_clearscreen = src->m_clearscreen;
    m_clearDisplayBuffer = src->m_clearDisplayBuffer;
    for (int v = 0; v < 8; ++v) {
        *m_Views[v] = *src->m_Views[v];
        // Each view gets a clone of the camera, so that moving the copy's camera does not move the
        // source's. Without the hook the view has none.
        m_Views[v]->cameraID = g_WorldLayers.cloneCamera ? g_WorldLayers.cloneCamera(src->m_Views[v]->cameraID) : -1;
    }
    if (src->m_pPhysicsWorld && g_WorldPhysics.copyWorld) {
        DeletePhysicsWorld(m_pPhysicsWorld);
        m_pPhysicsWorld = g_WorldPhysics.copyWorld(*src->m_pPhysicsWorld);
    }
    // The layers come before the instances, since the creation loop below looks up each instance's
    // layer in this room.
    if (g_WorldLayers.duplicateRoomLayers) g_WorldLayers.duplicateRoomLayers(this, src);
    // The copied layers keep their effects, so the copy steps them too.
    m_effectLayerIDs = src->m_effectLayerIDs;
    // A room with its own record gets private copies that it can change. Any other room only
    // points at the source's record and table, so those must outlive its use of them.
    if (m_ownsStorage) {
        FreeRecord();
        m_ownsStorage = true;
        m_pRoomRecord = NewPrivateRecord(src->m_pRoomRecord ? RecordWord(src->m_pRoomRecord, 16) : src->m_speed);
        m_pChunkBase = m_pRoomRecord;
        const bool hasList = src->m_pRoomRecord && RecordWord(src->m_pRoomRecord, 48) != 0;
        m_pStorage = hasList && src->m_pStorage ? CopyStorage(src->m_pStorage, 0) : nullptr;
        m_storageAllocated = m_pStorage != nullptr;
    } else {
        // Frees a table this room made and clears m_storageAllocated, so the shared pointer set
        // below is not freed by this room.
        FreeStorage();
        m_pRoomRecord = src->m_pRoomRecord;
        m_pChunkBase = src->m_pChunkBase;
        m_pStorage = src->m_pStorage;
    }
    const bool first = isFirstRoom(src);
    // The stored order counts only for the first room and only until it has been created. In other
    // cases the ids are listed in record order as the instances are made.
    const bool useStoredOrder = src->m_pCreationOrder && !g_DoneFirstRoomCreation && first;
    if (useStoredOrder)
        for (int i = 0; i < src->m_creationOrderCount; ++i)
            AddToCreationOrderList(src->m_pCreationOrder[i], src->m_creationOrderCount);
    if (createInstances && src->m_pRoomRecord && src->m_pStorage) {
        const int64_t n = src->m_pStorage->count;
        for (int64_t k = 0; k < n; ++k) {
            const SRoomInstanceRecord& r = *src->m_pStorage->records[k];
            // Skips records without an object, and instances that were carried over, which would
            // otherwise exist twice under one id.
            if (r.objectIndex < 0 || IsPersistentCarried(r.id)) continue;
            // The id comes from the record and room_maxid does not move, so code that refers to a
            // placed instance by id finds it.
            CInstance* inst = CInstance::Alloc(float(r.x), float(r.y), r.id, r.objectIndex, true);
            inst->i_creationcode = Code_GetEntry(r.creationCode);
            inst->i_precreatecode = Code_GetEntry(r.preCreateCode);
            inst->SetImageScaleX(r.scaleX);
            inst->SetImageScaleY(r.scaleY);
            inst->i_imagespeed = r.imageSpeed;
            inst->i_imageindex = inst->i_sequencepos = inst->i_lastsequencepos = float(r.imageIndex);
            // The colour word holds alpha in its top byte: 0x80FFFFFF gives a white blend and an
            // alpha of 128 / 255, about 0.5.
            inst->i_imageblend = r.colour & 0xFFFFFF;
            inst->i_imagealpha = float(r.colour >> 24) / 255.0f;
            inst->UpdatePlainDrawFlag();
            // A NaN angle in the data keeps the angle 0, as the setter would,
            // without raising a script error out of the room's construction.
            if (!std::isnan(r.angle)) inst->SetImageAngle(r.angle);
            inst->m_InstFlags |= INSTANCE_BBOX_DIRTY;
            Current_Object = inst->i_objectindex;
            if (Collecting()) AddGlobalObject(inst);
            CLayer* layer = g_WorldLayers.layerIdForInstance
                                ? WorldLayers_LayerFromId(this, g_WorldLayers.layerIdForInstance(this, inst->i_id))
                                : nullptr;
            if (layer)
                WorldLayers_AddInstanceToLayer(this, layer, inst);
            else
                WorldLayers_AddInstance(this, inst);
            Append(inst, false);
            CInstance::ms_ID2Instance.Insert(inst->i_id, inst);
            WorldCollision_Insert(inst);
            if (!useStoredOrder) AddToCreationOrderList(inst->i_id, int(n));
            // Last, so that an instance whose shape data is refused is still the room's.
            inst->CreatePhysicsBody(this);
        }
    }
    // Set after useStoredOrder has been worked out, so this copy still follows the stored order
    // and later ones do not.
    if (first) g_DoneFirstRoomCreation = true;
    for (CInstance* s = src->m_pFirstActive; s; s = s->m_pNextActive) {
        // Made with the dummy object as a blank and then filled by Assign; the copy keeps the id
        // of the source's instance.
        CInstance* copy = CInstance::Alloc(0, 0, s->i_id, g_DummyObjectIndex, false);
        copy->Assign(s, true);
        if (Collecting()) AddGlobalObject(copy);
        Append(copy, false);
        CInstance::ms_ID2Instance.Insert(copy->i_id, copy);
    }
    for (CInstance* s = src->m_pFirstDeactive; s; s = s->m_pNextActive) {
        CInstance* copy = CInstance::Alloc(0, 0, s->i_id, g_DummyObjectIndex, false);
        copy->Assign(s, false);
        if (Collecting()) AddGlobalObject(copy);
        Append(copy, true);
        // Append does not set this flag, and DeleteInstance and RemoveDeadInstance need it to
        // unlink the copy from the right list.
        copy->m_InstFlags |= INSTANCE_IN_DEACTIVATED_LIST;
        CInstance::ms_ID2Instance.Insert(copy->i_id, copy);
    }
}

// ---- ids of sequences and effect layers ---------------------------------------------

void CRoom::AddSeqInstance(int id) { m_seqInstances.push_back(id); }

void CRoom::RemoveSeqInstance(int id) {
    for (size_t i = 0; i < m_seqInstances.size(); ++i)
        if (m_seqInstances[i] == id) {
            // The last id fills the gap, so removal does not keep the order. Only the first match
            // goes; a sequence id added twice needs two removals.
            m_seqInstances[i] = m_seqInstances.back();
            m_seqInstances.pop_back();
            return;
        }
}

void CRoom::AddEffectLayerID(int id) {
    // An id is kept once, so a single removal is enough.
    for (int32_t e : m_effectLayerIDs)
        if (e == id) return;
    m_effectLayerIDs.push_back(id);
}

void CRoom::RemoveEffectLayerID(int id) {
    for (size_t i = 0; i < m_effectLayerIDs.size(); ++i)
        if (m_effectLayerIDs[i] == id) {
            m_effectLayerIDs[i] = m_effectLayerIDs.back();
            m_effectLayerIDs.pop_back();
            return;
        }
}

void CRoom::Debug() {
    dbg_csol.Output("Dump active list\n");
    int n = 0;
    // Stops after 1000 instances, so the dump ends even if the links form a loop.
    for (CInstance* i = m_pFirstActive; i && n < 1000; i = i->m_pNextActive, ++n) {
        const char* name = i->m_pObject && i->m_pObject->m_pName ? i->m_pObject->m_pName : "<undefined>";
        dbg_csol.Output("0x%p\t%f\t%s\n", static_cast<void*>(i), double(i->i_depth), name);
    }
}

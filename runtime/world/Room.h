// Rooms: settings, eight views, the active and deactivated instance lists,
// creation order and stored instance records; the running room is Run_Room.
#pragma once

#include <cstdint>
#include <vector>

#include "runtime/world/LayerIdMap.h"

class CInstance;
class CCode;
class DataFileView;
class CLayer;
struct CLayerElementBase;
struct CLayerInstanceElement;
class CPhysicsWorld;
class IBuffer;

// One view of a room.
struct CViewKT {
    CViewKT() { Clear(); }
    void Clear();
    // The saved view record (positions and sizes of the view as whole numbers).
    void Serialise(IBuffer* buffer);
    bool DeSerialise(IBuffer* buffer);
    bool visible;
    float xview, yview, wview, hview;
    int32_t xport, yport, wport, hport;
    float angle;
    int32_t hborder, vborder, hspeed, vspeed;
    int32_t index;  // object to follow
    int32_t reserved = -1;
    int32_t cameraID;
};

// A stored instance record (48 bytes, as in the data file).
struct SRoomInstanceRecord {
    int32_t x, y;
    int32_t objectIndex;
    int32_t id;
    int32_t creationCode;  // a code entry number once loaded
    float scaleX, scaleY;
    float imageSpeed;
    int32_t imageIndex;
    uint32_t colour;  // blend in the low 24 bits, alpha x 255 in the top 8
    float angle;
    int32_t preCreateCode;
};
static_assert(sizeof(SRoomInstanceRecord) == 48, "room instance records are 48 bytes");

// The stored instances of a room that is not running: a count, then pointers
// to the records (into the data file, or private copies after the table).
struct SRoomStorage {
    int64_t count;
    SRoomInstanceRecord* records[1];
};

class CRoom {
public:
    CRoom();
    ~CRoom();
    CRoom(const CRoom&) = delete;
    CRoom& operator=(const CRoom&) = delete;

    void Clear();
    // Fills a template room from its record in the data file; throws
    // DataFileError when the record or its lists lie outside the file.
    bool LoadFromChunk(const DataFileView& file, uint32_t record);
    void CreateWADStorage();

    // New instances with the next id (no events run).
    CInstance* AddInstance(float x, float y, int objectIndex);
    CInstance* AddInstance(float x, float y, int depth, int objectIndex);
    // On the given layer (taking its depth); null, and nothing made, without a layer.
    CInstance* AddInstance(float x, float y, CLayer* layer, int objectIndex);
    // Links an existing instance into the room.
    void AddInstance(CInstance* inst);
    void DeleteInstance(CInstance* inst, bool unroot, bool removeFromLayer, bool checkMembership);
    void RemoveDeadInstance(CInstance* inst);
    // The old name of RemoveDeadInstance.
    void RemoveInstance(CInstance* inst) { RemoveDeadInstance(inst); }
    // Links an instance carried in from another room: view-space UI
    // instances at the end of the list they belong to (the deactivated list
    // keeps the flag that says so), every other at the head of the active
    // list. The room's lists and counts change only through its own methods.
    void LinkCarried(CInstance* inst, bool deactivated, bool atEnd);
    void RemovePersistentInstance(CInstance* inst, bool removeFromLayer);
    void RemoveMarked(bool rollbackStep);
    void UpdateActive();
    void ClearInstances(bool keepUI);
    void ClearDeactiveInstances(bool keepUI);
    void ClearManagedInstances();
    void CleanPersistent();
    void AddToCreationOrderList(int id, int initialCapacity);

    int AddInstanceToStorage(int objectIndex, float x, float y);
    void ClearStorageInstances();

    void Assign(CRoom* source, bool clearFirst, bool createInstances);
    void AddSeqInstance(int id);
    void RemoveSeqInstance(int id);
    void AddEffectLayerID(int id);
    void RemoveEffectLayerID(int id);
    void ClearEffectLayerIDs() { m_effectLayerIDs.clear(); }
    void Debug();
    // The step's layer scroll and element animation (backgrounds, sprites,
    // tilemap animation), for each layer in list order.
    void UpdateLayers();

    // The room's share of the saved game: settings, views, layers and both
    // instance lists. Saving a room that uses physics is an error.
    void Serialise(IBuffer* buffer);
    // Reads a saved room into this new, empty room; false on damage (the room
    // may then hold a part of what was read and is thrown away by the caller).
    // With `link` the instances also enter the id table and their layers.
    // `tilemapMaskSprite`: the layer records' tilemaps carry their
    // collision-mask sprite (CLayerManager::DeSerializeLayer).
    bool DeSerialise(IBuffer* buffer, bool link, bool tilemapMaskSprite = true);
    // Frees the instances of both lists without any event (a room read from a
    // save, or one that a load replaces).
    void DiscardInstances();

    // The record the room was loaded from (or its private record).
    const uint8_t* RecordData() const { return m_pRoomRecord; }
    // A copy made without its own storage points at this room's record and
    // stored-instance table. Gives up the blocks this room made (to be freed
    // with MemoryManager::Free once nothing points at them); the room then
    // frees neither.
    std::vector<void*> ReleaseTables();
    // True when the room points at the block as its record or its stored-instance table.
    bool Uses(const void* block) const { return block && (block == m_pRoomRecord || block == m_pStorage); }

    char* m_pCaption = nullptr;
    int32_t m_speed = 30;
    int32_t m_width = 640;
    int32_t m_height = 480;
    bool m_persistent = false;
    bool m_enableViews = false;
    bool m_clearscreen = false;
    bool m_clearDisplayBuffer = false;
    CViewKT* m_Views[8];
    char* m_pCreationCodeText = nullptr;
    CCode* m_CreationCode = nullptr;
    bool m_physicsWorld = false;
    int32_t m_physicsGravityX = 0;
    int32_t m_physicsGravityY = 0;
    float m_physicsPixToMeters = 0;
    // Active instances (i_next, i_prev links), in order of addition.
    CInstance* m_pFirstActive = nullptr;
    CInstance* m_pLastActive = nullptr;
    int32_t m_activeCount = 0;
    // Deactivated instances, through the same links.
    CInstance* m_pFirstDeactive = nullptr;
    CInstance* m_pLastDeactive = nullptr;
    int32_t m_deactiveCount = 0;
    // Ids in the order their creation runs when the room starts.
    int32_t* m_pCreationOrder = nullptr;
    int32_t m_creationOrderCount = 0;
    int32_t m_creationOrderCapacity = 0;
    uint8_t* m_pRoomRecord = nullptr;
    uint8_t* m_pChunkBase = nullptr;
    CPhysicsWorld* m_pPhysicsWorld = nullptr;
    SRoomStorage* m_pStorage = nullptr;
    char* m_pName = nullptr;
    bool m_ownsStorage = false;
    // The room's layers in depth order (kept by the layer manager).
    CLayer* m_pFirstLayer = nullptr;
    CLayer* m_pLastLayer = nullptr;
    int32_t m_layerCount = 0;
    // Lookups by layer id, element id and instance id, and the element last
    // found by id (built-ins often work on one element several times).
    LayerIdMap<CLayer> m_LayerLookup;
    LayerIdMap<CLayerElementBase> m_ElementLookup;
    LayerIdMap<CLayerInstanceElement> m_InstanceElementLookup;
    CLayerElementBase* m_pLastElementLookedUp = nullptr;
    std::vector<int32_t> m_seqInstances;
    std::vector<int32_t> m_effectLayerIDs;

private:
    // The storage table was made by this room (not shared with the room it copies).
    bool m_storageAllocated = false;
    void FreeStorage();
    // Lets go of the stored-instance table, handing one this room made to
    // the room list's retired blocks: a room assigned from this one, or a
    // running copy of it, may still point at it.
    void RetireStorage();
    void Append(CInstance* inst, bool deactivated);
    void Unlink(CInstance* inst, bool deactivated);
    bool Holds(const CInstance* inst, bool deactivated) const;
    void ClearList(bool deactivated, bool keepUI);
    CInstance* NewInstance(float x, float y, int objectIndex);
    void Place(CInstance* inst, CLayer* layer = nullptr);
    bool GuardManaged(CInstance* inst);
    void FreeRecord();
    SRoomStorage* CopyStorage(const SRoomStorage* from, int extra) const;
};

// The current room (null between rooms) and its index.
extern CRoom* Run_Room;
extern int Current_Room;
// The first room's first creation has run (its stored creation order is used only then).
extern bool g_DoneFirstRoomCreation;
// The highest instance id and tile id handed out.
extern int room_maxid;
extern int room_maxtileid;

// The room's name, or "<undefined>" (the room list).
const char* Room_Name(int index);
// True when the pointer lies within the loaded data file.
bool MemoryInWad(const void* p);
// True when the room was made from the record of the first room of the room order.
bool isFirstRoom(const CRoom* room);

// The persistent instances carried to the next room (persnumb of them, each
// with the name of the layer it was on), kept by the room change.
extern CInstance** persinst;
extern char** persinstlayernames;
extern int persnumb;

// What the world asks of the folders above it: the layers of a room and
// their cameras, the collision trees its instances are kept in, the physics
// world of a room and its instances' bodies, and a room's sequences. The
// world names none of them: each folder's module row hands its hooks in at
// start (its link). A hook left unset means the folder is not in the
// program: a room then has no layers, cameras, trees, physics world or
// sequences, and every query answers as for an empty room.
#pragma once

#include <cstdint>
#include <vector>

class CInstance;
class CLayer;
class CPhysicsWorld;
class CRoom;
class DataFileView;
class IBuffer;
class ZVObjectBase;
struct SBBox;

// The room's layers (runtime/layers).
struct WorldLayerHooks {
    // The layers of a room record in the data file (its layer list at
    // `offset`), and the layers a room ends or is cleaned with.
    void (*buildRoomLayers)(CRoom* room, const DataFileView& file, uint32_t offset) = nullptr;
    void (*cleanRoomLayers)(CRoom* room) = nullptr;
    // A copy of a room takes the source's layers.
    void (*duplicateRoomLayers)(CRoom* room, const CRoom* source) = nullptr;
    // An instance onto the layer its depth picks, onto `layer`, or off its
    // layer; its element follows its activation.
    void (*addInstance)(CRoom* room, CInstance* instance) = nullptr;
    void (*addInstanceToLayer)(CRoom* room, CLayer* layer, CInstance* instance) = nullptr;
    void (*removeInstance)(CRoom* room, CInstance* instance) = nullptr;
    void (*updateInstanceActivation)(CRoom* room, CInstance* instance) = nullptr;
    // The layer of an id or a name (null when the room has none), the id of
    // the layer an instance stood on, and a layer's depth.
    CLayer* (*layerFromId)(const CRoom* room, int layerId) = nullptr;
    CLayer* (*layerNamed)(const CRoom* room, const char* name) = nullptr;
    int (*layerIdForInstance)(const CRoom* room, int instanceId) = nullptr;
    int (*layerDepth)(const CLayer* layer) = nullptr;
    // The saved game: the room's layers (their count, then each but the GUI
    // layers), and one read back (false when the buffer does not hold one).
    void (*serialiseLayers)(CRoom* room, IBuffer* buffer) = nullptr;
    bool (*deserialiseLayer)(CRoom* room, IBuffer* buffer, bool tilemapMaskSprite) = nullptr;
    // Cameras: the camera a view of a room record makes (its 14 words; the
    // camera's id), a copy of a camera (its id, -1 when there is none), a
    // camera a room in the data keeps (room end leaves it), and the cameras
    // made so far counted as permanent.
    int (*cameraFromView)(const int32_t* viewWords) = nullptr;
    int (*cloneCamera)(int cameraId) = nullptr;
    void (*keepCamera)(int cameraId) = nullptr;
    void (*markPermanentCameras)() = nullptr;
};

// The collision trees (runtime/collision).
struct WorldCollisionHooks {
    // An instance into its tree, out of it, marked as moved, or its entry
    // moved from `oldBox` to its current box.
    void (*insert)(CInstance* instance) = nullptr;
    void (*remove)(CInstance* instance) = nullptr;
    void (*markDirty)(CInstance* instance) = nullptr;
    void (*update)(CInstance* instance, const SBBox& oldBox) = nullptr;
    // The trees made again from the running room (with `clearObjectFlags`
    // the objects' on-demand flag cleared first), or deleted.
    void (*rebuild)(bool clearObjectFlags) = nullptr;
    void (*deleteTrees)() = nullptr;
    // The motion rules' tests: whether `self` would be free of solid
    // instances, or of every instance the filter takes, at (x, y); the first
    // instance of the domain and filter at a point.
    bool (*isFree)(ZVObjectBase* self, float x, float y) = nullptr;
    bool (*isEmpty)(ZVObjectBase* self, float x, float y, int filter) = nullptr;
    CInstance* (*instanceAt)(float x, float y, int domain, int filter) = nullptr;
};

// The physics world (runtime/physics).
struct WorldPhysicsHooks {
    // A room's world at its scale (pixels per metre) and the game's speed,
    // with its gravity; a copy for a room copy; its end with the room.
    CPhysicsWorld* (*makeWorld)(float pixelsToMetres, int speed, float gravityX, float gravityY) = nullptr;
    CPhysicsWorld* (*copyWorld)(const CPhysicsWorld& source) = nullptr;
    void (*deleteWorld)(CPhysicsWorld* world) = nullptr;
    // The body of an instance whose object uses physics, in the room's
    // world; an instance's physics object (its body and joints) freed.
    void (*createBody)(CInstance* instance, CRoom* room) = nullptr;
    void (*releaseObject)(void* physicsObject) = nullptr;
};

// Sequences (runtime/sequences).
struct WorldSequenceHooks {
    // The sequences of a room record in the data file (its list at `offset`).
    void (*buildRoomSequences)(CRoom* room, const DataFileView& file, uint32_t offset) = nullptr;
};

void World_SetLayerHooks(const WorldLayerHooks& hooks);
void World_SetCollisionHooks(const WorldCollisionHooks& hooks);
void World_SetPhysicsHooks(const WorldPhysicsHooks& hooks);
void World_SetSequenceHooks(const WorldSequenceHooks& hooks);

extern WorldLayerHooks g_WorldLayers;
extern WorldCollisionHooks g_WorldCollision;
extern WorldPhysicsHooks g_WorldPhysics;
extern WorldSequenceHooks g_WorldSequences;

// Which instances the collision trees take, the world's rule that the trees
// follow: every instance in the trees' flag, not only those whose objects
// take part in collision events (set by the first query for every instance;
// it stays set for the run, and a room's clean clears it); and the instance
// flags that keep an instance out of a rebuild or a lazy fill.
extern bool g_fast_collision_add_all_objects;
extern uint32_t g_CollisionTestFlags;

// The calls the world makes, each doing nothing (or answering as for an
// empty room) while its folder's hooks are unset. The collision calls sit on
// the per-frame paths (every moved instance is marked): an inline test and
// an indirect call each.
inline void WorldCollision_Insert(CInstance* instance) {
    if (g_WorldCollision.insert) g_WorldCollision.insert(instance);
}
inline void WorldCollision_Remove(CInstance* instance) {
    if (g_WorldCollision.remove) g_WorldCollision.remove(instance);
}
inline void WorldCollision_MarkDirty(CInstance* instance) {
    if (g_WorldCollision.markDirty) g_WorldCollision.markDirty(instance);
}
inline void WorldCollision_Update(CInstance* instance, const SBBox& oldBox) {
    if (g_WorldCollision.update) g_WorldCollision.update(instance, oldBox);
}
inline void WorldCollision_Rebuild(bool clearObjectFlags) {
    if (g_WorldCollision.rebuild) g_WorldCollision.rebuild(clearObjectFlags);
}
inline void WorldCollision_DeleteTrees() {
    if (g_WorldCollision.deleteTrees) g_WorldCollision.deleteTrees();
}
inline void WorldLayers_AddInstance(CRoom* room, CInstance* instance) {
    if (g_WorldLayers.addInstance) g_WorldLayers.addInstance(room, instance);
}
inline void WorldLayers_AddInstanceToLayer(CRoom* room, CLayer* layer, CInstance* instance) {
    if (g_WorldLayers.addInstanceToLayer) g_WorldLayers.addInstanceToLayer(room, layer, instance);
}
inline void WorldLayers_RemoveInstance(CRoom* room, CInstance* instance) {
    if (g_WorldLayers.removeInstance) g_WorldLayers.removeInstance(room, instance);
}
inline void WorldLayers_UpdateInstanceActivation(CRoom* room, CInstance* instance) {
    if (g_WorldLayers.updateInstanceActivation) g_WorldLayers.updateInstanceActivation(room, instance);
}
inline CLayer* WorldLayers_LayerFromId(const CRoom* room, int layerId) {
    return g_WorldLayers.layerFromId ? g_WorldLayers.layerFromId(room, layerId) : nullptr;
}

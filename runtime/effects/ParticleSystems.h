// Running particle systems: the table of systems by id, each system a
// container of emitters drawn as one particle element of a room layer, and
// the operations that create, place, move and clear systems and their
// emitters. Ids below PARTICLE_ID_ROOM_MIN are given out by the engine
// (lowest free first, a direct table); ids from it up come from the room
// data and stand in a table kept sorted by id. Systems are carried across
// rooms when persistent (by layer name, else by depth) and destroyed at room
// end otherwise. Stepping and drawing the particles are the simulation's and
// the drawing unit's (particles/Simulation.h, particles/ParticleDraw.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "runtime/effects/particles/ParticleRecords.h"

struct CLayerParticleElement;

inline constexpr int32_t PARTICLE_ID_ROOM_MIN = 0x800000;

// The table of running systems (one, process-wide).
class RParticleSystemManager {
public:
    static constexpr size_t kInitialCapacity = 2;

    // The live system of that id, or null.
    static RParticleSystem* Get(int32_t id);
    // A new record in the lowest free direct slot; null (with a console
    // warning) when the direct table would reach the room range.
    static RParticleSystem* GetNext();
    // A new record with a room id, in id order. An id below the room range is
    // refused (null); an id already present is warned about once per insert
    // and the system already there is returned untouched.
    static RParticleSystem* Insert(int32_t id);
    // The sorted table's record of the id and its position.
    static bool Find(int32_t id, RParticleSystem** record = nullptr, size_t* position = nullptr);
    static void Remove(int32_t id);
    static void RemoveAll();
    // Direct length + sorted count: the slots, not the live systems.
    static int32_t Count();
    // The record at a position of the combined order (direct table, then sorted), or null.
    static RParticleSystem* At(int32_t position);
    static void Resize(size_t capacity);

    static size_t SortedCapacity();
    static size_t SortedCount();
    // How many lookups the last-hit cache has served.
    static uint64_t LastHitCount();
};

int32_t ParticleSystem_Number();
bool ParticleSystem_Exists(int32_t id);
// The live systems; the highest combined position holding one (-1 none) and the slots.
int32_t CountParticleSystems(int32_t* highest, int32_t* slots);

// Creates a system on a new particle element of a layer (-1: of the running
// room at depth 0); id -1 picks a direct id. Its id, or -1 when the layer is
// not in the target room or refuses the element.
int32_t ParticleSystem_Create(int32_t layerID, bool persistent, int32_t id = -1);
// A system drawn by an element already on a layer (the room data's): the
// record and its settings, the element bound to it. Its id, or -1.
int32_t ParticleSystem_PlaceOnElement(CLayerParticleElement* element, bool persistent, int32_t id);
void ParticleSystem_Destroy(int32_t id);
void ParticleSystem_DestroyAll();
// Frees the particles and emitters and resets the settings; with resetLayer
// the system also moves to a new element at depth 0 unless it is on a layer
// of depth 0 already.
void ParticleSystem_Clear(int32_t id, bool resetLayer);
int32_t ParticleSystem_GetLayer(int32_t id);
// Moves the system to a new element on a layer of the running room; a layer
// of another room, or of none, leaves it where it was.
void ParticleSystem_Layer(int32_t id, int32_t layerID);
void ParticleSystem_GlobalSpace(int32_t id, bool on);
void ParticleSystem_DrawOrder(int32_t id, bool oldToNew);
// Stores the depth and queues the move (once per system) for the frame's
// deferred changes.
void ParticleSystem_Depth(int32_t id, float depth);
void ParticleSystem_ChangeDepth(int32_t id);
// Carries out and empties the queued depth changes.
void ParticleSystem_ApplyDepthChanges();
extern std::vector<int32_t> g_ParticleDepthChange;
void ParticleSystem_Color(int32_t id, uint32_t colour, float alpha);
void ParticleSystem_Position(int32_t id, float x, float y);
void ParticleSystem_Angle(int32_t id, float angle);
void ParticleSystem_AutomaticUpdate(int32_t id, bool on);
void ParticleSystem_AutomaticDraw(int32_t id, bool on);
void ParticleSystem_SetMatrix(int32_t id, const float* matrix);

// Room start: every system without an element goes back on a layer of the
// name it had (made at its depth when missing), else at its depth.
void ParticleSystem_AddAllToLayers();
// Room start as the frame loop runs it: the systems back on layers, then the
// ready-made effects' particles cleared.
void ParticleSystem_RoomStart();
// Room end: non-persistent systems are destroyed (an element of the room's
// own layers stays with the room), the others leave their layers.
void ParticleSystem_RemoveAllFromLayers();

// Emitters. An emitter id names a slot below the system's emitter count.
extern int32_t activeParticleEmitters;
int32_t ParticleSystem_Emitter_Create(int32_t ps);
void ParticleSystem_Emitter_Clear(int32_t ps, int32_t em);
void ClearSEmitter(SEmitter* emitter);
void ParticleSystem_Emitter_Destroy(int32_t ps, int32_t em);
void ParticleSystem_Emitter_DestroyAll(int32_t ps);
bool ParticleSystem_Emitter_Exists(int32_t ps, int32_t em);
void ParticleSystem_Emitter_Enable(int32_t ps, int32_t em, bool on);
void ParticleSystem_Emitter_Region(int32_t ps, int32_t em, float xmin, float xmax, float ymin, float ymax,
                                   int32_t shape, int32_t distribution);
void ParticleSystem_Emitter_Relative(int32_t ps, int32_t em, bool on);
// Emits now when the emitter is live and enabled; its own type and number stay.
void ParticleSystem_Emitter_Burst(int32_t ps, int32_t em, int32_t type, float number);
// The type and number emitted every interval; false (and a console line)
// when the system or the emitter slot does not exist.
bool ParticleSystem_Emitter_Stream(int32_t ps, int32_t em, int32_t type, float number);
void ParticleSystem_Emitter_Delay(int32_t ps, int32_t em, float min, float max, int32_t unit);
void ParticleSystem_Emitter_Interval(int32_t ps, int32_t em, float min, float max, int32_t unit);
void EmitterRandomizeDelay(SEmitter* emitter);
void EmitterRandomizeInterval(SEmitter* emitter);
// A time drawn from a range (the smaller bound first) in a unit: whole steps
// below the range's width, or any real time below it in seconds.
double DrawEmitterTime(double min, double max, int32_t unit);

// The system's transform from its origin, position, angle and layer element.
void ParticleSystem_UpdateMatrix(int32_t id);
// One step of a system: its transform, then for every enabled emitter the
// life, motion and shape passes and its delay and interval, bursting when
// they run out (the simulation's unit).
void ParticleSystem_Update(int32_t id);
// Draws the system's particles blended with the colour (red lowest) and
// alpha, under the current world matrix (the drawing unit).
void ParticleSystem_Draw(int32_t id, uint32_t colour, float alpha);
// The layer walk's form: the system's own matrix as the world matrix, when
// it exists and draws itself.
void ParticleSystem_DrawOnLayer(int32_t id, uint32_t colour, float alpha);

// The element's system from its asset, when no live system has its id.
void ParticleSystem_MakeForElement(int32_t layerID, CLayerParticleElement* element);

// Connects layers and sequences to the particle systems.
void Particles_Link();
// Module start: the type table and every system emptied.
void INITIALIZE_Particle_Main();
// Module end: systems, types, assets and textures freed.
void FINALIZE_Particle_Main();

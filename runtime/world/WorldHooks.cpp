// The hooks the folders above the world hand it at start.
#include "runtime/world/WorldHooks.h"

#include "runtime/world/Instance.h"

// Storage for the four hook tables and the collision trees' shared settings; the header's inline
// wrappers test these tables on each call.
WorldLayerHooks g_WorldLayers;
WorldCollisionHooks g_WorldCollision;
WorldPhysicsHooks g_WorldPhysics;
WorldSequenceHooks g_WorldSequences;

bool g_fast_collision_add_all_objects = false;
// INSTANCE_IN_TREE is among them so that an instance already held is not taken twice.
uint32_t g_CollisionTestFlags = INSTANCE_REMOVED | INSTANCE_DEACTIVATED | INSTANCE_IN_TREE | INSTANCE_MARKED;

// Each setter copies the whole table, so a hook left null in `hooks` also clears one set earlier.
void World_SetLayerHooks(const WorldLayerHooks& hooks) { g_WorldLayers = hooks; }
void World_SetCollisionHooks(const WorldCollisionHooks& hooks) { g_WorldCollision = hooks; }
void World_SetPhysicsHooks(const WorldPhysicsHooks& hooks) { g_WorldPhysics = hooks; }
void World_SetSequenceHooks(const WorldSequenceHooks& hooks) { g_WorldSequences = hooks; }

// Collision tree membership: which instances the three collision domains
// (room space, view-space UI, GUI-space UI) hold, and their rebuilds.
#pragma once

#include <cstdint>

class CInstance;

// Every instance with an object in the in-trees flag enters the trees, not
// only those whose objects take part in collision events.
extern bool g_fast_collision_add_all_objects;

// The domain of an instance: 0 room space, 1 view-space UI layers, 2 GUI-space UI layers.
int GetCollisionDomain(const CInstance* inst);
// Puts the instance into its domain's tree when the membership rule allows (0x8000).
void CollisionInsert(CInstance* inst);
// Takes the instance out of its tree and clears 0x8000.
void CollisionRemove(CInstance* inst);
// Marks the instance's box out of date; it is re-entered at the next update.
void CollisionMarkDirty(CInstance* inst);
// Re-enters the dirty instances.
void CollisionUpdate();
// Replaces the three trees by empty ones and re-enters the running room's
// active instances; with `clearObjectFlags` the objects' inherited flag 0x20 is cleared first.
void RebuildTree(bool clearObjectFlags);
// Deletes the three trees (an insertion or removal makes a tree anew).
void DeleteCollisionTrees();

// Statistics of the trees, for the debug overlay and tests.
int CollisionTree_Count(int domain);
bool CollisionTree_Contains(const CInstance* inst);
int64_t CollisionTree_RebuildCount();
int64_t CollisionTree_DeleteCount();

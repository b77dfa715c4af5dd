// The collision trees: one R-tree of instance boxes per collision domain
// (room space, view-space UI, GUI-space UI), and the dirty and test lists
// that record which instances moved or must be tested since the last pass.
#pragma once

#include <cstdint>
#include <vector>

#include "runtime/collision/RTree.h"
#include "runtime/world/WorldHooks.h"

class CInstance;
class ZVObjectBase;
struct SBBox;

enum class CollisionDomain : int {
    ROOM = 0,
    VIEW_UI = 1,
    GUI_UI = 2,
    MAX = 2,
};

using CollisionRTree = RTree<CInstance*>;

// Which instances the trees take (g_fast_collision_add_all_objects and
// g_CollisionTestFlags) is the world's rule, which the world keeps
// (runtime/world/WorldHooks.h): its instances read it as they change.

// The domain of an instance: 2 GUI-space UI, 1 view-space UI, else 0.
int GetCollisionDomain(const CInstance* inst);
// The domain's tree, made on first use (domain 0 to 2).
CollisionRTree* GetCollisionTreeForDomain(int domain);
// The entry rectangle of a box: each pair of edges put in order.
RTreeRect CollisionEntryRect(const SBBox& box);

// Puts a moved or reshaped instance that takes part in collisions at the head
// of the dirty list, and at the head of the test list when its object has
// collision events.
void CollisionMarkDirty(CInstance* inst);
void CollisionMarkTest(CInstance* inst);
// Moves the instance's entry from the old box to its current one, or enters
// it, when the membership rule allows and its tree is not in a search.
void CollisionUpdate(CInstance* inst, const SBBox& oldBox);
// Computes the box with the tree update, then marks the instance for testing.
void CollisionInsert(CInstance* inst);
// Takes the instance's entry out of its tree and the instance off both lists.
void CollisionRemove(CInstance* inst);
// Recomputes the box of every dirty instance (moving its entry), then empties the dirty list.
void UpdateTree();
// Replaces the three trees by empty ones and enters the running room's
// active instances; with `clearObjectFlags` the objects' on-demand flag 0x20 is cleared first.
void RebuildTree(bool clearObjectFlags);
// Replaces the three trees by empty ones and empties both lists.
void CleanCollisions();
// Deletes the three trees (the next use makes a tree anew).
void DeleteCollisionTrees();
// The domain of the instance; for anything else (a struct, or none) the
// domain of the running code's self when that is an instance, else 0.
int GetCollisionDomainForContext(ZVObjectBase* obj);
// Domain 3 matches every domain; otherwise the domain as above.
bool OnCollisionDomain(ZVObjectBase* obj, int domain);
// Whether the instance waits to leave its tree: never, entries leave at once.
bool CollisionIsRemoved(CInstance* inst);

// The lists from their heads (the most recently marked first).
std::vector<CInstance*> CollisionDirtyList();
std::vector<CInstance*> CollisionTestList();
void CollisionClearTestList();

// Statistics of the trees, for the debug overlay and tests.
int CollisionTree_Count(int domain);
bool CollisionTree_Contains(const CInstance* inst);
int64_t CollisionTree_RebuildCount();
int64_t CollisionTree_DeleteCount();

// Collision tree membership. The domains keep their members in sets: the
// spatial search structure is built over these sets by the collision queries.
#include "runtime/collision/CollisionTree.h"

#include <memory>
#include <unordered_set>
#include <vector>

#include "runtime/core/code/VariableAccess.h"
#include "runtime/world/Instance.h"
#include "runtime/world/Object.h"
#include "runtime/world/Room.h"

bool g_fast_collision_add_all_objects = false;

namespace {

using Tree = std::unordered_set<CInstance*>;
std::unique_ptr<Tree> g_trees[3];
std::vector<CInstance*> g_dirty;
int64_t g_rebuilds = 0;
int64_t g_deletes = 0;

Tree& TreeOf(int domain) {
    if (!g_trees[domain]) g_trees[domain] = std::make_unique<Tree>();
    return *g_trees[domain];
}

bool MayEnter(const CInstance* inst) {
    const CObjectKT* obj = inst->m_pObject;
    if (!obj || (obj->m_Flags & OBJECT_IN_TREES) == 0) return false;
    if (g_enableManagedObjects && (inst->m_InstFlags & INSTANCE_MANAGED)) return false;
    return g_fast_collision_add_all_objects || (obj->m_Flags & (OBJECT_COLLISION | OBJECT_PARENT_COLLISION)) ||
           (inst->m_InstFlags & INSTANCE_SOLID);
}

void Enter(CInstance* inst) {
    inst->m_InstFlags &= ~INSTANCE_BBOX_DIRTY;
    if (!MayEnter(inst)) return;
    TreeOf(GetCollisionDomain(inst)).insert(inst);
    inst->m_InstFlags |= INSTANCE_IN_TREE;
}

}  // namespace

int GetCollisionDomain(const CInstance* inst) {
    if (inst->m_InstFlags & INSTANCE_UI_VIEW) return 1;
    if (inst->m_InstFlags & INSTANCE_UI_GUI) return 2;
    return 0;
}

void CollisionInsert(CInstance* inst) {
    if (inst) Enter(inst);
}

void CollisionRemove(CInstance* inst) {
    if (!inst) return;
    // The instance may have changed domain since it entered: look in all three.
    for (auto& t : g_trees)
        if (t) t->erase(inst);
    inst->m_InstFlags &= ~INSTANCE_IN_TREE;
    for (size_t i = 0; i < g_dirty.size(); ++i)
        if (g_dirty[i] == inst) {
            g_dirty[i] = g_dirty.back();
            g_dirty.pop_back();
            break;
        }
}

void CollisionMarkDirty(CInstance* inst) {
    if (!inst || !inst->m_pObject) return;
    const bool takesPart = (inst->m_pObject->m_Flags & (OBJECT_COLLISION | OBJECT_PARENT_COLLISION)) ||
                           (inst->m_InstFlags & INSTANCE_SOLID);
    if (!takesPart) return;
    for (CInstance* d : g_dirty)
        if (d == inst) return;
    g_dirty.push_back(inst);
}

void CollisionUpdate() {
    std::vector<CInstance*> dirty;
    dirty.swap(g_dirty);
    for (CInstance* inst : dirty)
        if ((inst->m_InstFlags & INSTANCE_SKIP_MASK) == 0) Enter(inst);
}

void RebuildTree(bool clearObjectFlags) {
    ++g_rebuilds;
    for (auto& t : g_trees) t = std::make_unique<Tree>();
    g_dirty.clear();
    if (!Run_Room) return;
    if (clearObjectFlags) Object_ForEach([](CObjectKT* o) { o->m_Flags &= ~OBJECT_PARENT_COLLISION; });
    for (CInstance* i = Run_Room->m_pFirstActive; i; i = i->m_pNextActive) {
        i->m_InstFlags &= ~INSTANCE_IN_TREE;
        i->m_InstFlags |= INSTANCE_BBOX_DIRTY;
        if (i->m_pObject && (i->m_pObject->m_Flags & OBJECT_IN_TREES)) Enter(i);
    }
    for (CInstance* i = Run_Room->m_pFirstDeactive; i; i = i->m_pNextActive) i->m_InstFlags &= ~INSTANCE_IN_TREE;
}

void DeleteCollisionTrees() {
    ++g_deletes;
    for (auto& t : g_trees) t.reset();
}

int CollisionTree_Count(int domain) {
    return domain >= 0 && domain < 3 && g_trees[domain] ? static_cast<int>(g_trees[domain]->size()) : 0;
}

bool CollisionTree_Contains(const CInstance* inst) {
    for (auto& t : g_trees)
        if (t && t->count(const_cast<CInstance*>(inst))) return true;
    return false;
}

int64_t CollisionTree_RebuildCount() { return g_rebuilds; }
int64_t CollisionTree_DeleteCount() { return g_deletes; }

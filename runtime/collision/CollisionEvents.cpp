// The collision pass of a step.
#include "runtime/collision/CollisionEvents.h"

#include <utility>

#include "runtime/collision/CollisionTree.h"
#include "runtime/core/code/VariableAccess.h"
#include "runtime/world/CollisionShapes.h"
#include "runtime/world/Dispatch.h"
#include "runtime/world/Event.h"
#include "runtime/world/Instance.h"
#include "runtime/world/Object.h"
#include "runtime/world/SpriteCollision.h"

int64_t g_callbacks = 0;
int64_t g_collisions = 0;

namespace {

std::vector<SCollision> g_collisionResults;
int32_t g_collisionPass = 0;

// Whether the object (or an ancestor) has a collision event for the other object.
bool HasCollisionEvent(const CInstance* inst, int otherObject) {
    if (!inst->m_pObject) return false;
    return inst->m_pObject->GetEventRecursive(EVENT_COLLISION, otherObject) != nullptr;
}

bool SearchCallback(CInstance* found, void* context) { return collisionResult(found, context); }

void MoveBack(CInstance* inst) {
    inst->SetPosition(inst->i_xprevious, inst->i_yprevious);
    if (inst->i_pathdata) inst->i_pathdata->path_position = inst->i_pathdata->path_positionprevious;
}

// A tester whose shape changes without moving (a precise mask with several
// frames) is tested again next step.
bool ShapeAnimates(const CInstance* inst) {
    if (!(inst->m_InstFlags & INSTANCE_PRECISE)) return false;
    SSpriteShape shape;
    return Sprite_Shape(inst->CollisionSpriteIndex(), &shape) && shape.frames > 1;
}

}  // namespace

int32_t CollisionPassCount() { return g_collisionPass; }
const std::vector<SCollision>& CollisionResults() { return g_collisionResults; }

bool collisionResult(CInstance* found, void* context) {
    auto* tester = static_cast<CInstance*>(context);
    ++g_callbacks;
    if (found == tester) return true;
    // A partner that searched earlier in this pass already found the pair.
    if (found->i_collisionpass == g_collisionPass) return true;
    if (!HasCollisionEvent(tester, found->i_objectindex) && !HasCollisionEvent(found, tester->i_objectindex))
        return true;
    g_collisionResults.push_back({tester, found});
    return true;
}

namespace {

// The events of a pair known to touch: the pair is searched again next step,
// a solid pair moves back, then both sides' events run.
void RunPairEvents(CInstance* t, CInstance* e) {
    CollisionMarkTest(e);
    const bool solid = ((t->m_InstFlags | e->m_InstFlags) & INSTANCE_SOLID) != 0;
    if (solid) {
        MoveBack(t);
        MoveBack(e);
    }
    Perform_Event(t, e, EVENT_COLLISION, e->i_objectindex);
    Perform_Event(e, t, EVENT_COLLISION, t->i_objectindex);
}

std::vector<CInstance*> OwnLiveInstances(const CObjectKT* obj) {
    std::vector<CInstance*> list;
    for (SInstanceListNode* n = obj->m_OwnInstances.m_pFirst; n; n = n->m_pNext)
        if (n->m_pInstance) list.push_back(n->m_pInstance);
    return list;
}

// Rollback-managed objects stay out of the trees: their pairs are tested
// directly, instance by instance of each object's own list. The object pairs
// are taken in index order, not in the order of the hashed pair set: every
// peer of a rollback game must run the same events in the same order, and a
// hash set's order is no promise. The pairs are those of the set (a
// collision event of either object for the other, inherited or expanded).
// These pairs do not count in g_collisions, which counts the tree pass's.
void ManagedPass() {
    for (int ia = 0; ia < g_ObjectNumber; ++ia) {
        CObjectKT* a = Object_Data(ia);
        if (!a || !(a->m_Flags & OBJECT_COLLISION)) continue;
        for (int ib = ia; ib < g_ObjectNumber; ++ib) {
            CObjectKT* b = Object_Data(ib);
            if (!b || !(b->m_Flags & OBJECT_COLLISION)) continue;
            if (!((a->m_Flags | b->m_Flags) & OBJECT_MANAGED)) continue;
            if (!a->HasEventRecursive(EVENT_COLLISION, ib) && !b->HasEventRecursive(EVENT_COLLISION, ia)) continue;
            // Events may add or remove instances: the lists are read first.
            const std::vector<CInstance*> as = OwnLiveInstances(a);
            const std::vector<CInstance*> bs = OwnLiveInstances(b);
            for (CInstance* x : as) {
                for (CInstance* y : bs) {
                    if (x == y) continue;
                    if ((x->m_InstFlags | y->m_InstFlags) & INSTANCE_SKIP_MASK) continue;
                    if (x->Collision_Instance(y, true)) RunPairEvents(x, y);
                }
            }
        }
    }
}

}  // namespace

void processCollision(const SCollision& pair) {
    CInstance* t = pair.tester;
    CInstance* e = pair.found;
    if (!t->Collision_Instance(e, false)) return;
    if ((t->m_InstFlags | e->m_InstFlags) & INSTANCE_DEACTIVATED) return;
    ++g_collisions;
    RunPairEvents(t, e);
    if (g_Collision_Compatibility_Mode && ((t->m_InstFlags | e->m_InstFlags) & INSTANCE_SOLID)) {
        t->Adapt_Path();
        e->Adapt_Path();
        t->SetPosition(t->i_x + t->i_hspeed, t->i_y + t->i_vspeed);
        e->SetPosition(e->i_x + e->i_hspeed, e->i_y + e->i_vspeed);
        if (t->Collision_Instance(e, false)) {
            MoveBack(t);
            MoveBack(e);
        }
    }
}

void HandleCollision() {
    g_collisionResults.clear();
    std::vector<CInstance*> keep;
    UpdateTree();

    // The list is read from its head, as the most recently marked test first.
    const std::vector<CInstance*> testers = CollisionTestList();
    for (CInstance* t : testers) {
        if (t->m_InstFlags & INSTANCE_SKIP_MASK) continue;
        CollisionRTree* tree = GetCollisionTreeForDomain(GetCollisionDomain(t));
        const RTreeRect rect = CollisionEntryRect(t->i_bbox);
        int count = 0;
        tree->m_locked = true;
        tree->Search(tree->m_root, &rect, count, SearchCallback, t);
        tree->m_locked = false;
        if (ShapeAnimates(t)) keep.push_back(t);
        t->i_collisionpass = g_collisionPass;
    }
    ++g_collisionPass;
    g_callbacks = 0;
    g_collisions = 0;

    CollisionClearTestList();
    // The keep list holds its latest member at its head; each moves to the
    // head of the test list in turn.
    for (auto it = keep.rbegin(); it != keep.rend(); ++it) CollisionMarkTest(*it);

    // Events may create instances and find new pairs; the list is walked by index.
    for (size_t i = 0; i < g_collisionResults.size(); ++i) processCollision(g_collisionResults[i]);

    if (g_enableManagedObjects) ManagedPass();
}

// The collision trees of the three domains and the dirty and test lists.
#include "runtime/collision/CollisionTree.h"

#include <algorithm>
#include <cmath>

#include "runtime/core/code/VMExec.h"
#include "runtime/core/code/VariableAccess.h"
#include "runtime/world/Instance.h"
#include "runtime/world/Object.h"
#include "runtime/world/Room.h"

namespace {

constexpr int kDomains = 3;
constexpr int kNodesPerBlock = 1024;

// Null until a domain is first used, and null again after DeleteCollisionTrees, so code that reads
// this array directly must test each pointer.
CollisionRTree* g_collision_trees[kDomains] = {};
int64_t g_rebuilds = 0;
int64_t g_deletes = 0;

// Intrusive lists with a head sentinel (circular; a member's m_list names its head).
struct ListHead {
    // An empty list is the sentinel linked to itself, so linking and unlinking never meet a null
    // neighbour.
    SCollisionLink link;
    ListHead() { link.m_next = link.m_prev = &link; }
};
ListHead s_dirty_list;
ListHead s_test_list;

// m_list is the membership mark: null means the link is in no list and the call does nothing, so
// unlinking twice is harmless.
void ListUnlink(SCollisionLink& l) {
    if (!l.m_list) return;
    l.m_prev->m_next = l.m_next;
    l.m_next->m_prev = l.m_prev;
    l.m_next = l.m_prev = nullptr;
    l.m_list = nullptr;
}

// Unlinking first means an instance is in a list at most once. Marking it again moves it to the
// head: with A, B queued, pushing B gives B, A.
void ListPushFront(ListHead& head, SCollisionLink& l, CInstance* owner) {
    ListUnlink(l);
    l.m_owner = owner;
    l.m_prev = &head.link;
    l.m_next = head.link.m_next;
    head.link.m_next->m_prev = &l;
    head.link.m_next = &l;
    l.m_list = &head;
}

// Each link is reset as well as the head, because ListUnlink trusts m_list. A link left marked
// would later write through neighbours that are no longer in the list.
void ListEmpty(ListHead& head) {
    for (SCollisionLink* p = head.link.m_next; p != &head.link;) {
        SCollisionLink* next = p->m_next;
        p->m_next = p->m_prev = nullptr;
        p->m_list = nullptr;
        p = next;
    }
    head.link.m_next = head.link.m_prev = &head.link;
}

std::vector<CInstance*> ListContents(const ListHead& head) {
    std::vector<CInstance*> out;
    for (const SCollisionLink* p = head.link.m_next; p != &head.link; p = p->m_next) out.push_back(p->m_owner);
    return out;
}

// Reads m_pObject without a test, so callers check it first. A solid instance takes part even when
// its object has neither flag.
bool TakesPart(const CInstance* inst) {
    return (inst->m_pObject->m_Flags & (OBJECT_COLLISION | OBJECT_PARENT_COLLISION)) ||
           (inst->m_InstFlags & INSTANCE_SOLID);
}

// The membership rule of the trees.
bool MayEnter(const CInstance* inst) {
    // OBJECT_IN_TREES is required in every case. g_fast_collision_add_all_objects only waives the
    // TakesPart test.
    const CObjectKT* obj = inst->m_pObject;
    if (!obj || (obj->m_Flags & OBJECT_IN_TREES) == 0) return false;
    if (g_enableManagedObjects && (inst->m_InstFlags & INSTANCE_MANAGED)) return false;
    return g_fast_collision_add_all_objects || TakesPart(inst);
}

bool Finite(const SBBox& b) {
    return std::isfinite(b.left) && std::isfinite(b.top) && std::isfinite(b.right) && std::isfinite(b.bottom);
}

// Removes the instance's entry from a tree: under the rectangle, else under
// the cover of the root. False when it was not there.
bool RemoveFrom(CollisionRTree* tree, CInstance* inst, const RTreeRect& rect) {
    if (!tree || tree->m_root->m_count == 0) return false;
    // RemoveRect answers true when it did not find the entry, hence the negations here and below.
    if (!tree->RemoveRect(&rect, inst, &tree->m_root)) return true;
    if (tree->m_root->m_count == 0) return false;
    // The cover of the root overlaps every entry, so this second try finds the instance by its
    // pointer even when the rectangle it was stored under is no longer known. It costs a walk of
    // the tree, so it comes second.
    const RTreeRect cover = CollisionRTree::NodeCover(tree->m_root);
    return !tree->RemoveRect(&cover, inst, &tree->m_root);
}

// The entry is looked for in the instance's own domain first; an instance
// that changed domain since it entered is found in the tree it entered, so
// that no tree keeps a pointer to an instance that is freed later.
void RemoveEntry(CInstance* inst, const SBBox& box) {
    const int own = GetCollisionDomain(inst);
    if (RemoveFrom(GetCollisionTreeForDomain(own), inst, CollisionEntryRect(box))) return;
    for (int d = 0; d < kDomains; ++d)
        if (d != own && g_collision_trees[d] && !g_collision_trees[d]->m_locked) {
            const CollisionRTree* tree = g_collision_trees[d];
            // An empty root has no branches to take a cover from.
            if (tree->m_root->m_count == 0) continue;
            if (RemoveFrom(g_collision_trees[d], inst, CollisionRTree::NodeCover(tree->m_root))) return;
        }
}

void ReplaceTrees() {
    for (CollisionRTree*& tree : g_collision_trees) {
        // Only the trees go, not the instances they point to. INSTANCE_IN_TREE is not touched
        // here; RebuildTree clears it for the room's instances.
        delete tree;
        tree = new CollisionRTree(kNodesPerBlock);
    }
}

}  // namespace

int GetCollisionDomain(const CInstance* inst) {
    // GUI is tested first, so an instance with both flags belongs to domain 2.
    if (inst->m_InstFlags & INSTANCE_UI_GUI) return 2;
    if (inst->m_InstFlags & INSTANCE_UI_VIEW) return 1;
    return 0;
}

CollisionRTree* GetCollisionTreeForDomain(int domain) {
    if (!((int)(domain) >= 0)) ZVAssertFailed("(int)(domain) >= 0", __FILE__, __LINE__);
    if (!((int)(domain) <= (int)(CollisionDomain::MAX)))
        ZVAssertFailed("(int)(domain) <= (int)(CollisionDomain::MAX)", __FILE__, __LINE__);
    // Keeps the index inside the array should the assertion return: -1 becomes 0 and 5 becomes 2.
    domain = std::clamp(domain, 0, kDomains - 1);
    if (!g_collision_trees[domain]) g_collision_trees[domain] = new CollisionRTree(kNodesPerBlock);
    return g_collision_trees[domain];
}

RTreeRect CollisionEntryRect(const SBBox& b) {
    // A box with left 40 and right 10 is entered as 10 to 40, since the tree compares minimum with
    // maximum edges.
    return RTreeRect{{std::min(b.left, b.right), std::min(b.top, b.bottom)},
                     {std::max(b.left, b.right), std::max(b.top, b.bottom)}};
}

void CollisionMarkDirty(CInstance* inst) {
    if (!inst || !inst->m_pObject || !TakesPart(inst)) return;
    ListPushFront(s_dirty_list, inst->i_dirtylink, inst);
    // The test list is narrower than the dirty list: a solid instance whose object lacks
    // OBJECT_COLLISION is recomputed by UpdateTree but not listed for testing.
    if (inst->m_pObject->m_Flags & OBJECT_COLLISION) ListPushFront(s_test_list, inst->i_testlink, inst);
}

void CollisionMarkTest(CInstance* inst) {
    if (inst && inst->m_pObject && (inst->m_pObject->m_Flags & OBJECT_COLLISION))
        ListPushFront(s_test_list, inst->i_testlink, inst);
}

void CollisionUpdate(CInstance* inst, const SBBox& oldBox) {
    // An instance with INSTANCE_SKIP_MASK is not entered anew, but one that already has an entry
    // goes on so that the entry can follow its box.
    if (!(inst->m_InstFlags & INSTANCE_IN_TREE) && (inst->m_InstFlags & INSTANCE_SKIP_MASK)) return;
    if (!inst->m_pObject) return;
    CollisionRTree* tree = GetCollisionTreeForDomain(GetCollisionDomain(inst));
    // Inserting or removing would change nodes under a running search. Entry and flag stay as they
    // are.
    if (tree->m_locked) return;
    if (!MayEnter(inst)) return;
    // A box with a non-finite edge has no area to index: the old entry stays.
    if (!Finite(inst->i_bbox)) return;
    // The old entry must go before the new one is inserted, or the tree would hold the instance
    // twice. oldBox is the rectangle tried first.
    if (inst->m_InstFlags & INSTANCE_IN_TREE) RemoveEntry(inst, oldBox);
    CollisionRTree::Branch branch;
    branch.m_rect = CollisionEntryRect(inst->i_bbox);
    // A leaf branch carries data and no child; the 0 passed to InsertRect is the leaf level.
    branch.m_child = nullptr;
    branch.m_data = inst;
    tree->InsertRect(branch, &tree->m_root, 0);
    inst->m_InstFlags |= INSTANCE_IN_TREE;
}

void CollisionInsert(CInstance* inst) {
    if (!inst) return;
    inst->Compute_BoundingBox(true);
    CollisionMarkTest(inst);
}

void CollisionRemove(CInstance* inst) {
    if (!inst) return;
    if (inst->m_InstFlags & INSTANCE_IN_TREE) RemoveEntry(inst, inst->i_bbox);
    inst->m_InstFlags &= ~INSTANCE_IN_TREE;
    // Both links are taken out so that neither list keeps a pointer to the instance.
    ListUnlink(inst->i_dirtylink);
    ListUnlink(inst->i_testlink);
}

void UpdateTree() {
    // Each instance leaves the list before its box is computed, so an error
    // raised by the computation leaves the list sound.
    while (s_dirty_list.link.m_next != &s_dirty_list.link) {
        // The head is read anew each turn, so an instance marked dirty during a computation is
        // handled in the same pass.
        SCollisionLink* link = s_dirty_list.link.m_next;
        CInstance* inst = link->m_owner;
        ListUnlink(*link);
        if ((inst->m_InstFlags & INSTANCE_SKIP_MASK) == 0) inst->Compute_BoundingBox(true);
    }
    ListEmpty(s_dirty_list);
}

void RebuildTree(bool clearObjectFlags) {
    ++g_rebuilds;
    ReplaceTrees();
    // Without a running room the trees simply stay empty.
    if (!Run_Room) return;
    // Afterwards, instances whose object had only this flag no longer pass TakesPart unless they
    // are solid.
    if (clearObjectFlags) Object_ForEach([](CObjectKT* o) { o->m_Flags &= ~OBJECT_PARENT_COLLISION; });
    for (CInstance* i = Run_Room->m_pFirstActive; i; i = i->m_pNextActive) {
        // The new trees hold nothing, so the flag must go before the box is computed, or
        // CollisionUpdate would look for an entry to remove.
        i->m_InstFlags &= ~INSTANCE_IN_TREE;
        i->m_InstFlags |= INSTANCE_BBOX_DIRTY;
        CollisionMarkDirty(i);
        if ((i->m_InstFlags & g_CollisionTestFlags) == 0 && i->m_pObject && (i->m_pObject->m_Flags & OBJECT_IN_TREES))
            i->Compute_BoundingBox(true);
    }
    // Deactivated instances lost their entries with the old trees too, but they are not entered
    // again.
    for (CInstance* i = Run_Room->m_pFirstDeactive; i; i = i->m_pNextActive) i->m_InstFlags &= ~INSTANCE_IN_TREE;
}

void CleanCollisions() {
    ReplaceTrees();
    ListEmpty(s_dirty_list);
    ListEmpty(s_test_list);
}

void DeleteCollisionTrees() {
    ++g_deletes;
    for (CollisionRTree*& tree : g_collision_trees) {
        delete tree;
        tree = nullptr;
    }
}

int GetCollisionDomainForContext(ZVObjectBase* obj) {
    // Not an instance (a struct, or none): the self of the running code decides.
    if (!obj || obj->m_kind != OBJECT_KIND_INSTANCE) obj = g_pCurrentExec ? g_pCurrentExec->pSelf : nullptr;
    if (obj && obj->m_kind == OBJECT_KIND_INSTANCE) return GetCollisionDomain(static_cast<CInstance*>(obj));
    return 0;
}

bool OnCollisionDomain(ZVObjectBase* obj, int domain) {
    if (domain == 3) return true;
    return GetCollisionDomainForContext(obj) == domain;
}

bool CollisionIsRemoved(CInstance*) { return false; }

std::vector<CInstance*> CollisionDirtyList() { return ListContents(s_dirty_list); }
std::vector<CInstance*> CollisionTestList() { return ListContents(s_test_list); }
void CollisionClearTestList() { ListEmpty(s_test_list); }

int CollisionTree_Count(int domain) {
    // Unlike GetCollisionTreeForDomain, this makes no tree: a bad domain or a missing tree counts
    // as 0.
    return domain >= 0 && domain < kDomains && g_collision_trees[domain] ? g_collision_trees[domain]->Count() : 0;
}

bool CollisionTree_Contains(const CInstance* inst) {
    // Looks in all three trees and ignores INSTANCE_IN_TREE, so the answer reflects the trees
    // themselves even after a change of domain.
    for (CollisionRTree* tree : g_collision_trees) {
        if (!tree || tree->m_root->m_count == 0) continue;
        const RTreeRect cover = CollisionRTree::NodeCover(tree->m_root);
        // The callback captures nothing, so the wanted instance and the result travel through the
        // context pointer.
        struct Probe {
            const CInstance* wanted;
            bool found;
        } probe{inst, false};
        int count = 0;
        tree->Search(
            tree->m_root, &cover, count,
            [](CInstance* candidate, void* context) {
                auto* p = static_cast<Probe*>(context);
                if (candidate != p->wanted) return true;
                p->found = true;
                // Returning false ends the search at the first match.
                return false;
            },
            &probe);
        if (probe.found) return true;
    }
    return false;
}

int64_t CollisionTree_RebuildCount() { return g_rebuilds; }
int64_t CollisionTree_DeleteCount() { return g_deletes; }

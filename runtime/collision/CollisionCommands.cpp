// Collision and instance queries: a tree search or a walk of the room's and
// objects' lists, chosen per call.
#include "runtime/collision/CollisionCommands.h"

#include <cmath>

#include "runtime/collision/CollisionTree.h"
#include "runtime/core/code/VariableAccess.h"
#include "runtime/core/support/Error.h"
#include "runtime/world/Instance.h"
#include "runtime/world/Object.h"
#include "runtime/world/Room.h"
#include "runtime/world/SpriteCollision.h"
#include "runtime/world/WakingInstances.h"

namespace {

// The shared state of a running tree search (main thread only; a callback
// never starts another search).
CInstance* s_instancePtr = nullptr;
// Null means a search stops at its first hit and leaves it in s_instancePtr; non-null means each
// hit is appended here and the search runs on.
CollisionResultList* s_instanceList = nullptr;
int32_t s_queryObject = -1;
// FreeByTree sets this to true before its search, and TreeCallback lowers it at the first blocking
// candidate, so no hit at all reads as free.
bool s_queryFree = false;

constexpr int kFirstInstanceId = 100000;

bool Present(const CInstance* inst) { return (inst->m_InstFlags & INSTANCE_SKIP_MASK) == 0; }

// The object itself or one of its descendants.
bool OfObject(const CObjectKT* obj, int index) { return obj && (obj->m_ID == index || obj->IsDecendentOf(index)); }

// The order of the tests matters: -3 is taken first, then ids, then objects. Filter 100005 is
// compared with i_id alone, 7 accepts object 7 and its descendants, and -1 falls through to false.
bool MatchesFilter(const CInstance* inst, int filter) {
    if (filter == -3) return true;
    if (filter >= kFirstInstanceId) return inst->i_id == filter;
    return filter >= 0 && OfObject(inst->m_pObject, filter);
}

bool FiniteBox(const SBBox& b) {
    return std::isfinite(b.left) && std::isfinite(b.top) && std::isfinite(b.right) && std::isfinite(b.bottom);
}

// Enters an instance on demand. A box with a non-finite edge is left out:
// it has no area for the tree to index.
void InsertOnDemand(CInstance* inst) {
    // The tree entry is built from i_bbox, so an out-of-date box has to be recomputed before it is
    // checked and copied.
    if (inst->m_InstFlags & INSTANCE_BBOX_DIRTY) inst->Compute_BoundingBox(false);
    if (!FiniteBox(inst->i_bbox)) return;
    CollisionRTree* tree = GetCollisionTreeForDomain(GetCollisionDomain(inst));
    CollisionRTree::Branch branch;
    branch.m_rect = CollisionEntryRect(inst->i_bbox);
    branch.m_child = nullptr;
    branch.m_data = inst;
    tree->InsertRect(branch, &tree->m_root, 0);
    // Set only after the insert, so an instance turned away for a non-finite box does not carry
    // the flag.
    inst->m_InstFlags |= INSTANCE_IN_TREE;
}

// Calls fn(candidate) for each instance the filter names, in list order,
// until fn answers false.
template <typename Fn>
void Walk(int filter, Fn fn) {
    if (filter == -3) {
        for (CInstance* i = Run_Room->m_pFirstActive; i;) {
            // The next link is read before fn runs, so the walk does not depend on the current
            // instance's link afterwards. The object list below does the same.
            CInstance* next = i->m_pNextActive;
            if (!fn(i)) return;
            i = next;
        }
    } else if (filter >= kFirstInstanceId) {
        // An id names at most one instance, so fn's answer is not needed here.
        if (CInstance* i = CInstance::Find(filter)) fn(i);
    } else if (CObjectKT* obj = filter >= 0 ? Object_Data(filter) : nullptr) {
        for (SInstanceListNode* n = obj->m_Instances.m_pFirst; n;) {
            SInstanceListNode* next = n->m_pNext;
            // A node without an instance is passed over and does not end the walk.
            if (n->m_pInstance && !fn(n->m_pInstance)) return;
            n = next;
        }
    }
}

// Clears the in-search flag and the result list however the search ends.
struct SearchGuard {
    // The tree stays locked for the guard's whole life, so the guard has to be created before
    // Search and live until it returns.
    explicit SearchGuard(CollisionRTree* t) : tree(t) { tree->m_locked = true; }
    ~SearchGuard() {
        tree->m_locked = false;
        s_instanceList = nullptr;
    }
    // A copy would unlock the tree when it was destroyed, even with the search still running.
    SearchGuard(const SearchGuard&) = delete;
    SearchGuard& operator=(const SearchGuard&) = delete;
    CollisionRTree* tree;
};

// Rectangle and Line test candidates against coordinates. Place, Empty and Free test them against
// self, which has to be moved to the probed place before the search.
enum class Shape { Rectangle, Line, Place, Empty, Free };

// The context handed to TreeCallback by pointer, so it must outlive the search. The coordinates
// are read only for Rectangle and Line; the other shapes pass zeros.
struct Query {
    Shape shape;
    CInstance* self;
    float x1, y1, x2, y2;
    bool precise;
    bool notme;
};

bool Meets(CInstance* self, CInstance* candidate) { return candidate->Collision_Instance(self, true); }

// Runs for entries the search reaches by their boxes, so the real shape test is still made here.
// True continues the search, false ends it. Results go out through the s_ variables, not the
// return value.
bool TreeCallback(CInstance* candidate, void* context) {
    const Query* q = static_cast<const Query*>(context);
    if (!Present(candidate) || candidate->m_kind != OBJECT_KIND_INSTANCE) return true;
    switch (q->shape) {
        case Shape::Empty:
        case Shape::Free:
            // Empty and Free share one path: self and removed candidates never block. Empty then
            // asks for a filter match, while Free ignores the filter and asks for the solid flag.
            if (CollisionIsRemoved(candidate) || candidate->i_id == q->self->i_id) return true;
            if (q->shape == Shape::Empty ? !MatchesFilter(candidate, s_queryObject)
                                         : (candidate->m_InstFlags & INSTANCE_SOLID) == 0)
                return true;
            if (!Meets(q->self, candidate)) return true;
            // One blocker settles the answer, so the search stops here.
            s_queryFree = false;
            return false;
        case Shape::Rectangle:
        case Shape::Line:
        case Shape::Place:
            break;
    }
    if (!MatchesFilter(candidate, s_queryObject)) return true;
    // Place leaves self out whatever notme says, since self overlaps its own probed box.
    if ((q->notme || q->shape == Shape::Place) && candidate == q->self) return true;
    bool hit = false;
    if (q->shape == Shape::Rectangle)
        hit = candidate->Collision_Rectangle(q->x1, q->y1, q->x2, q->y2, q->precise);
    else if (q->shape == Shape::Line)
        hit = candidate->Collision_Line(q->x1, q->y1, q->x2, q->y2, q->precise);
    else
        hit = Meets(q->self, candidate);
    if (!hit) return true;
    // With a list, the hit is stored and the search goes on; without one, the first hit found in
    // tree order is the answer.
    if (s_instanceList) {
        s_instanceList->push_back(candidate);
        return true;
    }
    s_instancePtr = candidate;
    return false;
}

// The trees a domain argument names: its own, or all three for domain 3.
template <typename Fn>
void ForDomainTrees(int domain, Fn fn) {
    // MAX is itself a valid domain, so the comparison includes it. For one domain fn's answer is
    // ignored; for domain 3 a false answer keeps the remaining trees from being searched. Any
    // other number visits no tree, and the query finds nothing.
    if (domain >= 0 && domain <= static_cast<int>(CollisionDomain::MAX)) {
        fn(GetCollisionTreeForDomain(domain));
    } else if (domain == 3) {
        for (int d = 0; d <= static_cast<int>(CollisionDomain::MAX); ++d)
            if (!fn(GetCollisionTreeForDomain(d))) return;
    }
}

bool SearchRect(CollisionRTree* tree, const RTreeRect& rect, Query* q) {
    SearchGuard guard(tree);
    int count = 0;
    return tree->Search(tree->m_root, &rect, count, TreeCallback, q);
}

// Self moved to (x, y) with its box for that place; the destructor puts
// position, box and out-of-date flag back exactly.
struct ProbePlacement {
    ProbePlacement(CInstance* s, float x, float y) : self(s) {
        // The box is brought up to date at the real position first, because the copy taken next is
        // what the destructor puts back.
        if (self->m_InstFlags & INSTANCE_BBOX_DIRTY) self->Compute_BoundingBox(true);
        box = self->i_bbox;
        sx = self->i_x;
        sy = self->i_y;
        // Read after the recompute above, so it holds the flag as it stands for the saved box:
        // either 0 or the flag's own bit.
        dirty = self->m_InstFlags & INSTANCE_BBOX_DIRTY;
        self->SetPosition(x, y);
        if (self->m_InstFlags & INSTANCE_BBOX_DIRTY) self->Compute_BoundingBox(false);
    }
    ~ProbePlacement() {
        // The fields are written directly, not through SetPosition, because the saved box and flag
        // already belong to this position.
        self->i_x = sx;
        self->i_y = sy;
        self->i_bbox = box;
        // The bit is cleared before the saved one is merged in, so a saved 0 leaves it clear, and
        // the other flags keep the values they have now.
        self->m_InstFlags = (self->m_InstFlags & ~INSTANCE_BBOX_DIRTY) | dirty;
    }
    ProbePlacement(const ProbePlacement&) = delete;
    ProbePlacement& operator=(const ProbePlacement&) = delete;
    CInstance* self;
    SBBox box;
    float sx, sy;
    uint32_t dirty;
};

// Self moved with SetPosition for a walk, and moved back after it.
struct WalkPlacement {
    // The initialisers save the old position before the body moves self; reading it after
    // SetPosition would make the destructor restore the probed place.
    WalkPlacement(CInstance* s, float x, float y) : self(s), sx(s->i_x), sy(s->i_y) { self->SetPosition(x, y); }
    ~WalkPlacement() { self->SetPosition(sx, sy); }
    WalkPlacement(const WalkPlacement&) = delete;
    WalkPlacement& operator=(const WalkPlacement&) = delete;
    CInstance* self;
    float sx, sy;
};

// The first hit of a walk, or every hit into the list.
template <typename Test>
CInstance* WalkFor(int filter, CInstance* self, bool notme, CollisionResultList* list, Test test) {
    // Stays null when a list is given, so list queries return null even when they have hits.
    CInstance* found = nullptr;
    Walk(filter, [&](CInstance* candidate) {
        // The cheap checks come first, so the shape test runs only on candidates that could count.
        // Returning true means carry on to the next one.
        if (!Present(candidate)) return true;
        if (notme && candidate == self) return true;
        if (!test(candidate)) return true;
        if (list) {
            list->push_back(candidate);
            return true;
        }
        found = candidate;
        return false;
    });
    return found;
}

// The kind check is what makes the cast valid. Callers have to handle null, which also covers a
// missing self.
CInstance* AsInstance(ZVObjectBase* self) {
    if (!self || self->m_kind != OBJECT_KIND_INSTANCE) {
        ZVError("current self is not an instance");
        return nullptr;
    }
    return static_cast<CInstance*>(self);
}

// Exactly one of rect and line is given, and it selects the kind of search.
CInstance* TreeQuery(Query& q, int domain, int filter, CollisionResultList* list, const RTreeRect* rect,
                     const RTreeLine* line) {
    // The callback writes this only on a hit, so a result left from an earlier query would
    // otherwise be returned when nothing is met.
    s_instancePtr = nullptr;
    s_queryObject = filter;
    ForDomainTrees(domain, [&](CollisionRTree* tree) {
        // Set again for each tree because the guard clears it when a search ends. Set once
        // outside, a domain 3 query would collect from the first tree and then fall into first-hit
        // mode for the others.
        s_instanceList = list;
        SearchGuard guard(tree);
        int count = 0;
        return rect ? tree->Search(tree->m_root, rect, count, TreeCallback, &q)
                    : tree->SearchLine(tree->m_root, line, count, TreeCallback, &q);
    });
    return list ? nullptr : s_instancePtr;
}

}  // namespace

// More than a question: on the way to answering 1 it can insert instances and change object flags,
// so callers run it before UpdateTree and the search.
int ShouldUseFastCollision(int filter, CObjectKT** object) {
    if (g_enableManagedObjects && filter >= 0 && filter < kFirstInstanceId) {
        const CObjectKT* obj = Object_Data(filter);
        if (obj && (obj->m_Flags & OBJECT_MANAGED)) return 2;
    }
    // A single id is one lookup, which no tree search can better.
    if (filter >= kFirstInstanceId) return 2;
    if (filter == -3) {
        // The first query for every instance fills the trees for all objects; the flag makes later
        // ones return at once.
        if (g_fast_collision_add_all_objects) return 1;
        g_fast_collision_add_all_objects = true;
        Object_ForEach([](CObjectKT* obj) {
            if (obj->m_Flags & (OBJECT_COLLISION | OBJECT_PARENT_COLLISION)) return;
            obj->m_Flags |= OBJECT_PARENT_COLLISION;
            if (obj->m_OwnInstances.m_Count <= 0 || obj->m_Instances.m_Count <= 0) return;
            // The own list is used, not m_Instances, which includes descendants. As every object
            // is visited, this reaches an instance through its own object only and does not insert
            // it again for each ancestor.
            for (SInstanceListNode* n = obj->m_OwnInstances.m_pFirst; n; n = n->m_pNext) {
                CInstance* inst = n->m_pInstance;
                if (!inst || (inst->m_InstFlags & g_CollisionTestFlags)) continue;
                SSpriteShape shape;
                // An instance whose sprite gives no shape is not entered.
                if (!Sprite_Shape(inst->CollisionSpriteIndex(), &shape)) continue;
                InsertOnDemand(inst);
            }
        });
        return 1;
    }
    CObjectKT* obj = filter >= 0 ? Object_Data(filter) : nullptr;
    // Written only when the call gets this far; the earlier returns for managed objects, ids and
    // -3 leave the caller's variable untouched. It may be set to null.
    if (object) *object = obj;
    if (!obj || obj->m_Instances.m_Count == 0) return -1;
    const int count = obj->m_Instances.m_Count;
    // With fewer instances than the root's level, walking them costs less than descending the
    // tree. At level 3, two instances are walked and three go on to the tree. This comes before
    // any insert, so a sparse object is not indexed yet.
    if (count < GetCollisionTreeForDomain(0)->m_root->m_level || count < GetCollisionTreeForDomain(1)->m_root->m_level)
        return 2;
    if ((obj->m_Flags & (OBJECT_COLLISION | OBJECT_PARENT_COLLISION)) || g_fast_collision_add_all_objects) return 1;
    obj->SetInCollisionRecursive();
    // m_Instances includes descendants, so one pass enters everything an object filter can match.
    for (SInstanceListNode* n = obj->m_Instances.m_pFirst; n; n = n->m_pNext)
        if (n->m_pInstance && (n->m_pInstance->m_InstFlags & g_CollisionTestFlags) == 0) InsertOnDemand(n->m_pInstance);
    return 1;
}

CInstance* Command_CollisionPoint(CInstance* self, float x, float y, int filter, bool precise, bool notme,
                                  CollisionResultList* list) {
    // Walk reads the room's active list through Run_Room, so a missing room has to be caught
    // first.
    if (!Run_Room) return nullptr;
    return WalkFor(filter, self, notme, list, [&](CInstance* c) { return c->Collision_Point(x, y, precise); });
}

CInstance* Command_CollisionEllipse(CInstance* self, float x1, float y1, float x2, float y2, int filter, bool precise,
                                    bool notme, CollisionResultList* list) {
    if (!Run_Room) return nullptr;
    return WalkFor(filter, self, notme, list,
                   [&](CInstance* c) { return c->Collision_Ellipse(x1, y1, x2, y2, precise); });
}

CInstance* Command_CollisionRectangle(CInstance* self, float x1, float y1, float x2, float y2, int domain, int filter,
                                      bool precise, bool notme, CollisionResultList* list) {
    if (!Run_Room) return nullptr;
    const int choice = ShouldUseFastCollision(filter, nullptr);
    if (choice == -1) return nullptr;
    if (choice == 1) {
        UpdateTree();
        Query q{Shape::Rectangle, self, x1, y1, x2, y2, precise, notme};
        // The corners may come in any order, but the tree needs lower and upper edges: x1 = 50 and
        // x2 = 10 become 10 to 50. The shape test still receives the corners as given.
        const RTreeRect rect{{std::fmin(x1, x2), std::fmin(y1, y2)}, {std::fmax(x1, x2), std::fmax(y1, y2)}};
        return TreeQuery(q, domain, filter, list, &rect, nullptr);
    }
    // A walk mixes domains, so each candidate's domain is checked here; in the tree form the
    // choice of tree does that.
    return WalkFor(filter, self, notme, list, [&](CInstance* c) {
        return OnCollisionDomain(c, domain) && c->Collision_Rectangle(x1, y1, x2, y2, precise);
    });
}

CInstance* Command_CollisionLine(CInstance* self, float x1, float y1, float x2, float y2, int domain, int filter,
                                 bool precise, bool notme, CollisionResultList* list) {
    if (!Run_Room) return nullptr;
    const int choice = ShouldUseFastCollision(filter, nullptr);
    if (choice == -1) return nullptr;
    if (choice == 1) {
        // A segment with a non-finite end meets nothing the tree can index.
        if (!std::isfinite(x1) || !std::isfinite(y1) || !std::isfinite(x2) || !std::isfinite(y2)) return nullptr;
        UpdateTree();
        Query q{Shape::Line, self, x1, y1, x2, y2, precise, notme};
        // The segment is stored as a start and a non-negative x extent. From (10, 0) to (4, 3) it
        // becomes start (4, 3) with extents 6 and -3. A vertical segment takes the second form
        // with x extent 0.
        const RTreeLine line = x2 > x1 ? RTreeLine{x1, y1, x2 - x1, y2 - y1} : RTreeLine{x2, y2, x1 - x2, y1 - y2};
        return TreeQuery(q, domain, filter, list, nullptr, &line);
    }
    return WalkFor(filter, self, notme, list, [&](CInstance* c) {
        return OnCollisionDomain(c, domain) && c->Collision_Line(x1, y1, x2, y2, precise);
    });
}

CInstance* Command_InstancePosition(float x, float y, int domain, int filter, CollisionResultList* list) {
    if (!Run_Room) return nullptr;
    // There is no calling instance, so nothing is left out as self.
    return WalkFor(filter, nullptr, false, list,
                   [&](CInstance* c) { return OnCollisionDomain(c, domain) && c->Collision_Point(x, y, true); });
}

CInstance* Command_InstancePlace(ZVObjectBase* selfObject, float x, float y, int filter, CollisionResultList* list) {
    CInstance* self = AsInstance(selfObject);
    if (!self || !Run_Room) return nullptr;
    const int choice = ShouldUseFastCollision(filter, nullptr);
    if (choice == -1) return nullptr;
    if (choice == 1) {
        UpdateTree();
        // Self is moved only after UpdateTree, so the update sees it at its real place. The probe
        // is destroyed after the result is computed, which puts self back.
        ProbePlacement probe(self, x, y);
        Query q{Shape::Place, self, 0, 0, 0, 0, true, true};
        const RTreeRect rect = CollisionEntryRect(self->i_bbox);
        return TreeQuery(q, GetCollisionDomain(self), filter, list, &rect, nullptr);
    }
    WalkPlacement moved(self, x, y);
    const int domain = GetCollisionDomain(self);
    return WalkFor(filter, self, true, list,
                   [&](CInstance* c) { return OnCollisionDomain(c, domain) && Meets(self, c); });
}

bool Command_IsMeeting(ZVObjectBase* selfObject, int filter, float x, float y) {
    // Checked here as well so that a self that is not an instance raises the error once and ends
    // the call.
    if (!AsInstance(selfObject)) return false;
    return Command_InstancePlace(selfObject, x, y, filter, nullptr) != nullptr;
}

namespace {

// The tree form of the free and empty tests.
bool FreeByTree(CInstance* self, float x, float y, Shape shape, int filter) {
    UpdateTree();
    ProbePlacement probe(self, x, y);
    Query q{shape, self, 0, 0, 0, 0, true, true};
    // SearchRect does not go through TreeQuery, so the shared query state has to be set here.
    s_queryObject = filter;
    s_queryFree = true;
    const RTreeRect rect = CollisionEntryRect(self->i_bbox);
    SearchRect(GetCollisionTreeForDomain(GetCollisionDomain(self)), rect, &q);
    return s_queryFree;
}

}  // namespace

bool Command_IsEmpty(ZVObjectBase* selfObject, float x, float y, int filter) {
    CInstance* self = AsInstance(selfObject);
    if (!self || !Run_Room) return true;
    // Answers 2 and -1 both go to the walk. For -1 the walk has no candidates, so the place counts
    // as empty.
    if (ShouldUseFastCollision(filter, nullptr) == 1) return FreeByTree(self, x, y, Shape::Empty, filter);
    WalkPlacement moved(self, x, y);
    const int domain = GetCollisionDomain(self);
    return WalkFor(filter, self, true, nullptr,
                   [&](CInstance* c) { return OnCollisionDomain(c, domain) && Meets(self, c); }) == nullptr;
}

bool Command_IsFree(ZVObjectBase* selfObject, float x, float y) {
    CInstance* self = AsInstance(selfObject);
    if (!self || !Run_Room) return true;
    // Managed objects are kept out of the trees, so when they are enabled the solid instances have
    // to be found by walking the whole active list.
    if (!g_enableManagedObjects) return FreeByTree(self, x, y, Shape::Free, -3);
    WalkPlacement moved(self, x, y);
    const int domain = GetCollisionDomain(self);
    return WalkFor(-3, self, true, nullptr, [&](CInstance* c) {
               return (c->m_InstFlags & INSTANCE_SOLID) && OnCollisionDomain(c, domain) && Meets(self, c);
           }) == nullptr;
}

int Command_InstanceNumber(int filter) {
    if (!Run_Room) return 0;
    int n = 0;
    if (filter == -3) {
        for (CInstance* i = Run_Room->m_pFirstActive; i; i = i->m_pNextActive)
            if (Present(i)) ++n;
        return n;
    }
    if (filter >= kFirstInstanceId) {
        const CInstance* i = CInstance::Find(filter);
        // An id query answers 0 or 1, and an instance with a skip flag counts as 0.
        return i && Present(i) ? 1 : 0;
    }
    const CObjectKT* obj = filter >= 0 ? Object_Data(filter) : nullptr;
    if (!obj) return 0;
    // The object's list (descendants included) counts its instances in the
    // counted state as their flags change.
    n = obj->m_Instances.m_Counted;
    // Instances in the change array are added on top of the list's count, matched by the object
    // they point to now. Empty slots are skipped.
    for (int k = 0; k < g_InstanceChangeCount; ++k) {
        const CInstance* i = g_InstanceChangeArray[k];
        if (i && Present(i) && OfObject(i->m_pObject, filter)) ++n;
    }
    // Instances being woken are in no object's list yet. The activation
    // list may hold thousands woken only to be destroyed in the same step
    // (a count in each Destroy event would walk them all), so only the
    // present ones are looked at.
    for (const CInstance* i : InstanceList_WakingPresent())
        if (OfObject(i->m_pObject, filter)) ++n;
    return n;
}

namespace {

// The candidate with the best squared distance; the first of equal ones wins.
template <typename Better>
CInstance* Extreme(float x, float y, int filter, float start, Better better) {
    if (!Run_Room) return nullptr;
    // Unlike the other queries, an instance id is refused here: only -3 or an existing object
    // gives a result.
    if (filter != -3 && (filter < 0 || filter >= kFirstInstanceId || !Object_Data(filter))) return nullptr;
    CInstance* best = nullptr;
    float bestDistance = start;
    Walk(filter, [&](CInstance* c) {
        if (!Present(c)) return true;
        // Squared distances sort the same way as real ones, so no root is taken: offsets 3 and 4
        // give 25.
        const float dx = c->i_x - x, dy = c->i_y - y;
        const float d = dx * dx + dy * dy;
        if (better(d, bestDistance)) {
            bestDistance = d;
            best = c;
        }
        // Every candidate has to be seen before the best is known, so the walk is not cut short.
        return true;
    });
    return best;
}

}  // namespace

CInstance* Command_InstanceNearest(float x, float y, int filter) {
    // The start is the largest finite float, so a candidate so far away that its squared distance
    // overflows to infinity is not chosen.
    return Extreme(x, y, filter, 3.4028235e38f, [](float d, float best) { return d < best; });
}

CInstance* Command_InstanceFurthest(float x, float y, int filter) {
    // A squared distance is at least 0, so starting at -1 lets even a candidate exactly at (x, y)
    // win when it is the only one.
    return Extreme(x, y, filter, -1.0f, [](float d, float best) { return d > best; });
}

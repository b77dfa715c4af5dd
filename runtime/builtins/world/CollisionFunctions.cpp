/*
 * Answers shape-against-target collision queries for scripts, either with the first hit or by
 * filling a ds_list and giving the hit count. A built-in packs its coordinates into a Shape, and
 * Single or Listed reads the arguments that follow them and hands both to RunQuery. RunQuery
 * checks the target, or the elements of a target array, and sends instance and object targets to
 * the shape's query and tilemap references to its tilemap test. Hits travel as 64-bit references,
 * so instances and tilemaps share one path. In the list form they are gathered in a local vector
 * first and reach the caller's list only through AppendCollisionResults, once no target has been
 * refused.
 */
#include "runtime/builtins/world/CollisionFunctions.h"

#include <cstdint>
#include <cstdlib>
#include <optional>

#include "runtime/collision/CollisionCommands.h"
#include "runtime/collision/CollisionTree.h"
#include "runtime/collision/TilemapCollision.h"
#include "runtime/core/code/FunctionTable.h"
#include "runtime/core/support/Error.h"
#include "runtime/core/values/ArgumentConverters.h"
#include "runtime/core/values/Array.h"
#include "runtime/data/containers/DsList.h"
#include "runtime/data/containers/DsTables.h"
#include "runtime/layers/Layer.h"
#include "runtime/world/Instance.h"

namespace {

// Reference kinds, held in the high 32 bits of a reference value; the low 32 bits carry the id or
// index.
constexpr uint32_t kRefInstance = 0x4000001u;
constexpr uint32_t kRefObject = 0x1000000u;
constexpr uint32_t kRefTilemap = 0x100000Cu;

// The distance is squared, which gives the same order as the true distance without a square root.
struct SortEntry {
    int64_t ref;
    float distance;
};

// Answers the sign of the difference rather than the difference itself: converted to int, a gap of
// 0.25 would become 0 and the two entries would count as equal.
int SortFunc(const void* a, const void* b) {
    const float d = static_cast<const SortEntry*>(a)->distance - static_cast<const SortEntry*>(b)->distance;
    return d < 0 ? -1 : d > 0 ? 1 : 0;
}

// The id passes through uint32_t so that a negative one is not sign-extended over the kind. With
// id -4 the low half is 0xFFFFFFFC and the high half stays 0x04000001.
int64_t InstanceRef(int32_t id) { return static_cast<int64_t>((uint64_t(kRefInstance) << 32) | uint32_t(id)); }

// One shape: asks the collision command for a target with or without a list.
using ShapeQuery = CInstance* (*)(CInstance* self, const float* c, int domain, int target, bool precise, bool notMe,
                                  CollisionResultList* list);

// The point and ellipse commands take no domain; the unnamed parameter is there so that the
// adapters fit the one ShapeQuery signature.
CInstance* PointQuery(CInstance* self, const float* c, int, int target, bool precise, bool notMe,
                      CollisionResultList* list) {
    return Command_CollisionPoint(self, c[0], c[1], target, precise, notMe, list);
}
CInstance* RectQuery(CInstance* self, const float* c, int domain, int target, bool precise, bool notMe,
                     CollisionResultList* list) {
    return Command_CollisionRectangle(self, c[0], c[1], c[2], c[3], domain, target, precise, notMe, list);
}
CInstance* EllipseQuery(CInstance* self, const float* c, int, int target, bool precise, bool notMe,
                        CollisionResultList* list) {
    return Command_CollisionEllipse(self, c[0], c[1], c[2], c[3], target, precise, notMe, list);
}
CInstance* LineQuery(CInstance* self, const float* c, int domain, int target, bool precise, bool notMe,
                     CollisionResultList* list) {
    return Command_CollisionLine(self, c[0], c[1], c[2], c[3], domain, target, precise, notMe, list);
}

// The shape's tilemap test, when there is one.
using TilemapQuery = bool (*)(const float* c, int64_t reference, bool precise);

// The point test has no precise variant, so the flag is dropped here.
bool PointTilemap(const float* c, int64_t reference, bool) {
    return Tilemap_PointPlace(c[0], c[1], reference, nullptr);
}
bool RectTilemap(const float* c, int64_t reference, bool precise) {
    return Tilemap_CollisionRect(c[0], c[1], c[2], c[3], reference, nullptr, precise);
}
bool EllipseTilemap(const float* c, int64_t reference, bool precise) {
    return Tilemap_CollisionEllipse(c[0], c[1], c[2], c[3], reference, nullptr, precise);
}
bool LineTilemap(const float* c, int64_t reference, bool precise) {
    return Tilemap_CollisionLine(c[0], c[1], c[2], c[3], reference, nullptr, precise);
}

// The meaning of c belongs to the functions stored beside it: a point uses only c[0] and c[1], the
// others read two corners or end points. The query and tilemap functions of one shape must
// therefore agree on the layout. A null tilemap makes CheckTarget refuse tilemap references, which
// is what allows RunQuery to call the pointer without a test of its own.
struct Shape {
    ShapeQuery query;
    float c[4];
    float px, py;  // the sort point of the list form
    TilemapQuery tilemap = nullptr;
};

uint32_t RefKindOf(const RValue& v) { return uint32_t(uint64_t(v.v64) >> 32); }

// Raises the built-in's error for a reference that no collision test takes
// and answers false; tilemap references are refused plainly where the shape
// (or the list form) has no tilemap test. With errors suppressed the raise
// returns, and the caller must end the built-in: read as an object index, the
// reference would find an unrelated instance.
bool CheckTarget(const RValue& v, const char* what, bool tilemapTested) {
    if (KIND_OF(&v) != KIND_REF) return true;
    const uint32_t kind = RefKindOf(v);
    if (kind == kRefTilemap && !tilemapTested) {
        ZVError("%s: tilemap targets are not supported", what);
        return false;
    }
    if (kind != kRefInstance && kind != kRefObject && kind != kRefTilemap) {
        ZVError("%s being called with handle that isn't a tilemap, instance or object %d\n", what, int(kind));
        return false;
    }
    return true;
}

// Drops the kind of a reference and keeps its id, so CheckTarget has to accept the value first.
// Plain numbers go through the usual conversion.
int TargetInt(RValue& v) { return KIND_OF(&v) == KIND_REF ? v.v32 : ZVGetInt32(&v, 0); }

// Every target of the argument in order (an array element by element). With
// `refs` every hit is appended to it (instance and tilemap references in
// order); without, the first hit ends the visit and is the answer (-1 none).
// No answer when a target is refused: the built-in ends there.
std::optional<int64_t> RunQuery(CInstance* self, const Shape& s, RValue& target, bool precise, bool notMe,
                                std::vector<int64_t>* refs, const char* what) {
    // Not me only excludes a caller that is an instance.
    if (!self || self->m_kind != OBJECT_KIND_INSTANCE) notMe = false;
    const int domain = GetCollisionDomainForContext(self);
    CollisionResultList found;
    bool refused = false;
    // Tests one target. The result matters only without `refs`; in the list form the hits are in
    // the vector and the answer is ignored. -1 cannot be mistaken for a hit, because its high half
    // is 0xFFFFFFFF, which is none of the reference kinds.
    auto one = [&](RValue& v) -> int64_t {
        if (!CheckTarget(v, what, s.tilemap != nullptr)) {
            refused = true;
            return -1;
        }
        if (KIND_OF(&v) == KIND_REF && RefKindOf(v) == kRefTilemap) {
            if (!s.tilemap(s.c, v.v64, precise)) return -1;
            if (refs) refs->push_back(v.v64);
            return v.v64;
        }
        if (refs) {
            // The buffer is shared by all elements of a target array; without clearing it, the
            // hits of earlier elements would be appended again. Nothing removes duplicates, so an
            // instance found through two elements is listed and counted twice.
            found.clear();
            s.query(self, s.c, domain, TargetInt(v), precise, notMe, &found);
            for (CInstance* inst : found) refs->push_back(InstanceRef(inst ? inst->i_id : -1));
            return -1;
        }
        CInstance* hit = s.query(self, s.c, domain, TargetInt(v), precise, notMe, nullptr);
        return hit ? InstanceRef(hit->i_id) : -1;
    };
    if (KIND_OF(&target) != KIND_ARRAY) {
        const int64_t hit = one(target);
        // A refusal also comes back from the lambda as -1, so the flag is what separates it from a
        // plain miss.
        if (refused) return std::nullopt;
        return hit;
    }
    RefDynamicArrayOfRValue* array = target.pRefArray;
    // A null or empty array runs no test and ends as a miss, not as a refusal.
    for (int i = 0; array && i < array->m_length; ++i) {
        const int64_t hit = one(array->m_items[i]);
        if (refused) return std::nullopt;
        if (hit != -1 && !refs) return hit;
    }
    return -1;
}

// t is the index of the target argument, which follows the coordinates; precise is at t + 1 and
// not me at t + 2. The result starts as the instance reference of -4 and keeps that value on a
// miss or a refusal.
void Single(RValue& result, CInstance* self, const Shape& s, RValue* args, int t, const char* what) {
    SetInstanceRefResult(result, -4);
    const bool precise = ZVGetBool(args, t + 1);
    const bool notMe = ZVGetBool(args, t + 2);
    const std::optional<int64_t> hit = RunQuery(self, s, args[t], precise, notMe, nullptr, what);
    if (hit && *hit != -1) {
        FREE_RValue(&result);
        result.kind = KIND_REF;
        // The whole 64 bits are stored because the hit may be a tilemap reference, whose kind
        // SetInstanceRefResult would replace with the instance kind.
        result.v64 = *hit;
    }
}

// Extends the layout of Single with the list at t + 3 and the ordered flag at t + 4. The list is
// looked up first, so a bad index ends the call before any query runs.
void Listed(RValue& result, CInstance* self, const Shape& s, RValue* args, int t, const char* what) {
    CDS_List* list = F_DsListGetCDS(args, t + 3);
    if (!list) return;
    const bool precise = ZVGetBool(args, t + 1);
    const bool notMe = ZVGetBool(args, t + 2);
    const bool ordered = ZVGetBool(args, t + 4);
    SetInstanceRefResult(result, -4);
    std::vector<int64_t> hits;
    // If the second element of a target array is refused, the hits of the first are dropped with
    // the local vector: the caller's list stays unchanged and the result remains the -4 reference.
    if (!RunQuery(self, s, args[t], precise, notMe, &hits, what)) return;
    AppendCollisionResults(hits, list, s.px, s.py, ordered);
    FREE_RValue(&result);
    result.kind = KIND_NUMBER;
    // Counts the hits of this call, not the size of the list, which may have held items before. No
    // hits gives 0 rather than the -4 reference.
    result.val = double(hits.size());
}

Shape PointShape(RValue* args) {
    const float x = ZVGetFloat(args, 0), y = ZVGetFloat(args, 1);
    return {PointQuery, {x, y, 0, 0}, x, y, PointTilemap};
}
// The sort point is the middle of the box: corners (10, 20) and (30, 60) give (20, 40). The
// tilemap test is left null, so the caller has to set it for tilemap targets to be accepted.
Shape BoxShape(ShapeQuery q, RValue* args) {
    const float x1 = ZVGetFloat(args, 0), y1 = ZVGetFloat(args, 1), x2 = ZVGetFloat(args, 2), y2 = ZVGetFloat(args, 3);
    return {q, {x1, y1, x2, y2}, (x1 + x2) * 0.5f, (y1 + y2) * 0.5f};
}
// A circle is queried as the ellipse in its bounding box: centre (50, 50) with radius 10 becomes
// (40, 40) to (60, 60).
Shape CircleShape(RValue* args) {
    const float x = ZVGetFloat(args, 0), y = ZVGetFloat(args, 1), r = ZVGetFloat(args, 2);
    return {EllipseQuery,
            {x - r, y - r, x + r, y + r},
            ((x - r) + (x + r)) * 0.5f,
            ((y - r) + (y + r)) * 0.5f,
            EllipseTilemap};
}
// Hits on a line are ordered from its first end point, so the midpoint set by BoxShape is
// replaced.
Shape LineShape(RValue* args) {
    Shape s = BoxShape(LineQuery, args);
    s.tilemap = LineTilemap;
    s.px = s.c[0];
    s.py = s.c[1];
    return s;
}

void F_CollisionPoint(RValue& r, CInstance* self, CInstance*, int, RValue* a) {
    Single(r, self, PointShape(a), a, 2, "collision_point");
}
void F_CollisionPointList(RValue& r, CInstance* self, CInstance*, int, RValue* a) {
    Listed(r, self, PointShape(a), a, 2, "collision_point_list");
}
void F_CollisionRectangle(RValue& r, CInstance* self, CInstance*, int, RValue* a) {
    Shape s = BoxShape(RectQuery, a);
    s.tilemap = RectTilemap;
    Single(r, self, s, a, 4, "collision_rectangle");
}
void F_CollisionRectangleList(RValue& r, CInstance* self, CInstance*, int, RValue* a) {
    Shape s = BoxShape(RectQuery, a);
    s.tilemap = RectTilemap;
    Listed(r, self, s, a, 4, "collision_rectangle_list");
}
void F_CollisionCircle(RValue& r, CInstance* self, CInstance*, int, RValue* a) {
    Single(r, self, CircleShape(a), a, 3, "Collision test");
}
void F_CollisionCircleList(RValue& r, CInstance* self, CInstance*, int, RValue* a) {
    Listed(r, self, CircleShape(a), a, 3, "Collision test");
}
Shape EllipseShape(RValue* args) {
    Shape s = BoxShape(EllipseQuery, args);
    s.tilemap = EllipseTilemap;
    return s;
}
void F_CollisionEllipse(RValue& r, CInstance* self, CInstance*, int, RValue* a) {
    Single(r, self, EllipseShape(a), a, 4, "Collision test");
}
void F_CollisionEllipseList(RValue& r, CInstance* self, CInstance*, int, RValue* a) {
    Listed(r, self, EllipseShape(a), a, 4, "Collision test");
}
void F_CollisionLine(RValue& r, CInstance* self, CInstance*, int, RValue* a) {
    Single(r, self, LineShape(a), a, 4, "collision_line");
}
void F_CollisionLineList(RValue& r, CInstance* self, CInstance*, int, RValue* a) {
    Listed(r, self, LineShape(a), a, 4, "collision_line_list");
}

// Where a hit lies for ordering: an instance's position, a tilemap element's
// own position; false when neither is found.
bool HitPosition(int64_t ref, float* x, float* y) {
    const uint32_t kind = uint32_t(uint64_t(ref) >> 32);
    const int32_t id = int32_t(uint32_t(ref));
    if (kind == kRefInstance) {
        CInstance* inst = CInstance::Find(id);
        if (!inst) return false;
        *x = inst->i_x;
        *y = inst->i_y;
        return true;
    }
    if (kind != kRefTilemap) return false;
    CLayer* layer = nullptr;
    CLayerElementBase* el = CLayerManager::GetElementFromID(CLayerManager::GetTargetRoomObj(), id, &layer);
    // The id must name an element that is a tilemap and sits on a layer; the type check has to
    // come before the downcast below.
    if (!el || el->m_type != LAYER_ELEMENT_TILEMAP || !layer) return false;
    auto* map = static_cast<CLayerTilemapElement*>(el);
    if (!map->m_pTiles) return false;
    *x = map->m_x;
    *y = map->m_y;
    return true;
}

}  // namespace

// The old value is released before the fields are overwritten, while the kind still describes what
// it holds.
void SetInstanceRefResult(RValue& result, int32_t id) {
    FREE_RValue(&result);
    result.v64 = InstanceRef(id);
    result.kind = KIND_REF;
}

// The error call can return when errors are suppressed, so callers must handle a null list.
CDS_List* F_DsListGetCDS(RValue* args, int i) {
    CDS_List* list = GetDsList(KIND_OF(&args[i]) == KIND_REF ? args[i].v32 : ZVGetInt32(args, i));
    if (!list) ZVError("Data structure with index does not exist.");
    return list;
}

// With the sort point at (0, 0), hits at (3, 4) and (1, 1) get 25 and 2, so the second is added
// first. Only the new hits are sorted; items already in the list take no part.
void AppendCollisionResults(const std::vector<int64_t>& hits, CDS_List* list, float px, float py, bool ordered) {
    if (hits.empty()) return;
    std::vector<SortEntry> entries;
    entries.reserve(hits.size());
    for (int64_t ref : hits) {
        // Stays 0 when the position cannot be found, which puts such a hit in front of those at a
        // greater distance.
        SortEntry e{ref, 0.0f};
        if (ordered) {
            float x = 0, y = 0;
            if (HitPosition(ref, &x, &y)) {
                const float dx = x - px;
                const float dy = y - py;
                e.distance = dx * dx + dy * dy;
            }
        }
        entries.push_back(e);
    }
    // qsort promises no order among equal distances, so tied hits may not keep their hit order.
    if (ordered) std::qsort(entries.data(), entries.size(), sizeof(SortEntry), SortFunc);
    for (const SortEntry& e : entries) {
        RValue v{};
        v.kind = KIND_REF;
        v.v64 = e.ref;
        list->Add(&v);
    }
}

// The counts follow from the argument layout: the coordinates plus three for the single form and
// plus five for the list form. A circle has three coordinates, hence 6 and 8. They must change
// together with the index t passed by the built-ins.
void InitCollisionFunctions() {
    Function_Add("collision_point", F_CollisionPoint, 5, true);
    Function_Add("collision_point_list", F_CollisionPointList, 7, true);
    Function_Add("collision_rectangle", F_CollisionRectangle, 7, true);
    Function_Add("collision_rectangle_list", F_CollisionRectangleList, 9, true);
    Function_Add("collision_circle", F_CollisionCircle, 6, true);
    Function_Add("collision_circle_list", F_CollisionCircleList, 8, true);
    Function_Add("collision_ellipse", F_CollisionEllipse, 7, true);
    Function_Add("collision_ellipse_list", F_CollisionEllipseList, 9, true);
    Function_Add("collision_line", F_CollisionLine, 7, true);
    Function_Add("collision_line_list", F_CollisionLineList, 9, true);
}

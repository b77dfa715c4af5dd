/*
 * Answers the script collision tests for points, rectangles, circles, ellipses and lines. Each
 * built-in packs its leading arguments into a Shape and hands it on with the index t of the target
 * argument; the flags, and in the list forms the list, follow from t + 1. Single returns the first
 * hit as a reference, while Listed collects hits, appends them to a script list and returns their
 * count. Both go through RunQuery, which checks each target and calls the shape's collision
 * command or its tilemap test.
 */
#include "runtime/builtins/CollisionFunctions.h"

#include <cstdint>
#include <cstdlib>

#include "runtime/collision/CollisionCommands.h"
#include "runtime/collision/CollisionTree.h"
#include "runtime/collision/TilemapCollision.h"
#include "runtime/core/code/FunctionTable.h"
#include "runtime/core/support/Error.h"
#include "runtime/core/values/ArgumentConverters.h"
#include "runtime/core/values/Array.h"
#include "runtime/data/DsList.h"
#include "runtime/data/DsTables.h"
#include "runtime/world/Instance.h"

namespace {

// Kind tags from the upper 32 bits of a 64-bit reference; the lower 32 bits hold the id or index.
constexpr uint32_t kRefInstance = 0x4000001u;
constexpr uint32_t kRefObject = 0x1000000u;
constexpr uint32_t kRefTilemap = 0x100000Cu;

// The distance is squared, which sorts the same as the true distance and needs no square root.
struct SortEntry {
    int64_t ref;
    float distance;
};

// Nearest first. Equal distances compare as 0, and qsort is not stable, so their relative order is
// unspecified.
int SortFunc(const void* a, const void* b) {
    const float d = static_cast<const SortEntry*>(a)->distance - static_cast<const SortEntry*>(b)->distance;
    return d < 0 ? -1 : d > 0 ? 1 : 0;
}

// The id goes through uint32_t so that a negative one does not sign-extend over the kind tag: -4
// gives 0x04000001FFFFFFFC.
int64_t InstanceRef(int32_t id) { return static_cast<int64_t>((uint64_t(kRefInstance) << 32) | uint32_t(id)); }

// One shape: asks the collision command for a target with or without a list.
using ShapeQuery = CInstance* (*)(CInstance* self, const float* c, int domain, int target, bool precise, bool notMe,
                                  CollisionResultList* list);

// The adapters share one signature so that a Shape can hold any of them. The point and ellipse
// commands take no domain, so those two adapters drop it.
CInstance* PointQuery(CInstance* self, const float* c, int, int target, bool precise, bool notMe,
                      CollisionResultList* list) {
    return Command_CollisionPoint(self, c[0], c[1], target, precise, notMe, list);
}
CInstance* RectQuery(CInstance* self, const float* c, int domain, int target, bool precise, bool notMe,
                     CollisionResultList* list) {
    return Command_CollisionRectangle(self, c[0], c[1], c[2], c[3], domain, target, precise, notMe, list);
}
// The four coordinates are the corners of the ellipse's bounding box, not a centre and radii.
CInstance* EllipseQuery(CInstance* self, const float* c, int, int target, bool precise, bool notMe,
                        CollisionResultList* list) {
    return Command_CollisionEllipse(self, c[0], c[1], c[2], c[3], target, precise, notMe, list);
}
CInstance* LineQuery(CInstance* self, const float* c, int domain, int target, bool precise, bool notMe,
                     CollisionResultList* list) {
    return Command_CollisionLine(self, c[0], c[1], c[2], c[3], domain, target, precise, notMe, list);
}

// The shape's tilemap test, when there is one.
using TilemapQuery = bool (*)(const float* c, int64_t reference);

bool PointTilemap(const float* c, int64_t reference) { return Tilemap_PointPlace(c[0], c[1], reference, nullptr); }
bool RectTilemap(const float* c, int64_t reference) {
    return Tilemap_CollisionRect(c[0], c[1], c[2], c[3], reference, nullptr);
}

// What c holds depends on the query: a point uses only the first two values, the other shapes use
// two corners or end points. A null tilemap makes CheckTarget refuse tilemap references.
struct Shape {
    ShapeQuery query;
    float c[4];
    float px, py;  // the sort point of the list form
    TilemapQuery tilemap = nullptr;
};

uint32_t RefKindOf(const RValue& v) { return uint32_t(uint64_t(v.v64) >> 32); }

// Raises the built-in's error for a reference that no collision test takes;
// tilemap references are refused plainly where the shape (or the list form)
// has no tilemap test.
void CheckTarget(const RValue& v, const char* what, bool tilemapTested) {
    // Plain numbers pass unchecked, since only references carry a kind.
    if (KIND_OF(&v) != KIND_REF) return;
    const uint32_t kind = RefKindOf(v);
    if (kind == kRefTilemap && !tilemapTested) ZVError("%s: tilemap targets are not supported", what);
    if (kind != kRefInstance && kind != kRefObject && kind != kRefTilemap)
        ZVError("%s being called with handle that isn't a tilemap, instance or object %d\n", what, int(kind));
}

// A reference gives its id directly, without its kind, so CheckTarget has to run first.
int TargetInt(RValue& v) { return KIND_OF(&v) == KIND_REF ? v.v32 : ZVGetInt32(&v, 0); }

// Every target of the argument in order (an array element by element); stops
// at the first hit unless `list` collects.
CInstance* RunQuery(CInstance* self, const Shape& s, RValue& target, bool precise, bool notMe,
                    CollisionResultList* list, const char* what, int64_t* tileHit = nullptr) {
    // Needs all three: no list, a tilemap test and somewhere to store the hit. The point shape
    // always carries its tilemap test, yet collision_point_list still refuses tilemaps because it
    // passes a list.
    const bool tilemapTested = !list && s.tilemap && tileHit;
    // A tilemap hit is reported through tileHit and still returns null, so a caller has to look at
    // both.
    auto one = [&](RValue& v) -> CInstance* {
        CheckTarget(v, what, tilemapTested);
        if (KIND_OF(&v) == KIND_REF && RefKindOf(v) == kRefTilemap) {
            if (s.tilemap(s.c, v.v64)) *tileHit = v.v64;
            return nullptr;
        }
        return s.query(self, s.c, GetCollisionDomainForContext(self), TargetInt(v), precise, notMe, list);
    };
    // Not me only excludes a caller that is an instance.
    if (!self || self->m_kind != OBJECT_KIND_INSTANCE) notMe = false;
    // A null array counts as empty and gives no hit.
    if (KIND_OF(&target) == KIND_ARRAY) {
        RefDynamicArrayOfRValue* array = target.pRefArray;
        RValue* items = array ? array->m_items : nullptr;
        const int n = array ? array->m_length : 0;
        for (int i = 0; i < n; ++i) {
            CInstance* hit = one(items[i]);
            // The value -1 in tileHit means no tilemap hit yet and must match what Single starts
            // with. For the targets [tilemap, object], a tilemap hit ends the loop before the
            // object is tested.
            if ((hit || (tileHit && *tileHit != -1)) && !list) return hit;
        }
        return nullptr;
    }
    return one(target);
}

// The result starts as the reference with id -4, which stands when nothing is hit. The array loop
// ends at its first hit, so an instance and a tilemap are not both reported.
void Single(RValue& result, CInstance* self, const Shape& s, RValue* args, int t, const char* what) {
    SetInstanceRefResult(result, -4);
    const bool precise = ZVGetBool(args, t + 1);
    const bool notMe = ZVGetBool(args, t + 2);
    int64_t tileHit = -1;
    CInstance* hit = RunQuery(self, s, args[t], precise, notMe, nullptr, what, &tileHit);
    if (hit) {
        SetInstanceRefResult(result, hit->i_id);
    } else if (tileHit != -1) {
        // The old value is released before the union is overwritten; the tilemap's reference is
        // returned just as the script passed it.
        FREE_RValue(&result);
        result.kind = KIND_REF;
        result.v64 = tileHit;
    }
}

// For a point t is 2: target 2, precise 3, not me 4, list 5, ordered 6, which makes the seven
// registered arguments.
void Listed(RValue& result, CInstance* self, const Shape& s, RValue* args, int t, const char* what) {
    // The list is looked up first, so a bad index runs no query.
    CDS_List* list = F_DsListGetCDS(args, t + 3);
    if (!list) return;
    const bool precise = ZVGetBool(args, t + 1);
    const bool notMe = ZVGetBool(args, t + 2);
    const bool ordered = ZVGetBool(args, t + 4);
    SetInstanceRefResult(result, -4);
    CollisionResultList hits;
    RunQuery(self, s, args[t], precise, notMe, &hits, what);
    // Entries already in the script list stay; the returned number counts this call's hits alone.
    AppendCollisionResults(hits, list, s.px, s.py, ordered);
    FREE_RValue(&result);
    result.kind = KIND_NUMBER;
    result.val = double(hits.size());
}

Shape PointShape(RValue* args) {
    const float x = ZVGetFloat(args, 0), y = ZVGetFloat(args, 1);
    return {PointQuery, {x, y, 0, 0}, x, y, PointTilemap};
}
// The corners are passed on in the order given. The sort point is the midpoint: (10, 20) and (30,
// 60) give (20, 40).
Shape BoxShape(ShapeQuery q, RValue* args) {
    const float x1 = ZVGetFloat(args, 0), y1 = ZVGetFloat(args, 1), x2 = ZVGetFloat(args, 2), y2 = ZVGetFloat(args, 3);
    return {q, {x1, y1, x2, y2}, (x1 + x2) * 0.5f, (y1 + y2) * 0.5f};
}
// A circle is tested as an ellipse in its bounding box: x = 100 and r = 10 span 90 to 110, with
// the sort point back at 100.
Shape CircleShape(RValue* args) {
    const float x = ZVGetFloat(args, 0), y = ZVGetFloat(args, 1), r = ZVGetFloat(args, 2);
    return {EllipseQuery, {x - r, y - r, x + r, y + r}, ((x - r) + (x + r)) * 0.5f, ((y - r) + (y + r)) * 0.5f};
}
// Ordered line hits are sorted from the line's first point, not from its middle as for the other
// two-corner shapes.
Shape LineShape(RValue* args) {
    Shape s = BoxShape(LineQuery, args);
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
    // Set only here, as BoxShape also serves shapes that have no tilemap test.
    s.tilemap = RectTilemap;
    Single(r, self, s, a, 4, "collision_rectangle");
}
void F_CollisionRectangleList(RValue& r, CInstance* self, CInstance*, int, RValue* a) {
    Listed(r, self, BoxShape(RectQuery, a), a, 4, "collision_rectangle_list");
}
void F_CollisionCircle(RValue& r, CInstance* self, CInstance*, int, RValue* a) {
    Single(r, self, CircleShape(a), a, 3, "Collision test");
}
void F_CollisionCircleList(RValue& r, CInstance* self, CInstance*, int, RValue* a) {
    Listed(r, self, CircleShape(a), a, 3, "Collision test");
}
void F_CollisionEllipse(RValue& r, CInstance* self, CInstance*, int, RValue* a) {
    Single(r, self, BoxShape(EllipseQuery, a), a, 4, "Collision test");
}
void F_CollisionEllipseList(RValue& r, CInstance* self, CInstance*, int, RValue* a) {
    Listed(r, self, BoxShape(EllipseQuery, a), a, 4, "Collision test");
}
void F_CollisionLine(RValue& r, CInstance* self, CInstance*, int, RValue* a) {
    Single(r, self, LineShape(a), a, 4, "collision_line");
}
void F_CollisionLineList(RValue& r, CInstance* self, CInstance*, int, RValue* a) {
    Listed(r, self, LineShape(a), a, 4, "collision_line_list");
}

}  // namespace

void SetInstanceRefResult(RValue& result, int32_t id) {
    FREE_RValue(&result);
    result.v64 = InstanceRef(id);
    result.kind = KIND_REF;
}

// Takes a list reference or a plain number. Null can come back after the error is raised, so
// callers must check it.
CDS_List* F_DsListGetCDS(RValue* args, int i) {
    CDS_List* list = GetDsList(KIND_OF(&args[i]) == KIND_REF ? args[i].v32 : ZVGetInt32(args, i));
    if (!list) ZVError("Data structure with index does not exist.");
    return list;
}

void AppendCollisionResults(const std::vector<CInstance*>& hits, CDS_List* list, float px, float py, bool ordered) {
    if (hits.empty()) return;
    std::vector<SortEntry> entries;
    entries.reserve(hits.size());
    for (CInstance* inst : hits) {
        // A null entry becomes a reference with id -1 and keeps distance 0, so no other entry
        // sorts before it.
        SortEntry e{InstanceRef(inst ? inst->i_id : -1), 0.0f};
        if (inst) {
            const float dx = inst->i_x - px;
            const float dy = inst->i_y - py;
            e.distance = dx * dx + dy * dy;
        }
        entries.push_back(e);
    }
    // Without the ordered flag the entries keep the order in which the query collected them.
    if (ordered) std::qsort(entries.data(), entries.size(), sizeof(SortEntry), SortFunc);
    for (const SortEntry& e : entries) {
        RValue v{};
        v.kind = KIND_REF;
        v.v64 = e.ref;
        list->Add(&v);
    }
}

// Each list form takes two arguments more than its single form, the list and the ordered flag. The
// counts must agree with the t that each handler passes on.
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

/*
 * Implements the movement, placement, collision-sliding, distance and path-following built-ins
 * that script code calls on an instance. Handlers read their arguments through the ZVGet
 * converters, test self where they touch its fields, and then either hand the work to a Command_
 * function or do the geometry here from the instance's position and bounding box. The box is
 * recomputed lazily, so code that reads it calls FreshBox first. Collision queries go through
 * PerformColTest, where a negative answer means nothing was hit. The ZVKTL_ forms take typed
 * values instead of an argument array, and motion_set shares its body with its ZVKTL_ form.
 */
#include "runtime/builtins/world/MovementFunctions.h"

#include <cmath>
#include <cstdint>

#include "runtime/builtins/world/InstanceFunctions.h"
#include "runtime/collision/CollisionCommands.h"
#include "runtime/core/support/Error.h"
#include "runtime/core/support/Random.h"
#include "runtime/core/values/ArgumentConverters.h"
#include "runtime/core/values/Array.h"
#include "runtime/core/values/ResultSetters.h"
#include "runtime/core/values/ZVRValue.h"
#include "runtime/world/Instance.h"
#include "runtime/world/InstanceCommands.h"
#include "runtime/world/Path.h"
#include "runtime/world/Room.h"
#include "runtime/world/SpriteCollision.h"
#include "runtime/world/WithIterator.h"

// Each built-in that needs an instance as self raises its error without one
// and ends there: with errors suppressed the error returns, and nothing of a
// struct or a missing self may be read as an instance.
namespace {

// The reference kind that path_start hands to ZVGetRef for its path argument.
constexpr uint32_t kRefPath = 0x1000004u;
// Starting value for nearest-distance searches and the answer for pairs that don't count, so
// distance_to_object reports 1000000 when nothing qualifies.
constexpr float kFar = 1000000.0f;

// Must pass before fields such as i_x or i_bbox are read, since self can be null or another kind
// of object.
bool IsInstance(const CInstance* self) { return self && self->m_kind == OBJECT_KIND_INSTANCE; }

using resultset::SetNumber;

// Position changes can leave the box stale; the dirty flag keeps the recomputation to the times it
// is needed.
void FreshBox(CInstance* inst) {
    if (inst->m_InstFlags & INSTANCE_BBOX_DIRTY) inst->Compute_BoundingBox(true);
}

// A numeric target of -1 or -2 becomes self's or other's id, written back.
void ResolveSelfOther(RValue& target, CInstance* self, CInstance* other, bool exactKind) {
    // With exactKind the raw kind field has to equal KIND_NUMBER; otherwise the kind is taken
    // through KIND_OF. Targets of another kind, such as references, are left untouched.
    const bool number = exactKind ? target.kind == KIND_NUMBER : KIND_OF(&target) == KIND_NUMBER;
    if (!number) return;
    int id = ZVGetInt32(&target, 0);
    if (id == -1 && IsInstance(self)) id = self->i_id;
    if (id == -2 && IsInstance(other)) id = other->i_id;
    // Written back even when neither case applied, so a numeric target ends up as a whole number.
    target.val = double(id);
}

// Halves go to the even neighbour under the default rounding mode: 2.5 gives 2 and 3.5 gives 4.
int NearestEven(float v) { return int(std::nearbyint(v)); }

// The x and y snapped down to the grid, single-precision division.
int SnapDown(int v, int snap) { return snap > 0 ? snap * int(std::floor(float(v) / float(snap))) : v; }

}  // namespace

bool ZVKTL_place_free(CInstance* self, float x, float y) { return Command_IsFree(self, x, y); }

void ZVKTL_move_snap(CInstance* self, float hsnap, float vsnap) {
    if (IsInstance(self)) Command_Snap(self, hsnap, vsnap);
}

// Also the body of F_MotionSet, so the instance check and its error text live in one place.
void ZVKTL_motion_set(CInstance* self, float direction, float speed) {
    if (!IsInstance(self)) {
        ZVError("motion_set() can only be called from an instance\n");
        return;
    }
    self->SetDirection(direction);
    self->SetSpeed(speed);
}

// Tries up to 100 random spots and moves to the first free one. If all 100 are blocked, the
// instance stays where it was and no error is raised.
void F_MoveRandom(RValue&, CInstance* self, CInstance*, int, RValue* args) {
    if (!IsInstance(self)) {
        ZVError("move_random() can only be called from an instance\n");
        return;
    }
    if (!Run_Room) return;
    const int hsnap = ZVGetInt32(args, 0), vsnap = ZVGetInt32(args, 1);
    int xlo = 0, xhi = Run_Room->m_width, ylo = 0, yhi = Run_Room->m_height;
    SSpriteShape shape;
    // The mask is looked up only if the sprite has no shape. With neither, the origin may land
    // anywhere in the room's width and height.
    if (Sprite_Shape(self->i_spriteindex, &shape) || Sprite_Shape(self->i_maskindex, &shape)) {
        FreshBox(self);
        const SBBox& b = self->i_bbox;
        // Bounds for the origin that keep the whole box inside the room. With the origin at 100, a
        // box from 84 to 116 and a room 640 wide, x runs from 16 to 640 + 100 - 116 = 624.
        xlo = NearestEven(self->i_x - b.left);
        xhi = NearestEven(float(Run_Room->m_width) + self->i_x - b.right);
        ylo = NearestEven(self->i_y - b.top);
        yhi = NearestEven(float(Run_Room->m_height) + self->i_y - b.bottom);
    }
    const int xrange = xhi - xlo, yrange = yhi - ylo;
    for (int attempt = 0; attempt < 100; ++attempt) {
        // An empty range keeps its low bound without a draw.
        const int rx = (xrange != 0 ? int(ZVRandom(xrange)) : 0) + xlo;
        const int ry = (yrange != 0 ? int(ZVRandom(yrange)) : 0) + ylo;
        // Snapping comes after the draw, so the free test and the final position both use the
        // snapped point: with a snap of 32, a draw of 70 becomes 64. A snap of 0 or less leaves
        // the draw alone.
        const int x = SnapDown(rx, hsnap), y = SnapDown(ry, vsnap);
        if (Command_IsFree(self, float(x), float(y))) {
            self->SetPosition(float(x), float(y));
            return;
        }
    }
}

void F_PlaceFree(RValue& result, CInstance* self, CInstance*, int, RValue* args) {
    SetNumber(result, Command_IsFree(self, ZVGetFloat(args, 0), ZVGetFloat(args, 1)) ? 1.0 : 0.0);
}

// With exactly three arguments the test is limited to the given target and goes through
// PerformColTest; otherwise Command_IsEmpty decides.
void F_PlaceEmpty(RValue& result, CInstance* self, CInstance*, int argc, RValue* args) {
    const float x = ZVGetFloat(args, 0), y = ZVGetFloat(args, 1);
    if (argc == 3)
        SetNumber(result, PerformColTest(self, x, y, args[2]) < 0 ? 1.0 : 0.0);
    else
        SetNumber(result, Command_IsEmpty(self, x, y, -3) ? 1.0 : 0.0);
}

void F_PlaceMeeting(RValue& result, CInstance* self, CInstance* other, int, RValue* args) {
    // PerformColTest receives the same args[2] afterwards, so -1 and -2 have to be turned into
    // real ids first.
    ResolveSelfOther(args[2], self, other, false);
    SetNumber(result, PerformColTest(self, ZVGetFloat(args, 0), ZVGetFloat(args, 1), args[2]) >= 0 ? 1.0 : 0.0);
}

void F_PlaceSnapped(RValue& result, CInstance* self, CInstance*, int, RValue* args) {
    if (!IsInstance(self)) {
        ZVError("place_snapped() can only be called from an instance\n");
        return;
    }
    SetNumber(result, 0.0);
    const double hsnap = ZVGetReal(args, 0), vsnap = ZVGetReal(args, 1);
    // A snap of 0 or less counts as aligned on that axis. Otherwise the value may be up to 0.001
    // from the nearest multiple: 96.0004 with a snap of 32 is 0.0004 from 96 and passes.
    auto onGrid = [](double v, double snap) {
        if (snap <= 0) return true;
        const double k = std::nearbyint(v / snap);
        return std::fabs(v - k * snap) < 0.001;
    };
    if (onGrid(self->i_x, hsnap) && onGrid(self->i_y, vsnap)) SetNumber(result, 1.0);
}

// Without an instance this returns quietly, as do the towards, contact, outside and bounce
// built-ins below.
void F_MoveSnap(RValue&, CInstance* self, CInstance*, int, RValue* args) {
    if (!IsInstance(self)) return;
    Command_Snap(self, ZVGetFloat(args, 0), ZVGetFloat(args, 1));
}

void F_MoveTowardsPoint(RValue&, CInstance* self, CInstance*, int, RValue* args) {
    if (!IsInstance(self)) return;
    Command_MoveTowards(self, ZVGetFloat(args, 0), ZVGetFloat(args, 1), ZVGetFloat(args, 2));
}

// The solid and all variants differ only in the flag they pass: false for solid, true for all. The
// contact and outside commands take it right after self, but Command_Bounce takes it last.
void F_MoveContactSolid(RValue&, CInstance* self, CInstance*, int, RValue* args) {
    if (!IsInstance(self)) return;
    Command_MoveContact(self, false, ZVGetFloat(args, 0), ZVGetFloat(args, 1));
}
void F_MoveContactAll(RValue&, CInstance* self, CInstance*, int, RValue* args) {
    if (!IsInstance(self)) return;
    Command_MoveContact(self, true, ZVGetFloat(args, 0), ZVGetFloat(args, 1));
}
void F_MoveOutsideSolid(RValue&, CInstance* self, CInstance*, int, RValue* args) {
    if (!IsInstance(self)) return;
    Command_MoveOutside(self, false, ZVGetFloat(args, 0), ZVGetFloat(args, 1));
}
void F_MoveOutsideAll(RValue&, CInstance* self, CInstance*, int, RValue* args) {
    if (!IsInstance(self)) return;
    Command_MoveOutside(self, true, ZVGetFloat(args, 0), ZVGetFloat(args, 1));
}
void F_MoveBounceSolid(RValue&, CInstance* self, CInstance*, int, RValue* args) {
    if (!IsInstance(self)) return;
    Command_Bounce(self, ZVGetBool(args, 0), false);
}
void F_MoveBounceAll(RValue&, CInstance* self, CInstance*, int, RValue* args) {
    if (!IsInstance(self)) return;
    Command_Bounce(self, ZVGetBool(args, 0), true);
}

// Moves self by (dx, dy) in equal steps, sliding around what it hits, and returns an array of
// references to the things hit. The array is set as the result before any early return, so callers
// holding a valid instance get an array, possibly empty.
void F_MoveAndCollide(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    if (!IsInstance(self)) {
        ZVError("Error:: move_and_collide::current self is not an instance");
        return;
    }
    // Releases whatever the result held before its kind and pointer are overwritten.
    FREE_RValue(&result);
    RefDynamicArrayOfRValue* hits = ARRAY_RefAlloc();
    hits->m_owner = g_CurrentArrayOwner;
    result.kind = KIND_ARRAY;
    result.pRefArray = hits;
    // Skips references already in the list, so an obstacle touched on several steps is reported
    // once.
    auto append = [hits](int64_t ref) {
        for (int i = 0; i < hits->m_length; ++i)
            if (hits->m_items[i].v64 == ref) return;
        const int at = hits->m_length;
        // The slot at index `at` is written right after this, so the array has to be grown first.
        ARRAY_Grow(hits, at);
        RValue& slot = hits->m_items[at];
        slot.kind = KIND_REF;
        slot.v64 = ref;
    };
    // An argument passed as undefined counts as absent and keeps its default.
    auto given = [&](int i) { return argc > i && KIND_OF(&args[i]) != KIND_UNDEFINED; };

    const float dx = ZVGetFloat(args, 0), dy = ZVGetFloat(args, 1);
    RValue& target = args[2];
    const int iterations = given(3) ? ZVGetInt32(args, 3) : 4;
    float ox = 0, oy = 0, maxX = -1, maxY = -1;
    // The slide direction is read only when both of its arguments are passed, and the limits below
    // follow the same pairing. A negative limit means that axis is unlimited.
    if (argc >= 6) {
        if (given(4)) ox = ZVGetFloat(args, 4);
        if (given(5)) oy = ZVGetFloat(args, 5);
    }
    if (argc >= 8) {
        if (given(6)) maxX = ZVGetFloat(args, 6);
        if (given(7)) maxY = ZVGetFloat(args, 7);
    }
    if (target.kind == KIND_NUMBER) {
        const int id = ZVGetInt32(&target, 0);
        if (id == -4) return;
        ResolveSelfOther(target, self, other, true);
    }
    // Already touching the target at the start: that hit is reported and no movement is attempted.
    if (const int64_t hit = PerformColTest(self, self->i_x, self->i_y, target); hit >= 0) {
        append(hit);
        return;
    }
    // Also keeps the division by length below away from zero.
    if (std::fabs(dx) < g_KTLMathEpsilon && std::fabs(dy) < g_KTLMathEpsilon) return;
    if (ox != 0 || oy != 0) {
        // Only the direction of the offset matters: (3, 4) becomes (0.6, 0.8).
        const float len = std::sqrt(ox * ox + oy * oy);
        ox /= len;
        oy /= len;
    }
    // Has to come before the step length is divided by the iteration count.
    if (iterations <= 0) return;
    const float x0 = self->i_x, y0 = self->i_y;
    // Limits are measured from the starting position, not from the current step: origin 100 and
    // limit 10 keep the value within 90 to 110.
    auto clamp = [](float v, float origin, float limit) {
        if (limit < 0) return v;
        if (v < origin - limit) return origin - limit;
        return std::min(v, origin + limit);
    };
    // For dx 6, dy 8 and 4 iterations the length is 10, the direction (0.6, 0.8) and each step
    // 2.5.
    const float length = std::sqrt(dx * dx + dy * dy);
    const float ux = dx / length, uy = dy / length;
    const float step = length / float(iterations);
    float remaining = length;
    // One over the square root of two. It gives a slide at 45 degrees (k of 1, with a
    // perpendicular offset) the same length as a straight step.
    constexpr float c = 0.70710677f;
    for (int i = 0; i < iterations; ++i) {
        float v = step;
        // Slides can use up more than one step of the budget, so the last step may be shortened or
        // dropped.
        if (step > remaining) {
            if (remaining <= 0) break;
            v = remaining;
        }
        const float x = self->i_x, y = self->i_y;
        float cx = clamp(x + ux * v, x0, maxX), cy = clamp(y + uy * v, y0, maxY);
        int64_t hit = PerformColTest(self, cx, cy, target);
        if (hit < 0) {
            self->SetPosition(cx, cy);
            // The full step is charged even when clamping shortened the actual move.
            remaining -= v;
            continue;
        }
        append(hit);
        bool moved = false;
        // Each larger k leans further sideways while the forward part stays the same. The number
        // of tries shrinks as iterations are used up.
        for (int k = 1; k <= iterations - i && !moved; ++k) {
            const float fk = float(k);
            float candidates[2][2];
            int n = 0;
            // Without a slide direction both perpendicular sides are tried. Moving right with v of
            // 4 and k of 1, the first candidate is about (+2.83, -2.83) and the second (+2.83,
            // +2.83), so the first side wins when both are free.
            if (ox == 0 && oy == 0) {
                candidates[n][0] = x + (ux + fk * uy) * c * v;
                candidates[n++][1] = y + (uy - fk * ux) * c * v;
                candidates[n][0] = x + (ux - fk * uy) * c * v;
                candidates[n++][1] = y + (uy + fk * ux) * c * v;
            } else {
                candidates[n][0] = x + (ux + fk * ox) * c * v;
                candidates[n++][1] = y + (uy + fk * oy) * c * v;
            }
            for (int j = 0; j < n; ++j) {
                cx = clamp(candidates[j][0], x0, maxX);
                cy = clamp(candidates[j][1], y0, maxY);
                hit = PerformColTest(self, cx, cy, target);
                if (hit >= 0) {
                    // Obstacles met while probing for a way around are reported too.
                    append(hit);
                    continue;
                }
                self->SetPosition(cx, cy);
                // A wider detour costs more of the budget: k of 2 with v of 2.5 takes 5.
                remaining -= v * fk;
                moved = true;
                break;
            }
        }
        // Blocked on every candidate, so later iterations are given up as well.
        if (!moved) break;
    }
}

// An instance wraps once it is strictly past the margin. In a room 640 wide with margin 16, x of
// -20 becomes -20 + 640 + 32 = 652, still inside the far limit of 656, so the second test doesn't
// send it back.
void F_MoveWrap(RValue&, CInstance* self, CInstance*, int, RValue* args) {
    if (!Run_Room || !IsInstance(self)) return;
    const bool horizontal = ZVGetBool(args, 0), vertical = ZVGetBool(args, 1);
    const float margin = ZVGetFloat(args, 2);
    const float w = float(Run_Room->m_width), h = float(Run_Room->m_height);
    if (horizontal) {
        if (self->i_x < -margin) self->SetPosition(self->i_x + w + 2 * margin, self->i_y);
        if (self->i_x > w + margin) self->SetPosition(self->i_x - w - 2 * margin, self->i_y);
    }
    if (vertical) {
        if (self->i_y < -margin) self->SetPosition(self->i_x, self->i_y + h + 2 * margin);
        if (self->i_y > h + margin) self->SetPosition(self->i_x, self->i_y - h - 2 * margin);
    }
}

void F_MotionSet(RValue&, CInstance* self, CInstance*, int, RValue* args) {
    ZVKTL_motion_set(self, ZVGetFloat(args, 0), ZVGetFloat(args, 1));
}

void F_MotionAdd(RValue&, CInstance* self, CInstance*, int, RValue* args) {
    if (!IsInstance(self)) {
        ZVError("motion_add() can only be called from an instance\n");
        return;
    }
    self->AddTo_Speed(ZVGetFloat(args, 0), ZVGetFloat(args, 1));
}

void F_DistanceToPoint(RValue& result, CInstance* self, CInstance*, int, RValue* args) {
    if (!IsInstance(self)) {
        ZVError("distance_to_point() can only be called from an instance\n");
        return;
    }
    FreshBox(self);
    const double px = ZVGetReal(args, 0), py = ZVGetReal(args, 1);
    const SBBox& b = self->i_bbox;
    // Each axis contributes only the overshoot past the nearer edge, and 0 between the edges. For
    // a box from 10 to 20 on both axes, the point (23, 24) gives 3 and 4, so the distance is 5.
    const double dx = px < b.left ? px - b.left : (px > b.right ? px - b.right : 0.0);
    const double dy = py < b.top ? py - b.top : (py > b.bottom ? py - b.bottom : 0.0);
    SetNumber(result, std::sqrt(dx * dx + dy * dy));
}

namespace {

// The gap between two boxes (0 when they overlap or touch).
float FindDist(CInstance* a, CInstance* b) {
    // The instance itself and those with a skip flag count as far away, so they can't win the
    // minimum. Only a is tested for null; b must be valid.
    if (!a || a == b || (a->m_InstFlags & INSTANCE_SKIP_MASK)) return kFar;
    FreshBox(a);
    FreshBox(b);
    const SBBox &p = a->i_bbox, &q = b->i_bbox;
    // The sign depends on which box comes first but vanishes when squared.
    const float dx = p.right < q.left ? p.right - q.left : (q.right < p.left ? p.left - q.right : 0.0f);
    const float dy = p.bottom < q.top ? p.bottom - q.top : (q.bottom < p.top ? p.top - q.bottom : 0.0f);
    return std::sqrt(dx * dx + dy * dy);
}

}  // namespace

// Walks the instances the target id selects and keeps the smallest box gap to self.
void F_DistanceToObject(RValue& result, CInstance* self, CInstance* other, int, RValue* args) {
    float best = kFar;
    // Without an instance as self there is no box to measure from.
    if (IsInstance(self)) {
        SWithIterator it;
        // Copies, because the iterator moves these pointers on while self stays the instance being
        // measured from.
        ZVObjectBase* s = self;
        ZVObjectBase* o = other;
        const int id = KIND_OF(&args[0]) == KIND_REF ? args[0].v32 : ZVGetInt32(args, 0);
        const ZVRValue target{double(id)};
        if (ZVKTL_NewWithIterator(&it, &s, &o, target) > 0) {
            do {
                // In a do-while loop, continue goes to the condition, so skipped objects still
                // advance the iterator.
                if (!s || s->m_kind != OBJECT_KIND_INSTANCE) continue;
                CInstance* inst = static_cast<CInstance*>(s);
                if (inst->m_InstFlags & INSTANCE_SKIP_MASK) continue;
                best = std::min(best, FindDist(inst, self));
            } while (ZVKTL_WithIteratorNext(&it, &s, &o));
        }
        // Runs even when the iterator matched nothing, pairing each creation with a release.
        ZVKTL_DeleteWithIterator(&it, &s, &o);
    }
    SetNumber(result, double(best));
}

void F_PathStart(RValue&, CInstance* self, CInstance*, int, RValue* args) {
    if (!IsInstance(self)) {
        ZVError("path_start :: function cannot be called from outside the scope of an instance");
        return;
    }
    const int path = ZVGetRef(args, 0, kRefPath, Path_Number(), nullptr, false, false);
    // The fourth script argument is passed inverted, and the third goes last.
    self->Assign_Path(path, ZVGetFloat(args, 1), 1.0f, 0.0f, !ZVGetBool(args, 3), ZVGetInt32(args, 2));
}

void F_PathEnd(RValue&, CInstance* self, CInstance*, int, RValue*) {
    if (!IsInstance(self)) {
        ZVError("path_end :: function cannot be called from outside the scope of an instance");
        return;
    }
    // Path index -1 with zero speed takes the instance off its path.
    self->Assign_Path(-1, 0.0f, 1.0f, 0.0f, false, 0);
}

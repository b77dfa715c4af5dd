// Bounding boxes of instances and their collision tests against points,
// rectangles, ellipses, segments and other instances: a box comparison first,
// then the fine test chosen by the mask sprite's collision kind.
#include <algorithm>
#include <cmath>

#include "runtime/core/support/Error.h"
#include "runtime/core/support/ProfileHooks.h"
#include "runtime/world/CollisionShapes.h"
#include "runtime/world/Instance.h"
#include "runtime/world/InstanceMotion.h"
#include "runtime/world/Object.h"
#include "runtime/world/SpriteCollision.h"
#include "runtime/world/WorldHooks.h"

// Every shape test below starts by comparing i_bbox, then drops gone instances and sprites without
// frames, and only then tries the rotated quad, the skeleton or the precise hook. This switch
// picks the edge convention for all of them. When set, unrotated boxes are rounded and end on
// their last pixel, so the tests add 1 to right and bottom; when clear, boxes keep fractions and
// end just past the last pixel. Box code and tests must therefore read the same setting, or edges
// shift by one.
bool g_Collision_Compatibility_Mode = false;
// Each pointer is checked before it is called. With a precise hook absent, the tests answer from
// the coarser checks that have already passed.
SpriteCollisionHooks g_SpriteCollision;
// The instance whose own animation skeleton is being posed, or null while a mask skeleton is. The
// box code saves it, sets it around the skeleton call and puts it back, so nested use keeps the
// outer value.
CInstance* g_pSkeletonDrawInstance = nullptr;

// False means there is no shape to use; callers must test the result before they read the struct,
// which is why it stands first in their && chains. In the fallback a 32-pixel width gives right =
// 31, since right and bottom name the last pixel, not the edge after it.
bool Sprite_Shape(int sprite, SSpriteShape* out) {
    if (sprite < 0) return false;
    if (g_SpriteCollision.shape) return g_SpriteCollision.shape(sprite, out);
    // Until the full shape is installed, the sprite's size and origin give a
    // box-kind shape covering the whole image.
    int w = 0, h = 0, ox = 0, oy = 0, images = 0;
    if (!g_pSpriteGeometry || !g_pSpriteGeometry(sprite, &w, &h, &ox, &oy, &images)) return false;
    *out = SSpriteShape{};
    out->frames = images;
    out->right = static_cast<float>(w - 1);
    out->bottom = static_cast<float>(h - 1);
    out->xorigin = ox;
    out->yorigin = oy;
    return true;
}

namespace {

// Under the default rounding mode ties go to the even number: 2.5 becomes 2 and 3.5 becomes 4.
// Replacing this with std::round would move boxes that lie on half pixels.
float Round(float v) { return std::nearbyint(v); }

// Sets the flag that makes the next query recompute the box, and also hands the instance to the
// world's collision bookkeeping. Both are needed: the flag alone reaches only code that asks this
// instance.
void MarkBox(CInstance* inst) {
    inst->m_InstFlags |= INSTANCE_BBOX_DIRTY;
    WorldCollision_MarkDirty(inst);
}

// The mask rectangle relative to the origin, scaled but not rotated.
void LocalRect(const CInstance* inst, int sprite, const SSpriteShape& s, float* x1, float* y1, float* x2, float* y2) {
    // With a nine-slice sprite the scaled edges come from the hook, because its box need not grow
    // in proportion to the scale.
    if (s.nineSlice && g_SpriteCollision.scaledBox) {
        g_SpriteCollision.scaledBox(sprite, inst->i_imagescalex, inst->i_imagescaley, x1, y1, x2, y2);
        return;
    }
    // The + 1 turns the inclusive last pixel into an edge: left 0, right 31, origin 16 and scale 2
    // give -32 to 32. A negative scale leaves x1 greater than x2, so users of the result must take
    // min and max or treat the values as plain corners.
    const float ox = static_cast<float>(s.xorigin), oy = static_cast<float>(s.yorigin);
    *x1 = (std::min(s.left, s.right) - ox) * inst->i_imagescalex;
    *x2 = (std::max(s.left, s.right) - ox + 1) * inst->i_imagescalex;
    *y1 = (std::min(s.top, s.bottom) - oy) * inst->i_imagescaley;
    *y2 = (std::max(s.top, s.bottom) - oy + 1) * inst->i_imagescaley;
}

// Boxes that overlap by less than half a pixel on an axis (their rounded
// overlap ends coincide) do not collide.
bool PixelCentres(const SBBox& a, float l, float t, float r, float b, float lowBias) {
    // What counts is whether the overlap spans a pixel centre (n + 0.5) on each axis, not its
    // width. With a lowBias of 0.5, an overlap from 9.6 to 10.4 fails because both ends floor to
    // 10, while 9.4 to 9.6 passes with 9 against 10.
    float lo = std::max(a.left, l), hi = std::min(a.right, r);
    if (std::floor(lo + lowBias) == std::floor(hi + 0.5f)) return false;
    lo = std::max(a.top, t);
    hi = std::min(a.bottom, b);
    return std::floor(lo + lowBias) != std::floor(hi + 0.5f);
}

// The whole frame number of an image index (0 for one no frame can have).
int FrameOf(float index) {
    // The upper limit is the largest float below 2^31, so the cast to int cannot overflow. NaN
    // fails both comparisons and also gives 0.
    const float whole = std::trunc(index);
    return whole >= 0 && whole < 2147483520.0f ? static_cast<int>(whole) : 0;
}

// The result points at the instance's own i_bbox, so the box must be current and the instance must
// outlive the call. Position is a parameter because callers round or truncate it differently.
SSpritePlacement Placement(const CInstance* inst, int sprite, float x, float y) {
    return SSpritePlacement{sprite, FrameOf(inst->i_imageindex), &inst->i_bbox,       x,
                            y,      inst->i_imagescalex,         inst->i_imagescaley, inst->i_imageangle};
}

// Deactivated instances are not gone: the mask holds only the removed and marked bits, so the
// tests still answer for a sleeping instance.
bool Gone(const CInstance* inst) { return (inst->m_InstFlags & INSTANCE_GONE_MASK) != 0; }

// ---- separating axes ----------------------------------------------------------

struct Axis {
    float x, y;
};

// The unit normals of the quad's first two edges.
void QuadAxes(const SQuad& q, Axis axes[2]) {
    // Two edges are enough because opposite edges of the quad are parallel. This relies on the
    // corners being stored in order around the shape. An edge of no length gives NaN, and since
    // comparisons with NaN are false, such an axis never separates anything.
    for (int e = 0; e < 2; ++e) {
        const float dx = q.p[2 * e + 2] - q.p[2 * e], dy = q.p[2 * e + 3] - q.p[2 * e + 1];
        const float length = std::sqrt(dx * dx + dy * dy);
        axes[e] = Axis{-dy / length, dx / length};
    }
}

// Reduces the points to the interval they cover along the axis. It reads the first point
// unconditionally, so count must be at least 1.
void Project(const float* points, int count, const Axis& axis, float* lo, float* hi) {
    *lo = *hi = points[0] * axis.x + points[1] * axis.y;
    for (int i = 1; i < count; ++i) {
        const float d = points[2 * i] * axis.x + points[2 * i + 1] * axis.y;
        *lo = std::min(*lo, d);
        *hi = std::max(*hi, d);
    }
}

bool Separated(const float* a, int countA, const float* b, int countB, const Axis& axis) {
    float loA, hiA, loB, hiB;
    Project(a, countA, axis, &loA, &hiA);
    Project(b, countB, axis, &loB, &hiB);
    // The comparisons are strict, so shapes that merely touch along the axis are not separated and
    // count as meeting.
    return loA > hiB || loB > hiA;
}

// Tries only the quad's own axes. That is complete for a single point; a segment also needs the
// axis across itself, which the line test adds.
bool QuadAgainstPoints(const SQuad& q, const float* points, int count) {
    Axis axes[2];
    QuadAxes(q, axes);
    for (const Axis& axis : axes)
        if (Separated(q.p, 4, points, count, axis)) return false;
    return true;
}

}  // namespace

// ---- corners and the separating-axis tests ----------------------------------------

void getPoints(CInstance* inst, SQuad* out) {
    SSpriteShape s;
    float x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    const int sprite = inst->CollisionSpriteIndex();
    // Without a shape the rectangle stays at zero and all four corners fall on the instance's
    // position.
    if (Sprite_Shape(sprite, &s)) LocalRect(inst, sprite, s, &x1, &y1, &x2, &y2);
    // The angle is negated because y grows downwards while image angles turn counter-clockwise. At
    // 90 degrees a corner offset of (10, 0) lands at about (0, -10), above the origin, which
    // agrees with the rotated box in Compute_BoundingBox.
    const double b = DegreesToRadians(-static_cast<double>(inst->i_imageangle));
    const float c = static_cast<float>(std::cos(b)), sn = static_cast<float>(std::sin(b));
    // The corners run around the rectangle, so consecutive points form edges; QuadAxes would read
    // a diagonal as an edge if the order changed.
    const float us[4] = {x1, x2, x2, x1}, vs[4] = {y1, y1, y2, y2};
    for (int i = 0; i < 4; ++i) {
        out->p[2 * i] = inst->i_x + c * us[i] - sn * vs[i];
        out->p[2 * i + 1] = inst->i_y + sn * us[i] + c * vs[i];
    }
}

// Scales the offset from the centre by the half axes and compares with the unit circle. For a box
// 0 to 10 by 0 to 4, point (8, 3) gives 0.36 + 0.25 = 0.61 and is inside. The box must have width
// and height, since both are divisors.
bool InEll(const SBBox& r, float x, float y) {
    const float cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
    const float dx = (x - cx) / ((r.right - r.left) / 2), dy = (y - cy) / ((r.bottom - r.top) / 2);
    return dx * dx + dy * dy <= 1;
}

// Two rectangles are apart exactly when one of their four edge normals separates them, so one
// separating axis settles it and a hit needs all of them to fail.
bool sa_checkCollision(const SQuad& a, const SQuad& b) {
    Axis axes[2];
    QuadAxes(a, axes);
    for (const Axis& axis : axes)
        if (Separated(a.p, 4, b.p, 4, axis)) return false;
    QuadAxes(b, axes);
    for (const Axis& axis : axes)
        if (Separated(a.p, 4, b.p, 4, axis)) return false;
    return true;
}

bool SeparatingAxisCollision(CInstance* a, CInstance* b) {
    SQuad qa, qb;
    getPoints(a, &qa);
    getPoints(b, &qb);
    return sa_checkCollision(qa, qb);
}

// Builds the quad from position, scale and angle directly, so it does not depend on i_bbox being
// up to date.
bool SeparatingAxisCollisionPoint(CInstance* inst, float x, float y) {
    SQuad q;
    getPoints(inst, &q);
    const float point[2] = {x, y};
    return QuadAgainstPoints(q, point, 1);
}

bool SeparatingAxisCollisionBox(CInstance* inst, float x1, float y1, float x2, float y2) {
    SQuad q;
    getPoints(inst, &q);
    // The corners may come in either winding and with x1 greater than x2; projection takes the
    // minimum and maximum anyway.
    const SQuad box{{x1, y1, x2, y1, x2, y2, x1, y2}};
    return sa_checkCollision(q, box);
}

bool SeparatingAxisCollisionLine(CInstance* inst, float x1, float y1, float x2, float y2) {
    SQuad q;
    getPoints(inst, &q);
    const float ends[4] = {x1, y1, x2, y2};
    if (!QuadAgainstPoints(q, ends, 2)) return false;
    const float dx = x2 - x1, dy = y2 - y1, length = std::sqrt(dx * dx + dy * dy);
    if (length == 0) return true;  // a point: the quad's own axes decided
    // Across its own direction the segment projects to practically one value, so this axis catches
    // a segment that passes a corner diagonally while overlapping the quad on both of the quad's
    // own axes.
    return !Separated(q.p, 4, ends, 2, Axis{-dy / length, dx / length});
}

bool SeparatingAxisCollisionEllipse(CInstance* inst, float x1, float y1, float x2, float y2) {
    SQuad q;
    getPoints(inst, &q);
    const float rx = std::fabs(x1 - x2) / 2, ry = std::fabs(y2 - y1) / 2;
    // For an ellipse 20 wide and 10 high, rx is 10, ry is 5 and k is 0.5. A width of 0 would
    // divide by zero; Collision_Ellipse sends such shapes to the rectangle test first.
    const float k = std::fabs(ry / rx);
    // Scaling x by k turns the ellipse into a circle of radius ry.
    const float centre[2] = {(x1 + x2) / 2 * k, (y1 + y2) / 2};
    // The quad must be squeezed before its axes are taken, because scaling only x changes the
    // directions of its normals.
    for (int i = 0; i < 4; ++i) q.p[2 * i] *= k;
    Axis axes[2];
    QuadAxes(q, axes);
    for (const Axis& axis : axes) {
        float lo, hi;
        Project(q.p, 4, axis, &lo, &hi);
        const float d = centre[0] * axis.x + centre[1] * axis.y;
        if (d - ry > hi || lo > d + ry) return false;
    }
    return true;
}

// ---- skeletons ------------------------------------------------------------------

CSkeletonInstance* CInstance::MaskCollisionSkeleton() {
    // Keeps i_maskskeleton in step with the mask sprite: it deletes the owned skeleton once the
    // mask is no longer skeletal, and replaces it when the sprite's skeleton data changed. A call
    // can therefore free a pointer that an earlier call returned, and can mark the box dirty.
    SSpriteShape s;
    // A mask naming no sprite (deleted, or not loaded yet) has no skeleton.
    const bool skeletal =
        i_maskindex >= 0 && Sprite_Shape(i_maskindex, &s) && s.collisionKind == COLLISION_KIND_SKELETON;
    if (!skeletal) {
        if (i_maskskeleton) {
            delete i_maskskeleton;
            i_maskskeleton = nullptr;
            MarkBox(this);
        }
        return nullptr;
    }
    // s was filled in by the check above, since only a skeletal mask gets this far. If the hook
    // cannot make a skeleton the result is null, and the next call tries again.
    if (!i_maskskeleton || i_maskskeleton->SkeletonData() != s.skeletonData) {
        CSkeletonInstance* made = g_SpriteCollision.newSkeleton ? g_SpriteCollision.newSkeleton(i_maskindex) : nullptr;
        // Only a real change marks the box: a skeleton that cannot be made
        // must not keep the instance dirty for ever.
        if (made || i_maskskeleton) MarkBox(this);
        delete i_maskskeleton;
        i_maskskeleton = made;
    }
    return i_maskskeleton;
}

CSkeletonInstance* CInstance::GetCollisionSkeleton() {
    // A set mask decides alone: if it is not skeletal the answer is null, with no fall-back to the
    // animation skeleton.
    if (i_maskindex >= 0) return MaskCollisionSkeleton();
    if (!i_skeletonanim) return nullptr;
    SSpriteShape s;
    if (!Sprite_Shape(i_spriteindex, &s)) return nullptr;
    return s.collisionKind == COLLISION_KIND_SKELETON ? i_skeletonanim : nullptr;
}

// Answers from the sprite's collision kind, so it can be true while GetCollisionSkeleton returns
// null because a mask skeleton could not be made. Callers that need the skeleton itself must check
// both.
bool CInstance::UseSkeletonCollision() {
    SSpriteShape s;
    if (i_maskindex >= 0) return Sprite_Shape(i_maskindex, &s) && s.collisionKind == COLLISION_KIND_SKELETON;
    if (!i_skeletonanim) return false;
    // The animation skeleton is dropped only when the sprite is no longer skeletal. A skeletal
    // sprite with another collision kind keeps it and just answers false below.
    if (!Sprite_Shape(i_spriteindex, &s) || s.type != SPRITE_TYPE_SKELETAL) {
        delete i_skeletonanim;
        i_skeletonanim = nullptr;
        return false;
    }
    return s.collisionKind == COLLISION_KIND_SKELETON;
}

// i_framecarry holds what Instance_Animate took off or added at wraps. If an 8-image sprite ran to
// 8.5, the index is 0.5 and the carry 8, so consuming gives 8.5 once and 0.5 afterwards. For
// skeleton-kind sprites the result is 0 either way, but consuming still clears the carry.
float CInstance::CollisionImageIndex(bool consume) {
    SSpriteShape s;
    const bool skeletonKind = Sprite_Shape(CollisionSpriteIndex(), &s) && s.collisionKind == COLLISION_KIND_SKELETON;
    float frame = skeletonKind ? 0.0f : i_imageindex;
    if (consume) {
        if (!skeletonKind) frame += i_framecarry;
        i_framecarry = 0;
    }
    return frame;
}

// ---- the bounding box -------------------------------------------------------------

void CInstance::Compute_BoundingBox(bool updateTree) {
    const ProfileScope timed(kProfileEngine, ePRF_ComputeBoundingBox);
    // Copied before any branch overwrites i_bbox, because WorldCollision_Update at the end is
    // given the previous box.
    const SBBox old = i_bbox;
    const int sprite = CollisionSpriteIndex();
    SSpriteShape s;
    const bool hasSprite = Sprite_Shape(sprite, &s);
    // Must run before the dirty flag is cleared near the end: it may mark the box dirty itself,
    // and this computation already accounts for that change.
    CSkeletonInstance* maskSkeleton = MaskCollisionSkeleton();
    CSkeletonInstance* collisionSkeleton = maskSkeleton;
    if (i_maskindex < 0) {
        // SkeletonAnimation is asked only when no mask is set, since it may create the skeleton
        // and a mask would override it anyway.
        CSkeletonInstance* animation = SkeletonAnimation();
        collisionSkeleton = animation && hasSprite && s.collisionKind == COLLISION_KIND_SKELETON ? animation : nullptr;
    }
    bool update = updateTree;
    if (collisionSkeleton) {
        float frame;
        CInstance* const savedDraw = g_pSkeletonDrawInstance;
        if (maskSkeleton) {
            frame = CollisionImageIndex(false);
            g_pSkeletonDrawInstance = nullptr;
        } else {
            if (collisionSkeleton != i_skeletonanim)
                ZVAssertFailed("collision_skel == m_pSkeletonAnimation", __FILE__, __LINE__);
            g_pSkeletonDrawInstance = this;
            frame = CollisionImageIndex(true);
        }
        const bool ok =
            collisionSkeleton->ComputeBoundingBox(&i_bbox, frame, i_x, i_y, i_imagescalex, i_imagescaley, i_imageangle);
        g_pSkeletonDrawInstance = savedDraw;
        if (ok) {
            m_InstFlags |= INSTANCE_PRECISE;
        } else {
            // With no usable bounds the box shrinks to the position and the world's collision
            // update is skipped, as it is for an instance without a sprite.
            i_bbox = SBBox{i_x, i_y, i_x, i_y};
            m_InstFlags &= ~INSTANCE_PRECISE;
            update = false;
        }
    } else if (!hasSprite) {
        i_bbox = SBBox{i_x, i_y, i_x, i_y};
        m_InstFlags &= ~INSTANCE_PRECISE;
        update = false;
    } else {
        const bool compat = g_Collision_Compatibility_Mode;
        // A NaN angle comes this way too, so the box turns NaN and is stopped by the finite check
        // below instead of being treated as unrotated.
        if (i_imageangle != 0 || std::isnan(i_imageangle)) {
            float x1, y1, x2, y2;
            LocalRect(this, sprite, s, &x1, &y1, &x2, &y2);
            // Added before rotation because the compatibility step below takes 1 off right and
            // bottom, which the unrotated nine-slice box is not subject to.
            if (s.nineSlice && compat) {
                x2 += 1;
                y2 += 1;
            }
            const double a = DegreesToRadians(i_imageangle);
            const float c = static_cast<float>(std::cos(a)), sn = static_cast<float>(std::sin(a));
            SBBox b;
            // Takes the extremes of each term separately, which gives the box of all four corners
            // without computing them. A rectangle 0 to 10 by 0 to 4 turned by 90 degrees spans
            // about i_x to i_x + 4 and i_y - 10 to i_y.
            b.left = std::min(c * x1, c * x2) + i_x + std::min(sn * y1, sn * y2);
            b.right = std::max(c * x1, c * x2) + i_x + std::max(sn * y1, sn * y2);
            b.top = std::min(c * y1, c * y2) + i_y - std::max(sn * x1, sn * x2);
            b.bottom = std::max(c * y1, c * y2) + i_y - std::min(sn * x1, sn * x2);
            if (compat) {
                b.left = Round(b.left);
                b.top = Round(b.top);
                b.right = Round(b.right) - 1;
                b.bottom = Round(b.bottom) - 1;
            }
            i_bbox = b;
        } else if (s.nineSlice && g_SpriteCollision.scaledBox) {
            float l, t, r, b;
            g_SpriteCollision.scaledBox(sprite, i_imagescalex, i_imagescaley, &l, &t, &r, &b);
            i_bbox = SBBox{l + i_x, t + i_y, r + i_x, b + i_y};
        } else {
            SBBox b;
            // Left 0, right 31, origin 16, scale 1 and i_x 100 give 84 to 116. With scale -1 they
            // give 116 to 84, which the swap below puts in order.
            b.left = (s.left - s.xorigin) * i_imagescalex + i_x;
            b.right = (s.right - s.left + 1) * i_imagescalex + b.left;
            b.top = (s.top - s.yorigin) * i_imagescaley + i_y;
            b.bottom = (s.bottom - s.top + 1) * i_imagescaley + b.top;
            if (compat) {
                b.left = Round(b.left);
                b.right = Round(b.right);
                b.top = Round(b.top);
                b.bottom = Round(b.bottom);
            }
            if (b.right < b.left) std::swap(b.left, b.right);
            if (b.bottom < b.top) std::swap(b.top, b.bottom);
            // Comes after the swap so that the 1 is taken from the larger edge; before it, a
            // mirrored sprite would lose the pixel on the wrong side. The box 84 to 116 becomes 84
            // to 115.
            if (compat) {
                b.right -= 1;
                b.bottom -= 1;
            }
            i_bbox = b;
        }
        // The rectangle, ellipse and line tests read this flag rather than the kind. The skeleton
        // branch above sets it as well, which is how those tests reach their skeleton calls.
        if (s.collisionKind == COLLISION_KIND_PRECISE)
            m_InstFlags |= INSTANCE_PRECISE;
        else
            m_InstFlags &= ~INSTANCE_PRECISE;
    }
    // Cleared before the finite check, so a bad box is reported once per recomputation and not
    // again by each query that finds the flag still set.
    m_InstFlags &= ~INSTANCE_BBOX_DIRTY;
    const SBBox& b = i_bbox;
    if (!std::isfinite(b.left) || !std::isfinite(b.top) || !std::isfinite(b.right) || !std::isfinite(b.bottom)) {
        // The tree keeps the old entry; a box like this never enters a tree.
        if (m_pObject)
            ZVError(
                "Attempting to set Instance id %d with Object Index %d (%s) with invalid bound top %f bottom %f left "
                "%f right %f\n",
                i_id, i_objectindex, m_pObject->m_pName ? m_pObject->m_pName : "", b.top, b.bottom, b.left, b.right);
        else
            ZVError(
                "Attempting to set Instance id %d with Object Index %d with invalid bound top %f bottom %f left %f "
                "right %f\n",
                i_id, i_objectindex, b.top, b.bottom, b.left, b.right);
        // i_bbox keeps the non-finite values here; only the world's collision update is left out.
        return;
    }
    if (update) WorldCollision_Update(this, old);
}

void CInstance::Maybe_Compute_BoundingBox(bool updateTree) {
    // Runs first because a changed mask skeleton sets the dirty flag that is tested next.
    CSkeletonInstance* maskSkeleton = MaskCollisionSkeleton();
    if (m_InstFlags & INSTANCE_BBOX_DIRTY) {
        Compute_BoundingBox(updateTree);
        return;
    }
    // For other shapes a clear flag means the box is current. A skeleton's pose can change without
    // a setter marking the box, so it is asked below whether its transform moved. This call may
    // also delete a stale animation skeleton, so the pointer is fetched only afterwards.
    if (!UseSkeletonCollision()) return;
    CSkeletonInstance* skeleton = GetCollisionSkeleton();
    if (!skeleton) return;
    const float frame = CollisionImageIndex(skeleton == i_skeletonanim);
    CInstance* const savedDraw = g_pSkeletonDrawInstance;
    g_pSkeletonDrawInstance = maskSkeleton ? nullptr : this;
    const bool changed = skeleton->SetAnimationTransform(frame, i_imagescalex, i_imagescaley, i_imageangle,
                                                         g_pSkeletonDrawInstance, CollisionSpriteIndex());
    g_pSkeletonDrawInstance = savedDraw;
    if (changed) Compute_BoundingBox(updateTree);
}

// ---- shape tests ------------------------------------------------------------------

bool CInstance::Collision_Point(float px, float py, bool precise) {
    Maybe_Compute_BoundingBox(true);
    // Keeps the right edge the same in both modes: a box ending at 116 rejects 116, and its
    // compatibility form ending at 115 also accepts 115.9 and rejects 116.
    const float add = g_Collision_Compatibility_Mode ? 1.0f : 0.0f;
    if (!(i_bbox.left <= px && px < i_bbox.right + add && i_bbox.top <= py && py < i_bbox.bottom + add)) return false;
    if (Gone(this)) return false;
    const int sprite = CollisionSpriteIndex();
    SSpriteShape s;
    if (!Sprite_Shape(sprite, &s) || s.frames <= 0) return false;
    if (s.collisionKind == COLLISION_KIND_ROTATED_RECT) {
        if (!SeparatingAxisCollisionPoint(this, px, py)) return false;
    }
    if (!precise) return true;
    // Has to come before the kind check below, which would accept any point in the box for a kind
    // other than precise.
    if (CSkeletonInstance* skeleton = GetCollisionSkeleton())
        return skeleton->PointCollision(CollisionImageIndex(true), i_x, i_y, i_imagescalex, i_imagescaley, i_imageangle,
                                        px, py);
    if (s.collisionKind != COLLISION_KIND_PRECISE || !g_SpriteCollision.precisePoint) return true;
    if (g_Collision_Compatibility_Mode)
        return g_SpriteCollision.precisePoint(Placement(this, sprite, Round(i_x), Round(i_y)), Round(px), Round(py),
                                              true);
    // Only the instance's position is truncated here; the point keeps its fraction, whereas
    // compatibility mode rounds both.
    return g_SpriteCollision.precisePoint(Placement(this, sprite, std::trunc(i_x), std::trunc(i_y)), px, py, false);
}

bool CInstance::Collision_Rectangle(float x1, float y1, float x2, float y2, bool precise) {
    Maybe_Compute_BoundingBox(true);
    const float rl = std::min(x1, x2), rr = std::max(x1, x2), rt = std::min(y1, y2), rb = std::max(y1, y2);
    const bool compat = g_Collision_Compatibility_Mode;
    const float add = compat ? 1.0f : 0.0f;
    if (!(rl < i_bbox.right + add && i_bbox.left <= rr && rt < i_bbox.bottom + add && i_bbox.top <= rb)) return false;
    if (Gone(this)) return false;
    const int sprite = CollisionSpriteIndex();
    SSpriteShape s;
    if (!Sprite_Shape(sprite, &s) || s.frames <= 0) return false;
    if (s.collisionKind == COLLISION_KIND_ROTATED_RECT && !SeparatingAxisCollisionBox(this, x1, y1, x2, y2))
        return false;
    // Both the caller's wish and the shape's flag are needed. A precise request against a plain
    // box falls through to the pixel-centre check instead of being accepted outright.
    if (precise && (m_InstFlags & INSTANCE_PRECISE)) {
        float l = rl, t = rt, r = rr, b = rb;
        if (compat) l = Round(l), t = Round(t), r = Round(r), b = Round(b);
        if (CSkeletonInstance* skeleton = GetCollisionSkeleton())
            return skeleton->RectangleCollision(CollisionImageIndex(true), i_x, i_y, i_imagescalex, i_imagescaley,
                                                i_imageangle, l, t, r, b);
        if (!g_SpriteCollision.preciseRectangle) return true;
        if (compat)
            return g_SpriteCollision.preciseRectangle(Placement(this, sprite, Round(i_x), Round(i_y)), l, t, r, b,
                                                      true);
        return g_SpriteCollision.preciseRectangle(Placement(this, sprite, i_x, i_y), l, t, r, b, false);
    }
    if (compat) return true;
    return PixelCentres(i_bbox, rl, rt, rr, rb, 0.5f);
}

bool CInstance::Collision_Ellipse(float x1, float y1, float x2, float y2, bool precise) {
    Maybe_Compute_BoundingBox(true);
    const bool compat = g_Collision_Compatibility_Mode;
    const float e = compat ? 1.0f : -0.00001f;
    if (!(std::min(x1, x2) < i_bbox.right + e && i_bbox.left <= std::max(x1, x2) &&
          std::min(y1, y2) < i_bbox.bottom + e && i_bbox.top <= std::max(y1, y2)))
        return false;
    if (Gone(this)) return false;
    // An ellipse that rounds to no width or height, such as x from 10.2 to 10.4, is tested as a
    // rectangle. This also keeps zero divisors out of InEll and the ellipse axis test.
    if (Round(x1) == Round(x2) || Round(y1) == Round(y2)) return Collision_Rectangle(x1, y1, x2, y2, precise);
    SBBox ell{std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)};
    if (compat) ell = SBBox{Round(ell.left), Round(ell.top), Round(ell.right), Round(ell.bottom)};
    const float cx = (ell.left + ell.right) / 2, cy = (ell.top + ell.bottom) / 2;
    // The bounding boxes already overlap. If the ellipse's centre is within the box's span on one
    // axis they can meet there; otherwise the nearest part of the box is a corner, so one of the
    // corners has to lie inside.
    const bool candidate = (cx >= i_bbox.left && cx <= i_bbox.right) || (cy >= i_bbox.top && cy <= i_bbox.bottom) ||
                           InEll(ell, i_bbox.left, i_bbox.top) || InEll(ell, i_bbox.left, i_bbox.bottom) ||
                           InEll(ell, i_bbox.right, i_bbox.top) || InEll(ell, i_bbox.right, i_bbox.bottom);
    if (!candidate) return false;
    const int sprite = CollisionSpriteIndex();
    SSpriteShape s;
    if (!Sprite_Shape(sprite, &s) || s.frames <= 0) return false;
    const bool r =
        s.collisionKind != COLLISION_KIND_ROTATED_RECT || SeparatingAxisCollisionEllipse(this, x1, y1, x2, y2);
    if (!precise) return r;
    if (!r) return false;
    if (!(m_InstFlags & INSTANCE_PRECISE)) return true;
    // Rounded in both modes, as is the position below, unlike the rectangle and line tests, which
    // keep fractions outside compatibility mode.
    const float l = Round(ell.left), t = Round(ell.top), rr = Round(ell.right), b = Round(ell.bottom);
    if (CSkeletonInstance* skeleton = GetCollisionSkeleton())
        return skeleton->EllipseCollision(CollisionImageIndex(true), Round(i_x), Round(i_y), i_imagescalex,
                                          i_imagescaley, i_imageangle, l, t, rr, b);
    if (!g_SpriteCollision.preciseEllipse) return true;
    return g_SpriteCollision.preciseEllipse(Placement(this, sprite, Round(i_x), Round(i_y)), l, t, rr, b);
}

bool CInstance::Collision_Line(float x1, float y1, float x2, float y2, bool precise) {
    Maybe_Compute_BoundingBox(true);
    const bool compat = g_Collision_Compatibility_Mode;
    const float add = compat ? 1.0f : 0.0f;
    if (std::min(x1, x2) >= i_bbox.right + add || std::max(x1, x2) < i_bbox.left ||
        std::min(y1, y2) >= i_bbox.bottom + add || std::max(y1, y2) < i_bbox.top)
        return false;
    if (Gone(this)) return false;
    float xa = x1, ya = y1, xb = x2, yb = y2;
    // Ordering the ends by x lets the clipping treat xa as the left end and xb as the right; the y
    // values must move with them to keep the slope.
    if (xb < xa) {
        std::swap(xa, xb);
        std::swap(ya, yb);
    }
    if (xa < i_bbox.left) {
        // The divisor cannot be 0: the rejection above guarantees that the right end reaches
        // i_bbox.left, and xa is less than that.
        ya += (i_bbox.left - xa) * (yb - ya) / (xb - xa);
        xa = i_bbox.left;
    }
    const float right = compat ? i_bbox.right + 1 : i_bbox.right - 0.00001f;
    if (xb > right && xb > xa) {  // a vertical segment has no slope to clip with
        yb = ya + (right - xa) * (yb - ya) / (xb - xa);
        xb = right;
    }
    // After clipping, the segment lies within the box's width, so it misses when both ends are
    // above or both below. For a box 0 to 10 on both axes, the segment (-10, 5) to (10, 25) clips
    // to y 15 and about 25 and misses, although its bounds overlap the box.
    if (ya < i_bbox.top && yb < i_bbox.top) return false;
    if (compat ? (ya >= i_bbox.bottom + 1 && yb >= i_bbox.bottom + 1) : (ya > i_bbox.bottom && yb > i_bbox.bottom))
        return false;
    const int sprite = CollisionSpriteIndex();
    SSpriteShape s;
    if (!Sprite_Shape(sprite, &s) || s.frames <= 0) return false;
    const bool r = s.collisionKind != COLLISION_KIND_ROTATED_RECT || SeparatingAxisCollisionLine(this, xa, ya, xb, yb);
    if (!precise) return r;
    if (!r) return false;
    if (!(m_InstFlags & INSTANCE_PRECISE)) return true;
    if (CSkeletonInstance* skeleton = GetCollisionSkeleton())
        return skeleton->LineCollision(CollisionImageIndex(true), i_x, i_y, i_imagescalex, i_imagescaley, i_imageangle,
                                       xa, ya, xb, yb);
    if (!g_SpriteCollision.preciseLine) return true;
    if (compat)
        return g_SpriteCollision.preciseLine(Placement(this, sprite, Round(i_x), Round(i_y)), Round(xa), Round(ya),
                                             Round(xb), Round(yb), true);
    return g_SpriteCollision.preciseLine(Placement(this, sprite, i_x, i_y), xa, ya, xb, yb, false);
}

bool CInstance::Collision_Instance(CInstance* other, bool refresh) {
    if (!other || other == this || Gone(this) || Gone(other)) return false;
    // A skeleton-kind mask whose skeleton could not be made meets by its box,
    // as it does in the point, rectangle, ellipse and line tests.
    if (UseSkeletonCollision() && GetCollisionSkeleton()) return Collision_Skeleton(other, true);
    // The roles are swapped so that the instance with the skeleton always runs the skeleton test;
    // the first check takes precedence when both have one.
    if (other->UseSkeletonCollision() && other->GetCollisionSkeleton()) return other->Collision_Skeleton(this, true);
    // Without refresh the boxes are used as they stand, so the caller must have brought them up to
    // date. The skeleton paths above ignore this argument and do their own refresh.
    if (refresh) {
        if (other->m_InstFlags & INSTANCE_BBOX_DIRTY) other->Compute_BoundingBox(true);
        if (m_InstFlags & INSTANCE_BBOX_DIRTY) Compute_BoundingBox(true);
    }
    const float add = g_Collision_Compatibility_Mode ? 1.0f : 0.0f;
    const SBBox &a = i_bbox, &b = other->i_bbox;
    if (!(b.left < a.right + add && a.left < b.right + add && b.top < a.bottom + add && a.top < b.bottom + add))
        return false;
    const int spriteA = CollisionSpriteIndex(), spriteB = other->CollisionSpriteIndex();
    SSpriteShape sa, sb;
    if (!Sprite_Shape(spriteA, &sa) || sa.frames <= 0 || !Sprite_Shape(spriteB, &sb) || sb.frames <= 0) return false;
    const bool precise = sa.collisionKind == COLLISION_KIND_PRECISE || sb.collisionKind == COLLISION_KIND_PRECISE;
    const bool rotated = i_imageangle != 0 || other->i_imageangle != 0;
    // Unrotated precise pairs skip the axis test because their quads are the boxes just compared.
    // For rotated ones it is a cheap rejection before the per-pixel hook.
    if (sa.collisionKind == COLLISION_KIND_ROTATED_RECT || sb.collisionKind == COLLISION_KIND_ROTATED_RECT ||
        (precise && rotated)) {
        if (!SeparatingAxisCollision(this, other)) return false;
    }
    if (precise) {
        if (!g_SpriteCollision.precisePair) return true;
        return g_SpriteCollision.precisePair(Placement(this, spriteA, i_x, i_y),
                                             Placement(other, spriteB, other->i_x, other->i_y),
                                             g_Collision_Compatibility_Mode);
    }
    if (g_Collision_Compatibility_Mode) return true;
    // The slightly smaller bias lets an overlap that starts exactly on a pixel centre count: 9.5
    // to 10 gives 9 against 10 and collides, while the rectangle test's 0.5 would give 10 for
    // both.
    return PixelCentres(a, b.left, b.top, b.right, b.bottom, 0.49999f);
}

bool CInstance::Collision_Skeleton(CInstance* other, bool precise) {
    CSkeletonInstance* skeleton = GetCollisionSkeleton();
    if (!skeleton) {
        // Callers must have checked GetCollisionSkeleton first, as Collision_Instance does.
        ZVAssertFailed("this->GetCollisionSkeleton() != NULL", __FILE__, __LINE__);
        return false;
    }
    Maybe_Compute_BoundingBox(true);
    other->Maybe_Compute_BoundingBox(true);
    const float e = g_Collision_Compatibility_Mode ? 1.0f : -0.00001f;
    const SBBox &a = i_bbox, &b = other->i_bbox;
    if (b.left >= a.right + e || a.left >= b.right + 1 || b.top >= a.bottom + e || a.top >= b.bottom + 1) return false;
    const int spriteB = other->CollisionSpriteIndex();
    SSpriteShape sb;
    if (!Sprite_Shape(spriteB, &sb) || sb.frames <= 0) return false;
    if (!precise) return true;
    if (CSkeletonInstance* skeletonB = other->GetCollisionSkeleton()) {
        // Both frames are read into locals before the call because reading them clears each
        // instance's frame carry.
        const float frameA = CollisionImageIndex(true);
        const float frameB = other->CollisionImageIndex(true);
        return skeleton->SkeletonCollision(frameA, i_x, i_y, i_imagescalex, i_imagescaley, i_imageangle, skeletonB,
                                           frameB, other->i_x, other->i_y, other->i_imagescalex, other->i_imagescaley,
                                           other->i_imageangle);
    }
    // For a shape that is neither skeletal nor precise, the overlap of the boxes is the answer.
    if (sb.collisionKind != COLLISION_KIND_PRECISE) return true;
    const float frameA = CollisionImageIndex(true);
    // The other instance's frame is read without consuming its carry, which stays for a later
    // reader. The call also receives a pointer to the other's box, refreshed above.
    return skeleton->SpriteCollision(frameA, i_x, i_y, i_imagescalex, i_imagescaley, i_imageangle, spriteB, &b,
                                     FrameOf(other->CollisionImageIndex(false)), other->i_x, other->i_y,
                                     other->i_imagescalex, other->i_imagescaley, other->i_imageangle);
}

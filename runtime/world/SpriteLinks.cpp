// The sprite table seen from the world.
#include "runtime/world/SpriteLinks.h"

#include "runtime/sprites/NineSlice.h"
#include "runtime/sprites/Sprite.h"
#include "runtime/sprites/SpriteDrawHooks.h"
#include "runtime/sprites/SpritePrecise.h"
#include "runtime/sprites/SpriteTable.h"
#include "runtime/world/CollisionShapes.h"
#include "runtime/world/Instance.h"
#include "runtime/world/InstanceAnimation.h"
#include "runtime/world/InstanceMotion.h"
#include "runtime/world/SpriteCollision.h"

namespace {

// Answers false with no output written when the index has no sprite, so a caller's old values
// survive a failed query. The image count comes from _GetSpriteFrames and not from m_numFrames, so
// a skeletal sprite reports the same count here as in Animation and Shape.
bool Geometry(int index, int* width, int* height, int* xorigin, int* yorigin, int* images) {
    const CSprite* s = Sprite_Data(index);
    if (!s) return false;
    *width = s->m_width;
    *height = s->m_height;
    *xorigin = s->m_xOrigin;
    *yorigin = s->m_yOrigin;
    *images = _GetSpriteFrames(index);
    return true;
}

bool Animation(int index, SSpriteAnimation* out) {
    const CSprite* s = Sprite_Data(index);
    if (!s) return false;
    out->speed = s->m_playbackSpeed;
    out->unit = s->m_playbackSpeedType;
    const int images = _GetSpriteFrames(index);
    // A negative count is reported as 0, so -1 gives 0 while 8 stays 8. Shape passes the same
    // count on without this floor.
    out->images = images > 0 ? images : 0;
    return true;
}

// The sprite is looked up before anything is written: an unknown index leaves the caller's struct
// alone, and a known one resets it first, so no field of an earlier query shows through.
bool Shape(int index, SSpriteShape* out) {
    const CSprite* s = Sprite_Data(index);
    if (!s) return false;
    *out = SSpriteShape{};
    out->frames = _GetSpriteFrames(index);
    out->type = s->m_type;
    out->collisionKind = s->m_collisionKind;
    // The box is copied as the sprite holds it, unscaled and not shifted by the origin; ScaledBox
    // is the query that takes scales into account.
    out->left = s->m_bbox.left;
    out->top = s->m_bbox.top;
    out->right = s->m_bbox.right;
    out->bottom = s->m_bbox.bottom;
    out->xorigin = s->m_xOrigin;
    out->yorigin = s->m_yOrigin;
    out->width = s->m_width;
    out->height = s->m_height;
    out->nineSlice = s->NineSliceEnabled();
    out->skeletonData = s->m_pSkeleton;
    return true;
}

// There is no result to signal a missing sprite, so all four edges become 0. The compatibility
// mode is read from the global here, while the precise tests below take it from their caller as
// `original`.
void ScaledBox(int index, float xscale, float yscale, float* left, float* top, float* right, float* bottom) {
    const CSprite* s = Sprite_Data(index);
    if (!s) {
        *left = *top = *right = *bottom = 0;
        return;
    }
    s->GetScaledBoundingBox(xscale, yscale, g_Collision_Compatibility_Mode, left, top, right, bottom);
}

// The sprite index is not carried over, since each caller has already resolved it to a CSprite. A
// placement without a box gets all-zero bounds, so the null pointer is never followed.
SpritePlacement At(const SSpritePlacement& p) {
    const tagZVRECT bounds =
        p.box ? tagZVRECT{p.box->left, p.box->top, p.box->right, p.box->bottom} : tagZVRECT{0, 0, 0, 0};
    return SpritePlacement{p.frame, bounds, p.x, p.y, p.xscale, p.yscale, p.angle};
}

// Once this hook is installed, a missing sprite counts as no hit, unlike a null hook, which counts
// the whole box as covered.
bool Point(const SSpritePlacement& at, float px, float py, bool original) {
    const CSprite* s = Sprite_Data(at.sprite);
    if (!s) return false;
    return original ? OrigPreciseCollisionPoint(s, At(at), px, py) : PreciseCollisionPoint(s, At(at), px, py);
}

bool Rectangle(const SSpritePlacement& at, float x1, float y1, float x2, float y2, bool original) {
    const CSprite* s = Sprite_Data(at.sprite);
    if (!s) return false;
    const tagZVRECT r{x1, y1, x2, y2};
    return original ? OrigPreciseCollisionRectangle(s, At(at), r) : PreciseCollisionRectangle(s, At(at), r);
}

bool Ellipse(const SSpritePlacement& at, float x1, float y1, float x2, float y2) {
    const CSprite* s = Sprite_Data(at.sprite);
    return s && PreciseCollisionEllipse(s, At(at), {x1, y1, x2, y2});
}

bool Line(const SSpritePlacement& at, float x1, float y1, float x2, float y2, bool original) {
    const CSprite* s = Sprite_Data(at.sprite);
    if (!s) return false;
    return original ? OrigPreciseCollisionLine(s, At(at), x1, y1, x2, y2)
                    : PreciseCollisionLine(s, At(at), x1, y1, x2, y2);
}

// Both sprites must exist, otherwise nothing collides. Each side gets its own placement, so the
// two may share one sprite at different frames or positions.
bool Pair(const SSpritePlacement& a, const SSpritePlacement& b, bool original) {
    const CSprite* sa = Sprite_Data(a.sprite);
    const CSprite* sb = Sprite_Data(b.sprite);
    if (!sa || !sb) return false;
    return original ? OrigPreciseCollision(sa, At(a), sb, At(b)) : PreciseCollision(sa, At(a), sb, At(b));
}

CSprite::InstancePose PoseOf(CInstance* inst) {
    return CSprite::InstancePose{inst->GetImageIndex(), inst->i_x,           inst->i_y,
                                 inst->i_imagescalex,   inst->i_imagescaley, inst->i_imageangle,
                                 inst->i_imageblend,    inst->i_imagealpha,  inst};
}

}  // namespace

int _GetSpriteFrames(int sprite) {
    const CSprite* s = Sprite_Data(sprite);
    if (!s) return 0;
    // The kind is tested first because m_numFrames is not consulted for a skeletal sprite, even
    // when the frame count hook is not installed.
    if (s->m_type == SPRITE_KIND_SKELETON) {
        // The skeleton module counts its default animation's frames; without
        // skeleton data the sprite shows one frame.
        if (s->m_pSkeleton && g_SkeletonSpriteHooks.frameCount) return g_SkeletonSpriteHooks.frameCount(s->m_pSkeleton);
        return 1;
    }
    return s->m_numFrames;
}

// A skeletal sprite is posed at the image index plus the whole frames the
// animation step took off it when it wrapped; the draw uses them up.
namespace {

// Building the pose spends the carry, so call it once per draw. With an image index of 0.5 and a
// carry of 4, the first call poses at 4.5 and zeroes the carry; a second call before the next wrap
// poses at 0.5. The instance's own image index is not changed, and other sprite kinds leave the
// carry untouched.
CSprite::InstancePose SkeletalPoseOf(const CSprite* sprite, CInstance* inst) {
    CSprite::InstancePose pose = PoseOf(inst);
    if (sprite->m_type == SPRITE_KIND_SKELETON) {
        pose.imageIndex += inst->i_framecarry;
        inst->i_framecarry = 0;
    }
    return pose;
}

}  // namespace

void CSprite::Draw(CInstance* inst) const {
    if (!inst) return;
    // Set before the pose is built and drawn, and cleared afterwards, so the pointer does not
    // outlast the draw. For other sprite kinds it is null throughout.
    g_pSkeletonDrawInstance = m_type == SPRITE_KIND_SKELETON ? inst : nullptr;
    DrawInstance(SkeletalPoseOf(this, inst));
    g_pSkeletonDrawInstance = nullptr;
}

void CSprite::DrawSimple(CInstance* inst) const {
    if (!inst) return;
    g_pSkeletonDrawInstance = m_type == SPRITE_KIND_SKELETON ? inst : nullptr;
    // This takes the same carry as Draw: whichever of the two runs first for an instance uses it
    // up.
    DrawSimpleInstance(SkeletalPoseOf(this, inst));
    g_pSkeletonDrawInstance = nullptr;
}

// Entries are assigned one by one, so newSkeleton and sequenceKeyframe, which are not set here,
// keep whatever they held.
void Sprite_Link() {
    g_pSpriteExists = Sprite_Exists;
    g_pSpriteGeometry = Geometry;
    g_pSpriteAnimation = Animation;
    g_SpriteCollision.shape = Shape;
    g_SpriteCollision.scaledBox = ScaledBox;
    g_SpriteCollision.precisePoint = Point;
    g_SpriteCollision.preciseRectangle = Rectangle;
    g_SpriteCollision.preciseEllipse = Ellipse;
    g_SpriteCollision.preciseLine = Line;
    g_SpriteCollision.precisePair = Pair;
    SpriteDraw_InstallTextureDraws();
    NineSlice_InstallDrawer();
}

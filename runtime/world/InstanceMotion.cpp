// Instance position, motion, image and alarm setters: each keeps the values
// that depend on it in step and marks the bounding box when the shape moved.
#include "runtime/world/InstanceMotion.h"

#include <cmath>

#include "runtime/core/support/Error.h"
#include "runtime/world/Instance.h"
#include "runtime/world/SpriteCollision.h"
#include "runtime/world/WorldHooks.h"

// Keeps an instance's velocity in two forms, i_direction with i_speed and i_hspeed with i_vspeed:
// a change to one form runs Compute_Speed2 or Compute_Speed1 to rebuild the other. Changes that
// can move the collision box go through MarkBox, which only flags the box as stale and reports the
// instance to the collision world. The skeleton object follows the sprite index: it is made when a
// skeletal sprite needs it and deleted once the sprite is of another type. Image queries may
// therefore change the instance as they read it.
SpriteExistsFn g_pSpriteExists = nullptr;
SpriteGeometryFn g_pSpriteGeometry = nullptr;

double SnapToWhole(double value) {
    const double whole = std::nearbyint(value);  // the default rounding: ties to even
    // For example 89.99995 becomes 90 while 89.9998 stays. NaN fails the comparison and is
    // returned unchanged.
    return std::fabs(value - whole) < 0.0001 ? whole : value;
}

double DegreesToRadians(double degrees) { return degrees * 3.1415927 / 180.0; }

namespace {

void MarkBox(CInstance* inst) {
    inst->m_InstFlags |= INSTANCE_BBOX_DIRTY;
    WorldCollision_MarkDirty(inst);
}

}  // namespace

void CInstance::SetPosition(float x, float y) {
    // An instance with a skeleton is marked even when it has not moved, so its box is not taken as
    // current on position alone.
    if (!i_skeletonanim && x == i_x && y == i_y) return;
    i_x = x;
    i_y = y;
    MarkBox(this);
}

// Screen y grows downwards, so the angle from atan2 is negated: h = 1, v = 1 gives a = 45 and
// direction 315. With both components 0 the old direction stays, so a stopped instance still knows
// where it was heading.
void CInstance::Compute_Speed1() {
    const double h = i_hspeed, v = i_vspeed;
    double direction = i_direction;
    if (h != 0 || std::isnan(h)) {
        const double a = std::atan2(v, h) * 180.0 / 3.1415927;
        direction = a <= 0 ? -a : 360.0 - a;
    } else if (v > 0) {
        direction = 270;
    } else if (v < 0) {
        direction = 90;
    }
    // Snapping comes before the wrap so that 359.99995 first becomes 360 and then 0, keeping the
    // result below 360.
    i_direction = static_cast<float>(std::fmod(SnapToWhole(direction), 360.0));
    i_speed = static_cast<float>(SnapToWhole(std::sqrt(h * h + v * v)));
}

// The snap removes the residue of the rounded pi: direction 90 at speed 5 gives hspeed 0 and
// vspeed -5 rather than a tiny sideways drift.
void CInstance::Compute_Speed2() {
    const double d = DegreesToRadians(i_direction);
    i_hspeed = static_cast<float>(SnapToWhole(std::cos(d) * i_speed));
    i_vspeed = static_cast<float>(SnapToWhole(-std::sin(d) * i_speed));
}

void CInstance::SetDirection(float degrees) {
    double d = std::fmod(static_cast<double>(degrees), 360.0);
    // fmod keeps the sign of its input, so -90 stays -90 and needs a full turn added to become
    // 270.
    if (d < 0) d += 360.0;
    i_direction = static_cast<float>(d);
    Compute_Speed2();
    MarkBox(this);
}

void CInstance::SetSpeed(float speed) {
    if (speed == i_speed) return;
    i_speed = speed;
    Compute_Speed2();
    MarkBox(this);
}

void CInstance::SetHspeed(float value) {
    if (value == i_hspeed) return;
    i_hspeed = value;
    Compute_Speed1();
    MarkBox(this);
}

void CInstance::SetVspeed(float value) {
    if (value == i_vspeed) return;
    i_vspeed = value;
    Compute_Speed1();
    MarkBox(this);
}

// Adds a vector to the components and then derives speed and direction from the sum. Direction 270
// with amount 1 raises vspeed by 1, which is downwards.
void CInstance::AddTo_Speed(float direction, float amount) {
    const double d = DegreesToRadians(direction);
    i_hspeed = static_cast<float>(i_hspeed + std::cos(d) * amount);
    i_vspeed = static_cast<float>(i_vspeed - std::sin(d) * amount);
    Compute_Speed1();
    MarkBox(this);
}

// Friction is applied before gravity, so gravity still acts in the step in which friction stops
// the instance.
void CInstance::Adapt_Speed() {
    if (i_friction != 0) {
        const float s = i_speed;
        const float n = s > 0 ? s - i_friction : s + i_friction;
        // A change of sign means friction exceeded the speed: 0.3 with friction 0.5 gives -0.2, so
        // the speed becomes 0. Direction is left alone.
        if ((s > 0 && n < 0) || (s < 0 && n > 0)) {
            // Friction stops the instance; it never turns it round.
            i_speed = 0;
            i_hspeed = i_vspeed = 0;
            MarkBox(this);
        } else if (s != 0 && n != s) {
            i_speed = n;
            Compute_Speed2();
            MarkBox(this);
        }
    }
    if (i_gravity != 0) AddTo_Speed(i_gravitydir, i_gravity);
}

// ---- sprite and image -------------------------------------------------------

void CInstance::SetSpriteIndex(int sprite) {
    if (sprite == i_spriteindex) return;
    // Makes GetImageIndex take the next frame count as its new baseline instead of rescaling
    // against the previous sprite's count.
    i_lastframecount = -1;
    i_spriteindex = sprite;
    delete i_skeletonanim;
    i_skeletonanim = nullptr;
    SSpriteShape shape;
    int frames = 0;
    if (Sprite_Shape(sprite, &shape)) {
        frames = shape.frames;
        // Called for its effect of creating the skeleton. It reads i_spriteindex, so the new index
        // must already be stored.
        SkeletonAnimation();
    }
    // With 4 frames an index of 3.9 is kept and 4.0 restarts at 0. A missing sprite leaves frames
    // at 0, so an index of 0 or more is reset.
    if (std::trunc(i_imageindex) >= static_cast<float>(frames)) {
        i_imageindex = 0;
        float start = 0, length = 0;
        int count = 0;
        if (g_SpriteCollision.sequenceKeyframe &&
            g_SpriteCollision.sequenceKeyframe(sprite, 0, &start, &length, &count))
            i_sequencepos = start;
    }
    i_framecarry = 0;
    MarkBox(this);
}

void CInstance::Set_MaskIndex(int sprite) {
    if (sprite == i_maskindex) return;
    i_maskindex = sprite;
    MarkBox(this);
}

void CInstance::SetImageIndexExt(float index) {
    float start = 0, length = 0;
    int count = 0;
    if (g_SpriteCollision.sequenceKeyframe &&
        g_SpriteCollision.sequenceKeyframe(i_spriteindex, 0, &start, &length, &count) && count > 0) {
        // Only the sequence position uses the wrapped index; i_imageindex below stores the value
        // as given. With 4 keyframes, -0.75 wraps to 3.25: a quarter of the way through keyframe
        // 3.
        double f = std::fmod(static_cast<double>(index), static_cast<double>(count));
        if (f < 0) f += count;
        const double whole = std::trunc(f);
        if (g_SpriteCollision.sequenceKeyframe(i_spriteindex, static_cast<int>(whole), &start, &length, &count))
            i_sequencepos = static_cast<float>(start + (f - whole) * length);
    }
    i_imageindex = index;
}

// For a skeletal instance this read can rescale the stored index and the animation time, or delete
// a skeleton that no longer matches the sprite.
float CInstance::GetImageIndex() {
    if (m_kind != OBJECT_KIND_INSTANCE) return 0;
    if (i_skeletonanim) {
        SSpriteShape shape;
        if (Sprite_Shape(i_spriteindex, &shape) && shape.type == SPRITE_TYPE_SKELETAL) {
            const float n = i_skeletonanim->FrameCount(i_spriteindex);
            if (n > 0) {
                if (i_lastframecount <= 0) {
                    i_lastframecount = n;
                } else if (n != i_lastframecount) {
                    // The relative position survives a change of animation length.
                    const float ratio = n / i_lastframecount;
                    // Index 10 of 20 frames becomes 20 when the animation grows to 40 frames.
                    i_imageindex *= ratio;
                    i_skeletonanim->SetAnimationTime(i_skeletonanim->AnimationTime() * ratio);
                    i_lastframecount = n;
                }
            }
        } else {
            delete i_skeletonanim;
            i_skeletonanim = nullptr;
        }
    }
    return i_imageindex;
}

float CInstance::GetImageNumber() {
    SSpriteShape shape;
    if (!Sprite_Shape(i_spriteindex, &shape)) return 0;
    if (shape.type == SPRITE_TYPE_SKELETAL) {
        // Creates the skeleton if needed; when none can be made, the sprite's own frame count is
        // used.
        CSkeletonInstance* skeleton = SkeletonAnimation();
        if (skeleton) return skeleton->FrameCount(i_spriteindex);
    }
    return static_cast<float>(shape.frames);
}

void CInstance::SetImageScaleX(float scale) {
    if (scale == i_imagescalex) return;
    i_imagescalex = scale;
    UpdatePlainDrawFlag();
    MarkBox(this);
}

void CInstance::SetImageScaleY(float scale) {
    if (scale == i_imagescaley) return;
    i_imagescaley = scale;
    UpdatePlainDrawFlag();
    MarkBox(this);
}

void CInstance::SetImageAngle(float degrees) {
    if (degrees == i_imageangle) return;
    // NaN compares unequal to everything, so it gets past the test above and has to be refused
    // here, before it reaches the box.
    if (std::isnan(degrees)) {
        ZVError("Attempting to set image angle to NaN");
        return;
    }
    i_imageangle = degrees;
    UpdatePlainDrawFlag();
    MarkBox(this);
}

// Brings the skeleton in line with the current sprite, deleting or creating it. The result is null
// for a sprite that is not skeletal, or when the skeleton data or the factory hook is absent.
CSkeletonInstance* CInstance::SkeletonAnimation() {
    SSpriteShape shape;
    const bool skeletal = Sprite_Shape(i_spriteindex, &shape) && shape.type == SPRITE_TYPE_SKELETAL;
    if (i_skeletonanim && !skeletal) {
        delete i_skeletonanim;
        i_skeletonanim = nullptr;
    }
    if (!i_skeletonanim && skeletal) {
        if (!shape.skeletonData) ZVAssertFailed("spr->m_pSkeleton != NULL", __FILE__, __LINE__);
        if (shape.skeletonData && g_SpriteCollision.newSkeleton)
            i_skeletonanim = g_SpriteCollision.newSkeleton(i_spriteindex);
    }
    return i_skeletonanim;
}

// Unlike SkeletonAnimation this never creates a skeleton; it only drops one that no longer fits.
bool CInstance::CheckSkeletonAnimation() {
    if (!i_skeletonanim) return false;
    SSpriteShape shape;
    if (Sprite_Shape(i_spriteindex, &shape) && shape.type == SPRITE_TYPE_SKELETAL) return true;
    delete i_skeletonanim;
    i_skeletonanim = nullptr;
    return false;
}

// ---- alarms -----------------------------------------------------------------

int CInstance::GetTimer(int index) const { return static_cast<unsigned>(index) < 12u ? i_timer[index] : -1; }

void CInstance::SetTimer(int index, int steps) {
    // The cast turns a negative index into a huge one, so a single comparison limits it to 0 to
    // 11. Other indices are ignored.
    if (static_cast<unsigned>(index) < 12u) i_timer[index] = steps;
}

// ---- path ---------------------------------------------------------------------

void Instance_SetPathPosition(CInstance* inst, float v) { inst->GetPathData()->path_position = v; }

// Stores the value as given, whereas CInstance::SetPathPositionPrevious clamps it to 0 to 1.
void Instance_SetPathPositionPrevious(CInstance* inst, float v) { inst->GetPathData()->path_positionprevious = v; }

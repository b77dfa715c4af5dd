// The per-frame animation of an instance's image.
#include "runtime/world/InstanceAnimation.h"

#include "runtime/core/support/TimingSource.h"
#include "runtime/world/Dispatch.h"
#include "runtime/world/Event.h"
#include "runtime/world/Instance.h"

SpriteAnimationFn g_pSpriteAnimation = nullptr;

namespace {

constexpr int kPlaybackPerSecond = 0;

}  // namespace

void Instance_Animate(CInstance* inst) {
    const int sprite = inst->i_spriteindex;
    // Most instances show no sprite: they only advance, and are done before
    // anything is asked of the sprite table.
    if (sprite < 0 || !g_pSpriteAnimation) {
        inst->i_imageindex += inst->i_imagespeed;
        return;
    }
    SSpriteAnimation anim;
    if (!g_pSpriteAnimation(sprite, &anim)) {
        inst->i_imageindex += inst->i_imagespeed;
        return;
    }
    if (anim.unit != kPlaybackPerSecond) {
        inst->i_imageindex += inst->i_imagespeed * anim.speed;
    } else {
        const double rate = g_GameTimer.GetFrameRate();
        if (rate != 0) inst->i_imageindex += static_cast<float>(anim.speed / rate * inst->i_imagespeed);
    }
    // Without images there is nothing to wrap at: wrapping at a count of 0
    // would report the end of an animation every frame and move nothing.
    if (anim.images <= 0) return;
    const float n = static_cast<float>(anim.images);
    // One wrap per frame, however far the image ran.
    if (inst->i_imageindex >= n) {
        inst->i_framecarry += n;
        inst->i_imageindex -= n;
        Perform_Event(inst, inst, EVENT_OTHER, OTHER_ANIMATION_END);
    } else if (inst->i_imageindex < 0) {
        inst->i_framecarry -= n;
        inst->i_imageindex += n;
        Perform_Event(inst, inst, EVENT_OTHER, OTHER_ANIMATION_END);
    }
}

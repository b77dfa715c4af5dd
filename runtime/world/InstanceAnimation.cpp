// The per-frame animation of an instance's image.
#include "runtime/world/InstanceAnimation.h"

#include "runtime/core/support/TimingSource.h"
#include "runtime/world/Dispatch.h"
#include "runtime/world/Event.h"
#include "runtime/world/Instance.h"
#include "runtime/world/InstanceMotion.h"

SpritePlaybackFn g_pSpritePlayback = nullptr;

namespace {

constexpr int kPlaybackPerSecond = 0;

// The sprite's image count, or 0 when the instance shows no sprite.
int SpriteImages(int sprite) {
    if (sprite < 0 || !g_pSpriteExists || !g_pSpriteExists(sprite) || !g_pSpriteGeometry) return 0;
    int w = 0, h = 0, ox = 0, oy = 0, images = 0;
    if (!g_pSpriteGeometry(sprite, &w, &h, &ox, &oy, &images)) return 0;
    return images > 0 ? images : 0;
}

}  // namespace

void Instance_Animate(CInstance* inst) {
    const int sprite = inst->i_spriteindex;
    const bool hasSprite = sprite >= 0 && g_pSpriteExists && g_pSpriteExists(sprite);
    if (!hasSprite) {
        inst->i_imageindex += inst->i_imagespeed;
    } else {
        float speed = 1.0f;
        int unit = 1;
        if (g_pSpritePlayback && !g_pSpritePlayback(sprite, &speed, &unit)) {
            speed = 1.0f;
            unit = 1;
        }
        if (unit != kPlaybackPerSecond) {
            inst->i_imageindex += inst->i_imagespeed * speed;
        } else {
            const double rate = g_GameTimer.GetFrameRate();
            if (rate != 0) inst->i_imageindex += static_cast<float>(speed / rate * inst->i_imagespeed);
        }
    }
    // Without images there is nothing to wrap at: wrapping at a count of 0
    // would report the end of an animation every frame and move nothing.
    const int images = SpriteImages(sprite);
    if (images <= 0) return;
    const float n = static_cast<float>(images);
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

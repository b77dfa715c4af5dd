// The per-frame animation of an instance's image.
#pragma once

class CInstance;

// What the animation step needs of a sprite: its playback speed, the unit of
// that speed (0 images per second, 1 images per game frame) and its image
// count. One query per instance and frame answers all three.
struct SSpriteAnimation {
    float speed = 1.0f;
    int unit = 1;
    int images = 0;
};

// The sprite module installs the query; it answers false for an index that
// names no sprite. Until it is installed no instance shows a sprite.
using SpriteAnimationFn = bool (*)(int index, SSpriteAnimation* out);
extern SpriteAnimationFn g_pSpriteAnimation;

// Advances the instance's image by its image speed (scaled by its sprite's
// own playback speed), wraps it at the sprite's image count, and runs the
// Animation End event on a wrap. An instance without images only advances.
void Instance_Animate(CInstance* inst);

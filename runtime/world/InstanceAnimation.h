// The per-frame animation of an instance's image.
#pragma once

class CInstance;

// The sprite table's playback settings of a sprite: its speed and the unit
// of that speed (0 images per second, 1 images per game frame). The sprite
// module installs the query; until then (null, or false for a sprite) a
// sprite plays one image per game frame.
using SpritePlaybackFn = bool (*)(int index, float* speed, int* unit);
extern SpritePlaybackFn g_pSpritePlayback;

// Advances the instance's image by its image speed (scaled by its sprite's
// own playback speed), wraps it at the sprite's image count, and runs the
// Animation End event on a wrap. An instance without images only advances.
void Instance_Animate(CInstance* inst);

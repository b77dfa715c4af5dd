// What the world asks of the sprite table, answered from it: the sprite
// queries of instances, their collision shapes and the drawing of an
// instance's sprite.
#pragma once

// Installs the world's sprite hooks (the sprite module's row links it).
void Sprite_Link();
// The sprite's frame count, 0 when there is no such sprite; a skeletal
// sprite counts the frames of its skeleton's animation (1 without one).
int _GetSpriteFrames(int sprite);

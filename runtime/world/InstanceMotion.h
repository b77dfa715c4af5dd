// Instance position, motion, image and path setters that keep the dependent
// values (speed from components, bounding box, plain drawing) current.
#pragma once

class CInstance;

// Moves the instance; its bounding box goes out of date and its collision entry dirty.
void Instance_SetPosition(CInstance* inst, float x, float y);
// Each sets one motion value and, when it changed, recomputes the others:
// speed and direction from the components, or the components from them.
void Instance_SetHspeed(CInstance* inst, float v);
void Instance_SetVspeed(CInstance* inst, float v);
void Instance_SetDirection(CInstance* inst, float v);
void Instance_SetSpeed(CInstance* inst, float v);
// Scale and angle keep the plain-draw flag and the bounding box current.
void Instance_SetImageScaleX(CInstance* inst, float v);
void Instance_SetImageScaleY(CInstance* inst, float v);
void Instance_SetImageAngle(CInstance* inst, float v);
void Instance_SetMaskIndex(CInstance* inst, int sprite);
void Instance_SetPathPosition(CInstance* inst, float v);
void Instance_SetPathPositionPrevious(CInstance* inst, float v);
// Recomputes the bounding box (the position itself until the instance has a
// sprite or mask with a collision box) and clears the out-of-date flag.
void Instance_ComputeBoundingBox(CInstance* inst);
float Instance_GetImageIndex(const CInstance* inst);
// The number of images of the instance's sprite (0 without sprite).
float Instance_GetImageNumber(const CInstance* inst);
// Alarm i (0..11); other indices use alarm 0.
int Instance_GetTimer(const CInstance* inst, int index);
void Instance_SetTimer(CInstance* inst, int index, int value);

// The sprite queries of the sprite table: whether a sprite exists, its size,
// origin and image count. The sprite module installs them; until then (null)
// no sprite exists.
using SpriteExistsFn = bool (*)(int index);
using SpriteGeometryFn = bool (*)(int index, int* width, int* height, int* xorigin, int* yorigin, int* images);
extern SpriteExistsFn g_pSpriteExists;
extern SpriteGeometryFn g_pSpriteGeometry;

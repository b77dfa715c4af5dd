// Instance motion helpers shared by the setters and the path setters.
#pragma once

class CInstance;

// A value within 0.0001 of the nearest whole number (ties to even) becomes
// that number; speeds and directions go through it.
double SnapToWhole(double value);
// Degrees to radians through the single-precision value of pi.
double DegreesToRadians(double degrees);

void Instance_SetPathPosition(CInstance* inst, float v);
void Instance_SetPathPositionPrevious(CInstance* inst, float v);

// The sprite queries of the sprite table: whether a sprite exists, its size,
// origin and image count. The sprite module installs them; until then (null)
// no sprite exists.
using SpriteExistsFn = bool (*)(int index);
using SpriteGeometryFn = bool (*)(int index, int* width, int* height, int* xorigin, int* yorigin, int* images);
extern SpriteExistsFn g_pSpriteExists;
extern SpriteGeometryFn g_pSpriteGeometry;

// Precise collision of a sprite's mask placed in the room: against a point,
// a rectangle, an ellipse, a segment or another placed mask, each in its
// normal form and (where one exists) its collision-compatibility form.
#pragma once

#include "runtime/graphics/ColourConversions.h"

class CSprite;

// Where a sprite's mask is placed: its frame, the instance's box in the room,
// its position, scales and angle (degrees).
struct SpritePlacement {
    int frame;
    tagZVRECT bounds;
    float x, y, xscale, yscale, angle;
};

// Samples one local point (frame pixels, scales already divided out); no
// mask counts as solid everywhere.
bool ColMaskSet(const CSprite* sprite, float x, float y, const unsigned char* mask, float xscale, float yscale,
                bool roundDown);

bool PreciseCollisionPoint(const CSprite* s, const SpritePlacement& at, float px, float py);
bool OrigPreciseCollisionPoint(const CSprite* s, const SpritePlacement& at, float px, float py);
bool PreciseCollisionRectangle(const CSprite* s, const SpritePlacement& at, const tagZVRECT& rect);
bool OrigPreciseCollisionRectangle(const CSprite* s, const SpritePlacement& at, const tagZVRECT& rect);
bool PreciseCollisionEllipse(const CSprite* s, const SpritePlacement& at, const tagZVRECT& ellipse);
bool PreciseCollisionLine(const CSprite* s, const SpritePlacement& at, float x1, float y1, float x2, float y2);
bool OrigPreciseCollisionLine(const CSprite* s, const SpritePlacement& at, float x1, float y1, float x2, float y2);
bool PreciseCollision(const CSprite* a, const SpritePlacement& at, const CSprite* b, const SpritePlacement& bt);
bool OrigPreciseCollision(const CSprite* a, const SpritePlacement& at, const CSprite* b, const SpritePlacement& bt);

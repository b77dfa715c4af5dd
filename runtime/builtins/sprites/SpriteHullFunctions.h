// The convex outline of the opaque pixels of one sprite frame, as scripts
// get it from sprite_get_convex_hull: a row scan for candidate points, a sort
// by angle around a pivot, a Graham scan, and an optional reduction to a
// maximum number of points by merging the ends of the shortest edges.
#pragma once

#include <vector>

#include "runtime/core/code/BuiltinSignature.h"

// One candidate or hull point, in the frame's pixel coordinates (column,
// row; not relative to the origin). `angle` is the sort key.
struct HullPt {
    float x = 0, y = 0, angle = 0;
};

// The turn of the path a -> b -> c (cross product of the two steps).
float anglebetween(const HullPt& a, const HullPt& b, const HullPt& c);
// The index of the smallest length, the first on ties; 0 for fewer than two.
int find_min_dist(const std::vector<float>& lengths);
// The hull of frame `frame` of sprite `sprite`, reduced to `maximum` points
// when 0 < maximum < the hull's size. Empty for a missing sprite, a frame
// outside the sprite, a frame without a bitmap or without opaque pixels.
std::vector<HullPt> GenConvHull(int sprite, int maximum, int frame);

// sprite_get_convex_hull(sprite, [maximum points], [frame]): x0, y0, x1, y1, ...
BuiltinFunction F_SpriteGetConvexHull;

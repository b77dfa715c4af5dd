// Walks over pixel and grid samples that end wherever a shape lies: the
// precise sprite tests and the tilemap tests step along floats, which past
// 2^24 cannot count by ones and past 2^31 cannot be held by an int.
#pragma once

#include <cmath>
#include <limits>

// Floor and ceiling of the sampling grids, exact above -32768. Far out
// every float is a whole number, its own floor and ceiling, and is given
// back as it is: the int conversion could not hold one past 2^31. Up to
// 2^31 the conversion gives that same number, so only where it could not
// hold one does the answer change.
constexpr float kBeyondGrid = 1073741824.0f;  // 2^30
inline float GridFloor(float v) { return std::fabs(v) < kBeyondGrid ? float(int(v + 32768.0f) - 32768) : v; }
inline float GridCeil(float v) { return std::fabs(v) < kBeyondGrid ? float(32768 - int(32768.0f - v)) : v; }

// The next sample of a walk, one unit on. Past 2^24 a float cannot count by
// ones (adding 1 gives the same value back), so there the walk moves to the
// next float up, the next whole number a float holds; every walk then ends,
// and nearer the origin it steps as it always has. An infinite sample has
// no next and ends the walk.
inline float StepOn(float at) {
    const float next = at + 1.0f;
    if (next != at) return next;
    return std::isfinite(at) ? std::nextafter(at, std::numeric_limits<float>::infinity())
                             : std::numeric_limits<float>::quiet_NaN();
}

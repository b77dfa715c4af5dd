// Precise collision: room points are taken into the sprite's frame and
// sampled in its collision mask.
#include "runtime/sprites/SpritePrecise.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "runtime/core/values/ZVRValue.h"
#include "runtime/sprites/PixelWalk.h"
#include "runtime/sprites/Sprite.h"

namespace {

// Answers whether placed sprite masks touch a shape or each other by sampling room points one by
// one. The area and segment tests clip their walk to the placement's bounds, then step through it
// a pixel at a time. A point goes through Local, which undoes position, rotation and scale, and
// then to ColMaskSet, which undoes any nine-slice stretching and reads one mask bit. The first
// solid sample ends the walk with true. The Orig forms differ mainly in where in a pixel they
// sample and how they round, so a change to one form must not be copied blindly to the other. No
// state is kept between calls.
constexpr float kPointAngle = 0.0001f;
constexpr float kPi = 3.1415927f;

// A bound of a walk over whole pixels: cut toward zero, as an int
// conversion cuts it, but held in a float, which keeps a bound past where
// an int reaches. Walked with StepOn, such a walk meets every float an int
// walk between the same bounds met, and no other.
float Whole(float v) { return std::trunc(v); }

// The wider of two notions of "no rotation": the area tests use this shared tolerance, while the
// point tests and the unscaled fast paths compare with kPointAngle.
bool Rotated(float angle) { return std::fabs(double(angle)) > g_KTLMathEpsilon; }

// A room point in the sprite's frame (step of every test).
void Local(const CSprite* s, const SpritePlacement& at, float px, float py, bool rotated, bool compat, float* lx,
           float* ly) {
    // The compat form moves the sample half a pixel on, so a whole room coordinate reads the
    // middle of its pixel: with px 10 and at.x 4, u is 6.5 instead of 6.
    const float u = compat ? px - (at.x - 0.5f) : px - at.x;
    const float v = compat ? py - (at.y - 0.5f) : py - at.y;
    if (rotated) {
        // The angle is negated to undo the sprite's rotation. At 90 degrees and scale 1, a point
        // 10 above the position (u 0, v -10) has c 0 and sn -1, so it lands 10 to the right of the
        // origin.
        const float a = -at.angle * kPi / 180.0f;
        // Scale is divided out after the rotation and the origin added last, because the origin is
        // in unscaled frame pixels. A zero scale gives an infinity or NaN here, which ColMaskSet
        // refuses when there is a mask.
        const float c = std::cos(a), sn = std::sin(a);
        *lx = (c * u + sn * v) / at.xscale + float(s->m_xOrigin);
        *ly = (c * v - sn * u) / at.yscale + float(s->m_yOrigin);
    } else {
        *lx = u / at.xscale + float(s->m_xOrigin);
        *ly = v / at.yscale + float(s->m_yOrigin);
    }
}

// Whether a local point lies on the mask's box (or the frame, for nine-slice).
bool InBox(const CSprite* s, float lx, float ly) {
    // A nine-slice point has not been mapped back to its source pixel yet, so only the whole frame
    // can be tested here; ColMaskSet applies the mask box after the mapping.
    if (s->NineSliceEnabled()) return lx >= 0 && lx < float(s->m_width) && ly >= 0 && ly < float(s->m_height);
    const tagZVRECT b = s->GetMaskBox();
    // Right and bottom name the last pixel inside, hence the + 1: a box from 2 to 5 takes local
    // values from 2 up to, but not including, 6.
    return lx >= b.left && lx < b.right + 1 && ly >= b.top && ly < b.bottom + 1;
}

// One axis of the nine-slice back-mapping; false for a blank repeat.
bool MapAxis(float* v, float size, float lo, float hi, float scale, int region, int mode) {
    // Borders keep their pixel size at any scale, so in local units they shrink as the scale
    // grows. With size 32, borders of 8 and scale 2, the near border ends at l = 4, the far one
    // starts at r = 28, and the centre spans a = 24 local units for c = 16 source pixels.
    const float l = lo / scale, r = size - hi / scale, a = r - l, c = size - lo - hi;
    // With those numbers, 3 in the near border maps to 6, 30 in the far one to 32 - 2 * 2 = 28,
    // and 10 in a stretched centre to 8 + 16 * 6 / 24 = 12. When the scaled borders overlap (a
    // below 0), the far one is shifted so that its first pixel follows the end of the near one.
    if (region == 0) {
        *v *= scale;
    } else if (region == 2) {
        *v = a < 0 ? size - (size - *v - a) * scale : size - (size - *v) * scale;
    } else if (c <= 0) {
        // Borders that meet or overlap leave no centre pixels: the point
        // lands on the border where the centre would start.
        *v = std::min(lo, size - 1);
    } else if (mode == 0) {
        *v = a > 0 ? lo + c * ((*v - l) / a) : lo;
    } else {
        // Distance into the centre in source pixels, where n counts the copies already passed. For
        // size 32, borders 8, scale 2 and v = 14, d is 20 and n is 1: mode 1 repeats and gives 8 +
        // 4 = 12, mode 2 mirrors odd copies and gives 8 + 12 = 20.
        float d = (*v - l) * scale;
        const int n = static_cast<int>(d / c);
        // At a scale of 1 or less the centre has room for no more than one copy, so d is used as
        // it is.
        if (scale > 1 && n >= 1) {
            // Mode 3 has the centre once; past that first copy nothing can be hit.
            if (mode == 3) return false;
            if (mode == 2)
                d = (n & 1) ? c - (d - float(n) * c) : d - float(n) * c;
            else if (mode == 1)
                d -= float(n) * c;
        }
        *v = lo + d;
    }
    return true;
}

// Rewrites x and y in place from the stretched frame to the source frame. On false the point is on
// nothing solid and the two values must not be used, as one axis may be mapped and the other not.
bool NineSliceMap(const CSprite* s, float* x, float* y, float xscale, float yscale) {
    const CNineSliceData* n = s->m_pNineSlice;
    const float w = float(s->m_width), h = float(s->m_height);
    const float sx = std::fabs(xscale), sy = std::fabs(yscale);
    // Both scales are divisors below and in MapAxis. Their signs were already undone by Local, so
    // only the sizes matter here.
    if (sx == 0 || sy == 0) return false;
    // Borders wider than the frame are cut to it, which keeps the mapped far border from starting
    // before pixel 0.
    const float L = std::clamp(float(n->left), 0.0f, w), R = std::clamp(float(n->right), 0.0f, w);
    const float T = std::clamp(float(n->top), 0.0f, h), B = std::clamp(float(n->bottom), 0.0f, h);
    // The near border is tested first, so it wins where shrunken borders overlap.
    const int col = *x < L / sx ? 0 : *x >= w - R / sx ? 2 : 1;
    const int row = *y < T / sy ? 0 : *y >= h - B / sy ? 2 : 1;
    int mode = -1;  // corners have none
    // The tilemode array runs left, top, right, bottom, centre. An edge piece passes its mode to
    // both axes, but MapAxis reads it just for the axis that lies in the centre region.
    if (col == 1 && row == 0) mode = n->tilemode[1];
    if (col == 1 && row == 2) mode = n->tilemode[3];
    if (row == 1) mode = n->tilemode[col == 0 ? 0 : col == 2 ? 2 : 4];
    // Mode 4 leaves the whole edge or centre piece empty for collision, unlike mode 3, which still
    // has its first copy.
    if (mode == 4) return false;
    return MapAxis(x, w, L, R, sx, col, mode) && MapAxis(y, h, T, B, sy, row, mode);
}

bool Solid(const CSprite* s, const unsigned char* mask, float lx, float ly, float xscale, float yscale, bool round) {
    return ColMaskSet(s, lx, ly, mask, xscale, yscale, round);
}

}  // namespace

// The order counts: a missing mask is solid before any coordinate is looked at, and nine-slice
// mapping comes before rounding because it works on fractions of a pixel.
bool ColMaskSet(const CSprite* s, float x, float y, const unsigned char* mask, float xscale, float yscale,
                bool roundDown) {
    if (!mask) return true;
    if (s->NineSliceEnabled() && !NineSliceMap(s, &x, &y, xscale, yscale)) return false;
    // Without this the int conversion below cuts toward zero, so -0.5 would read pixel 0; floored,
    // it becomes -1 and falls outside a box that starts at 0.
    if (roundDown) {
        x = std::floor(x);
        y = std::floor(y);
    }
    // Converting a NaN or a float beyond the int range is undefined, so both are refused first; x
    // == x is false just for NaN.
    if (!(x == x) || !(y == y) || std::fabs(x) > 1e9f || std::fabs(y) > 1e9f) return false;
    const tagZVRECT b = s->GetMaskBox();
    const int ix = static_cast<int>(x), iy = static_cast<int>(y);
    // This inclusive box test is what keeps the mask index in range, since the mask stores the
    // box's pixels and not the whole frame. The mask must hold stride bytes for each row of the
    // box.
    if (float(ix) < b.left || float(ix) > b.right || float(iy) < b.top || float(iy) > b.bottom) return false;
    // Rows are padded to whole bytes: a box from 2 to 11 is 10 pixels wide and takes (10 + 7) / 8
    // = 2 bytes a row.
    const int stride = (static_cast<int>(b.right - b.left + 1) + 7) / 8;
    const int cx = ix - static_cast<int>(b.left), cy = iy - static_cast<int>(b.top);
    // The leftmost pixel is the high bit of its byte: cx 10 reads byte 1 of the row with 0x80 >> 2
    // = 0x20.
    return (mask[cy * stride + (cx >> 3)] & (0x80 >> (cx & 7))) != 0;
}

// Does not look at at.bounds: the mask box alone decides, and without a mask any point hits a
// sprite that has frames.
bool PreciseCollisionPoint(const CSprite* s, const SpritePlacement& at, float px, float py) {
    if (s->m_numFrames <= 0) return false;
    float lx, ly;
    Local(s, at, px, py, std::fabs(at.angle) >= kPointAngle, false, &lx, &ly);
    return ColMaskSet(s, lx, ly, s->GetMaskData(at.frame), at.xscale, at.yscale, true);
}

// With compat on, a point at 10 reads the pixel the normal form reads at 10.5.
bool OrigPreciseCollisionPoint(const CSprite* s, const SpritePlacement& at, float px, float py) {
    if (s->m_numFrames <= 0) return false;
    float lx, ly;
    Local(s, at, px, py, std::fabs(at.angle) >= kPointAngle, true, &lx, &ly);
    return ColMaskSet(s, lx, ly, s->GetMaskData(at.frame), at.xscale, at.yscale, true);
}

bool PreciseCollisionRectangle(const CSprite* s, const SpritePlacement& at, const tagZVRECT& r) {
    const unsigned char* mask = s->GetMaskData(at.frame);
    // A missing mask counts as a hit without comparing r with at.bounds, so the caller must have
    // found the boxes to overlap beforehand.
    if (!mask) return true;
    if (s->m_numFrames <= 0) return false;
    const bool rotated = Rotated(at.angle);
    const float x0 = GridFloor(std::max(at.bounds.left, r.left)), x1 = GridCeil(std::min(at.bounds.right, r.right));
    const float y0 = GridFloor(std::max(at.bounds.top, r.top)), y1 = GridCeil(std::min(at.bounds.bottom, r.bottom));
    // Samples sit on pixel centres: bounds of 3 and 6 give 3.5, 4.5 and 5.5.
    for (float py = y0 + 0.5f; py < y1; py = StepOn(py)) {
        // The walk was widened to whole pixels, so centres outside the real rectangle are dropped:
        // for 3.6 to 5.2 just 4.5 is tested on that axis.
        if (py < r.top || py > r.bottom) continue;
        for (float px = x0 + 0.5f; px < x1; px = StepOn(px)) {
            if (px < r.left || px > r.right) continue;
            float lx, ly;
            Local(s, at, px, py, rotated, false, &lx, &ly);
            // InBox has to come first, because with roundDown false ColMaskSet would cut a local
            // -0.4 to pixel 0 and count it as inside.
            if (InBox(s, lx, ly) && Solid(s, mask, lx, ly, at.xscale, at.yscale, false)) return true;
        }
    }
    return false;
}

bool OrigPreciseCollisionRectangle(const CSprite* s, const SpritePlacement& at, const tagZVRECT& r) {
    const unsigned char* mask = s->GetMaskData(at.frame);
    if (!mask) return true;
    if (s->m_numFrames <= 0) return false;
    const float x0 = Whole(std::max(at.bounds.left, r.left)), x1 = Whole(std::min(at.bounds.right, r.right));
    const float y0 = Whole(std::max(at.bounds.top, r.top)), y1 = Whole(std::min(at.bounds.bottom, r.bottom));
    // The fast path takes an angle below 0.0001 as none, the transform one
    // within the comparison tolerance.
    const bool plain = at.xscale == 1 && at.yscale == 1 && std::fabs(at.angle) < kPointAngle;
    const bool rotated = Rotated(at.angle);
    // Here whole coordinates are walked and both ends count: 3.7 to 6.2 samples 3, 4, 5 and 6.
    for (float j = y0; j <= y1; j = StepOn(j))
        for (float i = x0; i <= x1; i = StepOn(i)) {
            // The fast path adds the half pixel itself and lets ColMaskSet cut toward zero; the
            // other gets it from Local's compat shift and rounds down.
            if (plain) {
                const float lx = i - at.x + 0.5f + float(s->m_xOrigin);
                const float ly = j - at.y + 0.5f + float(s->m_yOrigin);
                if (ColMaskSet(s, lx, ly, mask, 1, 1, false)) return true;
            } else {
                float lx, ly;
                Local(s, at, i, j, rotated, true, &lx, &ly);
                if (ColMaskSet(s, lx, ly, mask, at.xscale, at.yscale, true)) return true;
            }
        }
    return false;
}

bool PreciseCollisionEllipse(const CSprite* s, const SpritePlacement& at, const tagZVRECT& e) {
    const unsigned char* mask = s->GetMaskData(at.frame);
    if (!mask) return true;
    if (s->m_numFrames <= 0) return false;
    const float cx = (e.left + e.right) / 2, cy = (e.top + e.bottom) / 2;
    const float rx = (e.right - e.left) / 2, ry = (e.bottom - e.top) / 2;
    // Written as a negation so that a NaN radius is refused along with zero and negative ones;
    // both radii are divisors below.
    if (!(rx > 0) || !(ry > 0)) return false;
    const float x0 = Whole(std::max(at.bounds.left, e.left)), x1 = Whole(std::min(at.bounds.right, e.right));
    const float y0 = Whole(std::max(at.bounds.top, e.top)), y1 = Whole(std::min(at.bounds.bottom, e.bottom));
    const bool plain = at.xscale == 1 && at.yscale == 1 && std::fabs(at.angle) < kPointAngle;
    const bool rotated = Rotated(at.angle);
    for (float j = y0; j <= y1; j = StepOn(j))
        for (float i = x0; i <= x1; i = StepOn(i)) {
            // Scales the ellipse to a unit circle. With centre (20, 10) and radii 10 and 5, the
            // point (25, 12) gives 0.25 + 0.16 and is inside, while (25, 15) gives 0.25 + 1 and is
            // skipped.
            const float u = (i - cx) / rx, v = (j - cy) / ry;
            if (u * u + v * v > 1) continue;
            // No half pixel is added on the fast path, yet at a whole position and origin both
            // paths read the same pixel: k cut toward zero and k + 0.5 rounded down are both k.
            if (plain) {
                if (ColMaskSet(s, i - at.x + float(s->m_xOrigin), j - at.y + float(s->m_yOrigin), mask, 1, 1, false))
                    return true;
            } else {
                float lx, ly;
                Local(s, at, i, j, rotated, true, &lx, &ly);
                if (ColMaskSet(s, lx, ly, mask, at.xscale, at.yscale, true)) return true;
            }
        }
    return false;
}

bool PreciseCollisionLine(const CSprite* s, const SpritePlacement& at, float x1, float y1, float x2, float y2) {
    const unsigned char* mask = s->GetMaskData(at.frame);
    if (!mask) return true;
    if (s->m_numFrames <= 0) return false;
    // A segment of no length has no slope (0 / 0), so it becomes a point test, made with the
    // position cut to whole pixels on a copy of the placement.
    if (x1 == x2 && y1 == y2) {
        SpritePlacement whole = at;
        whole.x = std::trunc(at.x);
        whole.y = std::trunc(at.y);
        return PreciseCollisionPoint(s, whole, x1, y1);
    }
    auto sample = [&](float px, float py) {
        float lx, ly;
        // Rotation is always applied here; at angle 0 the cosine is 1 and the sine 0, so the point
        // comes out the same.
        Local(s, at, px, py, true, false, &lx, &ly);
        return ColMaskSet(s, lx, ly, mask, at.xscale, at.yscale, true);
    };
    // Stepping along the longer axis keeps the slope within -1 and 1, so samples never skip a
    // pixel on the other axis. It also makes the divisor nonzero, as the ends differ.
    if (std::fabs(x2 - x1) >= std::fabs(y2 - y1)) {
        // Both coordinates swap together, so the walk can run upward and the segment stays the
        // same.
        if (x2 < x1) std::swap(x1, x2), std::swap(y1, y2);
        const float slope = (y2 - y1) / (x2 - x1);
        // The start keeps its fraction. Just the walked axis is clipped to the bounds; samples off
        // the mask on the other axis are turned away by ColMaskSet.
        for (float x = std::max(at.bounds.left, x1); x <= std::min(at.bounds.right, x2); x = StepOn(x))
            if (sample(x, y1 + (x - x1) * slope)) return true;
    } else {
        if (y2 < y1) std::swap(x1, x2), std::swap(y1, y2);
        const float slope = (x2 - x1) / (y2 - y1);
        for (float y = std::max(at.bounds.top, y1); y <= std::min(at.bounds.bottom, y2); y = StepOn(y))
            if (sample(x1 + (y - y1) * slope, y)) return true;
    }
    return false;
}

bool OrigPreciseCollisionLine(const CSprite* s, const SpritePlacement& at, float x1, float y1, float x2, float y2) {
    if (x1 == x2 || y1 == y2) return OrigPreciseCollisionRectangle(s, at, {x1, std::min(y1, y2), x2, std::max(y1, y2)});
    const unsigned char* mask = s->GetMaskData(at.frame);
    if (!mask) return true;
    if (s->m_numFrames <= 0) return false;
    const bool rotated = Rotated(at.angle);
    auto sample = [&](float px, float py) {
        float lx, ly;
        Local(s, at, px, py, rotated, true, &lx, &ly);
        return ColMaskSet(s, lx, ly, mask, at.xscale, at.yscale, true);
    };
    if (std::fabs(x2 - x1) >= std::fabs(y2 - y1)) {
        if (x2 < x1) std::swap(x1, x2), std::swap(y1, y2);
        const float slope = (y2 - y1) / (x2 - x1);
        // Samples fall on whole coordinates, but the other coordinate is still measured from the
        // true x1: with x1 2.5, y1 4 and slope 1 the first sample is (2, 3.5), just before the
        // segment's start.
        const float from = Whole(std::max(at.bounds.left, x1)), to = Whole(std::min(at.bounds.right, x2));
        for (float x = from; x <= to; x = StepOn(x))
            if (sample(x, y1 + (x - x1) * slope)) return true;
    } else {
        if (y2 < y1) std::swap(x1, x2), std::swap(y1, y2);
        const float slope = (x2 - x1) / (y2 - y1);
        const float from = Whole(std::max(at.bounds.top, y1)), to = Whole(std::min(at.bounds.bottom, y2));
        for (float y = from; y <= to; y = StepOn(y))
            if (sample(x1 + (y - y1) * slope, y)) return true;
    }
    return false;
}

bool PreciseCollision(const CSprite* a, const SpritePlacement& at, const CSprite* b, const SpritePlacement& bt) {
    // Local divides by these scales, so a sprite scaled to nothing collides with nothing, even
    // when it has no mask.
    if (!a || !b || at.xscale == 0 || at.yscale == 0 || bt.xscale == 0 || bt.yscale == 0) return false;
    const unsigned char* ma = a->GetMaskData(at.frame);
    const unsigned char* mb = b->GetMaskData(bt.frame);
    const bool ra = Rotated(at.angle), rb = Rotated(bt.angle);
    const float x0 = GridFloor(std::max(at.bounds.left, bt.bounds.left)),
                x1 = GridCeil(std::min(at.bounds.right, bt.bounds.right));
    const float y0 = GridFloor(std::max(at.bounds.top, bt.bounds.top)),
                y1 = GridCeil(std::min(at.bounds.bottom, bt.bounds.bottom));
    for (float py = y0 + 0.5f; py < y1; py = StepOn(py))
        for (float px = x0 + 0.5f; px < x1; px = StepOn(px)) {
            float lx, ly;
            Local(a, at, px, py, ra, false, &lx, &ly);
            // A sprite without a mask passes Solid everywhere, so for it InBox alone decides.
            if (!InBox(a, lx, ly) || !Solid(a, ma, lx, ly, at.xscale, at.yscale, false)) continue;
            Local(b, bt, px, py, rb, false, &lx, &ly);
            if (!InBox(b, lx, ly)) continue;
            // With neither rotated the second sprite is read at a whole local
            // row (it matters where a nine-slice stretches its rows).
            if (!ra && !rb) ly = std::trunc(ly);
            if (Solid(b, mb, lx, ly, bt.xscale, bt.yscale, false)) return true;
        }
    return false;
}

bool OrigPreciseCollision(const CSprite* a, const SpritePlacement& at, const CSprite* b, const SpritePlacement& bt) {
    if (!a || !b || a->m_numFrames <= 0 || b->m_numFrames <= 0) return false;
    if (at.xscale == 0 || at.yscale == 0 || bt.xscale == 0 || bt.yscale == 0) return false;
    const unsigned char* ma = a->GetMaskData(at.frame);
    const unsigned char* mb = b->GetMaskData(bt.frame);
    const float eps = float(g_KTLMathEpsilon);
    // Scales within the tolerance of 1 count as 1, which allows the whole-pixel path below.
    auto one = [eps](float v) { return v >= 1 - eps && v <= 1 + eps; };
    const float x0 = Whole(std::max(at.bounds.left, bt.bounds.left)),
                x1 = Whole(std::min(at.bounds.right, bt.bounds.right));
    const float y0 = Whole(std::max(at.bounds.top, bt.bounds.top)),
                y1 = Whole(std::min(at.bounds.bottom, bt.bounds.bottom));
    const bool unrotated = std::fabs(at.angle) <= eps && std::fabs(bt.angle) <= eps;
    if (unrotated && one(at.xscale) && one(at.yscale) && one(bt.xscale) && one(bt.yscale)) {
        // Positions are rounded to the nearest whole pixel, so i + ax steps from one mask column
        // to the next. In the default rounding mode halves go to the even number: 2.5 becomes 2
        // and 3.5 becomes 4.
        const float ax = float(a->m_xOrigin) - std::nearbyint(at.x), ay = float(a->m_yOrigin) - std::nearbyint(at.y);
        const float bx = float(b->m_xOrigin) - std::nearbyint(bt.x), by = float(b->m_yOrigin) - std::nearbyint(bt.y);
        for (float j = y0; j <= y1; j = StepOn(j))
            for (float i = x0; i <= x1; i = StepOn(i))
                if (ColMaskSet(a, i + ax, j + ay, ma, 1, 1, false) && ColMaskSet(b, i + bx, j + by, mb, 1, 1, false))
                    return true;
        return false;
    }
    // Copies, because a mirrored sprite's position moves back one pixel. At xscale -1, x 10 and
    // origin 0, room column 9 then gives (9 - 9) / -1 = 0, the first mask column; without the
    // shift it would give column 1.
    SpritePlacement pa = at, pb = bt;
    if (pa.xscale < 0) pa.x -= 1;
    if (pa.yscale < 0) pa.y -= 1;
    if (pb.xscale < 0) pb.x -= 1;
    if (pb.yscale < 0) pb.y -= 1;
    for (float j = y0; j <= y1; j = StepOn(j))
        for (float i = x0; i <= x1; i = StepOn(i)) {
            float alx, aly, blx, bly;
            Local(a, pa, i, j, !unrotated, false, &alx, &aly);
            Local(b, pb, i, j, !unrotated, false, &blx, &bly);
            // Rounding is toward zero, so a rotated point at -0.5 would otherwise read column 0.
            // One rotated sprite is enough for both to be checked against their frames.
            if (!unrotated && (alx < 0 || aly < 0 || alx >= float(a->m_width) || aly >= float(a->m_height) || blx < 0 ||
                               bly < 0 || blx >= float(b->m_width) || bly >= float(b->m_height)))
                continue;
            if (ColMaskSet(a, alx, aly, ma, pa.xscale, pa.yscale, false) &&
                ColMaskSet(b, blx, bly, mb, pb.xscale, pb.yscale, false))
                return true;
        }
    return false;
}

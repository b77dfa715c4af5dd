// The built-in particle shapes, drawn from formulas: each pixel's alpha is
// the shape's coverage of the pixel (hard-edged shapes are sampled 4 x 4
// times per pixel), and the irregular shapes take their irregularity from a
// fixed hash, so every build draws the same pixels.
#include "tools/romdisk/ShapeImages.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "runtime/effects/particles/ParticleTypes.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
// The shapes are described in pixels from the image's centre, so this shift turns a pixel position
// into shape coordinates.
constexpr double kHalf = kParticleShapeSize / 2.0;
constexpr int kSubSamples = 4;

double Clamp01(double v) { return std::clamp(v, 0.0, 1.0); }

// A fixed pseudo-random value in [0, 1) for an integer pair.
double Hash(int a, int b) {
    // Unsigned arithmetic makes overflow wrap in a defined way, and negative lattice positions are
    // accepted. Changing a constant changes the irregular shapes.
    uint32_t h = uint32_t(a) * 0x8DA6B343u ^ uint32_t(b) * 0xD8163841u ^ 0x9E3779B9u;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    h *= 0x297A2D39u;
    h ^= h >> 15;
    // Keeps 24 bits and divides by 2 to the 24th, so the result stays below 1.
    return (h & 0xFFFFFFu) / double(0x1000000);
}

// Smooth value noise over a lattice of `cell` pixels.
double Noise(double x, double y, double cell, int seed) {
    const double gx = x / cell, gy = y / cell;
    const int ix = int(std::floor(gx)), iy = int(std::floor(gy));
    const double fx = gx - ix, fy = gy - iy;
    // Eases the fraction so that the slope is zero at lattice points and no cell borders show. For
    // x = 7 and cell 5, gx is 1.4, fx 0.4 and sx 0.352.
    const double sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
    // The seed moves the lattice by 131 columns, far more than the 14 an image needs at cell 5, so
    // different seeds read different values.
    const double a = Hash(ix + seed * 131, iy), b = Hash(ix + 1 + seed * 131, iy);
    const double c = Hash(ix + seed * 131, iy + 1), d = Hash(ix + 1 + seed * 131, iy + 1);
    return (a + (b - a) * sx) + ((c + (d - c) * sx) - (a + (b - a) * sx)) * sy;
}

// Noise round a circle: a value for an angle that joins up at 2 pi.
double AngularNoise(double angle, int lobes, int seed) {
    // Maps -pi to pi onto 0 to `lobes`. At pi with 7 lobes, i is 7, which the remainder below
    // turns into 0, the same value as at -pi. The doubled remainder also keeps negative indices in
    // range.
    const double t = (angle / (2 * kPi) + 0.5) * lobes;
    const int i = int(std::floor(t));
    const double f = t - i, s = f * f * (3 - 2 * f);
    const double a = Hash(((i % lobes) + lobes) % lobes, seed), b = Hash((((i + 1) % lobes) + lobes) % lobes, seed);
    return a + (b - a) * s;
}

// Projects the point onto the segment and clamps to its ends, which is what rounds the ends of the
// arms. From (30, 3) to the segment (0, 0)-(26, 0), t is cut to 1 and the distance is 5. The two
// ends must differ, as the squared length is a divisor.
double SegmentDistance(double px, double py, double ax, double ay, double bx, double by) {
    const double vx = bx - ax, vy = by - ay;
    const double t = Clamp01(((px - ax) * vx + (py - ay) * vy) / (vx * vx + vy * vy));
    const double dx = px - ax - t * vx, dy = py - ay - t * vy;
    return std::sqrt(dx * dx + dy * dy);
}

// A five-pointed star of outer radius 30 and inner radius 12, one point
// straight up, as a polygon.
struct StarOutline {
    static constexpr int kPoints = 5;
    double px[2 * kPoints], py[2 * kPoints];
    StarOutline() {
        constexpr double kOuter = 30, kInner = 12;
        for (int k = 0; k < 2 * kPoints; ++k) {
            // Image rows grow downwards, so -pi/2 puts the first corner at the top, (0, -30).
            // Corners follow every 36 degrees, outer at even and inner at odd k.
            const double a = -kPi / 2 + k * kPi / kPoints;
            const double r = (k % 2) ? kInner : kOuter;
            px[k] = r * std::cos(a);
            py[k] = r * std::sin(a);
        }
    }
};

// The shapes' outlines are worked out once: every sub-sample of every pixel
// tests against them.
const StarOutline& Star() {
    static const StarOutline star;
    return star;
}

bool InStar(double u, double v) {
    const StarOutline& s = Star();
    // Even-odd rule: each edge crossed to the right of the point flips the result. `j` trails `i`
    // and starts at the last corner, which closes the outline. The first test passes only when the
    // edge's ends lie on different sides of v, so the division never meets a zero height.
    bool inside = false;
    for (int i = 0, j = 2 * StarOutline::kPoints - 1; i < 2 * StarOutline::kPoints; j = i++)
        if ((s.py[i] > v) != (s.py[j] > v) && u < (s.px[j] - s.px[i]) * (v - s.py[i]) / (s.py[j] - s.py[i]) + s.px[i])
            inside = !inside;
    return inside;
}

// A snowflake: six arms of rounded ends, a small branch pair on each, as
// segments with their radii.
struct SnowOutline {
    // The arm plus its radius reaches 29.2 pixels, inside the half size of 32.
    static constexpr double kArm = 26, kArmRadius = 3.2, kBranch = 8, kBranchRadius = 2.2, kHub = 6;
    struct Segment {
        double ax, ay, bx, by;
    };
    Segment arms[6], branches[6][2];
    SnowOutline() {
        for (int k = 0; k < 6; ++k) {
            const double a = k * kPi / 3, c = std::cos(a), s = std::sin(a);
            arms[k] = {0, 0, kArm * c, kArm * s};
            // Branches leave the arm 15 pixels out, at 45 degrees to either side of it.
            const double bx = 15 * c, by = 15 * s;
            for (int side = 0; side < 2; ++side) {
                const double b = a + (side ? 1 : -1) * kPi / 4;
                branches[k][side] = {bx, by, bx + kBranch * std::cos(b), by + kBranch * std::sin(b)};
            }
        }
    }
};

const SnowOutline& Snow() {
    static const SnowOutline snow;
    return snow;
}

bool InSnow(double u, double v) {
    const SnowOutline& f = Snow();
    // Compares squares to avoid a root, and settles points in the hub before any segment is
    // measured.
    if (u * u + v * v <= SnowOutline::kHub * SnowOutline::kHub) return true;
    for (int k = 0; k < 6; ++k) {
        const SnowOutline::Segment& arm = f.arms[k];
        if (SegmentDistance(u, v, arm.ax, arm.ay, arm.bx, arm.by) <= SnowOutline::kArmRadius) return true;
        for (const SnowOutline::Segment& b : f.branches[k])
            if (SegmentDistance(u, v, b.ax, b.ay, b.bx, b.by) <= SnowOutline::kBranchRadius) return true;
    }
    return false;
}

// The coverage of a pixel by a hard-edged shape.
template <class Inside>
double Coverage(int x, int y, Inside inside) {
    int hits = 0;
    for (int sy = 0; sy < kSubSamples; ++sy)
        for (int sx = 0; sx < kSubSamples; ++sx) {
            // Samples sit at 0.125, 0.375, 0.625 and 0.875 of the pixel on each axis, so the
            // result moves in steps of one sixteenth.
            const double u = x + (sx + 0.5) / kSubSamples - kHalf, v = y + (sy + 0.5) / kSubSamples - kHalf;
            hits += inside(u, v) ? 1 : 0;
        }
    return double(hits) / (kSubSamples * kSubSamples);
}

// Shapes with hard edges go through Coverage, which takes its own samples; the rest are computed
// once at the pixel's centre, with edges softened by a ramp in `r`.
double Alpha(int shape, int x, int y) {
    const double u = x + 0.5 - kHalf, v = y + 0.5 - kHalf;
    const double r = std::sqrt(u * u + v * v);
    const double angle = std::atan2(v, u);
    switch (shape) {
        case kParticleShapePixel:
            return Coverage(x, y, [](double a, double b) { return std::fabs(a) < 2 && std::fabs(b) < 2; });
        case kParticleShapeDisk:
            // Full up to 30.5 and gone at 31.5, a soft edge one pixel wide.
            return Clamp01(31.5 - r);
        case kParticleShapeSquare:
            return Coverage(x, y, [](double a, double b) { return std::fabs(a) < 29 && std::fabs(b) < 29; });
        case kParticleShapeLine:
            return Coverage(x, y, [](double a, double b) { return std::fabs(a) < 28 && std::fabs(b) < 5; });
        case kParticleShapeStar:
            // Opaque at the heart, thinning to three fifths at the tips.
            return Coverage(x, y, InStar) * (1 - 0.4 * Clamp01((r - 8) / 22));
        case kParticleShapeCircle:
            // An outline around radius 29.5: full within 0.75 of it, fading out at 1.75.
            return Clamp01(1.75 - std::fabs(r - 29.5));
        case kParticleShapeRing:
            // A disk that thins towards its centre with the square of the radius; at r = 15 it has
            // a quarter of its strength.
            return Clamp01(31.5 - r) * std::pow(Clamp01(r / 30), 2);
        case kParticleShapeSphere:
            return std::pow(Clamp01(1 - std::max(0.0, r - 2) / 29.5), 0.6);  // a solid heart
        case kParticleShapeFlare: {
            const double core = Clamp01(5 - r);
            // The second factor takes the halo to zero between 25 and 31, so the exponential tail
            // is not cut off at the image's edge.
            const double halo = 0.3 * std::exp(-r / 9) * Clamp01((31 - r) / 6);
            return std::max(core, halo);
        }
        case kParticleShapeSpark: {
            constexpr int kRays = 9;
            const double core = Clamp01(4.5 - r);
            double rays = 0;
            for (int k = 0; k < kRays; ++k) {
                // Rays are 40 degrees apart and each shifts by less than 24, so neighbours keep at
                // least 16 degrees between them.
                const double dir = 2 * kPi * (k + 0.6 * Hash(k, 7)) / kRays - kPi;
                const double length = 14 + 16 * Hash(k, 11);
                double d = std::fabs(angle - dir);
                // Takes the shorter way round: 179 against -179 degrees is 2 apart, not 358.
                d = std::min(d, 2 * kPi - d);
                // An angular half-width that shrinks with distance, so a ray stays about a pixel
                // wide: at r = 30 it is 0.05 radians, or 1.5 pixels. The lower bound on r limits
                // it near the centre.
                const double width = 0.9 / std::max(r, 1.0) + 0.02;
                const double across = Clamp01(1 - d / width);
                rays = std::max(rays, across * Clamp01(1 - r / length));
            }
            return std::max(core, rays);
        }
        case kParticleShapeExplosion: {
            // The ragged outline lies between 24 and 31 pixels, within the image; the body fades
            // over the 6 pixels inside it.
            const double edge = 24 + 7 * AngularNoise(angle, 11, 3);
            const double body = Clamp01((edge - r) / 6);
            const double mottle = 0.45 + 0.55 * Noise(x, y, 5, 1);
            return body * (1 - (1 - mottle) * Clamp01((r - 3) / 10));  // a solid heart
        }
        case kParticleShapeCloud: {
            const double edge = 20 + 10 * AngularNoise(angle, 7, 5);
            const double body = Clamp01((edge - r) / 10);
            // Alpha stays below 0.34 even at the centre, so a single cloud is faint.
            return body * (0.2 + 0.14 * Noise(x, y, 7, 2));
        }
        case kParticleShapeSmoke: {
            const double t = Clamp01(r / 30);
            // An eased fall from 1 at the centre through one half at r = 15 to 0 at 30.
            return 1 - t * t * (3 - 2 * t);
        }
        case kParticleShapeSnow:
            return Coverage(x, y, InSnow);
        default:
            return 0;
    }
}

}  // namespace

uint8_t ParticleShape_Alpha(int shape, int x, int y) {
    if (x < 0 || y < 0 || x >= kParticleShapeSize || y >= kParticleShapeSize) return 0;
    // Clamped before scaling, so the rounded value fits a byte; 0.5 becomes 128.
    return uint8_t(std::lround(Clamp01(Alpha(shape, x, y)) * 255));
}

// `out` needs room for the header and four bytes per pixel. Every byte is written, so the memory
// need not be zeroed first.
void ParticleShape_WriteRaw(int shape, uint8_t* out) {
    const uint32_t header[4] = {0x20574152u /* "RAW " */, uint32_t(kParticleShapeSize), uint32_t(kParticleShapeSize),
                                0};
    // Shifting out the low byte first gives R, A, W, space on a host of either byte order.
    for (int i = 0; i < 4; ++i)
        for (int b = 0; b < 4; ++b) out[i * 4 + b] = uint8_t(header[i] >> (8 * b));
    uint8_t* p = out + kRawImageHeaderBytes;
    for (int y = 0; y < kParticleShapeSize; ++y)
        for (int x = 0; x < kParticleShapeSize; ++x, p += 4) {
            // Colour stays white even where alpha is 0; the shape lives in the alpha alone.
            std::memset(p, 0xFF, 3);
            p[3] = ParticleShape_Alpha(shape, x, y);
        }
}

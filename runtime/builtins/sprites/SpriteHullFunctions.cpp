#include "runtime/builtins/sprites/SpriteHullFunctions.h"

#include <algorithm>
#include <cmath>

#include "runtime/builtins/assets/AssetResults.h"
#include "runtime/core/support/Error.h"
#include "runtime/core/values/ArgumentConverters.h"
#include "runtime/core/values/RefKind.h"
#include "runtime/graphics/images/Bitmap32.h"
#include "runtime/sprites/Sprite.h"
#include "runtime/sprites/SpriteTable.h"

namespace {

// Sort keys outside every real angle: the pivot sorts first, points in the
// pivot's row last.
constexpr float kPivotAngle = 8.0f;
constexpr float kPivotRowAngle = -6.2831855f;

float SquaredDistance(const HullPt& a, const HullPt& b) {
    const float dx = b.x - a.x, dy = b.y - a.y;
    return dx * dx + dy * dy;
}

// The frame's bitmap, made from the sprite's textures first when it has
// none; null for a frame outside the sprite.
CBitmap32* FrameBitmap(CSprite* sprite, int frame) {
    if (frame < 0 || frame >= sprite->m_numFrames) return nullptr;
    if (sprite->m_numBitmaps == 0 || !sprite->m_ppBitmaps) sprite->GenerateBitmapData();
    if (frame >= sprite->m_numBitmaps || !sprite->m_ppBitmaps) return nullptr;
    CBitmap32* bitmap = sprite->m_ppBitmaps[frame];
    return bitmap && bitmap->IsValid() && bitmap->GetData()->pixels ? bitmap : nullptr;
}

// The leftmost and rightmost opaque pixels of each row of the bounding box,
// lowest row first. The box may be set larger than the frame by hand, so the
// scan keeps to the pixels the bitmap has.
std::vector<HullPt> Candidates(const CSprite* sprite, CBitmap32* bitmap) {
    std::vector<HullPt> points;
    const int w = bitmap->GetWidth(), h = bitmap->GetHeight();
    const uint32_t* pixels = bitmap->GetData()->pixels;
    const tagZVRECT& box = sprite->m_bbox;
    const int left = std::max(0, int(box.left));
    const int right = std::min(w - 1, int(std::floor(box.right)));
    for (int y = std::min(h - 1, int(box.bottom)); y >= 0 && float(y) >= box.top; --y) {
        int first = -1, last = -1;
        for (int x = left; x <= right; ++x) {
            if (pixels[size_t(y) * size_t(w) + size_t(x)] < 0x1000000u) continue;
            if (first < 0) first = x;
            last = x;
        }
        if (first < 0) continue;
        if (last != first) points.push_back({float(last), float(y), 0});
        points.push_back({float(first), float(y), 0});
    }
    return points;
}

// Merges the ends of the shortest edges until `maximum` points remain. The
// length list stays aligned with the points (entry i is the edge from point
// i to the next, the last the closing edge).
void Reduce(std::vector<HullPt>& hull, int maximum) {
    std::vector<float> lengths;
    const size_t n = hull.size();
    for (size_t i = 0; i < n; ++i) lengths.push_back(SquaredDistance(hull[i], hull[(i + 1) % n]));
    while (int(hull.size()) > maximum) {
        const size_t count = hull.size();
        const size_t k = size_t(find_min_dist(lengths));
        size_t merged;
        if (k == count - 1) {
            // The closing edge: the last point becomes the midpoint and point
            // 0 goes, so every other edge moves down one place.
            hull[k].x = (hull[k].x + hull[0].x) * 0.5f;
            hull[k].y = (hull[k].y + hull[0].y) * 0.5f;
            hull.erase(hull.begin());
            lengths.erase(lengths.begin());
            merged = hull.size() - 1;
        } else {
            hull[k].x = (hull[k].x + hull[k + 1].x) * 0.5f;
            hull[k].y = (hull[k].y + hull[k + 1].y) * 0.5f;
            hull.erase(hull.begin() + std::ptrdiff_t(k) + 1);
            lengths.erase(lengths.begin() + std::ptrdiff_t(k));
            merged = k;
        }
        const size_t m = hull.size();
        const size_t previous = (merged + m - 1) % m;
        lengths[previous] = SquaredDistance(hull[previous], hull[merged]);
        lengths[merged] = SquaredDistance(hull[merged], hull[(merged + 1) % m]);
    }
}

}  // namespace

float anglebetween(const HullPt& a, const HullPt& b, const HullPt& c) {
    return (b.x - a.x) * (c.y - b.y) - (b.y - a.y) * (c.x - b.x);
}

int find_min_dist(const std::vector<float>& lengths) {
    if (lengths.size() < 2) return 0;
    size_t best = 0;
    for (size_t i = 1; i < lengths.size(); ++i)
        if (lengths[i] < lengths[best]) best = i;
    return int(best);
}

std::vector<HullPt> GenConvHull(int spriteIndex, int maximum, int frame) {
    CSprite* sprite = Sprite_Data(spriteIndex);
    if (!sprite) return {};
    CBitmap32* bitmap = FrameBitmap(sprite, frame);
    if (!bitmap) return {};
    std::vector<HullPt> points = Candidates(sprite, bitmap);
    if (points.empty()) return {};

    const HullPt pivot = points[0];
    points[0].angle = kPivotAngle;
    for (size_t i = 1; i < points.size(); ++i) {
        const float dy = points[i].y - pivot.y;
        points[i].angle = dy == 0.0f ? kPivotRowAngle : std::atan2(dy, points[i].x - pivot.x);
    }
    std::stable_sort(points.begin(), points.end(), [](const HullPt& a, const HullPt& b) { return a.angle > b.angle; });

    std::vector<HullPt> hull;
    for (const HullPt& p : points) {
        while (hull.size() >= 2 && anglebetween(hull[hull.size() - 2], hull.back(), p) >= 0.0f) hull.pop_back();
        hull.push_back(p);
    }
    if (maximum > 0 && maximum < int(hull.size())) Reduce(hull, maximum);
    return hull;
}

void F_SpriteGetConvexHull(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    if (argc < 1 || argc > 3) {
        ZVError("sprite_get_convex_hull takes 1,2 or 3 parameters, called with %d\n", argc);
        return;
    }
    const int sprite = ZVGetRef(args, 0, reftag::kSprite, Sprite_Number(), nullptr, true, false);
    const auto given = [&](int i) { return argc > i && KIND_OF(&args[i]) != KIND_UNDEFINED; };
    const int maximum = given(1) ? ZVGetInt32(args, 1) : -1;
    const int frame = given(2) ? ZVGetInt32(args, 2) : 0;
    const std::vector<HullPt> hull = GenConvHull(sprite, maximum, frame);
    RefDynamicArrayOfRValue* a = assetresults::SetNewArray(result, int32_t(hull.size() * 2));
    for (size_t i = 0; i < hull.size(); ++i) {
        a->m_items[2 * i].kind = KIND_NUMBER;
        a->m_items[2 * i].val = double(hull[i].x);
        a->m_items[2 * i + 1].kind = KIND_NUMBER;
        a->m_items[2 * i + 1].val = double(hull[i].y);
    }
}

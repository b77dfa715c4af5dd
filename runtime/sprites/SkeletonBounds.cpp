// Skeleton measuring over the skeleton kit.
#include "runtime/sprites/SkeletonBounds.h"

#include <cmath>
#include <vector>

#include "runtime/sprites/skeleton/Skeleton.h"

namespace {

// Grows one edge: a point that is not a number changes nothing, and an
// edge that is not a number takes the point.
void Grow(float* edge, float v, bool lower) {
    if (v != v) return;
    // Each call leaves the edge truncated, and the next point is compared with that whole number:
    // a right edge grown by 5.9 becomes 5, and a later 5.5 is greater than 5 but truncates to 5
    // again.
    if (*edge != *edge || (lower ? v < *edge : v > *edge)) *edge = v;
    *edge = std::trunc(*edge);
}

void Include(tagZVRECT* r, float x, float y) {
    Grow(&r->left, x, true);
    Grow(&r->right, x, false);
    Grow(&r->top, y, true);
    Grow(&r->bottom, y, false);
}

}  // namespace

// The rectangle is written before the null check, so after a false return it is inside out, with
// left above right, and holds no measurement; test the return value first.
bool GetSkeletonBounds(spSkeleton* skeleton, tagZVRECT* rect) {
    // Starting inside out lets the first point nearer than 2^31 take all four edges.
    constexpr float kFar = 2147483648.0f;
    *rect = {kFar, kFar, -kFar, -kFar};
    if (!skeleton) return false;
    bool found = false;
    std::vector<float> points;
    for (int i = 0; i < skeleton->slotsCount; ++i) {
        spSlot* slot = skeleton->slots[i];
        if (!slot || !slot->attachment) continue;
        switch (slot->attachment->type) {
            case SP_ATTACHMENT_REGION:
                points.assign(8, 0.0f);
                spRegionAttachment_computeWorldVertices(reinterpret_cast<spRegionAttachment*>(slot->attachment),
                                                        slot->bone, points.data(), 0, 2);
                break;
            case SP_ATTACHMENT_MESH: {
                auto* mesh = reinterpret_cast<spVertexAttachment*>(slot->attachment);
                const int n = mesh->worldVerticesLength;
                // An empty mesh is skipped before found is set, so alone it does not count as
                // something shown.
                if (n <= 0) continue;
                points.assign(size_t(n), 0.0f);
                spVertexAttachment_computeWorldVertices(mesh, slot, 0, n, points.data(), 0, 2);
                break;
            }
            default:
                continue;
        }
        found = true;
        for (size_t p = 0; p + 1 < points.size(); p += 2) Include(rect, points[p], points[p + 1]);
    }
    return found;
}

bool GetSkeletonSpriteBounds(spSkeleton* skeleton, tagZVRECT* rect) {
    if (!skeleton) return false;
    spSkeleton_updateWorldTransform(skeleton);
    if (GetSkeletonBounds(skeleton, rect)) return true;
    const spSkeletonData* data = skeleton->data;
    for (int i = 0; data && i < data->skinsCount; ++i) {
        // The skin stays on the skeleton after the return: the first one that gives bounds, or the
        // last one tried when none does.
        spSkeleton_setSkin(skeleton, data->skins[i]);
        // A skin set over another only swaps the attachments showing: the
        // slots take their setup attachments from the skin being tried.
        spSkeleton_setSlotsToSetupPose(skeleton);
        spSkeleton_updateWorldTransform(skeleton);
        if (GetSkeletonBounds(skeleton, rect)) return true;
    }
    return false;
}

// The edges are whole numbers by now, so left -3 and right 5 give 8.5, cut to 8. On false neither
// output is written.
bool GetSkeletonSpriteSize(spSkeleton* skeleton, int* width, int* height) {
    tagZVRECT r;
    if (!GetSkeletonSpriteBounds(skeleton, &r)) return false;
    *width = static_cast<int>(r.right - r.left + 0.5f);
    *height = static_cast<int>(r.bottom - r.top + 0.5f);
    return true;
}

bool MeasureSkeletonData(spSkeletonData* data, tagZVRECT* rect) {
    if (!data) return false;
    spSkeleton* skeleton = spSkeleton_create(data);
    if (!skeleton) return false;
    const bool found = GetSkeletonSpriteBounds(skeleton, rect);
    // Only the skeleton made here is disposed of; the data stays with the caller.
    spSkeleton_dispose(skeleton);
    return found;
}

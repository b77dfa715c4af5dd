// The planes of a view frustum.
#include "runtime/graphics/Frustum.h"

#include <cmath>
#include <limits>

void zvFrustum::FromViewProjMat(zvFrustum* frustum, const float* m) {
    if (!frustum || !m) return;
    // Column j of the matrix: (m[j], m[4 + j], m[8 + j], m[12 + j]).
    auto column = [m](int j, float out[4]) {
        for (int r = 0; r < 4; ++r) out[r] = m[4 * r + j];
    };
    float c0[4], c1[4], c2[4], c3[4];
    column(0, c0);
    column(1, c1);
    column(2, c2);
    column(3, c3);
    // A point is visible when -w <= x <= w, -w <= y <= w and 0 <= z <= w in clip space. Each plane
    // is one of these inequalities, so near is column 2 alone.
    for (int k = 0; k < 4; ++k) {
        frustum->planes[0][k] = c3[k] + c0[k];
        frustum->planes[1][k] = c3[k] - c0[k];
        frustum->planes[2][k] = c3[k] - c1[k];
        frustum->planes[3][k] = c3[k] + c1[k];
        frustum->planes[4][k] = c2[k];
        frustum->planes[5][k] = c3[k] - c2[k];
    }
    for (float* p : frustum->planes) {
        const float sq = p[0] * p[0] + p[1] * p[1] + p[2] * p[2];
        // A zero normal times infinity becomes NaN, and the comparison in IntersectsSphere is then
        // false, so such a plane rejects nothing.
        const float scale = sq > 0.0f ? 1.0f / std::sqrt(sq) : std::numeric_limits<float>::infinity();
        for (int k = 0; k < 4; ++k) p[k] *= scale;
    }
}

bool zvFrustum::IntersectsSphere(const float c[3], float radius) const {
    // The sum is a true distance, comparable with the radius, only because the normals have unit
    // length.
    for (const float* p : planes)
        if (p[0] * c[0] + p[1] * c[1] + p[2] * c[2] + p[3] < -radius) return false;
    return true;
}

// The view frustum and the sphere test of culling.
#include "runtime/sprites/Frustum.h"

#include <cmath>
#include <cstring>

#include "runtime/graphics/Matrix.h"
#include "runtime/graphics/opengl/GLStates.h"

// Builds six culling planes from the current view and projection and tests spheres against them.
// sphere_is_visible gets the planes from GetViewFrustum, which multiplies the two matrices and
// calls FromMatrix only when either differs from its saved copy; IntersectsSphere then compares
// signed distances. The planes face inwards, so a positive distance is the inner side. The cached
// frustum is handed out by reference, so a later call after a matrix change alters what a held
// reference shows.
zvFrustum zvFrustum::FromMatrix(const zvMatrix& vp) {
    zvFrustum f;
    const float* m = vp.m;
    // Column j of a row-vector matrix gives clip coordinate j.
    auto column = [m](int j, float out[4]) {
        out[0] = m[j];
        out[1] = m[4 + j];
        out[2] = m[8 + j];
        out[3] = m[12 + j];
    };
    float c0[4], c1[4], c2[4], c3[4];
    column(0, c0);
    column(1, c1);
    column(2, c2);
    column(3, c3);
    for (int k = 0; k < 4; ++k) {
        f.planes[0][k] = c3[k] + c0[k];
        f.planes[1][k] = c3[k] - c0[k];
        f.planes[2][k] = c3[k] + c1[k];
        f.planes[3][k] = c3[k] - c1[k];
        // Near is w + z >= 0, which takes clip depth as running from -w to w.
        f.planes[4][k] = c3[k] + c2[k];
        f.planes[5][k] = c3[k] - c2[k];
    }
    for (auto& p : f.planes) {
        const float len = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
        // Dividing d along with the normal turns the plane sum into a distance that can be
        // compared with a radius: (0, 0, 2, 6) becomes (0, 0, 1, 3). A zero normal is left
        // undivided.
        if (len > 0)
            for (float& v : p) v /= len;
    }
    return f;
}

bool zvFrustum::IntersectsSphere(const float c[3], float radius) const {
    for (const auto& p : planes)
        if (p[0] * c[0] + p[1] * c[1] + p[2] * c[2] + p[3] < -radius) return false;
    // A sphere beyond a corner can pass all six tests and still lie outside, so true means
    // possibly visible.
    return true;
}

const zvFrustum& GetViewFrustum() {
    // Rebuilt only when the view or the projection changed: culling asks
    // for it on every draw.
    static float s_view[16], s_projection[16];
    static zvFrustum s_frustum;
    static bool s_valid = false;
    const float* view = Graphics::GetMatrixPtr(MATRIX_VIEW);
    const float* projection = Graphics::GetMatrixPtr(MATRIX_PROJECTION);
    if (!s_valid || std::memcmp(view, s_view, sizeof s_view) != 0 ||
        std::memcmp(projection, s_projection, sizeof s_projection) != 0) {
        std::memcpy(s_view, view, sizeof s_view);
        std::memcpy(s_projection, projection, sizeof s_projection);
        zvMatrix v, p, vp;
        std::memcpy(v.m, view, sizeof v.m);
        std::memcpy(p.m, projection, sizeof p.m);
        vp.Multiply(v, p);
        s_frustum = zvFrustum::FromMatrix(vp);
        s_valid = true;
    }
    return s_frustum;
}

bool sphere_is_visible(float x, float y, float z, float radius) {
    const float centre[3] = {x, y, z};
    return GetViewFrustum().IntersectsSphere(centre, radius);
}

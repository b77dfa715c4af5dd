// The view frustum of the current view and projection, for culling.
#pragma once

struct zvMatrix;

struct zvFrustum {
    // Six planes (a, b, c, d), normalised: left, right, bottom, top, near, far.
    float planes[6][4] = {};

    // The frustum of points p with p * viewProjection inside the clip volume.
    static zvFrustum FromMatrix(const zvMatrix& viewProjection);
    // False when some plane has the whole sphere behind it (a sphere that
    // only touches a plane counts as inside).
    bool IntersectsSphere(const float centre[3], float radius) const;
};

// The frustum of the pipeline's current view and projection.
const zvFrustum& GetViewFrustum();
// The built-in: whether the sphere at (x, y, z) touches the view.
bool sphere_is_visible(float x, float y, float z, float radius);

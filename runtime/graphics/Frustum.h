// The six planes of a view and projection: left, right, top, bottom, near,
// far. A point p is inside a plane (a, b, c, d) when a·x + b·y + c·z + d >= 0.
#pragma once

struct zvFrustum {
    // Every plane (0, 0, 1, 0) until the first view is taken.
    float planes[6][4] = {{0, 0, 1, 0}, {0, 0, 1, 0}, {0, 0, 1, 0}, {0, 0, 1, 0}, {0, 0, 1, 0}, {0, 0, 1, 0}};

    // The planes of a row-major view x projection matrix (row vectors,
    // depth range 0 to 1), each scaled to a unit normal.
    static void FromViewProjMat(zvFrustum* frustum, const float* m16);
    // False when some plane, in the stored order, has the whole sphere
    // behind it (a sphere that only touches a plane counts as inside).
    bool IntersectsSphere(const float centre[3], float radius) const;
};

// The 4x4 single-precision matrix of all transformation: row-major, points
// as row vectors (p' = p * M, translation in elements 12-14), left-handed builders.
#pragma once

struct zvVector3 {
    float x = 0, y = 0, z = 0;
};

struct zvMatrix {
    float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

    void SetIdentity();
    // This matrix becomes a * b (a applied first); this, a and b may be the same.
    void Multiply(const zvMatrix& a, const zvMatrix& b);
    // Destination becomes a * b; it may be a or b.
    static void Multiply(zvMatrix* destination, const zvMatrix* a, const zvMatrix* b);
    // Inverts in place; false (and unchanged) when the matrix is singular.
    bool Invert();

    static void Transpose(zvMatrix* destination, const zvMatrix* source);
    // Rotations by an angle in degrees.
    static void SetXRotation(zvMatrix* out, float angle);
    static void SetYRotation(zvMatrix* out, float angle);
    static void SetZRotation(zvMatrix* out, float angle);
    // A rotation about an axis, which is normalised in place; about +z it turns
    // the opposite way from SetZRotation. A zero axis is not guarded.
    static void CreateRotationAxis(zvMatrix* out, zvVector3* axis, float angle);

    static void LookAtLH(zvMatrix* out, const zvVector3& eye, const zvVector3& target, const zvVector3& up);
    // Each projection gives the identity for a zero size or near equal to far.
    static void OrthoLH(zvMatrix* out, float width, float height, float zNear, float zFar);
    static void PerspectiveLH(zvMatrix* out, float width, float height, float zNear, float zFar);
    // The vertical field of view in radians; the identity also for a zero field of view.
    static void PerspectiveFovLH(zvMatrix* out, float fov, float aspect, float zNear, float zFar);
};

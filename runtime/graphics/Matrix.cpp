// Matrix products, inversion and the left-handed view and projection builders.
#include "runtime/graphics/Matrix.h"

#include <cmath>
#include <cstring>

namespace {

zvVector3 Normalise(const zvVector3& v) {
    const float len = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    // A zero vector is returned as it is, which avoids dividing by zero.
    if (len == 0) return v;
    return {v.x / len, v.y / len, v.z / len};
}

zvVector3 Cross(const zvVector3& a, const zvVector3& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

float Dot(const zvVector3& a, const zvVector3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// Degrees to radians with the single-precision pi/180.
constexpr float kDegToRad = 3.14159265358979323846f / 180.0f;

}  // namespace

void zvMatrix::SetIdentity() { *this = zvMatrix(); }

// Points are row vectors, so the product applies a first and b second; swapping the arguments
// changes the result.
void zvMatrix::Multiply(zvMatrix* destination, const zvMatrix* a, const zvMatrix* b) {
    // A row of the product at a time, its four sums side by side (a form the
    // compiler makes vector arithmetic of). Each element is still
    // 0 + a0 * b0 + a1 * b1 + a2 * b2 + a3 * b3 summed in that order, so the
    // product is the same to the bit as one made element by element. It is
    // made whole before it is stored: the destination may be a or b.
    float product[16];
    for (int r = 0; r < 4; ++r) {
        float sum[4] = {0.0f, 0.0f, 0.0f, 0.0f};
        for (int k = 0; k < 4; ++k) {
            const float f = a->m[4 * r + k];
            for (int c = 0; c < 4; ++c) sum[c] += f * b->m[4 * k + c];
        }
        std::memcpy(product + 4 * r, sum, sizeof sum);
    }
    std::memcpy(destination->m, product, sizeof product);
}

void zvMatrix::Multiply(const zvMatrix& a, const zvMatrix& b) { Multiply(this, &a, &b); }

bool zvMatrix::Invert() {
    // The adjugate over the determinant; the expansion is the same for either storage order.
    const float* s = m;
    // Collected apart from m, because every entry is computed from the original elements. Each one
    // is a signed 3 x 3 minor already in its transposed place: inv[4] is the cofactor of s[1].
    float inv[16];
    inv[0] = s[5] * s[10] * s[15] - s[5] * s[11] * s[14] - s[9] * s[6] * s[15] + s[9] * s[7] * s[14] +
             s[13] * s[6] * s[11] - s[13] * s[7] * s[10];
    inv[4] = -s[4] * s[10] * s[15] + s[4] * s[11] * s[14] + s[8] * s[6] * s[15] - s[8] * s[7] * s[14] -
             s[12] * s[6] * s[11] + s[12] * s[7] * s[10];
    inv[8] = s[4] * s[9] * s[15] - s[4] * s[11] * s[13] - s[8] * s[5] * s[15] + s[8] * s[7] * s[13] +
             s[12] * s[5] * s[11] - s[12] * s[7] * s[9];
    inv[12] = -s[4] * s[9] * s[14] + s[4] * s[10] * s[13] + s[8] * s[5] * s[14] - s[8] * s[6] * s[13] -
              s[12] * s[5] * s[10] + s[12] * s[6] * s[9];
    inv[1] = -s[1] * s[10] * s[15] + s[1] * s[11] * s[14] + s[9] * s[2] * s[15] - s[9] * s[3] * s[14] -
             s[13] * s[2] * s[11] + s[13] * s[3] * s[10];
    inv[5] = s[0] * s[10] * s[15] - s[0] * s[11] * s[14] - s[8] * s[2] * s[15] + s[8] * s[3] * s[14] +
             s[12] * s[2] * s[11] - s[12] * s[3] * s[10];
    inv[9] = -s[0] * s[9] * s[15] + s[0] * s[11] * s[13] + s[8] * s[1] * s[15] - s[8] * s[3] * s[13] -
             s[12] * s[1] * s[11] + s[12] * s[3] * s[9];
    inv[13] = s[0] * s[9] * s[14] - s[0] * s[10] * s[13] - s[8] * s[1] * s[14] + s[8] * s[2] * s[13] +
              s[12] * s[1] * s[10] - s[12] * s[2] * s[9];
    inv[2] = s[1] * s[6] * s[15] - s[1] * s[7] * s[14] - s[5] * s[2] * s[15] + s[5] * s[3] * s[14] +
             s[13] * s[2] * s[7] - s[13] * s[3] * s[6];
    inv[6] = -s[0] * s[6] * s[15] + s[0] * s[7] * s[14] + s[4] * s[2] * s[15] - s[4] * s[3] * s[14] -
             s[12] * s[2] * s[7] + s[12] * s[3] * s[6];
    inv[10] = s[0] * s[5] * s[15] - s[0] * s[7] * s[13] - s[4] * s[1] * s[15] + s[4] * s[3] * s[13] +
              s[12] * s[1] * s[7] - s[12] * s[3] * s[5];
    inv[14] = -s[0] * s[5] * s[14] + s[0] * s[6] * s[13] + s[4] * s[1] * s[14] - s[4] * s[2] * s[13] -
              s[12] * s[1] * s[6] + s[12] * s[2] * s[5];
    inv[3] = -s[1] * s[6] * s[11] + s[1] * s[7] * s[10] + s[5] * s[2] * s[11] - s[5] * s[3] * s[10] -
             s[9] * s[2] * s[7] + s[9] * s[3] * s[6];
    inv[7] = s[0] * s[6] * s[11] - s[0] * s[7] * s[10] - s[4] * s[2] * s[11] + s[4] * s[3] * s[10] +
             s[8] * s[2] * s[7] - s[8] * s[3] * s[6];
    inv[11] = -s[0] * s[5] * s[11] + s[0] * s[7] * s[9] + s[4] * s[1] * s[11] - s[4] * s[3] * s[9] -
              s[8] * s[1] * s[7] + s[8] * s[3] * s[5];
    inv[15] = s[0] * s[5] * s[10] - s[0] * s[6] * s[9] - s[4] * s[1] * s[10] + s[4] * s[2] * s[9] + s[8] * s[1] * s[6] -
              s[8] * s[2] * s[5];
    // Expansion along the first row, reusing the cofactors, which is why the indices of inv step
    // by 4. Scaling by 2 on x, y and z gives inv[0] = 4 and a determinant of 8, so m[0] becomes
    // 0.5.
    const float det = s[0] * inv[0] + s[1] * inv[4] + s[2] * inv[8] + s[3] * inv[12];
    // Without a finite determinant there is no inverse to give: the matrix is
    // kept (as for a singular one) rather than filled with what dividing by it makes.
    if (det == 0 || !std::isfinite(det)) return false;
    const float k = 1.0f / det;
    for (int i = 0; i < 16; ++i) m[i] = inv[i] * k;
    return true;
}

void zvMatrix::Transpose(zvMatrix* destination, const zvMatrix* source) {
    // The copy lets the destination be the source; without it, elements would be overwritten
    // before they were read.
    const zvMatrix copy = *source;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) destination->m[4 * r + c] = copy.m[4 * c + r];
}

// The three axis rotations take degrees and turn the opposite way to CreateRotationAxis for the
// same angle. Here 90 degrees takes +y to -z, while CreateRotationAxis about (1, 0, 0) takes it to
// +z.
void zvMatrix::SetXRotation(zvMatrix* out, float angle) {
    const float c = std::cos(angle * kDegToRad), s = std::sin(angle * kDegToRad);
    out->SetIdentity();
    out->m[5] = c, out->m[6] = -s, out->m[9] = s, out->m[10] = c;
}

// At 90 degrees +x goes to +z.
void zvMatrix::SetYRotation(zvMatrix* out, float angle) {
    const float c = std::cos(angle * kDegToRad), s = std::sin(angle * kDegToRad);
    out->SetIdentity();
    out->m[0] = c, out->m[2] = s, out->m[8] = -s, out->m[10] = c;
}

// At 90 degrees +x goes to -y.
void zvMatrix::SetZRotation(zvMatrix* out, float angle) {
    const float c = std::cos(angle * kDegToRad), s = std::sin(angle * kDegToRad);
    out->SetIdentity();
    out->m[0] = c, out->m[1] = -s, out->m[4] = s, out->m[5] = c;
}

void zvMatrix::CreateRotationAxis(zvMatrix* out, zvVector3* axis, float angle) {
    const float len = std::sqrt(Dot(*axis, *axis));
    // The caller's own vector is normalised, so it is changed on return; it needs a length other
    // than 0.
    axis->x /= len, axis->y /= len, axis->z /= len;
    const float x = axis->x, y = axis->y, z = axis->z;
    const float c = std::cos(angle * kDegToRad), s = std::sin(angle * kDegToRad), t = 1 - c;
    float* m = out->m;
    // The usual axis-angle matrix, laid out for row vectors and valid only for a unit axis. About
    // (0, 0, 1) by 90 degrees, m[0] is 0 and m[1] is 1, so +x goes to +y.
    m[0] = t * x * x + c, m[1] = t * x * y + z * s, m[2] = t * x * z - y * s, m[3] = 0;
    m[4] = t * x * y - z * s, m[5] = t * y * y + c, m[6] = t * y * z + x * s, m[7] = 0;
    m[8] = t * x * z + y * s, m[9] = t * y * z - x * s, m[10] = t * z * z + c, m[11] = 0;
    m[12] = 0, m[13] = 0, m[14] = 0, m[15] = 1;
}

void zvMatrix::LookAtLH(zvMatrix* out, const zvVector3& eye, const zvVector3& target, const zvVector3& up) {
    const zvVector3 z = Normalise({target.x - eye.x, target.y - eye.y, target.z - eye.z});
    // The order of the cross product makes the system left-handed. The up vector need not be at
    // right angles to the view, since y is rebuilt from z and x, but it must not be parallel to
    // it: x would then be zero.
    const zvVector3 x = Normalise(Cross(Normalise(up), z));
    const zvVector3 y = Normalise(Cross(z, x));
    float* m = out->m;
    // The axes fill columns, not rows, so that a row vector times the matrix yields its dot
    // product with each axis.
    m[0] = x.x, m[4] = x.y, m[8] = x.z;
    m[1] = y.x, m[5] = y.y, m[9] = y.z;
    m[2] = z.x, m[6] = z.y, m[10] = z.z;
    m[3] = m[7] = m[11] = 0;
    // Moves the eye to the origin. For the 2D camera of a 640 x 480 room the eye is (320, 240,
    // -16000), so this row is (-320, -240, 16000) and the room's centre lands at (0, 0, 16000).
    m[12] = -Dot(x, eye);
    m[13] = -Dot(y, eye);
    m[14] = -Dot(z, eye);
    m[15] = 1;
}

void zvMatrix::OrthoLH(zvMatrix* out, float width, float height, float zNear, float zFar) {
    out->SetIdentity();
    // Values that would divide by zero leave the identity in place. Negative sizes are allowed,
    // and the 2D camera uses a negative height to flip y.
    if (width == 0 || height == 0 || zNear == zFar) return;
    float* m = out->m;
    m[0] = 2 / width;
    m[5] = 2 / height;
    // Maps zNear to depth 0 and zFar to 1. With 1 and 32000, a distance of 16000 becomes 15999 /
    // 31999, close to 0.5.
    m[10] = 1 / (zFar - zNear);
    m[14] = zNear / (zNear - zFar);
    m[15] = 1;
}

// Width and height are those of the view at the near plane, not at some other distance.
void zvMatrix::PerspectiveLH(zvMatrix* out, float width, float height, float zNear, float zFar) {
    out->SetIdentity();
    if (width == 0 || height == 0 || zNear == zFar) return;
    float* m = out->m;
    // The identity serves only the early return; its ones on the diagonal have to go before the
    // perspective terms are set.
    for (float& e : out->m) e = 0;
    m[0] = 2 * zNear / width;
    m[5] = 2 * zNear / height;
    m[10] = zFar / (zFar - zNear);
    // Copies z into w, so the later division by w shrinks what is far away. UpdateViewExtents also
    // recognises a perspective camera by this element.
    m[11] = 1;
    // Together with m[10] this gives 0 at zNear, and zFar at zFar, which is 1 after the division
    // by w.
    m[14] = -zNear * zFar / (zFar - zNear);
    m[15] = 0;
}

void zvMatrix::PerspectiveFovLH(zvMatrix* out, float fov, float aspect, float zNear, float zFar) {
    out->SetIdentity();
    if (fov == 0 || aspect == 0 || zNear == zFar) return;
    // The angle is in radians here, unlike the degrees of the rotations, and spans the height of
    // the view. A quarter turn gives k = 1, and with an aspect of 2, m[0] is 0.5.
    const float k = 1.0f / std::tan(fov / 2);
    float* m = out->m;
    for (float& e : out->m) e = 0;
    m[0] = k / aspect;
    m[5] = k;
    m[10] = zFar / (zFar - zNear);
    m[11] = 1;
    m[14] = -zNear * zFar / (zFar - zNear);
}

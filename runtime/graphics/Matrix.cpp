// Matrix products, inversion and the left-handed view and projection builders.
#include "runtime/graphics/Matrix.h"

#include <cmath>

namespace {

zvVector3 Normalise(const zvVector3& v) {
    const float len = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    if (len == 0) return v;
    return {v.x / len, v.y / len, v.z / len};
}

zvVector3 Cross(const zvVector3& a, const zvVector3& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

float Dot(const zvVector3& a, const zvVector3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

}  // namespace

void zvMatrix::SetIdentity() { *this = zvMatrix(); }

void zvMatrix::Multiply(zvMatrix* destination, const zvMatrix* a, const zvMatrix* b) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            float sum = 0;
            for (int k = 0; k < 4; ++k) sum += a->m[4 * r + k] * b->m[4 * k + c];
            destination->m[4 * r + c] = sum;
        }
}

void zvMatrix::Multiply(const zvMatrix& a, const zvMatrix& b) {
    zvMatrix product;
    Multiply(&product, &a, &b);
    *this = product;
}

bool zvMatrix::Invert() {
    // The adjugate over the determinant; the expansion is the same for either storage order.
    const float* s = m;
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
    const float det = s[0] * inv[0] + s[1] * inv[4] + s[2] * inv[8] + s[3] * inv[12];
    if (det == 0 || !std::isfinite(det)) return false;
    const float k = 1.0f / det;
    for (int i = 0; i < 16; ++i) m[i] = inv[i] * k;
    return true;
}

void zvMatrix::LookAtLH(zvMatrix* out, const zvVector3& eye, const zvVector3& target, const zvVector3& up) {
    const zvVector3 z = Normalise({target.x - eye.x, target.y - eye.y, target.z - eye.z});
    const zvVector3 x = Normalise(Cross(Normalise(up), z));
    const zvVector3 y = Normalise(Cross(z, x));
    float* m = out->m;
    m[0] = x.x, m[4] = x.y, m[8] = x.z;
    m[1] = y.x, m[5] = y.y, m[9] = y.z;
    m[2] = z.x, m[6] = z.y, m[10] = z.z;
    m[3] = m[7] = m[11] = 0;
    m[12] = -Dot(x, eye);
    m[13] = -Dot(y, eye);
    m[14] = -Dot(z, eye);
    m[15] = 1;
}

void zvMatrix::OrthoLH(zvMatrix* out, float width, float height, float zNear, float zFar) {
    out->SetIdentity();
    if (width == 0 || height == 0 || zNear == zFar) return;
    float* m = out->m;
    m[0] = 2 / width;
    m[5] = 2 / height;
    m[10] = 1 / (zFar - zNear);
    m[14] = zNear / (zNear - zFar);
    m[15] = 1;
}

void zvMatrix::PerspectiveLH(zvMatrix* out, float width, float height, float zNear, float zFar) {
    out->SetIdentity();
    if (width == 0 || height == 0 || zNear == zFar) return;
    float* m = out->m;
    for (float& e : out->m) e = 0;
    m[0] = 2 * zNear / width;
    m[5] = 2 * zNear / height;
    m[10] = zFar / (zFar - zNear);
    m[11] = 1;
    m[14] = -zNear * zFar / (zFar - zNear);
    m[15] = 0;
}

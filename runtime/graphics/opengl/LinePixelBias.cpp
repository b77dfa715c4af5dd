#include "runtime/graphics/opengl/LinePixelBias.h"

#include <cstring>

#include "runtime/graphics/opengl/GLHeaders.h"

namespace {

constexpr int kMatrixFloats = 16;
constexpr int kMatrixCount = 5;
constexpr int kWorldViewProjection = 4;

// Points are row vectors (p' = p x M), so column c of row r is element r * 4 + c.
float& At(float* m, int row, int column) { return m[row * 4 + column]; }

}  // namespace

void LinePixelBias_Matrices(const float* matrices, int viewportWidth, int viewportHeight, float bias, float* out) {
    std::memcpy(out, matrices, sizeof(float) * kMatrixFloats * kMatrixCount);
    if (viewportWidth <= 0 || viewportHeight <= 0) return;
    float* m = out + kWorldViewProjection * kMatrixFloats;
    // Room x and y run where the matrix sends them: on the window room y grows
    // down the screen, on a surface up its framebuffer.
    const float signX = At(m, 0, 0) < 0.0f ? -1.0f : 1.0f;
    const float signY = At(m, 1, 1) < 0.0f ? -1.0f : 1.0f;
    const float dx = signX * 2.0f * bias / float(viewportWidth);
    const float dy = signY * 2.0f * bias / float(viewportHeight);
    // A move in normalised device coordinates is w times it in clip space.
    for (int row = 0; row < 4; ++row) {
        At(m, row, 0) += At(m, row, 3) * dx;
        At(m, row, 1) += At(m, row, 3) * dy;
    }
}

bool LinePixelBias_Applies(uint32_t glMode) {
    return glMode == GL_LINES || glMode == GL_LINE_STRIP || glMode == GL_LINE_LOOP || glMode == GL_POINTS;
}

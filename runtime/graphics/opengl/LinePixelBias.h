// Where lines and points land on the OpenGL back end. The drawing layer puts
// shapes on whole coordinates (pixel edges, the centres lying on halves) and
// means the pixel after each edge, as a point there lights it; the rasteriser
// gives a line that runs exactly along an edge to the pixel before it. Line
// and point draws are therefore moved a small fraction of a pixel towards
// growing room x and y, which lands an edge line in the pixel after the edge
// and moves nothing drawn inside a pixel (a half coordinate) out of it. Fills,
// sprites and text are triangles and are not moved.
#pragma once

#include <cstdint>

// The move in pixels of the target: well above the rasteriser's sub-pixel
// step, well below the half pixel that would change what a centre line lights.
constexpr float kLinePixelBias = 1.0f / 16.0f;

// The device's five current matrices (view, projection, world, world-view,
// world-view-projection; 16 floats each, row vectors) copied into `out` with
// the world-view-projection moved by `bias` pixels of a viewport of the given
// size along the directions that room x and y take on the target.
void LinePixelBias_Matrices(const float* matrices, int viewportWidth, int viewportHeight, float bias, float* out);

// True for the OpenGL modes that draw lines or points.
bool LinePixelBias_Applies(uint32_t glMode);

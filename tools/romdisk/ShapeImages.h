// Draws the pixels of the fourteen built-in particle shapes from formulas
// (no stored pixels), in the layout of runtime/effects/particles/ShapeImages.h.
// Run when the program is built, by the tool that makes its built-in area.
#pragma once

#include <cstdint>

#include "runtime/effects/particles/ShapeImages.h"

// The alpha (0-255) of pixel (x, y) of a shape's image; 0 outside 0-63 and
// for a shape outside 0-13.
uint8_t ParticleShape_Alpha(int shape, int x, int y);
// Writes the shape's whole raw image (kParticleShapeRawBytes) at `out`.
void ParticleShape_WriteRaw(int shape, uint8_t* out);

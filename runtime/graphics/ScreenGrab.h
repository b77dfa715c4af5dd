// Reading pixels back from the current drawing target.
#pragma once

#include <cstdint>

namespace Graphics {
// The w x h rectangle at (x, y) of the current target (y downwards), rows
// from the top, in the target's own format (a surface's, or 8-bit RGBA for
// the window), which is written to format; null when the rectangle is empty
// or leaves the target. The caller frees it with delete[].
uint8_t* GrabScreenRect(int w, int h, int x, int y, int regionW, int regionH, int* format);
}  // namespace Graphics

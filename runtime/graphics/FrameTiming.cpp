// The frame timing hooks the debug module hands the drawing steps.
#include "runtime/graphics/FrameTiming.h"

FrameTimingHooks g_FrameTiming;

void Graphics_SetFrameTimingHooks(const FrameTimingHooks& hooks) {
    // All three or none: a timed frame pushes and pops.
    g_FrameTiming = hooks.frameBegun && hooks.push && hooks.pop ? hooks : FrameTimingHooks{};
}

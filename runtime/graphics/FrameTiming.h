// The timing blocks a drawing step reports to the debug overlay above the
// graphics (its frame timing bars): whether the running frame is timed, and
// a block begun and ended inside it. The debug module hands them in at
// start; unset, nothing is timed. A clear reports one each: a test and an
// indirect call on the frame's path.
#pragma once

#include <cstdint>

struct FrameTimingHooks {
    bool (*frameBegun)() = nullptr;
    void (*push)(uint32_t colour, const char* label) = nullptr;
    void (*pop)() = nullptr;
};

void Graphics_SetFrameTimingHooks(const FrameTimingHooks& hooks);
extern FrameTimingHooks g_FrameTiming;

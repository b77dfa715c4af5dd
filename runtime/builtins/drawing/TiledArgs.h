// How the tiled drawing built-ins (a sprite's or a surface's) draw each tile:
// at scale 1, white and at the draw alpha, or, for their "_ext" forms, with
// the scales, colour and alpha their arguments give.
#pragma once

#include <cstdint>

#include "runtime/core/values/ArgumentConverters.h"
#include "runtime/graphics/Primitives.h"

struct TiledLook {
    static constexpr uint32_t kWhite = 0xFFFFFFu;
    float xscale = 1.0f;
    float yscale = 1.0f;
    uint32_t colour = kWhite;
    float alpha = 1.0f;
};

// The look of the tiles; for an "_ext" form its four arguments from `at` on
// (x scale, y scale, colour, alpha).
inline TiledLook TiledLookArgs(RValue* args, int at, bool ext) {
    TiledLook look;
    look.alpha = GR_Draw_Get_Alpha();
    if (ext) {
        look.xscale = ZVGetFloat(args, at);
        look.yscale = ZVGetFloat(args, at + 1);
        look.colour = uint32_t(ZVGetInt32(args, at + 2));
        look.alpha = ZVGetFloat(args, at + 3);
    }
    return look;
}

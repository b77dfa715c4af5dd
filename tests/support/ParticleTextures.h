// Test support: the particle shapes' textures made from the images on the
// built-in ROM disk, as the runtime makes them at start-up.
#pragma once

#include <cstdint>

#include "runtime/effects/particles/ShapeTextures.h"
#include "runtime/run/startup/RomDisk.h"

inline void MakeParticleShapeTextures() {
    RomDisk::Init(RomDisk_BuiltInArea());
    Part_CreateTextures([](int index, int32_t* size) {
        *size = RomDisk::Size(index);
        return RomDisk::Load(index);
    });
}

// The textures particles are drawn with: one per built-in shape made from
// the program's built-in data area once the graphics exist, a flat white
// one, and the data file's own images that replace shapes by name. Entries
// are null until made and again after they are freed.
#pragma once

#include <cstdint>

#include "runtime/effects/particles/ParticleTypes.h"

struct Texture;
struct ZVTPageEntry;

inline constexpr int kParticleTextureSlots = 16;
inline constexpr int kFlatParticleTexture = 14;  // 64 x 64 opaque white
// Data-area entries: shape n is entry n + 1; the mouse cursor is entry 16.
inline constexpr int kShapeDataAreaFirst = 1;
inline constexpr int kCursorDataAreaEntry = 16;

extern Texture* g_ParticleTextures[kParticleTextureSlots];
extern Texture* g_pFlatTexture;
extern Texture* g_MouseCursor;
// Per shape: the data file's image that replaces it, or null.
extern const ZVTPageEntry* g_ParticleImages[g_ParticleImages_Count];

// Reads an entry of the built-in data area: its bytes (null out of range)
// and size.
using DataAreaEntryFn = const uint8_t* (*)(int index, int32_t* size);

// Makes the shape textures, the cursor and the flat texture (start-up, after
// the graphics are initialised).
void Part_CreateTextures(DataAreaEntryFn entry);
// Frees entries 0 to 14, the flat texture and the cursor.
void Part_FreeTextures();
// Picks each shape's replacement among the data file's embedded images: the
// first whose name contains the shape's name (after the "EMBI" chunk).
void Part_SetupEmbeddedImages();
// Forgets the replacements (the data file they point into goes away).
void Part_ClearEmbeddedImages();

// What a particle of a shape is drawn with: the data file's image when one
// replaces the shape, else the built-in texture; both null outside 0-13.
struct ParticleShapeImage {
    const ZVTPageEntry* entry;
    Texture* texture;
};
ParticleShapeImage Part_ShapeImage(int32_t shape);

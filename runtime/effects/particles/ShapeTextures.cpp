// The particle shape textures and their replacements from the data file.
#include "runtime/effects/particles/ShapeTextures.h"

#include <vector>

#include "runtime/effects/particles/ShapeImages.h"
#include "runtime/graphics/TextureGroups.h"
#include "runtime/graphics/TexturePageEntry.h"
#include "runtime/graphics/opengl/GLTexture.h"

// Keeps two sources for each particle shape: textures built from the data area through the
// caller's entry function, and page entries found by name among the embedded images.
// Part_CreateTextures fills the first and Part_SetupEmbeddedImages the second, and neither reads
// what the other wrote. Part_ShapeImage prefers the page entry and falls back to the texture, so a
// shape with neither gives two nulls.
Texture* g_ParticleTextures[kParticleTextureSlots] = {};
Texture* g_pFlatTexture = nullptr;
Texture* g_MouseCursor = nullptr;
const ZVTPageEntry* g_ParticleImages[g_ParticleImages_Count] = {};

namespace {

// The texture keeps pointing at the bytes it was made from, so the flat
// image lives as long as the program.
std::vector<uint8_t>& FlatImage() {
    // Built on the first call and kept, so a repeated Part_CreateTextures hands over the same
    // bytes again.
    static std::vector<uint8_t> image = [] {
        std::vector<uint8_t> raw(kParticleShapeRawBytes, 0xFF);
        const uint32_t header[4] = {0x20574152u /* "RAW " */, uint32_t(kParticleShapeSize),
                                    uint32_t(kParticleShapeSize), 0};
        // The four words replace the first 16 bytes of the 0xFF fill, low byte first whatever the
        // host's byte order: 0x20574152 becomes 52 41 57 20.
        for (int i = 0; i < 4; ++i)
            for (int b = 0; b < 4; ++b) raw[size_t(i * 4 + b)] = uint8_t(header[i] >> (8 * b));
        return raw;
    }();
    return image;
}

Texture* FromEntry(DataAreaEntryFn entry, int index) {
    int32_t size = 0;
    // With no entry function or no data the size passed on is 0, whatever the entry function wrote
    // to it.
    const uint8_t* data = entry ? entry(index, &size) : nullptr;
    ImageInfo info{};
    return Graphics::CreateTextureFromFile(data, data ? size : 0, &info, eTextureFormat_A8R8G8B8, false);
}

}  // namespace

void Part_CreateTextures(DataAreaEntryFn entry) {
    // Frees the earlier set first, so calling this again does not lose textures still held in the
    // globals.
    Part_FreeTextures();
    for (int shape = 0; shape < g_ParticleImages_Count; ++shape)
        g_ParticleTextures[shape] = FromEntry(entry, shape + kShapeDataAreaFirst);
    g_MouseCursor = FromEntry(entry, kCursorDataAreaEntry);
    ImageInfo info{};
    const std::vector<uint8_t>& flat = FlatImage();
    g_pFlatTexture =
        Graphics::CreateTextureFromFile(flat.data(), int(flat.size()), &info, eTextureFormat_A8R8G8B8, false);
    g_ParticleTextures[kFlatParticleTexture] = g_pFlatTexture;
}

void Part_FreeTextures() {
    for (int i = 0; i <= kFlatParticleTexture; ++i) {
        Graphics::FreeTexture(g_ParticleTextures[i]);
        g_ParticleTextures[i] = nullptr;
    }
    // Cleared without a free: slot kFlatParticleTexture held the same pointer and the loop has
    // just released it.
    g_pFlatTexture = nullptr;
    Graphics::FreeTexture(g_MouseCursor);
    g_MouseCursor = nullptr;
}

void Part_SetupEmbeddedImages() {
    for (int shape = 0; shape < g_ParticleImages_Count; ++shape) {
        const SEmbeddedImage* image = EmbeddedImage_Find(g_ParticleShapeNames[shape], true);
        g_ParticleImages[shape] = image ? static_cast<const ZVTPageEntry*>(image->pPageEntry) : nullptr;
    }
}

ParticleShapeImage Part_ShapeImage(int32_t shape) {
    if (shape < 0 || shape >= g_ParticleImages_Count) return {nullptr, nullptr};
    return {g_ParticleImages[shape], g_ParticleImages[shape] ? nullptr : g_ParticleTextures[shape]};
}

void Part_ClearEmbeddedImages() {
    for (const ZVTPageEntry*& image : g_ParticleImages) image = nullptr;
}

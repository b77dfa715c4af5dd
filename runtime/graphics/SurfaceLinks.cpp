// What the surfaces hand to their neighbours of the same layer: shut-down's
// release of every surface, the clear's size of the current target, and the
// buffers' copies of a surface's pixels.
#include <cstdlib>
#include <cstring>

#include "runtime/core/memory/MemoryManager.h"
#include "runtime/data/BufferSurface.h"
#include "runtime/graphics/DrawSetup.h"
#include "runtime/graphics/Primitives.h"
#include "runtime/graphics/Surfaces.h"
#include "runtime/graphics/Texture.h"

namespace {

Texture* ColourTexture(int surface) {
    const int slot = GR_Surface_Get_Texture(surface);
    RTexture* texture = slot >= 0 ? GR_Texture_Get(slot) : nullptr;
    return texture ? texture->pTexture : nullptr;
}

bool ClearTarget(int* width, int* height, int* textureWidth, int* textureHeight) {
    const int surface = currenttargets[0];
    if (surface < 0 || !GR_Surface_Exists(surface)) return false;
    *width = GR_Surface_Get_Width(surface);
    *height = GR_Surface_Get_Height(surface);
    const int slot = GR_Surface_Get_Texture(surface);
    RTexture* texture = slot >= 0 ? GR_Texture_Get(slot) : nullptr;
    *textureWidth = texture ? texture->textureWidth : *width;
    *textureHeight = texture ? texture->textureHeight : *height;
    return true;
}

int ColourFormat(int surface) { return GR_Surface_Exists(surface) ? GR_Surface_Get_Format(surface) : -1; }

// The buffers free what they are handed with free().
uint8_t* GrabColour(int surface) {
    Texture* texture = ColourTexture(surface);
    if (!texture) return nullptr;
    const int w = GR_Surface_Get_Width(surface), h = GR_Surface_Get_Height(surface);
    uint8_t* pixels = Graphics::Surface_GrabRect(texture, 0, 0, w, h);
    if (!pixels) return nullptr;
    const size_t bytes = size_t(w) * size_t(h) * size_t(Buffer_BytesPerPixel(ColourFormat(surface)));
    auto* copy = static_cast<uint8_t*>(std::malloc(bytes ? bytes : 1));
    if (copy) std::memcpy(copy, pixels, bytes);
    MemoryManager::Free(pixels);
    return copy;
}

bool SetColour(int surface, const uint8_t* data) {
    Texture* texture = ColourTexture(surface);
    if (!texture) return false;
    Graphics::Surface_SetRect(data, texture, 0, 0, GR_Surface_Get_Width(surface), GR_Surface_Get_Height(surface));
    return true;
}

}  // namespace

void Surfaces_Link() {
    DrawSetup_SetSurfaceRelease(GR_Surface_FreeAll);
    Primitives_SetClearSurfaceSource(ClearTarget);
    BufferSurfaceHooks hooks;
    hooks.exists = GR_Surface_Exists;
    hooks.width = GR_Surface_Get_Width;
    hooks.height = GR_Surface_Get_Height;
    hooks.colourFormat = ColourFormat;
    hooks.grabRect = GrabColour;
    hooks.setRect = SetColour;
    Buffer_SetSurfaceHooks(hooks);
}

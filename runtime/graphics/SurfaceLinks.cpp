// What the surfaces hand to their neighbours of the same layer: shut-down's
// release of every surface, the clear's size of the current target, and the
// buffers' copies of a surface's pixels.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "runtime/core/memory/MemoryManager.h"
#include "runtime/data/BufferSurface.h"
#include "runtime/graphics/DrawSetup.h"
#include "runtime/graphics/Primitives.h"
#include "runtime/graphics/Surfaces.h"
#include "runtime/graphics/Texture.h"
#include "runtime/graphics/opengl/GLTexture.h"

namespace {

// Null covers both a negative slot and a slot without a record. Surface lookups answer -1 for a
// missing surface, so callers can pass their result straight in.
Texture* SlotTexture(int slot) {
    RTexture* texture = slot >= 0 ? GR_Texture_Get(slot) : nullptr;
    return texture ? texture->pTexture : nullptr;
}

Texture* ColourTexture(int surface) { return SlotTexture(GR_Surface_Get_Texture(surface)); }

// A surface made while g_createsurfacedepthbuffers was off has -1 for its depth slot and gives
// null here.
Texture* DepthTexture(int surface) {
    return GR_Surface_Has_Depth(surface) ? SlotTexture(GR_Surface_Get_Texture_Depth(surface)) : nullptr;
}

// With no live surface on stage 0 the result is false and the four outputs are left untouched.
bool ClearTarget(int* width, int* height, int* textureWidth, int* textureHeight) {
    const int surface = currenttargets[0];
    if (surface < 0 || !GR_Surface_Exists(surface)) return false;
    *width = GR_Surface_Get_Width(surface);
    *height = GR_Surface_Get_Height(surface);
    const int slot = GR_Surface_Get_Texture(surface);
    // The texture's stored size is reported apart from the surface's; without a texture record the
    // surface's size stands in for both.
    RTexture* texture = slot >= 0 ? GR_Texture_Get(slot) : nullptr;
    *textureWidth = texture ? texture->textureWidth : *width;
    *textureHeight = texture ? texture->textureHeight : *height;
    return true;
}

// Bytes per pixel follow each texture's own format.
int ColourFormat(int surface) {
    Texture* texture = GR_Surface_Exists(surface) ? ColourTexture(surface) : nullptr;
    return texture ? texture->format : -1;
}

int DepthFormat(int surface) {
    Texture* texture = GR_Surface_Exists(surface) ? DepthTexture(surface) : nullptr;
    return texture ? texture->format : -1;
}

// A copy the buffers can free() of at most `bytes` of a memory-manager block,
// which is freed.
uint8_t* HandOver(void* block, size_t blockBytes, size_t bytes) {
    // A failed grab stays null instead of turning into a block of zeros.
    if (!block) return nullptr;
    const size_t n = std::min(blockBytes, bytes);
    // malloc(0) may return null, which would look like a failure, so an empty request still takes
    // one byte.
    auto* copy = static_cast<uint8_t*>(std::malloc(bytes ? bytes : 1));
    if (copy) {
        std::memcpy(copy, block, n);
        // A block shorter than the request is padded: 16 bytes handed over for a request of 20
        // gives 16 copied and 4 zeroed.
        if (n < bytes) std::memset(copy + n, 0, bytes - n);
    }
    // Freed even when malloc failed, so the caller has nothing left to release on either path.
    MemoryManager::Free(block);
    return copy;
}

// The buffers free what they are handed with free().
uint8_t* GrabColour(int surface) {
    Texture* texture = ColourTexture(surface);
    if (!texture) return nullptr;
    const int w = GR_Surface_Get_Width(surface), h = GR_Surface_Get_Height(surface);
    // Each factor is widened before multiplying, so the product is not worked out in int.
    const size_t bytes = size_t(w) * size_t(h) * size_t(Buffer_BytesPerPixel(texture->format));
    return HandOver(Graphics::Surface_GrabRect(texture, 0, 0, w, h), bytes, bytes);
}

// The depth values come as floats, one per pixel.
uint8_t* GrabDepth(int surface) {
    Texture* texture = DepthTexture(surface);
    if (!texture) return nullptr;
    const size_t pixels = size_t(GR_Surface_Get_Width(surface)) * size_t(GR_Surface_Get_Height(surface));
    return HandOver(Graphics::Surface_GrabDepth(texture), pixels * sizeof(float),
                    pixels * size_t(Buffer_BytesPerPixel(texture->format)));
}

bool SetDepth(int surface, const uint8_t* data) {
    Texture* texture = DepthTexture(surface);
    // The data is read as one float per pixel, so a depth format of any other size is refused
    // before the upload.
    if (!texture || Buffer_BytesPerPixel(texture->format) != int(sizeof(float))) return false;
    return Graphics::Surface_SetDepth(reinterpret_cast<const float*>(data), texture);
}

bool SetColour(int surface, const uint8_t* data) {
    Texture* texture = ColourTexture(surface);
    if (!texture) return false;
    // Surface_SetRect returns nothing, so the true below means only that the surface had a
    // texture.
    Graphics::Surface_SetRect(data, texture, 0, 0, GR_Surface_Get_Width(surface), GR_Surface_Get_Height(surface));
    return true;
}

}  // namespace

// The neighbours reach surfaces through these function pointers, so this must run before they need
// one. GrabColour and GrabDepth also size their copies by Buffer_BytesPerPixel, whose source is
// set on the last line.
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
    hooks.depthFormat = DepthFormat;
    hooks.grabDepth = GrabDepth;
    hooks.setDepth = SetDepth;
    Buffer_SetSurfaceHooks(hooks);
    Buffer_SetBytesPerPixelSource(TextureFormatBytes);
}

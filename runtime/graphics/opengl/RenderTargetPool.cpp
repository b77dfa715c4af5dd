// The pool of freed render targets' device objects.
#include "runtime/graphics/opengl/RenderTargetPool.h"

#include <vector>

#include "runtime/graphics/opengl/GLHeaders.h"
#include "runtime/graphics/opengl/GLTexture.h"

namespace {

// Used for the pool's byte budget alone; every depth texture counts the same, whatever its
// internal format.
constexpr size_t kDepthBytesPerPixel = 4;

// An entry owns its GL names from the offer until it is taken, deleted or forgotten.
struct Entry {
    PooledTargetKey key;
    GLuint texture = 0;
    GLuint framebuffer = 0;  // 0 for a depth texture
    size_t bytes = 0;
};

// Oldest first.
std::vector<Entry>& Entries() {
    static std::vector<Entry> entries;
    return entries;
}

// The sum of `bytes` over all entries; whatever adds or removes an entry has to adjust it too.
size_t s_bytes = 0;

// Leaves the list and s_bytes as they are; the callers update both.
void Delete(const Entry& e) {
    glDeleteTextures(1, &e.texture);
    if (e.framebuffer != 0) glDeleteFramebuffers(1, &e.framebuffer);
}

// Records that own further buffers, pixels or mipmaps are refused, because an entry has room for
// just a texture and a framebuffer.
bool Plain(const Texture* t, PooledTargetKind kind) {
    if (t->texture < 0 || t->depthBuffer >= 0 || t->stencilBuffer >= 0) return false;
    if (t->pixelBlock || t->image || (t->flags & (TEX_MIPS_GENERATED | TEX_OWN_MIPS)) != 0) return false;
    if (kind == PooledTargetKind::kColour) return t->framebuffer >= 0 && (t->flags & TEX_DEPTH) == 0;
    return t->framebuffer < 0 && (t->flags & TEX_DEPTH) != 0;
}

size_t BytesOf(const Texture* t, PooledTargetKind kind) {
    const size_t perPixel =
        kind == PooledTargetKind::kColour ? size_t(TextureFormatBytes(t->format)) : kDepthBytesPerPixel;
    return size_t(t->width) * size_t(t->height) * perPixel;
}

}  // namespace

bool RenderTargetPool_Offer(Texture* t, const PooledTargetKey& key) {
    if (!t || !Plain(t, key.kind) || key.width != t->width || key.height != t->height) return false;
    const size_t bytes = BytesOf(t, key.kind);
    // Tested before the loop, which would otherwise empty the pool for an object that cannot fit.
    // A 2048 x 4096 target at 4 bytes is exactly 32 MiB and still gets in, alone.
    if (bytes > kRenderTargetPoolMaxBytes) return false;
    std::vector<Entry>& entries = Entries();
    size_t drop = 0;
    // With 256 entries kept, one is dropped so that the new one makes 256 again; the byte limit
    // may drop more.
    while (drop < entries.size() &&
           (int(entries.size() - drop) >= kRenderTargetPoolMaxEntries || s_bytes + bytes > kRenderTargetPoolMaxBytes)) {
        Delete(entries[drop]);
        s_bytes -= entries[drop].bytes;
        ++drop;
    }
    entries.erase(entries.begin(), entries.begin() + std::ptrdiff_t(drop));
    Entry e;
    e.key = key;
    e.texture = GLuint(t->texture);
    e.framebuffer = key.kind == PooledTargetKind::kColour ? GLuint(t->framebuffer) : 0;
    e.bytes = bytes;
    entries.push_back(e);
    s_bytes += bytes;
    // Ownership has passed to the entry, so the record must no longer name these objects.
    t->texture = -1;
    t->framebuffer = -1;
    return true;
}

bool RenderTargetPool_Take(Texture* t, const PooledTargetKey& key) {
    if (!t) return false;
    std::vector<Entry>& entries = Entries();
    for (size_t i = entries.size(); i-- > 0;) {
        if (!(entries[i].key == key)) continue;
        // Copied because the erase below invalidates the element.
        const Entry e = entries[i];
        entries.erase(entries.begin() + std::ptrdiff_t(i));
        s_bytes -= e.bytes;
        // Overwrites the record's name without deleting anything, so the record should hold no
        // object at this point.
        t->texture = int32_t(e.texture);
        if (key.kind == PooledTargetKind::kColour) t->framebuffer = int32_t(e.framebuffer);
        return true;
    }
    return false;
}

void RenderTargetPool_Empty() {
    for (const Entry& e : Entries()) Delete(e);
    Entries().clear();
    s_bytes = 0;
}

void RenderTargetPool_Forget() {
    Entries().clear();
    s_bytes = 0;
}

int RenderTargetPool_Count() { return int(Entries().size()); }

size_t RenderTargetPool_Bytes() { return s_bytes; }

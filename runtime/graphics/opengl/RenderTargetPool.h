// Device objects of freed render targets kept for the next target of the
// same size and format. Freeing a surface's texture and framebuffer makes
// the GL driver wait for and tear down what it built for them, and a view
// that frees and remakes many small surfaces in one pass (the month chips
// at each re-plan) paid that for every surface; a kept pair is handed to
// the next colour target or depth texture of the same kind instead.
//
// Invariants: the pool holds only objects no texture record names any more;
// an entry is handed out at most once; at most kRenderTargetPoolMaxEntries
// entries and kRenderTargetPoolMaxBytes bytes are kept (the oldest are
// deleted first to stay within); a context loss, the device's reset and
// shut-down delete every entry, so no name outlives its context. What a
// target holds when it is made is the caller's to set, as for new objects
// (a colour target is cleared, a depth texture's storage is specified again).
#pragma once

#include <cstddef>
#include <cstdint>

struct Texture;

inline constexpr int kRenderTargetPoolMaxEntries = 256;
inline constexpr size_t kRenderTargetPoolMaxBytes = size_t(32) << 20;

// The kind of device objects a pooled entry holds.
enum class PooledTargetKind : uint8_t {
    kColour,        // a colour texture with the framebuffer it is attached to
    kDepthTexture,  // a depth texture (packed depth-stencil or depth only)
};

// What a record's objects are pooled under: kind, size, GL internal format
// and, for an unsized format the device stores either way, the channel order.
struct PooledTargetKey {
    PooledTargetKind kind = PooledTargetKind::kColour;
    int32_t width = 0;
    int32_t height = 0;
    int32_t internalFormat = 0;
    bool blueFirst = false;
    bool operator==(const PooledTargetKey&) const = default;
};

// Takes the record's texture (and framebuffer for a colour target) into the
// pool under the key, leaving the record's names at -1; false (nothing
// changed) when the record is no plain render target or depth texture.
bool RenderTargetPool_Offer(Texture* texture, const PooledTargetKey& key);
// Gives the record a kept texture (and framebuffer) of the key, most
// recently kept first; false when none is kept.
bool RenderTargetPool_Take(Texture* texture, const PooledTargetKey& key);
// Deletes every kept object (their context must be current).
void RenderTargetPool_Empty();
// Drops every entry without deleting it: for a start where the context the
// entries were made in may be gone (their names could name new objects).
void RenderTargetPool_Forget();
int RenderTargetPool_Count();
size_t RenderTargetPool_Bytes();

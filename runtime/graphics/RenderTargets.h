// Render targets: the framebuffer of a render-target texture, the stack of
// framebuffer bindings that lets a surface target be set and restored
// exactly, the active draw buffers, and the test for a texture that is being
// drawn into.
#pragma once

#include <cstdint>

struct Texture;

// One binding: framebuffer (0 the default), extra colour attachments 1-3
// (entry 0 is the framebuffer's own texture and is not recorded), formats
// (only the first written) and size (-1 unset).
struct RenderBufferStackEntry {
    int32_t framebuffer = 0;
    int32_t colour[4] = {0, 0, 0, 0};
    int32_t formats[4] = {6, 6, 6, 6};
    int32_t width = -1;
    int32_t height = -1;
};

inline constexpr int kRenderBufferStackSize = 100;

// Where the last framebuffer bind came from.
struct DBGContext {
    const char* file = nullptr;
    int line = 0;
};

extern bool g_RenderBufferStackInitialised;
extern int32_t g_maxColAttachments;
extern int32_t g_defaultDrawBuffer;
extern int32_t g_CurrentFrameBuffer;
// The size of the current target (the drawable's when the default one is bound).
extern int32_t g_CurrFBOWidth;
extern int32_t g_CurrFBOHeight;
extern int32_t g_CurrentFrameBufferFormat;
extern int32_t g_CurrentDepthTexture;
extern DBGContext g_DBG_context;

void _SetupRenderTargetFBO(Texture* texture, int width, int height);
// Attaches the depth record to the colour target's framebuffer, leaving the
// current binding as it was (nothing when either is missing).
void AttachDepthToTarget(Texture* colour, const Texture* depth);
// Before a depth record's objects go (deleted, or kept for another target):
// when the bound framebuffer, that of `bound`, has them attached, attaches
// `replacement` there instead (null, or a record without depth: none), so
// the target drawn into keeps a depth of its own rather than losing it, or
// sharing it with whichever target takes the kept objects next.
void ReplaceLeavingDepthOfBound(Texture* bound, const Texture* leaving, const Texture* replacement);
// Saves the current binding; false when all 100 entries are in use.
bool pushRenderBufferStack();
// count - 1 (not below 0); the old count.
int popRenderBufferStack();
RenderBufferStackEntry topRenderBufferStack();
int topRenderBufferStackFormat();
int countRenderBufferStack();
// The entry describing the current binding (tests and the surface layer).
const RenderBufferStackEntry& currentRenderBufferStackEntry();
void bindFBO(int framebuffer, int width, int height, int format = 6, const char* file = __builtin_FILE(),
             int line = __builtin_LINE());
void _UpdateActiveDrawBuffers();
bool isTextureBoundAsRenderTarget(Texture* texture);
bool isSurfaceBoundAsTexture(int framebuffer);
void DBG_BIND_FRAMEBUFFER(int framebuffer, const char* file = __builtin_FILE(), int line = __builtin_LINE());
// Marks a stage's binding stale so it is bound again; -1: the active stage.
void SetLastTextureDirty(int stage = -1);
void clearRenderBufferStack();
void initRenderBufferStack();
// The stack back to its first state, not yet started (tests).
void RenderTargets_ResetForTest();

namespace Graphics {

bool SaveRenderTarget();
bool SetRenderTarget(int index, Texture* texture, Texture* depth);
bool RestoreRenderTarget();

}  // namespace Graphics

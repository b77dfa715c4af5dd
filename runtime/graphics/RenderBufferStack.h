// The stack of framebuffer bindings: each level saves the binding below it,
// so drawing into a target can return to whatever was bound before.
#pragma once

#include <cstdint>

struct RenderBufferEntry {
    int32_t framebuffer = 0;
    int32_t colourAttachments[4] = {};
    int32_t formats[4] = {6, 6, 6, 6};
    int32_t width = -1;
    int32_t height = -1;
};

constexpr int kRenderBufferStackSize = 100;

// Saves the current binding: a fresh top entry that the next bindFBO fills;
// false when all entries are in use. The first use records the default
// framebuffer with the device's size at the bottom.
bool pushRenderBufferStack();
// Drops the top entry (not below the bottom one); returns the old count. No
// device calls: the caller binds what it returns to.
int popRenderBufferStack();
// The last saved binding (a fresh entry for an empty stack).
RenderBufferEntry topRenderBufferStack();
int countRenderBufferStack();
// Back to the bottom entry (the default framebuffer).
void clearRenderBufferStack();
// Binds a framebuffer (0: the default one) as the current target and records
// it in the top entry.
void bindFBO(int framebuffer, int width, int height, int format = 6);
extern int32_t g_CurrentFrameBuffer;
extern int32_t g_CurrFBOWidth;
extern int32_t g_CurrFBOHeight;

// A texture was bound directly, past the texture cache: its record of what is
// bound on the active stage (or on `stage`, 0-7) is stale and is re-sent.
void SetLastTextureDirty(int stage = -1);
// Whether a stage's cached binding was marked stale; reading clears the mark.
bool Graphics_TakeTextureDirty(int stage);

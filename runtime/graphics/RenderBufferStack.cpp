// The framebuffer binding stack on OpenGL.
#include "runtime/graphics/RenderBufferStack.h"

// Must come before glext.h, which declares functions such as glBindFramebuffer only when this is
// defined.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

#include "runtime/core/support/Console.h"
#include "runtime/graphics/WindowSize.h"

int32_t g_CurrentFrameBuffer = 0;
int32_t g_CurrFBOWidth = 0;
int32_t g_CurrFBOHeight = 0;

namespace {

// Level s_count describes the current binding and the levels below it are the saved ones, so level
// 0 is in use even when the count is 0.
RenderBufferEntry s_stack[kRenderBufferStackSize];
int s_count = 0;
bool s_initialised = false;
bool s_textureDirty[8] = {};

// Runs at the start of each stack function. The device size is read on first use, so it must be
// set by then; a later resize reaches level 0 only through clearRenderBufferStack or a new bindFBO
// there.
void LazyStart() {
    if (s_initialised) return;
    s_count = 0;
    s_stack[0] = RenderBufferEntry{};
    s_stack[0].width = g_DeviceWidth;
    s_stack[0].height = g_DeviceHeight;
    g_CurrFBOWidth = g_DeviceWidth;
    g_CurrFBOHeight = g_DeviceHeight;
    s_initialised = true;
}

}  // namespace

bool pushRenderBufferStack() {
    LazyStart();
    // The count stops at 99, the last valid index, because level 0 takes one of the 100 entries.
    if (s_count >= kRenderBufferStackSize - 1) return false;
    // Reading the error also clears it. An error found here was raised by earlier GL calls, and
    // the push still goes ahead.
    const GLenum error = glGetError();
    if (error != GL_NO_ERROR)
        dbg_csol.Output("OpenGL Error Check: %s: 0x%04X\n", "pushRenderBufferStack #1", static_cast<unsigned>(error));
    ++s_count;
    s_stack[s_count] = RenderBufferEntry{};
    return true;
}

// The g_Curr globals keep describing the dropped target until the caller's next bindFBO. A return
// of 0 means there was nothing to pop.
int popRenderBufferStack() {
    LazyStart();
    const int old = s_count;
    if (s_count > 0) --s_count;
    return old;
}

RenderBufferEntry topRenderBufferStack() {
    LazyStart();
    // The entry under the current one: after one push and a bindFBO this is level 0, not the new
    // target. An empty stack gives width and height -1.
    return s_count > 0 ? s_stack[s_count - 1] : RenderBufferEntry{};
}

int countRenderBufferStack() {
    LazyStart();
    return s_count;
}

void clearRenderBufferStack() {
    // Dropping the flag makes LazyStart rebuild level 0 with the device size of this moment.
    s_initialised = false;
    LazyStart();
}

void bindFBO(int framebuffer, int width, int height, int format) {
    LazyStart();
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(framebuffer));
    // Overwrites the current level in place, so binding twice without a push loses the first
    // binding.
    RenderBufferEntry& e = s_stack[s_count];
    e.framebuffer = framebuffer;
    e.width = width;
    e.height = height;
    e.formats[0] = format;
    g_CurrentFrameBuffer = framebuffer;
    g_CurrFBOWidth = width;
    g_CurrFBOHeight = height;
}

void SetLastTextureDirty(int stage) {
    if (stage < 0) {
        GLint active = GL_TEXTURE0;
        glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
        // Texture units are numbered upwards from GL_TEXTURE0, so GL_TEXTURE3 gives stage 3. Units
        // past 7 are ignored below.
        stage = active - GL_TEXTURE0;
    }
    if (stage >= 0 && stage < 8) s_textureDirty[stage] = true;
}

bool Graphics_TakeTextureDirty(int stage) {
    if (stage < 0 || stage >= 8) return false;
    const bool dirty = s_textureDirty[stage];
    s_textureDirty[stage] = false;
    return dirty;
}

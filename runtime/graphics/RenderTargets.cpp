// The render-buffer stack and framebuffer binding.
#include "runtime/graphics/RenderTargets.h"

#include "runtime/core/support/Console.h"
#include "runtime/graphics/VertexBatch.h"
#include "runtime/graphics/opengl/GLDevice.h"
#include "runtime/graphics/opengl/GLHeaders.h"
#include "runtime/graphics/opengl/GLTexture.h"

// Set by LazyStart once the stack's first entry describes the drawable and the GL limits have been
// read. The stack functions that may be called first run LazyStart themselves, so no explicit
// start is needed; isTextureBoundAsRenderTarget just answers false while it is unset.
bool g_RenderBufferStackInitialised = false;
int32_t g_maxColAttachments = 1;
int32_t g_defaultDrawBuffer = GL_BACK;
// Mirrors what the current stack entry says is bound. Helpers that bind another framebuffer for a
// moment rebind this one afterwards, so it has to change together with the entry, as it does in
// bindFBO.
int32_t g_CurrentFrameBuffer = 0;
int32_t g_CurrFBOWidth = 0;
int32_t g_CurrFBOHeight = 0;
int32_t g_CurrentFrameBufferFormat = 6;
int32_t g_CurrentDepthTexture = -1;
DBGContext g_DBG_context;

namespace {

// The entry at s_Count describes the current binding and the ones below it are the saved bindings.
// With s_Count 2, slots 0 and 1 are saved and slot 2 is live.
RenderBufferStackEntry s_Stack[kRenderBufferStackSize];
int s_Count = 0;

RenderBufferStackEntry& Current() { return s_Stack[s_Count]; }

// Needs a current GL context, since it queries the driver. It does not bind anything: entry 0 is
// assumed to be the default framebuffer at the device size.
void LazyStart() {
    if (g_RenderBufferStackInitialised) return;
    s_Count = 0;
    s_Stack[0] = RenderBufferStackEntry{};
    s_Stack[0].width = g_DeviceWidth;
    s_Stack[0].height = g_DeviceHeight;
    g_CurrFBOWidth = g_DeviceWidth;
    g_CurrFBOHeight = g_DeviceHeight;
    GLint attachments = 1, drawBuffer = GL_BACK;
    glGetIntegerv(GL_MAX_COLOR_ATTACHMENTS, &attachments);
    glGetIntegerv(GL_DRAW_BUFFER, &drawBuffer);
    // Clamped to 1 to 4 because an entry has four colour slots: a driver reporting 8 gives 4, and
    // one reporting 0 gives 1.
    g_maxColAttachments = attachments < 1 ? 1 : (attachments > 4 ? 4 : attachments);
    g_defaultDrawBuffer = drawBuffer;
    g_RenderBufferStackInitialised = true;
}

// Attaches texture 0 at every extra colour attachment the current entry
// records, and forgets them.
void DetachExtras() {
    // Works on whichever framebuffer GL has bound, so callers must run it before binding the next
    // one; afterwards the zeros would go to the wrong framebuffer.
    RenderBufferStackEntry& entry = Current();
    if (entry.framebuffer == 0 || g_maxColAttachments <= 1) return;
    for (int i = 1; i < 4; ++i) {
        if (entry.colour[i] == 0) continue;
        glFramebufferTexture2D(GL_FRAMEBUFFER, GLenum(GL_COLOR_ATTACHMENT0 + i), GL_TEXTURE_2D, 0, 0);
        entry.colour[i] = 0;
    }
}

void BindFramebuffer(int framebuffer, const char* file, int line) {
    // bindFBO and DBG_BIND_FRAMEBUFFER default file and line to their caller's position, so this
    // names the place that asked for the bind. An id of -1 is logged with that position before it
    // reaches GL.
    g_DBG_context = {file, line};
    if (framebuffer == -1) dbg_csol.Output("File: %s\n, Line: %d\n\n", file ? file : "", line);
    glBindFramebuffer(GL_FRAMEBUFFER, GLuint(framebuffer));
}

bool FramebufferComplete(GLenum* status) {
    *status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    return *status == GL_FRAMEBUFFER_COMPLETE;
}

// Attaches a depth record's texture (or its depth and stencil buffers) to
// the bound framebuffer; true when it was a texture.
bool AttachDepthToBound(const Texture* depth) {
    bool texture = false;
    // Negative ids mean the record has no such object. A depth texture takes precedence over a
    // depth buffer, while the stencil buffer is looked at separately in either case.
    if (depth->texture >= 0) {
        glFramebufferTexture2D(GL_FRAMEBUFFER,
                               g_SupportPackedDepthStencil ? GL_DEPTH_STENCIL_ATTACHMENT : GL_DEPTH_ATTACHMENT,
                               GL_TEXTURE_2D, GLuint(depth->texture), 0);
        GLErrorCheck("CGL_FRAMEBUFFER_TEXTURE2D");
        texture = true;
    } else if (depth->depthBuffer >= 0) {
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, GLuint(depth->depthBuffer));
        GLErrorCheck("CGL_FRAMEBUFFER_RENDERBUFFER");
    }
    if (depth->stencilBuffer >= 0) {
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, GLuint(depth->stencilBuffer));
        GLErrorCheck("CGL_FRAMEBUFFER_RENDERBUFFER");
    }
    return texture;
}

}  // namespace

void AttachDepthToTarget(Texture* colour, const Texture* depth) {
    if (!colour || colour->framebuffer < 0 || !depth || (depth->flags & TEX_DEPTH) == 0) return;
    glBindFramebuffer(GL_FRAMEBUFFER, GLuint(colour->framebuffer));
    AttachDepthToBound(depth);
    // Only the pointer is kept, and ReplaceLeavingDepthOfBound later compares against it to tell
    // whether a leaving record is the one attached here.
    colour->attachedDepth = depth;
    glBindFramebuffer(GL_FRAMEBUFFER, GLuint(g_CurrentFrameBuffer));
}

void ReplaceLeavingDepthOfBound(Texture* bound, const Texture* leaving, const Texture* replacement) {
    // The attachment calls below do no binding of their own, so the function goes on only when the
    // framebuffer of `bound` is the current one.
    if (!bound || !leaving || bound->attachedDepth != leaving || bound->framebuffer < 0 ||
        bound->framebuffer != g_CurrentFrameBuffer)
        return;
    // Whatever the leaving record attached goes first: the replacement may
    // bring no stencil, or no depth at all.
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, 0);
    GLErrorCheck("CGL_FRAMEBUFFER_RENDERBUFFER");
    bound->attachedDepth = nullptr;
    if (replacement && (replacement->flags & TEX_DEPTH)) {
        if (AttachDepthToBound(replacement)) g_CurrentDepthTexture = replacement->texture;
        bound->attachedDepth = replacement;
    }
}

// Gives a texture a framebuffer, or readies the one it kept, and clears it. It binds through GL
// directly rather than bindFBO, so the stack entry and the g_Curr values still describe the old
// target, which is bound again at the end. The texture must already exist; a negative id returns
// at once.
void _SetupRenderTargetFBO(Texture* t, int width, int height) {
    if (!t || t->texture < 0) return;
    glBindTexture(GL_TEXTURE_2D, GLuint(t->texture));
    // The bind above replaced the active stage's texture without going through the texture cache,
    // so the stage is marked for rebinding. Otherwise later drawing could sample this texture by
    // mistake.
    SetLastTextureDirty();
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    GLuint framebuffer = 0;
    t->attachedDepth = nullptr;
    if (t->framebuffer >= 0) {
        // A kept framebuffer with its texture still attached: whatever depth
        // or stencil its last surface had goes, as a new one has none.
        framebuffer = GLuint(t->framebuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        GLErrorCheck("glBindFramebufferOES(1)");
        // Attaching renderbuffer 0 empties the attachment point, whether a renderbuffer or a
        // texture was there.
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, 0);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, 0);
    } else {
        glGenFramebuffers(1, &framebuffer);
        GLErrorCheck("glGenFramebuffersOES");
        // Storing the id makes the next call for this record take the branch above instead of
        // generating a second framebuffer.
        t->framebuffer = int32_t(framebuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        GLErrorCheck("glBindFramebufferOES(1)");
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, GLuint(t->texture), 0);
        GLErrorCheck("glFramebufferTexture2DOES");
    }
    glViewport(0, 0, width, height);
    glScissor(0, 0, width, height);
    glClearColor(0, 0, 0, 0);
    glClearDepth(1.0);
    // glClear is limited by the scissor box while the test is on. The test is turned off for the
    // clear and is left on afterwards, whatever it was before.
    glDisable(GL_SCISSOR_TEST);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    glEnable(GL_SCISSOR_TEST);
    // Back to the saved viewport of the current target, flipped as it was set.
    glBindFramebuffer(GL_FRAMEBUFFER, GLuint(g_CurrentFrameBuffer));
    Graphics::SetViewPort(old_view_port_x, old_view_port_y, old_view_port_w, old_view_port_h);
    // The completeness check looks at the bound framebuffer, so the new one has to be bound once
    // more after the viewport was put back.
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    GLenum status = 0;
    if (!FramebufferComplete(&status))
        dbg_csol.Output("CreateTexture(): Ooops frame buffer Kaput(1) 0x%04x (%d)\n", status, status);
    glBindFramebuffer(GL_FRAMEBUFFER, GLuint(g_CurrentFrameBuffer));
    GLErrorCheck("glBindFramebufferOES(2)");
}

bool pushRenderBufferStack() {
    LazyStart();
    // The live entry needs a slot too, so the last successful push is the one from count 98 to 99;
    // at 99 the push is refused and nothing changes.
    if (s_Count >= kRenderBufferStackSize - 1) return false;
    GLErrorCheck("pushRenderBufferStack #1");
    ++s_Count;
    // The new live entry starts blank. GL and the g_Curr values still hold the old target until
    // bindFBO fills this entry in.
    Current() = RenderBufferStackEntry{};
    return true;
}

// Moves only the count and makes no GL call; Graphics::RestoreRenderTarget is what rebinds the
// saved framebuffer. On an empty stack it returns 0 and the count stays 0.
int popRenderBufferStack() {
    LazyStart();
    const int old = s_Count;
    if (s_Count > 0) --s_Count;
    return old;
}

// Returns the most recently saved binding, not the live one. With nothing saved it is a default
// entry: framebuffer 0, format 6, size -1.
RenderBufferStackEntry topRenderBufferStack() {
    LazyStart();
    return s_Count > 0 ? s_Stack[s_Count - 1] : RenderBufferStackEntry{};
}

int topRenderBufferStackFormat() { return topRenderBufferStack().formats[0]; }

int countRenderBufferStack() {
    LazyStart();
    return s_Count;
}

// The reference is to a slot, not to a snapshot: after a push the same slot holds the saved
// binding, and a new call is needed for the live one.
const RenderBufferStackEntry& currentRenderBufferStackEntry() {
    LazyStart();
    return Current();
}

void bindFBO(int framebuffer, int width, int height, int format, const char* file, int line) {
    LazyStart();
    // Must come before the bind: it clears attachments on the framebuffer being left, using the
    // entry that still describes it.
    DetachExtras();
    BindFramebuffer(framebuffer, file, line);
    RenderBufferStackEntry& entry = Current();
    entry.framebuffer = framebuffer;
    entry.width = width;
    entry.height = height;
    entry.formats[0] = format;
    g_CurrentFrameBuffer = framebuffer;
    g_CurrentFrameBufferFormat = format;
    g_CurrFBOWidth = width;
    g_CurrFBOHeight = height;
    // Comes last because it reads the entry just written to choose between the default draw buffer
    // and the attachment list.
    _UpdateActiveDrawBuffers();
}

void _UpdateActiveDrawBuffers() {
    const RenderBufferStackEntry& entry = Current();
    if (entry.framebuffer == 0) {
        glDrawBuffer(GLenum(g_defaultDrawBuffer));
        return;
    }
    GLenum buffers[4] = {GL_COLOR_ATTACHMENT0, 0, 0, 0};
    int count = 1;
    // Used attachments are packed together: with colour[1] and colour[3] set, the list is
    // attachments 0, 1, 3 and the count is 3.
    for (int i = 1; i < g_maxColAttachments && i < 4; ++i)
        if (entry.colour[i] != 0) buffers[count++] = GLenum(GL_COLOR_ATTACHMENT0 + i);
    glDrawBuffers(count, buffers);
}

bool isTextureBoundAsRenderTarget(Texture* t) {
    // With nothing pushed the target counts as the default framebuffer, so no texture can be the
    // one drawn into.
    if (!t || t->framebuffer == 0 || !g_RenderBufferStackInitialised || s_Count == 0) return false;
    const RenderBufferStackEntry& entry = Current();
    if (t->framebuffer >= 0 && t->framebuffer == entry.framebuffer) return true;
    // 0 marks an unused colour slot, so a texture id of 0 would match every empty slot in the loop
    // below.
    if (t->texture <= 0) return false;
    for (int i = 1; i < 4; ++i)
        if (entry.colour[i] == t->texture) return true;
    return false;
}

bool isSurfaceBoundAsTexture(int framebuffer) {
    for (Texture* t : _pLastTexture)
        if (t && t->framebuffer == framebuffer) return true;
    return false;
}

void DBG_BIND_FRAMEBUFFER(int framebuffer, const char* file, int line) { BindFramebuffer(framebuffer, file, line); }

void SetLastTextureDirty(int stage) {
    if (stage == -1) stage = g_CurrActiveTexture;
    if (stage >= 0 && stage < 8) g_LastTextureDirty[stage] = 1;
}

// Resets the bookkeeping only: the GL binding, the g_Curr values and the started flag stay as they
// are. initRenderBufferStack also reads the GL limits again.
void clearRenderBufferStack() {
    s_Count = 0;
    s_Stack[0] = RenderBufferStackEntry{};
    s_Stack[0].width = g_DeviceWidth;
    s_Stack[0].height = g_DeviceHeight;
}

void initRenderBufferStack() {
    g_RenderBufferStackInitialised = false;
    LazyStart();
}

void RenderTargets_ResetForTest() {
    for (RenderBufferStackEntry& e : s_Stack) e = RenderBufferStackEntry{};
    s_Count = 0;
    g_RenderBufferStackInitialised = false;
    g_maxColAttachments = 1;
    g_CurrentFrameBuffer = 0;
    g_CurrentFrameBufferFormat = 6;
    g_CurrentDepthTexture = -1;
    g_DBG_context = {};
}

namespace Graphics {

bool SaveRenderTarget() { return pushRenderBufferStack(); }

// Index 0 changes the framebuffer, while 1 to 3 add a texture to the one already bound, so index 0
// has to be set first. It saves nothing itself: call SaveRenderTarget before it if
// RestoreRenderTarget is to bring the old target back.
bool SetRenderTarget(int index, Texture* t, Texture* depth) {
    // Vertices batched so far belong to the old target and must be drawn before the binding
    // changes.
    Flush();
    LazyStart();
    if (index < 0 || index >= g_maxColAttachments || !t) return false;
    if (t->texture < 0) {
        FlushTexture(t);
        _CreateTexture(t, true, -1, nullptr, 0, 0);
    }
    if (index > 0) {
        RenderBufferStackEntry& entry = Current();
        // Extra attachments cannot be added to the default framebuffer, so the request is accepted
        // without effect.
        if (entry.framebuffer == 0) return true;
        glFramebufferTexture2D(GL_FRAMEBUFFER, GLenum(GL_COLOR_ATTACHMENT0 + index), GL_TEXTURE_2D,
                               GLuint(t->texture < 0 ? 0 : t->texture), 0);
        GLErrorCheck("CGL_FRAMEBUFFER_TEXTURE2D");
        entry.colour[index] = t->texture < 0 ? 0 : t->texture;
        _UpdateActiveDrawBuffers();
    } else {
        if (t->framebuffer >= 0) {
            bindFBO(t->framebuffer, t->width, t->height, t->format);
            g_RenderTargetActive = -1;
        }
        // Without a separate depth record the target's own depth is used, provided its flags carry
        // TEX_DEPTH.
        Texture* source = depth ? depth : t;
        if (source->flags & TEX_DEPTH) {
            if (AttachDepthToBound(source)) g_CurrentDepthTexture = source->texture;
            if (t->framebuffer >= 0) t->attachedDepth = source;
        }
    }
    GLenum status = 0;
    // An incomplete framebuffer is only logged; the call still returns true.
    if (!FramebufferComplete(&status)) dbg_csol.Output("Framebuffer error: 0x%x\n", status);
    return true;
}

bool RestoreRenderTarget() {
    GLErrorCheck("RestoreRenderTarget #1");
    Flush();
    LazyStart();
    if (s_Count == 0) return false;
    // Runs while the target being left is still bound and its entry is still live, since it uses
    // both.
    DetachExtras();
    const RenderBufferStackEntry saved = s_Stack[s_Count - 1];
    BindFramebuffer(saved.framebuffer, __FILE__, __LINE__);
    g_CurrentFrameBuffer = saved.framebuffer;
    g_CurrentFrameBufferFormat = saved.formats[0];
    g_CurrFBOWidth = saved.width;
    g_CurrFBOHeight = saved.height;
    if (s_Count > 0) --s_Count;
    GLErrorCheck("RestoreRenderTarget #2");
    // Drawing goes on into the target restored: the window only when that
    // is the default framebuffer. A surface set and reset while another
    // (the application surface) is the target leaves that one a render
    // target, drawn the same way up as before the set.
    g_RenderTargetActive = saved.framebuffer == 0 ? 1 : -1;
    return true;
}

}  // namespace Graphics

// The OpenGL view: context, size globals, render target and frame bracket.
#include "runtime/graphics/view/GLView.h"

#define GL_GLEXT_PROTOTYPES 1
#include "runtime/graphics/opengl/GLHeaders.h"

#include <algorithm>
#include <string>

#include "runtime/core/support/Console.h"
#include "runtime/graphics/RenderStateManager.h"
#include "runtime/graphics/RenderTargets.h"
#include "runtime/graphics/view/GLRenderTarget.h"
#include "runtime/graphics/view/OpenGLUtility.h"
#include "runtime/graphics/view/PanelDrawing.h"
#include "runtime/platform/Platform.h"
#include "runtime/platform/window/DesktopWindow.h"
#include "runtime/platform/window/Window.h"
#include "runtime/platform/window/WindowSize.h"

#ifndef KESTOVA_USE_RETINA
#define KESTOVA_USE_RETINA 0
#endif

bool g_UseRetina = KESTOVA_USE_RETINA != 0;
ZVGLView* g_pGLView = nullptr;

namespace {

void CheckError(const char* where) {
    const GLenum error = glGetError();
    if (error != GL_NO_ERROR) dbg_csol.Output("OpenGL Error Check: %s: 0x%04X\n", where, static_cast<unsigned>(error));
}

// The window's box the frame last drawn changed, cut to the drawable (it may
// come out empty); false when the frame did not change the window in a box.
bool ChangedWindowBox(int width, int height, int box[4]) {
    int changed[4];
    if (!GLCommandLog::WindowBox(changed)) return false;
    const int x0 = std::max(changed[0], 0), y0 = std::max(changed[1], 0);
    const int x1 = std::min(changed[0] + changed[2], width), y1 = std::min(changed[1] + changed[3], height);
    box[0] = x0;
    box[1] = y0;
    box[2] = std::max(x1 - x0, 0);
    box[3] = std::max(y1 - y0, 0);
    return true;
}

}  // namespace

ZVGLView::~ZVGLView() {
    if (oglContext && oglContext->MakeCurrent()) {
        delete primaryRenderTarget;
        if (splash.tid) glDeleteTextures(1, &splash.tid);
    }
    primaryRenderTarget = nullptr;
    if (Graphics_GetContext() == oglContext) Graphics_SetContext(nullptr);
    delete oglContext;
    if (g_pGLView == this) g_pGLView = nullptr;
}

void ZVGLView::setFrame(const ZVRect& frame) { m_frame = frame; }

void ZVGLView::initWithFrame(const ZVRect& frame, GLContextMaker maker) {
    m_frame = frame;
    m_maker = maker;
    setRenderSize(frame.width, frame.height);  // no context yet: only logged
    g_WindowWidth = g_ClientWidth = static_cast<int>(frame.width);
    g_WindowHeight = g_ClientHeight = static_cast<int>(frame.height);
    bRequiresClear = true;
    bContextCreated = false;
    initOpenGL();
}

void ZVGLView::initOpenGL() {
    bSupportRetina = false;
    prepareGL(m_frame);
    if (!oglContext) return;
    setRenderSize(m_frame.width, m_frame.height);
    bContextCreated = true;
    // A window keeps its picture between frames, so a frame that would draw
    // it again can be left out; a headless context's frames are read back.
    GLCommandLog::SetEnabled(DesktopWindow_Exists());
    g_ClientWidth = g_WindowWidth = static_cast<int>(m_frame.width);
    g_WindowHeight = g_ClientHeight = static_cast<int>(m_frame.height);
    if (splash.tid) {
        glViewport(0, 0, g_DeviceWidth > 0 ? g_DeviceWidth : int(m_frame.width),
                   g_DeviceHeight > 0 ? g_DeviceHeight : int(m_frame.height));
        ZVOpenGLUtility::renderFullScreen(splash, *this);
    }
    glFinish();
}

void ZVGLView::prepareGL(const ZVRect& frame) {
    bSupportRetina = g_UseRetina;
    if (!m_maker) return;
    GLPixelFormat full;
    GLContext* context = m_maker(full, static_cast<int>(frame.width), static_cast<int>(frame.height), bSupportRetina);
    if (!context) {
        GLPixelFormat reduced;
        reduced.legacyProfile = false;
        reduced.depthSize = 0;
        reduced.stencilSize = 0;
        context = m_maker(reduced, static_cast<int>(frame.width), static_cast<int>(frame.height), bSupportRetina);
    }
    if (!context) {
        dbg_csol.Output("Unable to create an OpenGL context\n");
        return;
    }
    oglContext = context;
    oglContext->MakeCurrent();
    // Everything the runtime draws goes through this context from now on.
    Graphics_SetContext(oglContext);
    ZVOpenGLUtility::loadTextureFile((std::string(GetBundlePrePend()) + "splash.png").c_str(), splash);
    bRequiresClear = true;
}

void ZVGLView::setSplashFile(const char* path) {
    if (!oglContext || !oglContext->MakeCurrent()) return;
    glBindTexture(GL_TEXTURE_2D, 0);
    if (splash.tid) glDeleteTextures(1, &splash.tid);
    splash = ZVTextureRecord{};
    SetLastTextureDirty();
    ZVOpenGLUtility::loadTextureFile(path, splash);
}

void ZVGLView::setSplashData(const void* bytes, int length) {
    if (!oglContext || !oglContext->MakeCurrent()) return;
    glBindTexture(GL_TEXTURE_2D, 0);
    if (splash.tid) glDeleteTextures(1, &splash.tid);
    splash = ZVTextureRecord{};
    SetLastTextureDirty();
    ZVOpenGLUtility::loadTextureEncoded(bytes, length, splash);
}

void ZVGLView::setWaitForVBlank(bool flag) {
    if (oglContext) oglContext->SetSwapInterval(flag ? 1 : 0);
}

void ZVGLView::ReadDrawableSize(int* width, int* height) const {
    // Backing pixels only on a best-resolution surface; else the points.
    if (bSupportRetina && oglContext) {
        *width = oglContext->DrawableWidth();
        *height = oglContext->DrawableHeight();
    } else {
        *width = static_cast<int>(m_frame.width);
        *height = static_cast<int>(m_frame.height);
    }
}

void ZVGLView::beginRender(bool withSplash) {
    if (!oglContext) return;
    oglContext->MakeCurrent();
    // A splash frame is drawn as it comes; a game frame is held until its end.
    if (!withSplash) GLCommandLog::BeginFrame();
    int w = 0, h = 0;
    ReadDrawableSize(&w, &h);
    g_ClientWidth = g_DeviceWidth = w;
    g_ClientHeight = g_DeviceHeight = h;
    CheckError("beginRender 1");
    pushRenderBufferStack();
    if (primaryRenderTarget) primaryRenderTarget->bindRenderTarget();
    CheckError("beginRender 2");
    glViewport(0, 0, g_DeviceWidth, g_DeviceHeight);
    glScissor(0, 0, g_DeviceWidth, g_DeviceHeight);
    glDepthMask(GL_TRUE);
    glDisable(GL_SCISSOR_TEST);
    GLfloat clear[4] = {0, 0, 0, 1};
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
    glClearColor(clear[0], clear[1], clear[2], 1.0f);
    glClearDepth(1.0);
    GLboolean mask[4] = {GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE};
    glGetBooleanv(GL_COLOR_WRITEMASK, mask);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    if (bRequiresClear) {
        bRequiresClear = false;
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
    if (withSplash) {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        ZVOpenGLUtility::renderFullScreenProportional(splash, *this);
    }
    glColorMask(mask[0], mask[1], mask[2], mask[3]);
    glEnable(GL_SCISSOR_TEST);
    glEnable(GL_BLEND);
    glEnable(GL_DEPTH_TEST);
    // Set behind the state cache's back: the step's start sends the game's
    // values of them again.
    g_States.MarkRenderStatesOutOfStep(uint64_t(1) << eRS_ZEnable | uint64_t(1) << eRS_ZWriteEnable |
                                       uint64_t(1) << eRS_AlphaBlendEnable);
}

void ZVGLView::endRender(ZVSize, bool shouldFlip, bool shouldFlush) {
    if (!oglContext) return;
    popRenderBufferStack();
    CheckError("endRender 1");
    bindFBO(0, -1, -1);
    glDrawBuffer(GL_BACK);
    CheckError("endRender 2");
    if (shouldFlip) {
        GLboolean mask[4] = {GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE};
        glGetBooleanv(GL_COLOR_WRITEMASK, mask);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        const int w = oglContext->DrawableWidth(), h = oglContext->DrawableHeight();
        glViewport(0, 0, w, h);
        glScissor(0, 0, w, h);
        glDisable(GL_SCISSOR_TEST);
        glClearColor(0, 0, 0, 1);
        glClearDepth(1.0);
        glColorMask(mask[0], mask[1], mask[2], mask[3]);
    }
    // A frame that would draw the picture on screen again is neither drawn
    // nor shown: the window keeps showing it. A frame with panels over it, or
    // one that is not shown, is always drawn.
    const bool shows = shouldFlip && shouldFlush;
    const bool drawn = GLCommandLog::EndFrame(shows && !PanelOverlay_Visible());
    if (!drawn) return;
    glFinish();
    // Frames paced by the vertical blank already waited at presentation
    // (the main loop's Platform_PresentFrame); the swap interval governs the flush.
    // The platform's panels go over the finished frame, just before it shows.
    const int width = oglContext->DrawableWidth(), height = oglContext->DrawableHeight();
    int changed[4];
    const bool inABox = ChangedWindowBox(width, height, changed);
    if (shouldFlush) PanelOverlay_Render(width, height, inABox ? changed : nullptr);
    // A window held hidden until it has a picture appears with this one.
    if (shouldFlush && Window_ShowingHeld()) Window_HoldShowing(false);
    // A frame that changed the window only in a box, on a window that can
    // show a box of its back buffer, is shown by that copy: the rest of the
    // window already shows the frame before, and the back buffer keeps the
    // whole frame for the next one to redraw only its own box.
    // The panels' turn may have forgotten the box (a panel drawn is work
    // outside the frame's log): it is asked for again.
    int box[4];
    if (shouldFlush && oglContext->CanPresentBox() && ChangedWindowBox(width, height, box)) {
        if (box[2] > 0 && box[3] > 0) oglContext->PresentBox(box[0], box[1], box[2], box[3]);
        GLCommandLog::NoteWindowKept(true);
        return;
    }
    GLCommandLog::NoteWindowKept(false);
    if (shouldFlush) oglContext->SwapBuffers();
}

void ZVGLView::clearToBlack() {
    if (!oglContext) return;
    glDisable(GL_SCISSOR_TEST);
    glClearColor(0, 0, 0, 1);
    glClearDepth(1.0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glEnable(GL_SCISSOR_TEST);
}

void ZVGLView::setRenderSize(double width, double height) {
    if (!oglContext) {
        dbg_csol.Output("Nil context detected \n");
        return;
    }
    if (width == renderSize.width && height == renderSize.height) return;
    bRequiresClear = true;
    oglContext->MakeCurrent();
    delete primaryRenderTarget;
    primaryRenderTarget = nullptr;
    renderSize = {width, height};
    double tw = width, th = height;
    if (bSupportRetina) {
        tw *= g_backingScaleFactor;
        th *= g_backingScaleFactor;
    }
    int w = 0, h = 0;
    ReadDrawableSize(&w, &h);
    g_ClientWidth = g_DeviceWidth = w;
    g_ClientHeight = g_DeviceHeight = h;
    Platform_MainScreenSize(&g_DisplayWidth, &g_DisplayHeight);
    dbg_csol.Output("!!!!########  rendersize=(%f,%f) - displayWidthHeight(%d,%d)\n", tw, th, g_DeviceWidth,
                    g_DeviceHeight);
    primaryRenderTarget = new GLRenderTarget(tw, th);
}

ZVRect ZVGLView::getTrackingFillRect() const {
    const double W = m_frame.width, H = m_frame.height;
    if (bTrackWindowSize || !primaryRenderTarget) return {0, 0, W, H};
    const float v = static_cast<float>(W) / static_cast<float>(H);
    const float t = primaryRenderTarget->aspectWbyH();
    ZVRect r;
    if (v > t) {
        const float width = t * static_cast<float>(H);
        r.width = width;
        r.height = H;
        r.x = static_cast<float>((W - width) / 2.0);
        r.y = 0;
    } else {
        const float height = static_cast<float>(W) / t;
        r.width = W;
        r.height = height;
        r.x = 0;
        r.y = static_cast<float>((H - height) / 2.0);
    }
    return r;
}

void setWaitForVBlank(bool flag) {
    if (g_pGLView) g_pGLView->setWaitForVBlank(flag);
}

GLContext* GetOglContext() { return g_pGLView ? g_pGLView->getContext() : nullptr; }

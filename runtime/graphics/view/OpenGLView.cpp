// The platform view's side of OpenGL.
#include "runtime/graphics/view/OpenGLView.h"

#include <memory>
#include <string>

#include "runtime/core/support/Console.h"
#include "runtime/graphics/opengl/GLDevice.h"
#include "runtime/graphics/opengl/HeadlessContext.h"
#include "runtime/graphics/view/GLView.h"
#include "runtime/platform/window/GLContext.h"
#include "runtime/platform/window/Window.h"
#include "runtime/platform/window/WindowSize.h"

bool g_fFlip = false;

namespace {
std::unique_ptr<HeadlessGLContext> s_pHeadless;
bool s_keepHeadless = false;
// The context a run left for the next, while keeping is on. Never destroyed
// at the process's exit: the driver's own state may be gone by then.
HeadlessGLContext* s_pKept = nullptr;

// The kept context when it has the size asked for, its state put back as a
// new context's; null otherwise (a kept one of another size is destroyed).
std::unique_ptr<HeadlessGLContext> TakeKept(int width, int height) {
    std::unique_ptr<HeadlessGLContext> kept(s_pKept);
    s_pKept = nullptr;
    if (!kept || kept->DrawableWidth() != width || kept->DrawableHeight() != height || !kept->MakeCurrent())
        return nullptr;
    kept->ResetToNewState();
    return kept;
}
}  // namespace

void OpenGLView_KeepHeadlessContext(bool keep) {
    s_keepHeadless = keep;
    if (!keep) {
        delete s_pKept;
        s_pKept = nullptr;
    }
}

bool CreateOpenGLContext() {
    if (GLContext* context = Graphics_GetContext()) return context->MakeCurrent();
    std::string whyNot;
    s_pHeadless = TakeKept(g_DisplayWidth, g_DisplayHeight);
    if (!s_pHeadless) s_pHeadless = HeadlessGLContext::Create(g_DisplayWidth, g_DisplayHeight, &whyNot);
    if (!s_pHeadless) {
        dbg_csol.Output("Cannot create the OpenGL context: %s\n", whyNot.c_str());
        return false;
    }
    Graphics_SetContext(s_pHeadless.get());
    if (s_pHeadless->MakeCurrent()) return true;
    dbg_csol.Output("Cannot make the OpenGL context current\n");
    return false;
}

void DestroyHeadlessOpenGLContext() {
    if (!s_pHeadless) return;
    if (Graphics_GetContext() == s_pHeadless.get()) Graphics_SetContext(nullptr);
    if (s_keepHeadless) {
        delete s_pKept;
        s_pHeadless->ReleaseCurrent();
        s_pKept = s_pHeadless.release();
    } else {
        s_pHeadless.reset();
    }
}

void OpenGLView_Present() {
    GLContext* context = Graphics_GetContext();
    if (!g_fFlip || !context) return;
    g_DisplayWidth = context->DrawableWidth();
    g_DisplayHeight = context->DrawableHeight();
}

// A graphics reset is how a full-screen request reaches the window: the
// window follows `wind_fullscreen`, then the vertical-sync wish is applied.
void GraphicsResetM() {
    if (isFullScreen() != wind_fullscreen) safeToggleFullScreen();
    dbg_csol.Output("Calling GraphicsResetM\n");
    setWaitForVBlank(g_Sync != 0);
}

double GetBrowserWidthM() {
    const GLContext* context = Graphics_GetContext();
    return context ? context->DrawableWidth() : g_DisplayWidth;
}

double GetBrowserHeightM() {
    const GLContext* context = Graphics_GetContext();
    return context ? context->DrawableHeight() : g_DisplayHeight;
}

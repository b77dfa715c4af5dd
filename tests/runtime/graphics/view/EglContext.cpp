/*
 * Builds headless desktop OpenGL contexts with EGL. MakeEglContext takes the one display that
 * Display() opens for the process, picks a config, makes a pbuffer and a context, and passes both
 * to an EglContext, which owns them from then on. The context is not yet current when it is
 * returned; the caller does that with MakeCurrent.
 */
#include "tests/runtime/graphics/view/EglContext.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>

int g_EglContextsMade = 0;
int g_EglHighResolutionScale = 2;

namespace {

class EglContext final : public GLContext {
public:
    EglContext(EGLDisplay display, EGLSurface surface, EGLContext context, int w, int h)
        : m_display(display), m_surface(surface), m_context(context), m_width(w), m_height(h) {}
    // EGL puts off destroying a surface or context that is still current, so both are released
    // first. The display stays open because other contexts share it.
    ~EglContext() override {
        eglMakeCurrent(m_display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        eglDestroySurface(m_display, m_surface);
        eglDestroyContext(m_display, m_context);
    }
    bool MakeCurrent() override { return eglMakeCurrent(m_display, m_surface, m_surface, m_context) == EGL_TRUE; }
    // A pbuffer has no back buffer to show, so there is nothing to swap.
    void SwapBuffers() override {}
    void* GetProcAddress(const char* name) override { return reinterpret_cast<void*>(eglGetProcAddress(name)); }
    int DrawableWidth() const override { return m_width; }
    int DrawableHeight() const override { return m_height; }

private:
    EGLDisplay m_display;
    EGLSurface m_surface;
    EGLContext m_context;
    int m_width, m_height;
};

EGLDisplay Display() {
    // Runs once; a failure is remembered too, and later calls get EGL_NO_DISPLAY without another
    // try.
    static EGLDisplay display = [] {
        auto getPlatformDisplay =
            reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
        if (!getPlatformDisplay) return EGL_NO_DISPLAY;
        EGLDisplay d = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
        if (d == EGL_NO_DISPLAY || !eglInitialize(d, nullptr, nullptr)) return EGL_NO_DISPLAY;
        return d;
    }();
    return display;
}

}  // namespace

GLContext* MakeEglContext(const GLPixelFormat& format, int width, int height, bool highResolution) {
    EGLDisplay display = Display();
    // EGL's default API is OpenGL ES, so desktop OpenGL must be bound before the context is
    // created.
    if (display == EGL_NO_DISPLAY || !eglBindAPI(EGL_OPENGL_API)) return nullptr;
    // The colour size is shared by three channels: 24 asks for 8 bits each.
    const EGLint attributes[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT,       EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT,
                                 EGL_RED_SIZE,     format.colourSize / 3, EGL_GREEN_SIZE,      format.colourSize / 3,
                                 EGL_BLUE_SIZE,    format.colourSize / 3, EGL_ALPHA_SIZE,      format.alphaSize,
                                 EGL_DEPTH_SIZE,   format.depthSize,      EGL_STENCIL_SIZE,    format.stencilSize,
                                 EGL_NONE};
    EGLConfig config;
    EGLint count = 0;
    // eglChooseConfig succeeds even when nothing matches, so the count is checked as well.
    if (!eglChooseConfig(display, attributes, &config, 1, &count) || count < 1) return nullptr;
    if (highResolution) {
        width *= g_EglHighResolutionScale;
        height *= g_EglHighResolutionScale;
    }
    const EGLint surfaceAttributes[] = {EGL_WIDTH, width, EGL_HEIGHT, height, EGL_NONE};
    EGLSurface surface = eglCreatePbufferSurface(display, config, surfaceAttributes);
    if (surface == EGL_NO_SURFACE) return nullptr;
    EGLContext context = eglCreateContext(display, config, EGL_NO_CONTEXT, nullptr);
    if (context == EGL_NO_CONTEXT) {
        // No EglContext owns the surface yet, so it is destroyed here.
        eglDestroySurface(display, surface);
        return nullptr;
    }
    ++g_EglContextsMade;
    return new EglContext(display, surface, context, width, height);
}

// The OpenGL context the back end draws through, whoever made it: the desktop
// window's context (made by the platform's window on SDL2) or the headless one
// (an EGL surfaceless context on Mesa, for -headless, the tests and CI).
//
// Invariants: at most one context is installed at a time; the back end issues
// GL calls only while the installed context is current on the calling
// (main) thread; the installer owns the context and removes it (installs
// null) before destroying it.
#pragma once

class GLContext {
public:
    virtual ~GLContext() = default;

    // Makes the context current on the calling thread; false when it cannot.
    virtual bool MakeCurrent() = 0;
    // Shows the finished frame (a no-op for a context without a window).
    virtual void SwapBuffers() = 0;
    // The address of a GL entry point, or null when the driver lacks it.
    virtual void* GetProcAddress(const char* name) = 0;
    // The size in pixels of the default framebuffer (the window's drawable, or
    // the size the headless context was asked for).
    virtual int DrawableWidth() const = 0;
    virtual int DrawableHeight() const = 0;
    // Vertical blanks to wait for at each SwapBuffers (0 none); a context
    // without a window has nothing to wait for.
    virtual void SetSwapInterval(int /*interval*/) {}
    // Whether the window can show a box of the back buffer without a swap
    // (the rest of the window keeps what it showed, and the back buffer
    // keeps its pixels).
    virtual bool CanPresentBox() const { return false; }
    // Shows the box x, y (bottom left, in the drawable's pixels) by w x h of
    // the finished frame; only when CanPresentBox.
    virtual void PresentBox(int /*x*/, int /*y*/, int /*w*/, int /*h*/) {}
};

// The pixel format a context is asked for: the full one (legacy profile,
// double buffer, colour 24, alpha 8, depth 24, stencil 8) and, when that
// fails, the reduced one without profile, depth or stencil.
struct GLPixelFormat {
    bool legacyProfile = true;
    bool doubleBuffer = true;
    int colourSize = 24;
    int alphaSize = 8;
    int depthSize = 24;
    int stencilSize = 8;
};

// Makes a context of the format for a view of width x height points; null
// when the format cannot be had. The view owns what it returns.
using GLContextMaker = GLContext* (*)(const GLPixelFormat& format, int width, int height, bool highResolution);

// The installed context, or null before a window or headless context exists.
GLContext* Graphics_GetContext();
// Installs a context (null removes it) and returns the one it replaces.
GLContext* Graphics_SetContext(GLContext* context);

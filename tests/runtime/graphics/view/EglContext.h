// A headless OpenGL context for the view's tests: Mesa's surfaceless EGL
// platform with a pbuffer of the asked size as its default framebuffer.
#pragma once

#include "runtime/graphics/view/GLView.h"

// A context of the pixel format (colour, alpha, depth and stencil sizes) or
// null when the machine has no EGL; matches GLContextMaker.
GLContext* MakeEglContext(const GLPixelFormat& format, int width, int height, bool highResolution);
// Test hook: how many contexts MakeEglContext made, and the scale it gives a
// high-resolution drawable (its size is the points times the scale).
extern int g_EglContextsMade;
extern int g_EglHighResolutionScale;

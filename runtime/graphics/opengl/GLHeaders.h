// The OpenGL headers as the back end uses them: every entry point declared,
// resolved through the vendor-neutral dispatch library (libOpenGL), so the
// same calls serve the window's context and the headless one.
#pragma once

#ifndef GL_GLEXT_PROTOTYPES
#define GL_GLEXT_PROTOTYPES 1
#endif
#include <GL/gl.h>
#include <GL/glext.h>

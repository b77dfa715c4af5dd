// The OpenGL headers as the back end uses them: every entry point declared,
// resolved through the vendor-neutral dispatch library (libOpenGL), so the
// same calls serve the window's context and the headless one. Every call
// goes through the frame's command log, which holds a window frame's
// commands until the frame ends.
#pragma once

#include "runtime/graphics/opengl/GLCallRedirects.h"
#include "runtime/graphics/opengl/GLCommandLog.h"

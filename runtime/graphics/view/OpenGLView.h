// The platform view's side of OpenGL: making the context current for the back
// end, presenting a flipped frame, and the drawable's size. The window (SDL2)
// installs its own context; without one (headless) the view makes an EGL
// surfaceless context of the display's size.
#pragma once

// Set by the back end when a frame is ready; the view presents it.
extern bool g_fFlip;

// Makes the installed context current; with none installed, creates the
// headless context (g_DisplayWidth x g_DisplayHeight), installs it and makes it
// current. False (with a message) when no context can be had.
bool CreateOpenGLContext();
// Removes the headless context made by CreateOpenGLContext, if any, and
// destroys it, or keeps it for the next CreateOpenGLContext of the same size
// while OpenGLView_KeepHeadlessContext is on.
void DestroyHeadlessOpenGLContext();
// On: a process that starts its game again (the application's test harness)
// keeps the headless context between the runs, its state put back as a new
// context's at each start; a new context under the sanitizers costs tens of
// milliseconds. Off: a kept context is destroyed.
void OpenGLView_KeepHeadlessContext(bool keep);
// When a frame was flipped (g_fFlip), takes the drawable's size into
// g_DisplayWidth and g_DisplayHeight. The buffers themselves are swapped once,
// by the window's view at the end of its render (a headless context has
// nothing to swap), so a frame is never shown twice.
void OpenGLView_Present();
// Logs "Calling GraphicsResetM"; the vertical-sync wish is applied at presentation.
void GraphicsResetM();
// The size of the drawable of the installed context (the display size without one).
double GetBrowserWidthM();
double GetBrowserHeightM();

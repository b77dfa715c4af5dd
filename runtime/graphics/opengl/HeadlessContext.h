// The headless OpenGL context: an EGL context on Mesa's surfaceless platform
// (no display server), drawing into a pbuffer of the asked size with 8-bit
// RGBA, 24-bit depth and 8-bit stencil. It serves -headless and the GL tests.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "runtime/platform/window/GLContext.h"

class HeadlessGLContext : public GLContext {
public:
    // A new context of width x height pixels, not yet current; null when EGL
    // cannot give one, with the reason in *whyNot.
    static std::unique_ptr<HeadlessGLContext> Create(int width, int height, std::string* whyNot);
    // Starts opening the display (loading the driver) on a thread of its
    // own, so that it overlaps the rest of a start; Create waits for it.
    static void PrepareDisplay();
    // True while the display started by PrepareDisplay is still opening:
    // a start may use the wait for work that needs no OpenGL.
    static bool DisplayOpening();
    // Ends the display-opening thread when no context has joined it yet
    // (the program's end).
    static void FinishPreparedDisplay();
    ~HeadlessGLContext() override;
    HeadlessGLContext(const HeadlessGLContext&) = delete;
    HeadlessGLContext& operator=(const HeadlessGLContext&) = delete;

    bool MakeCurrent() override;
    // Leaves the calling thread with no current context if this one is.
    void ReleaseCurrent();
    // No window to show: waits until the frame is finished.
    void SwapBuffers() override;
    void* GetProcAddress(const char* name) override;
    int DrawableWidth() const override { return m_Width; }
    int DrawableHeight() const override { return m_Height; }

    // The framebuffer's pixels as RGBA bytes, rows from the top down (the
    // context must be current).
    std::vector<uint8_t> ReadPixels() const;

    // Puts back, in the current context, the state a new context starts with
    // wherever the back end can change it (bindings, enables, blending, depth,
    // stencil, masks, clear values, pixel storage, matrices, viewport,
    // scissor, draw and read buffers, vertex attribute arrays), clears the
    // framebuffer as a new one reads and drops pending errors: a process that
    // starts its game again can keep its context instead of paying for a new
    // one. Objects are the runs' own to delete.
    void ResetToNewState();

private:
    HeadlessGLContext() = default;
    void* m_Display = nullptr;
    void* m_Surface = nullptr;
    void* m_Context = nullptr;
    int m_Width = 0;
    int m_Height = 0;
    // The draw and read buffers the context started with, read when it was
    // first made current (-1 before).
    int m_InitialDrawBuffer = -1;
    int m_InitialReadBuffer = -1;
};

// Benchmark support for drawing on the real OpenGL path: the program's window
// opened on a headless context (the software driver drawing in one thread),
// the benchmark skipped with the reason where there is none, and closed
// again. Header only: each benchmark program is its own folder.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "runtime/core/support/Console.h"
#include "runtime/graphics/GraphicsDevice.h"
#include "runtime/graphics/RenderStateManager.h"
#include "runtime/graphics/Transform3D.h"
#include "runtime/graphics/opengl/GLDevice.h"
#include "runtime/graphics/opengl/GLStates.h"
#include "runtime/graphics/opengl/HeadlessContext.h"
#include "runtime/platform/window/GLContext.h"

namespace kt::bench {

// The window opened on a headless context of width x height; null, the
// benchmark skipped with the reason, when EGL gives no context or the window
// does not open.
inline std::unique_ptr<HeadlessGLContext> OpenHeadlessWindow(benchmark::State& state, int width, int height) {
    setenv("LP_NUM_THREADS", "2", 0);
    g_fInhibitDefaultOutput = true;  // the probe's report
    std::string whyNot;
    std::unique_ptr<HeadlessGLContext> context = HeadlessGLContext::Create(width, height, &whyNot);
    if (context) {
        Graphics_SetContext(context.get());
        if (!Graphics::OpenWindow(nullptr, width, height, 0)) {
            whyNot = "the window did not open";
            Graphics_SetContext(nullptr);
            context.reset();
        }
    }
    if (!context) state.SkipWithError(whyNot.c_str());
    return context;
}

// The same with the graphics layer up, its states sent, drawing into the
// whole window through an orthographic projection.
inline std::unique_ptr<HeadlessGLContext> OpenDrawingWindow(benchmark::State& state, int width, int height) {
    std::unique_ptr<HeadlessGLContext> context = OpenHeadlessWindow(state, width, height);
    if (!context) return nullptr;
    Graphics::Init();
    g_States.MarkAllDirty();
    g_States.Flush();
    Graphics::SetViewPort(0, 0, width, height);
    GR_3D_Projection_Ortho(0, 0, float(width), float(height), 0);
    return context;
}

// Puts the device and the context away. The device objects die with the
// context: the next window's context rebuilds them.
inline void CloseHeadlessWindow() {
    InvalidateOGLResources();
    Graphics_SetDevice(nullptr);
    Graphics_SetContext(nullptr);
    g_GraphicsInitialised = 0;
}

}  // namespace kt::bench

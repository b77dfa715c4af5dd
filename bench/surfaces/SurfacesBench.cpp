// Widget surfaces on the headless OpenGL context: 200 surfaces a frame, each
// made the target, cleared, given 50 quads, reset and drawn to the window,
// with the framebuffer binds and draw calls a frame; and setting the target
// that is already current, which binds nothing.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "bench/support/HeadlessWindow.h"
#include "runtime/builtins/drawing/ColourFunctions.h"
#include "runtime/builtins/drawing/SurfaceFunctions.h"
#include "runtime/builtins/drawing/TextFunctions.h"
#include "runtime/core/support/Console.h"
#include "runtime/core/values/RValue.h"
#include "runtime/core/values/String.h"
#include "runtime/graphics/DrawSetup.h"
#include "runtime/graphics/Primitives.h"
#include "runtime/graphics/RenderStateManager.h"
#include "runtime/graphics/RenderTargets.h"
#include "runtime/graphics/Surfaces.h"
#include "runtime/graphics/Texture.h"
#include "runtime/graphics/VertexBatch.h"
#include "runtime/graphics/opengl/GLDevice.h"
#include "runtime/graphics/opengl/GLHeaders.h"
#include "runtime/graphics/opengl/GLStates.h"
#include "runtime/graphics/opengl/HeadlessContext.h"

namespace {

// Each benchmark here opens its window through OpenHeadless, gives up at once when that yields
// null, and ends in Close, so no surface or texture slot carries over from one run to the next.
// Surfaces are created before the timed loop and only drawn to inside it. Every target that is set
// is reset again, which keeps the two calls paired. Both frame benchmarks end a frame with a flush
// and glFinish, so the time covers the finished drawing and not just the queuing of it.
constexpr int kWidth = 1024, kHeight = 768;
constexpr int kSurfaces = 200, kQuads = 50;

// The window with the textures, surfaces and primitives' drawing up.
std::unique_ptr<HeadlessGLContext> OpenHeadless(benchmark::State& state) {
    std::unique_ptr<HeadlessGLContext> context = kt::bench::OpenHeadlessWindow(state, kWidth, kHeight);
    if (!context) return nullptr;
    Graphics::Init();
    // A new context starts from GL's own defaults, so every state is marked dirty first; otherwise
    // the flush could skip values that merely look unchanged.
    g_States.MarkAllDirty();
    g_States.Flush();
    GR_Texture_Init();
    _CreateBlankTexture();
    INITIALIZE_Graphics_Draw();
    // Viewport and view area both match the window, so one drawing unit is one pixel.
    GR_D3D_Set_View_Port(0, 0, kWidth, kHeight);
    GR_D3D_Set_View_Area(0, 0, kWidth, kHeight, 0);
    return context;
}

void Close() {
    // Surfaces and textures go before the window because releasing GL objects needs a live
    // context. The caller's context is a local that is destroyed only after this returns.
    Surfaces_ResetForTest();
    GR_Texture_End();
    kt::bench::CloseHeadlessWindow();
}

void WidgetSurfacesFrame(benchmark::State& state) {
    auto context = OpenHeadless(state);
    if (!context) return;
    std::vector<int> surfaces;
    for (int i = 0; i < kSurfaces; ++i) surfaces.push_back(GR_Surface_Create(64, 48, -1, 6));
    // Read after the surfaces exist, so binds made while creating them are not counted.
    const int64_t bindsBefore = g_SurfaceTargetBinds;
    const int batchesBefore = g_numVertexBatches;
    for (auto _ : state) {
        for (int i = 0; i < kSurfaces; ++i) {
            ZVKTL_surface_set_target_ext(0, surfaces[size_t(i)], -1);
            GR_Draw_Clear_Ext(true, 0, false, 0, false, 0);
            // The colour differs for each surface: i = 16 carries into the middle byte and gives
            // 0x308100.
            ZVKTL_draw_set_colour(0x3080F0 + i);
            // Eight quads to a row, each 6 x 4 in an 8 x 6 cell. The last, q = 49, spans x 8 to 14
            // and y 36 to 40, so all 50 fit in the 64 x 48 surface.
            for (int q = 0; q < kQuads; ++q)
                ZVKTL_draw_rectangle(float(q % 8) * 8, float(q / 8) * 6, float(q % 8) * 8 + 6, float(q / 8) * 6 + 4,
                                     false);
            // The surface must stop being the target before the next line samples it, since GL
            // leaves reading a texture that is being rendered to undefined.
            ZVKTL_surface_reset_target();
            // Sixteen surfaces of 64 fill the 1024 width without overlap; i = 199 lands at (448,
            // 576).
            GR_Surface_DrawSimple(surfaces[size_t(i)], float((i % 16) * 64), float((i / 16) * 48));
        }
        Graphics::Flush();
        glFinish();
    }
    state.counters["framebuffer_binds_per_frame"] =
        double(g_SurfaceTargetBinds - bindsBefore) / double(state.iterations());
    state.counters["draw_calls_per_frame"] = double(g_numVertexBatches - batchesBefore) / double(state.iterations());
    Close();
}
BENCHMARK(WidgetSurfacesFrame)->Unit(benchmark::kMillisecond);

void SettingTheCurrentTargetAgain(benchmark::State& state) {
    auto context = OpenHeadless(state);
    if (!context) return;
    const int s = GR_Surface_Create(64, 48, -1, 6);
    // This outer set stays in force during the loop, so each inner set finds its surface already
    // current. The count is read afterwards to leave this bind out.
    ZVKTL_surface_set_target_ext(0, s, -1);
    const int64_t bindsBefore = g_SurfaceTargetBinds;
    for (auto _ : state) {
        ZVKTL_surface_set_target_ext(0, s, -1);
        ZVKTL_surface_reset_target();
    }
    // A total for the whole run, not divided by iterations, so even a single stray bind shows.
    state.counters["framebuffer_binds"] = double(g_SurfaceTargetBinds - bindsBefore);
    // Pairs with the set made before the loop.
    ZVKTL_surface_reset_target();
    Close();
}
BENCHMARK(SettingTheCurrentTargetAgain);

// The same work through the script built-ins: 50 surfaces of 512 x 512 made
// the target, cleared, given a line of text and composited, each frame.
void BuiltinSurfacesFrame(benchmark::State& state) {
    auto context = OpenHeadless(state);
    if (!context) return;
    auto num = [](double d) {
        RValue v;
        v.kind = KIND_NUMBER;
        v.flags = 0;
        v.val = d;
        return v;
    };
    RValue result;
    result.kind = KIND_UNDEFINED;
    result.flags = 0;
    std::vector<RValue> surfaces;
    for (int i = 0; i < 50; ++i) {
        RValue args[2] = {num(512), num(512)};
        F_SurfaceCreate(result, nullptr, nullptr, 2, args);
        // The vector keeps its own RValue because result is overwritten by every later call.
        surfaces.push_back(result);
    }
    RValue text;
    ZVCreateString(&text, "Revise chapter 4 before Friday");
    for (auto _ : state) {
        for (int i = 0; i < 50; ++i) {
            RValue target[1] = {surfaces[size_t(i)]};
            F_SurfaceSetTarget(result, nullptr, nullptr, 1, target);
            RValue clear[2] = {num(0x202020 + i), num(1)};
            F_DrawClearAlpha(result, nullptr, nullptr, 2, clear);
            RValue draw[3] = {num(8), num(8), text};
            F_DrawText(result, nullptr, nullptr, 3, draw);
            F_SurfaceResetTarget(result, nullptr, nullptr, 0, nullptr);
            // Steps of 128 are smaller than the 512 side, so the surfaces overlap: i = 9 at (128,
            // 128) covers part of i = 0.
            RValue at[3] = {surfaces[size_t(i)], num(float((i % 8) * 128)), num(float((i / 8) * 128))};
            F_DrawSurface(result, nullptr, nullptr, 3, at);
        }
        Graphics::Flush();
        glFinish();
    }
    FREE_RValue(&text);
    Close();
}
BENCHMARK(BuiltinSurfacesFrame)->Unit(benchmark::kMillisecond);

}  // namespace

// A whole frame of room drawing on a device that only counts: 2,000 instances
// drawing their sprite over 4 layers, seen through 2 views, then the GUI
// pass. CPU time per frame, vertices and vertex allocations per frame, and
// default-camera cache hits per frame.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "bench/support/DrawStandIns.h"
#include "runtime/core/code/VariableRegistry.h"
#include "runtime/core/support/MainThread.h"
#include "runtime/core/support/ProcessFlags.h"
#include "runtime/data/GameHeader.h"
#include "runtime/graphics/GraphicsDevice.h"
#include "runtime/graphics/VertexBatch.h"
#include "runtime/graphics/WindowState.h"
#include "runtime/graphics/opengl/GLDevice.h"
#include "runtime/layers/Camera.h"
#include "runtime/layers/Layer.h"
#include "runtime/layers/RoomDraw.h"
#include "runtime/layers/WindowViews.h"
#include "runtime/platform/window/WindowSize.h"
#include "runtime/sprites/Sprite.h"
#include "runtime/sprites/SpriteDrawHooks.h"
#include "runtime/sprites/SpriteTable.h"
#include "runtime/world/Instance.h"
#include "runtime/world/Object.h"
#include "runtime/world/Room.h"
#include "tests/support/core/ScriptCallState.h"

namespace {

using kt::bench::CountingDevice;
using kt::bench::QuadDraw;

// Instances draw their sprite unscaled.
bool SimpleDraw(const ZVTPageEntry* e, int texture, float x, float y) {
    return QuadDraw(e, texture, 0, 0, x, y, 1, 1, 0, 0xFFFFFF, 1);
}

void DrawRoom(benchmark::State& state) {
    StartScriptCallState();
    CountingDevice device;
    // The device lives on this function's stack, so the previous one is kept and put back before
    // returning; otherwise the global device would point at a dead object.
    GraphicsDevice* previous = Graphics_SetDevice(&device);
    g_SpriteDraw.draw = QuadDraw;
    g_SpriteDraw.drawSimple = SimpleDraw;
    g_DeviceWidth = g_ApplicationWidth = 1024;
    g_DeviceHeight = g_ApplicationHeight = 768;
    g_AppSurfaceEnabled = g_bUsingAppSurface = 0;
    // The window as an open device has it; without a context the OpenGL calls do nothing.
    g_RenderTargetActive = 1;
    g_GraphicsInitialised = 1;

    // Static storage, not heap: the sprite only borrows this entry through its pointer array, and
    // the slot is cleared before the sprite table is reset.
    static ZVTPageEntry entry{0, 0, 16, 16, 0, 0, 16, 16, 16, 16, 0};
    auto* sprite = new CSprite();
    sprite->m_width = sprite->m_height = 16;
    sprite->m_numFrames = 1;
    sprite->m_ppTPE = new ZVTPageEntry* [1] { &entry };
    sprite->m_numTPE = 1;
    sprite->ComputeCullRadius();
    const int spriteIndex = Sprite_Add(sprite, "spr_bench");
    Object_Init();
    Object_Add(new CObjectKT(0, "ob_bench"));
    g_ObjectNumber = 1;

    auto* room = new CRoom();
    room->m_width = 2048;
    room->m_height = 1536;
    room->m_enableViews = true;
    Run_Room = room;
    g_CM.Clean();
    CreateDefaultCamera();
    // The two views split the 1024x768 window into halves of 512x768. Each camera sees 1024x1536
    // of the room, starting at x 0 and x 1024, so together they cover the 2048x1536 room at half
    // size.
    for (int i = 0; i < 2; ++i) {
        CViewKT* v = room->m_Views[i];
        v->visible = true;
        v->xport = i * 512;
        v->yport = 0;
        v->wport = 512;
        v->hport = 768;
        CCamera* c = g_CM.CreateCamera();
        UpdateCamera(float(i * 1024), 0, 1024, 1536, 0, c);
        v->cameraID = c->GetID();
    }
    CLayer* layers[4];
    // Depths are 0, 100, 200 and 300. The last layer is in GUI space, so of the 2,000 instances
    // dealt out by i % 4, 1,500 lie on room layers and 500 on the GUI layer.
    for (int l = 0; l < 4; ++l)
        layers[l] = CLayerManager::AddLayer(room, l * 100, l == 3 ? "gui" : nullptr,
                                            l == 3 ? LAYER_SPACE_GUI : LAYER_SPACE_ROOM);
    for (int i = 0; i < 2000; ++i) {
        // Scatters the instances the same way on every run and keeps them inside the room:
        // instance 100 gets x = 3700 % 2048 = 1652 and y = 5300 % 1536 = 692.
        CInstance* inst = room->AddInstance(float(i * 37 % 2048), float(i * 53 % 1536), layers[i % 4], 0);
        inst->i_spriteindex = spriteIndex;
    }

    // One frame is drawn before the counters are read, so work done only on the first frame stays
    // out of the averages. The totals keep running, and the per-frame figures come from their
    // difference to these starting values.
    Draw_Room();
    const int64_t vertices = device.vertices, allocs = kt::bench::g_quadsDrawn, hits = g_CameraCacheHits;
    for (auto _ : state) Draw_Room();
    const double frames = double(state.iterations());
    state.counters["vertices_per_frame"] = double(device.vertices - vertices) / frames;
    state.counters["allocverts_per_frame"] = double(kt::bench::g_quadsDrawn - allocs) / frames;
    state.counters["camera_cache_hits_per_frame"] = double(g_CameraCacheHits - hits) / frames;

    // Cleared before the delete, so that the global never points at a freed room.
    Run_Room = nullptr;
    delete room;
    g_CM.Clean();
    Object_Init();
    sprite->m_ppTPE[0] = nullptr;
    Sprite_Init();
    g_SpriteDraw = SpriteTextureDrawHooks{};
    g_GraphicsInitialised = 0;
    Graphics_SetDevice(previous);
}
BENCHMARK(DrawRoom)->Unit(benchmark::kMicrosecond);

}  // namespace

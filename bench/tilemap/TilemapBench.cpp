// A 256 x 256 tilemap: cells written and read through the built-ins (each
// lookup served by the room's last-looked-up element), and the map drawn
// into the batch of a device that only counts, culled to a 1024 x 768 view
// and whole by draw_tilemap. Vertices and draw calls per drawing.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "bench/support/DrawStandIns.h"
#include "bench/support/Values.h"
#include "runtime/builtins/layers/TilemapFunctions.h"
#include "runtime/core/code/VariableRegistry.h"
#include "runtime/core/support/MainThread.h"
#include "runtime/core/support/ProcessFlags.h"
#include "runtime/graphics/DrawSetup.h"
#include "runtime/graphics/GraphicsDevice.h"
#include "runtime/graphics/Transform3D.h"
#include "runtime/graphics/VertexBatch.h"
#include "runtime/layers/Layer.h"
#include "runtime/layers/TilemapDraw.h"
#include "runtime/layers/Tileset.h"
#include "runtime/layers/TilesetGraphics.h"
#include "runtime/world/Room.h"
#include "tests/support/TilesetChunk.h"
#include "tests/support/core/ScriptCallState.h"

namespace {

using kt::bench::CountingDevice;
using kt::bench::Number;

// Every benchmark starts by constructing a Setup, which builds one tileset, one room and one full
// map around a counting device, and tears them down after the loop. The built-ins reach the map by
// its element id through Run_Room, while the direct drawing is handed the element itself. Tile
// textures come from Lookup, which needs no real graphics back end.
int g_texture;
// Ignores which entry is asked for and gives the same texture each time, so a change of texture
// never splits a batch. The address is only an identity.
bool Lookup(const TilesetPageEntry*, int, TilesetTexture* out) {
    out->texture = &g_texture;
    out->texelWidth = out->texelHeight = 1.0f / 1024;
    return true;
}

constexpr int kSide = 256;

struct Setup {
    Setup() {
        StartScriptCallState();
        previous = Graphics_SetDevice(&device);
        chunk = OneTilesetChunk();
        Tileset_Init();
        Tileset_Load(chunk.data() + 8, uint32_t(chunk.size() - 8), chunk.data());
        Tileset_SetTextureLookup(Lookup);
        CTileset* ts = Tileset_Data(0);
        // The tileset keeps a pointer to this entry, so it is a member and outlives the tileset's
        // use of it.
        entry = TilesetPageEntry{0, 0, 256, 256, 0, 0, 256, 256, 256, 256, 0};
        ts->m_pTPE = &entry;
        // Sixteen columns of 16 pixels fill the entry's 256 width, and 16 rows make up the 256
        // tiles.
        ts->tile_width = ts->tile_height = 16;
        ts->tile_columns = 16;
        ts->tile_count = 256;
        ts->frame_count = 0;
        room = new CRoom();
        Run_Room = room;
        CLayer* layer = CLayerManager::AddLayer(room, 0, false, "tiles");
        map = CLayerManager::GetNewTilemapElement();
        map->m_backgroundIndex = 0;
        map->m_mapWidth = map->m_mapHeight = kSide;
        map->m_pTiles = new uint32_t[kSide * kSide];
        // Values run from 1 to 255, so no cell holds 0 and all stay below tile_count. The period
        // is one short of the row width, so each row is shifted by one: cell (0, 1) holds 2.
        for (int i = 0; i < kSide * kSide; ++i) map->m_pTiles[i] = uint32_t(1 + i % 255);
        // The element is built by hand, so it takes its id from the shared counter; the built-ins
        // are later given this id.
        map->m_id = CLayerManager::m_CurrentElementID++;
        CLayerManager::AddElementToLayer(room, layer, map, false);
        g_SpriteIgnoreCull = false;
    }
    ~Setup() {
        Graphics::ResetVBuffers();
        // Cleared before the delete so that the global never points at a freed room.
        Run_Room = nullptr;
        delete room;
        Tileset_LinkGraphics();
        FINALIZE_Tileset();
        // The device member is destroyed right after this body, so the global must stop referring
        // to it here.
        Graphics_SetDevice(previous);
    }
    CountingDevice device;
    GraphicsDevice* previous = nullptr;
    std::vector<uint8_t> chunk;
    TilesetPageEntry entry{};
    CRoom* room = nullptr;
    CLayerTilemapElement* map = nullptr;
};

void TilemapSetGet(benchmark::State& state) {
    Setup s;
    RValue result;
    result.kind = KIND_UNDEFINED;
    RValue set[4] = {Number(s.map->m_id), Number(0), Number(0), Number(0)};
    RValue get[3] = {Number(s.map->m_id), Number(0), Number(0)};
    int i = 0;
    for (auto _ : state) {
        set[1].val = double(1 + i % 255);
        // Cells are visited row by row, wrapping after 65,536: i = 257 writes 3 to cell (1, 1) and
        // reads it back. Only val changes, as the kinds were set once above.
        set[2].val = get[1].val = double(i % kSide);
        set[3].val = get[2].val = double((i / kSide) % kSide);
        F_TilemapSet(result, nullptr, nullptr, 4, set);
        F_TilemapGet(result, nullptr, nullptr, 3, get);
        benchmark::DoNotOptimize(result.val);
        ++i;
    }
}
BENCHMARK(TilemapSetGet);

void DrawTilemapElement(benchmark::State& state) {
    Setup s;
    const bool culled = state.range(0) != 0;
    // Left, top, right, bottom. The edges cut through tiles: columns 6 to 70 and rows 6 to 54
    // touch the view, 3,185 cells against 65,536 for the whole map.
    const float view[4] = {100, 100, 1124, 868};
    const float whole[4] = {0, 0, float(kSide * 16), float(kSide * 16)};
    // Starting values are subtracted later, so anything counted during Setup is left out.
    int64_t vertices = s.device.vertices, draws = s.device.draws;
    for (auto _ : state) {
        DrawLayerTilemapElement(culled ? view : whole, nullptr, s.map, 0, 0, 0);
        Graphics::Flush();
    }
    const double n = double(state.iterations());
    state.counters["vertices_per_draw"] = double(s.device.vertices - vertices) / n;
    state.counters["draw_calls_per_draw"] = double(s.device.draws - draws) / n;
    // A quad takes six vertices.
    state.counters["max_quads_per_run"] = double(Graphics::GetMaxDynamicVertexCount() / 6);
}
BENCHMARK(DrawTilemapElement)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

void DrawTilemapBuiltin(benchmark::State& state) {
    Setup s;
    // The built-in takes no view rectangle, so the room extents are widened to the map's 4096 x
    // 4096 pixels. They are globals, hence the copy that is restored after the loop.
    const float saved[4] = {g_roomExtents[0], g_roomExtents[1], g_roomExtents[2], g_roomExtents[3]};
    g_roomExtents[0] = g_roomExtents[1] = 0;
    g_roomExtents[2] = g_roomExtents[3] = float(kSide * 16);
    RValue result;
    result.kind = KIND_UNDEFINED;
    RValue args[3] = {Number(s.map->m_id), Number(0), Number(0)};
    for (auto _ : state) {
        F_DrawTilemap(result, nullptr, nullptr, 3, args);
        Graphics::Flush();
    }
    for (int i = 0; i < 4; ++i) g_roomExtents[i] = saved[i];
}
BENCHMARK(DrawTilemapBuiltin)->Unit(benchmark::kMicrosecond);

}  // namespace

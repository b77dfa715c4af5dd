// The place test of an instance against a 256x256 tilemap: the tile cells
// under a 16x16 box at random places, by cell and by the tileset's mask.
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "runtime/collision/CollisionTree.h"
#include "runtime/collision/TilemapCollision.h"
#include "runtime/core/code/VariableRegistry.h"
#include "runtime/core/support/MainThread.h"
#include "runtime/layers/Layer.h"
#include "runtime/layers/Tileset.h"
#include "runtime/world/Instance.h"
#include "runtime/world/Object.h"
#include "runtime/world/Room.h"
#include "runtime/world/RoomList.h"
#include "runtime/world/SpriteCollision.h"
#include "tests/support/TilesetChunk.h"

namespace {

constexpr int kMap = 256;

// Sprite 0 is the instance's 16x16 box, sprite 1 the 64x32 tileset image
// (precise in the mask runs).
bool g_preciseTiles = false;
// The shape hook for both sprites; any other index is refused. The right and bottom edges are
// inclusive, so a width of 16 gives a right edge of 15.
bool Shapes(int sprite, SSpriteShape* out) {
    if (sprite != 0 && sprite != 1) return false;
    *out = SSpriteShape{};
    out->frames = 1;
    out->width = sprite == 0 ? 16 : 64;
    out->right = float(out->width - 1);
    out->bottom = sprite == 0 ? 15 : 31;
    if (sprite == 1 && g_preciseTiles) out->collisionKind = COLLISION_KIND_PRECISE;
    return true;
}

// Squares of 4 pixels, alternately solid and empty: (5, 1) gives 5 ^ 1 = 4 and is solid, (5, 6)
// gives 3 and is empty.
bool CheckerMask(int, float x, float y) { return ((int(x) ^ int(y)) & 4) != 0; }

// One tileset record (16-px tiles, 4 a row, 8 tiles, sprite 1).
std::vector<uint8_t> TilesetChunk() { return SixteenPixelTilesetChunk(1); }

// Sets up a running room with one instance and one tilemap. The hooks it installs are globals, so
// the destructor puts them back to their defaults for the next run.
struct TileRoom {
    TileRoom() {
        SetMainThread();
        Code_Variable_Init(0, 4, 0);
        Object_Init();
        Room_Init();
        Object_Add(new CObjectKT(0, "Mover"));
        g_SpriteCollision.shape = Shapes;
        g_TileMasks.sample = CheckerMask;
        // Kept in a member, so the bytes handed to Tileset_Load outlive the FINALIZE_Tileset call
        // in the destructor.
        chunk = TilesetChunk();
        Tileset_Load(chunk.data() + 8, uint32_t(chunk.size() - 8), chunk.data());
        room = new CRoom();
        Run_Room = room;
        CLayer* layer = CLayerManager::AddLayer(room, 0, false, "tiles");
        CLayerTilemapElement* element = CLayerManager::GetNewTilemapElement();
        element->m_backgroundIndex = 0;
        element->m_mapWidth = element->m_mapHeight = kMap;
        element->m_pTiles = new uint32_t[kMap * kMap];
        // About one cell in eight solid, some mirrored or rotated.
        std::mt19937 rng(3);
        for (int i = 0; i < kMap * kMap; ++i) {
            const uint32_t r = rng();
            // A solid cell takes a tile index from 1 to 7, never 0, which marks the cells left
            // empty, and three orientation bits at 28 to 30. For r = 0x350 the low three bits are
            // 0, the index is 1 + 3 % 7 = 4 and the bits are 5, giving 0x50000004.
            element->m_pTiles[i] = (r & 7) == 0 ? (1 + (r >> 8) % 7) | ((r >> 4) & 7u) << 28 : 0;
        }
        const int id = CLayerManager::AddNewElement(room, layer, element, false);
        // The upper half holds the reference's kind, the lower half the element id: id 5 gives
        // 0x0100000C00000005. The cast to uint32_t keeps a negative id from spilling into the
        // upper half.
        reference = int64_t((uint64_t(0x100000C) << 32) | uint32_t(id));
        inst = room->AddInstance(0, 0, 0);
        inst->SetSpriteIndex(0);
    }
    ~TileRoom() {
        Run_Room = nullptr;
        room->ClearInstances(false);
        delete room;
        CleanCollisions();
        DeleteCollisionTrees();
        FINALIZE_Tileset();
        g_SpriteCollision = SpriteCollisionHooks{};
        g_TileMasks = TileMaskHooks{};
        g_preciseTiles = false;
        Object_Init();
    }
    std::vector<uint8_t> chunk;
    CRoom* room;
    CInstance* inst;
    int64_t reference = 0;
};

void TilemapInstancePlace(benchmark::State& state) {
    const bool precise = state.range(0) == 1;
    TileRoom r;
    g_preciseTiles = precise;
    std::mt19937 rng(9);
    // The map spans 4096 pixels, so the range of -32 to 4128 also places some boxes partly or
    // wholly off it.
    std::uniform_real_distribution<float> pos(-32.0f, kMap * 16.0f + 32.0f);
    int64_t hits = 0;
    for (auto _ : state) hits += Tilemap_InstancePlace(r.inst, pos(rng), pos(rng), r.reference, nullptr, precise);
    benchmark::DoNotOptimize(hits);
    state.SetLabel(precise ? "mask" : "cell");
}
BENCHMARK(TilemapInstancePlace)->Arg(0)->Arg(1);

}  // namespace

// Asset lookup by name and a whole room read as a struct: asset_get_index of
// a name found late in the search order (a room, searched after 2,000
// sprites and paths and 1,500 built-ins, each a linear scan), and
// room_get_info of a room whose one layer holds a 256 x 256 tilemap.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "runtime/builtins/assets/ResourceFunctions.h"
#include "runtime/builtins/world/RoomFunctions.h"
#include "runtime/core/code/FunctionTable.h"
#include "runtime/core/code/VariableRegistry.h"
#include "runtime/core/gc/GCObjectContainer.h"
#include "runtime/core/objects/ObjectBase.h"
#include "runtime/core/support/MainThread.h"
#include "runtime/core/values/String.h"
#include "runtime/layers/Layer.h"
#include "runtime/sprites/Sprite.h"
#include "runtime/sprites/SpriteTable.h"
#include "runtime/world/Path.h"
#include "runtime/world/Room.h"
#include "runtime/world/RoomList.h"

namespace {

void Nothing(RValue&, CInstance*, CInstance*, int, RValue*) {}

std::vector<std::string>& BuiltinNames() {
    static std::vector<std::string> names;
    return names;
}

// 1,000 sprites, 1,000 paths, 1,500 built-ins and then one room.
int Fill() {
    static int room = -1;
    if (room >= 0) return room;
    SetMainThread();
    Code_Variable_Init(0, 4, 0);
    g_pGCObjectContainer = new GCObjectContainer();
    Room_Init();
    Path_Init();
    for (int i = 0; i < 1000; ++i) Sprite_Add(new CSprite(), nullptr);
    for (int i = 0; i < 1000; ++i) Path_Add();
    for (int i = 0; i < 1500; ++i) BuiltinNames().push_back("bench_builtin_" + std::to_string(i));
    for (const std::string& n : BuiltinNames()) Function_Add(n.c_str(), Nothing, 1, false);
    room = Room_Add();
    return room;
}

void BM_AssetGetIndexFoundLate(benchmark::State& state) {
    const int room = Fill();
    const std::string name = Room_Name(room);
    RValue arg;
    arg.kind = KIND_UNDEFINED;
    ZVCreateString(&arg, name.c_str());
    for (auto _ : state) {
        RValue result;
        result.kind = KIND_UNDEFINED;
        F_ResourceGetIndex(result, nullptr, nullptr, 1, &arg);
        benchmark::DoNotOptimize(result.v64);
    }
    FREE_RValue(&arg);
}
BENCHMARK(BM_AssetGetIndexFoundLate);

void BM_RoomGetInfoTilemap256(benchmark::State& state) {
    const int room = Fill();
    CRoom* r = Room_Data(room);
    static bool built = false;
    if (!built) {
        built = true;
        CLayerManager::Init();
        CLayer* layer = CLayerManager::AddLayer(r, 0, false, "Tiles");
        auto* map = CLayerManager::GetNewTilemapElement();
        map->m_mapWidth = 256;
        map->m_mapHeight = 256;
        map->m_pTiles = new uint32_t[256 * 256];
        for (int i = 0; i < 256 * 256; ++i) map->m_pTiles[i] = uint32_t(i % 97);
        CLayerManager::AddNewElement(r, layer, map, false);
    }
    RValue arg;
    arg.flags = 0;
    arg.kind = KIND_NUMBER;
    arg.val = room;
    for (auto _ : state) {
        RValue result;
        result.kind = KIND_UNDEFINED;
        F_RoomGetInfo(result, nullptr, nullptr, 1, &arg);
        benchmark::DoNotOptimize(result.pObj);
        FREE_RValue(&result);
    }
}
// Each result (a 65,536-element array among them) is left to the collector,
// which this program does not run: the iterations are bounded.
BENCHMARK(BM_RoomGetInfoTilemap256)->Iterations(64)->Unit(benchmark::kMicrosecond);

}  // namespace

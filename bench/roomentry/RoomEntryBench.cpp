// Entering a room: the running room's copy of a data room with 2,000
// elements and a 256 x 256 tilemap (copy, tilemap expansion and runtime
// data), and the tilemap decoder alone in cells per second.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

#include "runtime/core/code/CodeSources.h"
#include "runtime/data/DataFileView.h"
#include "runtime/layers/Layer.h"
#include "runtime/layers/LayerBuild.h"
#include "runtime/run/startup/CommandLine.h"
#include "runtime/run/startup/Startup.h"
#include "runtime/world/Room.h"
#include "tools/gamedata/GameDataWriter.h"
#include "tools/gamedata/Gen8.h"
#include "tools/gamedata/WorldChunks.h"

namespace {

// Builds one room file in memory, turns it into a built CRoom, and times two pieces of work on it.
// Data() writes the file, finds its layer list and has CLayerManager build the layers, once per
// process. BM_RoomEntryLayers then copies that room's layers into a second room and builds their
// runtime data, while BM_DecodeTileMap needs no room and decodes the same MapCells() grid from its
// encoded bytes.
constexpr int kMapSide = 256;

std::vector<uint32_t> MapCells() {
    // Runs of floor with scattered single tiles, as a drawn map has.
    std::vector<uint32_t> cells(size_t(kMapSide) * kMapSide, 1u);
    // Every seventh cell breaks the run of 1s. As 7 and 50 share no factor, all values 0 to 49
    // turn up: cell 49 holds 49, cell 56 holds 6, cell 350 holds 0.
    for (size_t i = 0; i < cells.size(); i += 7) cells[i] = uint32_t(i % 50);
    return cells;
}

// The file bytes stay beside the room because the WAD globals point into them. Members are
// destroyed in reverse order, so the room goes before the bytes.
struct DataRoom {
    std::vector<uint8_t> file;
    std::unique_ptr<CRoom> room;
};

DataRoom& Data() {
    static DataRoom d = [] {
        SetMainThread();
        g_fNoErrorWindow = true;
        gamedata::RoomLayer assets;
        assets.name = "la_assets";
        assets.id = 1;
        assets.type = gamedata::kLayerAssets;
        for (int i = 0; i < 1000; ++i) {
            gamedata::RoomLayerSprite s;
            s.name = "spr";
            s.sprite = i % 10;
            s.x = i;
            assets.sprites.push_back(s);
            gamedata::RoomLayerTile t;
            t.x = i;
            t.width = t.height = 16;
            assets.tiles.push_back(t);
        }
        gamedata::RoomLayer tiles;
        tiles.name = "la_tiles";
        tiles.id = 2;
        tiles.type = gamedata::kLayerTilemap;
        tiles.tileset = 0;
        tiles.mapWidth = tiles.mapHeight = kMapSide;
        tiles.cells = MapCells();
        gamedata::RoomRecord r;
        r.name = "rm_bench";
        r.layers = {assets, tiles};
        gamedata::GameDataWriter w;
        gamedata::WriteGen8(w, gamedata::Gen8Header{});
        gamedata::WriteRoom(w, {r});
        w.stringChunk();
        DataRoom out;
        out.file = w.finish();
        // These addresses survive returning out by value: moving a vector hands over its heap
        // block without relocating it. Changing file's size later would leave both globals
        // dangling.
        g_pWADBaseAddress = out.file.data();
        g_pWADEndAddress = out.file.data() + out.file.size();
        uint32_t layers = 0;
        // Walks the chunks from just past the 8-byte outer header. Each has a 4-byte tag, a 4-byte
        // length and its payload, so a chunk at 8 with length 100 puts the next at 116.
        for (size_t pos = 8; pos + 8 <= out.file.size();) {
            uint32_t len, record;
            std::memcpy(&len, out.file.data() + pos + 4, 4);
            if (std::memcmp(out.file.data() + pos, "ROOM", 4) == 0) {
                // The word at pos + 12 is the first room's offset from the start of the file, and
                // the word 92 bytes into that record locates its layers.
                std::memcpy(&record, out.file.data() + pos + 12, 4);
                std::memcpy(&layers, out.file.data() + record + 92, 4);
                break;
            }
            pos += 8 + len;
        }
        out.room = std::make_unique<CRoom>();
        CLayerManager::BuildRoomLayers(out.room.get(), DataFileView(out.file.data(), out.file.size()), layers);
        return out;
    }();
    return d;
}

void BM_RoomEntryLayers(benchmark::State& state) {
    DataRoom& d = Data();
    CRoom running;
    for (auto _ : state) {
        CLayerManager::DuplicateRoomLayers(&running, d.room.get());
        CLayerManager::BuildRoomLayerRuntimeData(&running);
        benchmark::DoNotOptimize(running.m_pFirstLayer);
    }
    // 1,000 sprites and 1,000 tiles, plus the one tilemap.
    state.counters["elements"] = 2001;
}
BENCHMARK(BM_RoomEntryLayers)->Unit(benchmark::kMicrosecond);

void BM_DecodeTileMap(benchmark::State& state) {
    const std::vector<uint8_t> coded = gamedata::EncodeTileMap(MapCells());
    std::vector<uint32_t> out(size_t(kMapSide) * kMapSide);
    for (auto _ : state) {
        DecodeTileMap(coded.data(), coded.data() + coded.size(), out.data(), int(out.size()));
        benchmark::DoNotOptimize(out.data());
    }
    // A rate counter is divided by the elapsed time: 65,536 cells decoded in 100 microseconds
    // report about 655 million per second.
    state.counters["cells_per_second"] =
        benchmark::Counter(double(out.size()) * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DecodeTileMap)->Unit(benchmark::kMicrosecond);

}  // namespace

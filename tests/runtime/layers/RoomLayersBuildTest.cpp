// A data room's layers read from the data file, the copy a running room makes
// of them, the tilemap cell decoder and damaged layer records.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "runtime/core/code/CodeSources.h"
#include "runtime/core/support/Console.h"
#include "runtime/core/values/String.h"
#include "runtime/data/Buffer.h"
#include "runtime/data/DataFileView.h"
#include "runtime/layers/Layer.h"
#include "runtime/layers/LayerBuild.h"
#include "runtime/layers/LayerRuntimeData.h"
#include "runtime/world/Instance.h"
#include "runtime/world/Room.h"
#include "tests/support/DataFileChunk.h"
#include "tests/support/core/CapturedOutput.h"
#include "tools/gamedata/GameDataWriter.h"
#include "tools/gamedata/Gen8.h"
#include "tools/gamedata/WorldChunks.h"

namespace {

using ConsoleCapture = ScopedCapture;
// Being a reference, this shows what the current capture has gathered, not a copy made at startup.
std::string& g_output = CapturedOutput::Output();

// The lowest byte goes first, as in the data file: 0x01020304 is added as 04 03 02 01.
void Word(std::vector<uint8_t>& b, uint32_t w) {
    for (int i = 0; i < 4; ++i) b.push_back(uint8_t(w >> (8 * i)));
}

// The list order is kept, so an index into the result is the element's place in its layer. The
// elements still belong to the layer.
std::vector<CLayerElementBase*> Elements(const CLayer* l) {
    std::vector<CLayerElementBase*> out;
    for (CLayerElementBase* e = l->m_pFirstElement; e; e = e->m_pNext) out.push_back(e);
    return out;
}

// An element without a name gives a dash, because a std::string must not be made from a null
// pointer.
std::vector<std::string> Names(const CLayer* l) {
    std::vector<std::string> out;
    for (CLayerElementBase* e = l->m_pFirstElement; e; e = e->m_pNext) out.push_back(e->m_pName ? e->m_pName : "-");
    return out;
}

// A data file holding one room with these layers; the room's layer list is
// read into `data` through the loader's view of the file.
class RoomLayersFile : public ::testing::Test {
protected:
    // The room has to go while the file bytes and the two addresses that mark them are still in
    // place, because its names and coded cells point into those bytes.
    ~RoomLayersFile() override {
        data.reset();
        g_pWADBaseAddress = g_pWADEndAddress = nullptr;
    }
    // The smallest file that the tests need is a header, one room and the strings. Writing again
    // replaces the bytes, so the addresses and layerList are set anew each time, and pointers into
    // the earlier file become invalid.
    void Write(const std::vector<gamedata::RoomLayer>& layers) {
        gamedata::GameDataWriter w;
        gamedata::WriteGen8(w, gamedata::Gen8Header{});
        gamedata::RoomRecord r;
        r.name = "rm_layers";
        r.layers = layers;
        gamedata::WriteRoom(w, {r});
        w.stringChunk();
        file = w.finish();
        g_pWADBaseAddress = file.data();
        g_pWADEndAddress = file.data() + file.size();
        const auto room = FindChunk(file, "ROOM");
        // Offset 0 means that the chunk was not found; layerList then keeps its previous value.
        if (room.first == 0) return;
        uint32_t record;  // the first room's record, after the chunk's count
        // The four bytes skipped are the count of rooms. The word behind it is the file offset of
        // the first room's record.
        std::memcpy(&record, file.data() + room.first + 4, 4);
        // The word at byte 92 of the room record is the file offset of its layer list.
        std::memcpy(&layerList, file.data() + record + 92, 4);
    }
    // Here the layers are only read into the data room. A test that wants a running room copies it
    // with DuplicateRoomLayers.
    void Build(const std::vector<gamedata::RoomLayer>& layers) {
        Write(layers);
        data = std::make_unique<CRoom>();
        CLayerManager::BuildRoomLayers(data.get(), DataFileView(file.data(), file.size()), layerList);
    }
    std::vector<uint8_t> file;
    // This is an offset from the start of the file, not a pointer, so it also fits a damaged copy
    // of the same bytes.
    uint32_t layerList = 0;
    std::unique_ptr<CRoom> data;
};

// Fields not given here keep the writer's defaults, and tests set the few that matter to them.
gamedata::RoomLayer Layer(const std::string& name, int id, int type, int depth) {
    gamedata::RoomLayer l;
    l.name = name;
    l.id = id;
    l.type = type;
    l.depth = depth;
    return l;
}

TEST(TileMapDecode, RunsLiteralsAndTheirCounts) {
    // The field expected is the number of cells asked for and produced is the number the coded
    // data describes, which may be larger or smaller. The cells listed are those that must be in
    // the output afterwards.
    struct Case {
        const char* what;
        std::vector<uint8_t> coded;
        int expected;
        int produced;
        std::vector<uint32_t> cells;
        const char* message;
    };
    std::vector<Case> cases;
    {
        // A set top bit marks a run, whose length is the low seven bits plus one: 0x87 gives 7 + 1
        // = 8 copies of the one cell that follows.
        Case c{"a run of eight", {0x87}, 8, 8, std::vector<uint32_t>(8, 1u), ""};
        Word(c.coded, 1);
        cases.push_back(c);
    }
    {
        // With the top bit clear, the byte is the number of cells that follow, with nothing added:
        // 0x08 means eight separate words.
        Case c{"a literal of eight", {0x08}, 8, 8, {}, ""};
        for (uint32_t v = 10; v < 18; ++v) {
            Word(c.coded, v);
            c.cells.push_back(v);
        }
        cases.push_back(c);
    }
    {
        // Two literals, a filler byte, then a run of ten where six are wanted.
        Case c{"an overshooting run",
               {0x02},
               8,
               12,
               {1, 2, 3, 3, 3, 3, 3, 3},
               "size mismatch got 12 expected 8 - sz=-4\n"};
        Word(c.coded, 1);
        Word(c.coded, 2);
        // A zero byte is a literal of no cells and is passed over. The next byte, 0x89, is a run
        // of 9 + 1 = 10, so 2 + 10 = 12 cells are described and only six of the run are stored.
        c.coded.push_back(0x00);
        c.coded.push_back(0x89);
        Word(c.coded, 3);
        cases.push_back(c);
    }
    {
        Case c{"data ending inside a literal",           {0x03}, 6, 1, {7, 0, 0, 0, 0, 0},
               "size mismatch got 1 expected 6 - sz=5\n"};
        // The literal promises three cells, but only one whole word and a single byte follow. The
        // partial cell is dropped, the other five outputs become zero, and the shortfall is 6 - 1
        // = 5.
        Word(c.coded, 7);
        c.coded.push_back(0x12);
        cases.push_back(c);
    }
    // The run's value needs four bytes and has two, so the run produces nothing and both outputs
    // are zeroed.
    cases.push_back(
        {"data ending inside a run's cell", {0x85, 1, 2}, 2, 0, {0, 0}, "size mismatch got 0 expected 2 - sz=2\n"});
    for (const Case& c : cases) {
        ConsoleCapture capture;
        // Guard cells after the wanted ones show a write past the end.
        std::vector<uint32_t> out(size_t(c.expected) + 4, 0xABABABABu);
        EXPECT_EQ(DecodeTileMap(c.coded.data(), c.coded.data() + c.coded.size(), out.data(), c.expected), c.produced)
            << c.what;
        EXPECT_EQ(std::vector<uint32_t>(out.begin(), out.begin() + c.expected), c.cells) << c.what;
        for (size_t i = size_t(c.expected); i < out.size(); ++i) EXPECT_EQ(out[i], 0xABABABABu) << c.what;
        // Matching counts must print nothing, hence the empty message in the first two cases.
        EXPECT_EQ(g_output, c.message) << c.what;
    }
}

TEST(TileMapDecode, ALastRunOverTenOfEightCellsReportsMinusTwo) {
    // A run of 1 + 1 = 2 cells comes first, so the second run starts at cell 2 and only six of its
    // eight cells fit.
    std::vector<uint8_t> coded = {0x81};
    Word(coded, 4);
    coded.push_back(0x87);  // eight more: ten in all
    Word(coded, 5);
    ConsoleCapture capture;
    uint32_t out[10] = {};
    // The array has room for all ten cells, so an overshoot would land on these two markers
    // instead of outside the array.
    out[8] = out[9] = 99;
    EXPECT_EQ(DecodeTileMap(coded.data(), coded.data() + coded.size(), out, 8), 10);
    EXPECT_EQ(g_output, "size mismatch got 10 expected 8 - sz=-2\n");
    EXPECT_EQ(out[7], 5u);
    EXPECT_EQ(out[8], 99u);
    EXPECT_EQ(out[9], 99u);
}

TEST_F(RoomLayersFile, LayersElementsAndTheirOrderInTheDataRoomAndTheRunningRoom) {
    // The layers are listed in neither depth nor id order, so the sorting that the load does can
    // be seen: depths 100, 200, -100 and 0 belong to ids 7, 3, 9 and 2.
    gamedata::RoomLayer assets = Layer("la_assets", 7, gamedata::kLayerAssets, 100);
    assets.x = 3;
    assets.hspeed = 2;
    assets.vspeed = -1;
    assets.visible = false;
    for (const char* n : {"first", "second", "third"}) {
        gamedata::RoomLayerSprite s;
        s.name = n;
        s.sprite = 4;
        s.x = 10;
        // The top byte is the alpha and the other three are the blend colour: 0x80FF0000 is read
        // as alpha 128 / 255 and blend 0xFF0000.
        s.colour = 0x80FF0000u;
        s.imageIndex = 2;
        assets.sprites.push_back(s);
    }
    gamedata::RoomLayerTile tile;
    tile.sprite = 9;
    tile.left = 16;
    tile.width = 32;
    // Tiles have no name, so both appear as dashes in the lists below.
    assets.tiles = {tile, tile};
    gamedata::RoomLayerText text;
    text.name = "caption";
    text.text = "Hello";
    text.halign = 1;
    text.valign = 2;
    assets.texts = {text};
    gamedata::RoomLayer background = Layer("Background", 3, gamedata::kLayerBackground, 200);
    background.background.sprite = 5;
    background.background.colour = 0xFF336699u;
    background.background.htiled = true;
    gamedata::RoomLayer instances = Layer("la_10", 9, gamedata::kLayerInstances, -100);
    instances.instances = {100001, 100002};
    // An empty name in the file is read as no name at all, a null pointer.
    gamedata::RoomLayer unnamed = Layer("", 2, gamedata::kLayerPath, 0);
    Build({assets, background, instances, unnamed});

    ASSERT_EQ(data->m_layerCount, 4);
    // Depth order, and the watermark of layer ids is the highest id read.
    EXPECT_EQ(data->m_pFirstLayer->m_id, 9);
    EXPECT_EQ(data->m_pLastLayer->m_id, 3);
    // The watermark is static and earlier tests may have raised it, so only a lower bound can be
    // checked.
    EXPECT_GE(CLayerManager::m_LayerIDWatermark, 9);
    CLayer* a = CLayerManager::GetLayerFromID(data.get(), 7);
    ASSERT_NE(a, nullptr);
    EXPECT_TRUE(MemoryInWad(a->m_pName));  // names stay in the data file
    EXPECT_STREQ(a->m_pName, "la_assets");
    EXPECT_EQ(a->m_xoffset, 3.0f);
    EXPECT_EQ(a->m_hspeed, 2.0f);
    EXPECT_EQ(a->m_vspeed, -1.0f);
    EXPECT_FALSE(a->m_visible);
    EXPECT_EQ(CLayerManager::GetLayerFromID(data.get(), 2)->m_pName, nullptr);
    // The data room holds each layer's records reversed.
    EXPECT_EQ(Names(a), (std::vector<std::string>{"caption", "third", "second", "first", "-", "-"}));

    CLayer* bgLayer = CLayerManager::GetLayerFromID(data.get(), 3);
    ASSERT_EQ(bgLayer->m_elementCount, 1);
    const auto* bg = static_cast<CLayerBackgroundElement*>(bgLayer->m_pFirstElement);
    ASSERT_EQ(bg->m_type, LAYER_ELEMENT_BACKGROUND);
    // The pointers themselves are compared: the element shares the layer's name instead of holding
    // a copy.
    EXPECT_EQ(bg->m_pName, bgLayer->m_pName);  // named after its layer
    EXPECT_EQ(bg->m_pBackground->m_index, 5);
    // The file colour 0xFF336699 is split here too: the top byte becomes an alpha of 1 and is
    // cleared from the blend.
    EXPECT_EQ(bg->m_pBackground->m_blend, 0x336699u);
    EXPECT_EQ(bg->m_pBackground->m_alpha, 1.0f);
    EXPECT_TRUE(bg->m_pBackground->m_htiled);
    EXPECT_EQ(bg->m_pBackground->m_xscale, 1.0f);

    CRoom running;
    // Copying reverses the reversed list once more, which is how the running room gets back to
    // record order.
    CLayerManager::DuplicateRoomLayers(&running, data.get());
    ASSERT_EQ(running.m_layerCount, 4);
    CLayer* ra = CLayerManager::GetLayerFromID(&running, 7);
    ASSERT_NE(ra, nullptr);
    // The running room holds them in record order, with the same ids.
    EXPECT_EQ(Names(ra), (std::vector<std::string>{"-", "-", "first", "second", "third", "caption"}));
    const auto da = Elements(a);
    // Each copy is found through the id of its source, so scripts can use ids from the data file
    // in the running room. The objects themselves must be separate.
    for (CLayerElementBase* e : da) {
        CLayerElementBase* c = CLayerManager::GetElementFromID(&running, e->m_id);
        ASSERT_NE(c, nullptr);
        EXPECT_NE(c, e);
        EXPECT_EQ(c->m_type, e->m_type);
        EXPECT_EQ(c->m_pName, e->m_pName);  // shared: it lies in the data file
    }
    // Index 2 is the sprite called first, behind the two tiles.
    const auto* sprite = static_cast<CLayerSpriteElement*>(Elements(ra)[2]);
    EXPECT_EQ(sprite->m_spriteIndex, 4);
    EXPECT_EQ(sprite->m_x, 10.0f);
    EXPECT_EQ(sprite->m_imageBlend, 0xFF0000u);
    EXPECT_NEAR(sprite->m_imageAlpha, 128.0f / 255.0f, 1e-6);
    EXPECT_EQ(sprite->m_imageIndex, 2.0f);
    // The image index from the file also sets the starting sequence position.
    EXPECT_EQ(sprite->m_sequencePos, 2.0f);
    const auto* t = static_cast<CLayerTileElement*>(Elements(ra)[0]);
    EXPECT_TRUE(t->m_visible);
    EXPECT_EQ(t->m_index, 9);
    EXPECT_EQ(t->m_xo, 16);
    EXPECT_EQ(t->m_w, 32);
    const auto* tx = static_cast<CLayerTextElement*>(Elements(ra)[5]);
    EXPECT_STREQ(tx->m_pText, "Hello");
    EXPECT_EQ(tx->m_halign, 1);
    EXPECT_EQ(tx->m_valign, 2);
    // Instance elements keep their instance ids, unbound.
    CLayer* ri = CLayerManager::GetLayerFromID(&running, 9);
    ASSERT_EQ(ri->m_elementCount, 2);
    for (CLayerElementBase* e : Elements(ri)) {
        const auto* ie = static_cast<CLayerInstanceElement*>(e);
        EXPECT_EQ(ie->m_pInstance, nullptr);
        // The lookup by instance id works before any instance is bound, since it is filled when
        // the copy is made.
        EXPECT_EQ(running.m_InstanceElementLookup.Find(ie->m_instanceID), ie);
    }
}

TEST_F(RoomLayersFile, TilemapCellsStayCodedInTheDataRoomAndAreExpandedInTheCopy) {
    gamedata::RoomLayer tiles = Layer("la_tiles", 4, gamedata::kLayerTilemap, 0);
    tiles.tileset = 2;
    tiles.mapWidth = 4;
    tiles.mapHeight = 3;
    // Twelve cells for a 4 by 3 map mix a run, differing cells and one with its top bit set, so
    // the coder has both runs and literals to write.
    tiles.cells = {1, 1, 1, 1, 2, 3, 4, 5, 0, 0, 0x80000006u, 0};
    gamedata::RoomLayer none = Layer("la_none", 5, gamedata::kLayerTilemap, 0);
    none.tileset = -1;  // no tileset: no element
    none.mapWidth = 2;
    none.mapHeight = 2;
    none.cells = {1, 2, 3, 4};
    Build({tiles, none});
    EXPECT_EQ(CLayerManager::GetLayerFromID(data.get(), 5)->m_elementCount, 0);
    CLayer* l = CLayerManager::GetLayerFromID(data.get(), 4);
    ASSERT_EQ(l->m_elementCount, 1);
    const auto* coded = static_cast<CLayerTilemapElement*>(l->m_pFirstElement);
    // The cells still point at the coded bytes in the file, so reading them as plain cells here
    // would give wrong values.
    EXPECT_TRUE(MemoryInWad(coded->m_pTiles));
    EXPECT_STREQ(coded->m_pName, "la_tiles");

    CRoom running;
    CLayerManager::DuplicateRoomLayers(&running, data.get());
    // The ids are kept by the copy, so the coded element's id finds its expanded counterpart.
    const auto* copy = static_cast<CLayerTilemapElement*>(CLayerManager::GetElementFromID(&running, coded->m_id));
    ASSERT_NE(copy, nullptr);
    EXPECT_FALSE(MemoryInWad(copy->m_pTiles));
    EXPECT_EQ(copy->m_backgroundIndex, 2);
    // A new tilemap's mask leaves out the top bit, yet the cell 0x80000006 keeps it below:
    // expanding does not apply the mask.
    EXPECT_EQ(copy->m_tiledataMask, 0x7FFFFFFFu);
    EXPECT_EQ(std::vector<uint32_t>(copy->m_pTiles, copy->m_pTiles + 12), tiles.cells);

    // A copy of the copy copies the owned cells.
    CRoom again;
    // The source is now a running room whose cells are already plain, so they must be copied as
    // they are and not decoded a second time.
    CLayerManager::DuplicateRoomLayers(&again, &running);
    const auto* second = static_cast<CLayerTilemapElement*>(CLayerManager::GetElementFromID(&again, coded->m_id));
    ASSERT_NE(second, nullptr);
    // Each room has its own array; sharing one would let a change in one room show up in the
    // other.
    EXPECT_NE(second->m_pTiles, copy->m_pTiles);
    EXPECT_EQ(std::vector<uint32_t>(second->m_pTiles, second->m_pTiles + 12), tiles.cells);
}

TEST_F(RoomLayersFile, EffectParametersSkipImagesAndGatherColoursOfOneName) {
    gamedata::RoomLayer fx = Layer("la_fx", 6, gamedata::kLayerEffect, 0);
    fx.effectType = "_filter_tint";
    fx.effectEnabled = false;
    // Seven entries become three parameters. The image file name and the entry without a value are
    // dropped, and the three colours of one name are joined. The sprite name has the same file
    // type as the image but is kept.
    fx.effectParams = {
        {0, "g_Strength", "0.5"},      {2, "g_Texture", "images/noise.png"}, {1, "g_Colours", "#FF804020"},
        {1, "g_Colours", "#00000000"}, {1, "g_Colours", "#FFFFFFFF"},        {2, "g_Sprite", "spr_wave"},
        {0, "g_Missing", "", false},
    };
    // An ordinary layer with an effect is the counterpart to the effect layer: its effect is
    // limited to that layer.
    gamedata::RoomLayer limited = Layer("la_limited", 8, gamedata::kLayerInstances, 0);
    limited.effectType = "_filter_blur";
    Build({fx, limited});

    CLayer* l = CLayerManager::GetLayerFromID(data.get(), 6);
    EXPECT_FALSE(l->m_effectEnabled);
    // Loading only describes the effect; nothing has been applied yet.
    EXPECT_FALSE(l->m_effectApplied);
    const CLayerEffectInfo* info = l->m_pEffectInfo;
    ASSERT_NE(info, nullptr);
    EXPECT_STREQ(info->m_pType, "_filter_tint");
    EXPECT_FALSE(info->m_singleLayerOnly);  // an effect layer is not limited to itself
    ASSERT_EQ(info->m_paramCount, 3);
    EXPECT_STREQ(info->m_pParams[0].m_pName, "g_Strength");
    EXPECT_EQ(info->m_pParams[0].m_type, 1);
    ASSERT_EQ(info->m_pParams[0].m_count, 1);
    EXPECT_EQ(static_cast<float*>(info->m_pParams[0].m_pValues)[0], 0.5f);
    EXPECT_STREQ(info->m_pParams[1].m_pName, "g_Colours");
    // Three colours of four floats each give 12 values in one array.
    ASSERT_EQ(info->m_pParams[1].m_count, 12);
    const float* c = static_cast<float*>(info->m_pParams[1].m_pValues);
    // Lowest byte first, each divided by 255.
    EXPECT_FLOAT_EQ(c[0], 0x20 / 255.0f);
    // From #FF804020 the bytes come as 20, 40, 80, FF, so the leading FF ends up in c[3]. The
    // second colour starts at c[4] and the third ends at c[11].
    EXPECT_FLOAT_EQ(c[1], 0x40 / 255.0f);
    EXPECT_FLOAT_EQ(c[2], 0x80 / 255.0f);
    EXPECT_FLOAT_EQ(c[3], 1.0f);
    EXPECT_EQ(c[4], 0.0f);
    EXPECT_EQ(c[11], 1.0f);
    EXPECT_EQ(info->m_pParams[2].m_type, 4);
    ASSERT_EQ(info->m_pParams[2].m_count, 1);
    // For type 4 the values are string pointers, not floats, so the array must be cast according
    // to m_type.
    EXPECT_STREQ(static_cast<char**>(info->m_pParams[2].m_pValues)[0], "spr_wave");
    EXPECT_TRUE(CLayerManager::GetLayerFromID(data.get(), 8)->m_pEffectInfo->m_singleLayerOnly);

    CRoom running;
    CLayerManager::DuplicateRoomLayers(&running, data.get());
    const CLayerEffectInfo* copied = CLayerManager::GetLayerFromID(&running, 6)->m_pEffectInfo;
    ASSERT_NE(copied, nullptr);
    // The copy has its own description and its own value arrays with equal contents, so the
    // running room's effect does not depend on the data room's.
    EXPECT_NE(copied, info);
    ASSERT_EQ(copied->m_paramCount, 3);
    EXPECT_NE(copied->m_pParams[1].m_pValues, info->m_pParams[1].m_pValues);
    EXPECT_EQ(std::memcmp(copied->m_pParams[1].m_pValues, c, 12 * sizeof(float)), 0);
}

TEST(EffectParamTypes, FileTypesMapToRunTimeTypes) {
    struct Case {
        // The columns are the file type, the run-time type, the size of one value in bytes and the
        // number of values per entry. A colour is four floats, while file type 3 is unknown and
        // gives -1 with zeros.
        int file, type, size, per;
    } const cases[] = {{0, 1, 4, 1}, {1, 1, 4, 4}, {2, 4, int(sizeof(char*)), 1}, {3, -1, 0, 0}};
    for (const Case& c : cases) {
        // The odd starting values show that both outputs are written even when the type is
        // unknown.
        int size = -9, per = -9;
        EXPECT_EQ(ConvertFileEffectParamType(c.file, &size, &per), c.type) << c.file;
        EXPECT_EQ(size, c.size) << c.file;
        EXPECT_EQ(per, c.per) << c.file;
    }
}

TEST_F(RoomLayersFile, DuplicatingARunningRoomKeepsIdsAndMakesDynamicLayersNormal) {
    gamedata::RoomLayer bg = Layer("Background", 1, gamedata::kLayerBackground, 10);
    Build({bg});
    CRoom running;
    CLayerManager::DuplicateRoomLayers(&running, data.get());
    CLayer* dyn = CLayerManager::AddDynamicLayer(&running, 50);
    auto* sprite = CLayerManager::GetNewSpriteElement();
    // This name is allocated, unlike names from the file, so a duplicate must make its own copy or
    // two elements would own one string.
    sprite->m_pName = ZVStrDup("made at run time");
    const int spriteID = CLayerManager::AddNewElement(&running, dyn, sprite, true);
    // Depth 10 comes before 50, so the first layer is the one read from the file, not the dynamic
    // one.
    const int bgID = running.m_pFirstLayer->m_pFirstElement->m_id;

    CRoom duplicate;
    CLayerManager::DuplicateRoomLayers(&duplicate, &running);
    ASSERT_EQ(duplicate.m_layerCount, 2);
    CLayer* d = CLayerManager::GetLayerFromID(&duplicate, dyn->m_id);
    ASSERT_NE(d, nullptr);
    EXPECT_FALSE(d->m_dynamic);
    CLayerElementBase* s = CLayerManager::GetElementFromID(&duplicate, spriteID);
    ASSERT_NE(s, nullptr);
    EXPECT_NE(s->m_pName, sprite->m_pName);  // owned names are copied
    EXPECT_STREQ(s->m_pName, "made at run time");
    ASSERT_NE(CLayerManager::GetElementFromID(&duplicate, bgID), nullptr);
    // The element must be linked to the layer with its old id in the duplicate, not merely be
    // present in the room.
    EXPECT_EQ(CLayerManager::GetElementFromID(&duplicate, bgID)->m_layer->m_id, 1);
}

TEST_F(RoomLayersFile, DamagedLayerRecordsStopTheLoad) {
    gamedata::RoomLayer tiles = Layer("la_tiles", 4, gamedata::kLayerTilemap, 0);
    tiles.tileset = 0;
    tiles.mapWidth = 100;
    tiles.mapHeight = 100;
    // The map wants 10000 cells, and the coded data ends long before the 127 of its first literal.
    tiles.codedCells = {0x7F};  // a literal of 127 cells with four bytes behind it
    Word(tiles.codedCells, 1);
    Write({tiles});
    const DataFileView view(file.data(), file.size());
    {
        // The inner block ends the room before Write replaces the file bytes that the room may
        // point into.
        CRoom room;
        EXPECT_THROW(CLayerManager::BuildRoomLayers(&room, view, layerList), DataFileError);
    }
    // Every word of the layer list and record pointing past the end of the file.
    // A refused load gives back every layer and element it took from the pools
    // (a layer or element taken and not yet in the room would be lost).
    gamedata::RoomLayer sprites = Layer("la_sprites", 4, gamedata::kLayerAssets, 0);
    sprites.effectType = "_filter_tint";
    sprites.effectParams = {{0, "g_Strength", "0.5"}};
    sprites.sprites.resize(1);
    sprites.sprites[0].name = "spr";
    sprites.texts.resize(1);
    sprites.texts[0].name = "txt";
    sprites.texts[0].text = "words";
    Write({sprites});
    // Offsets are read from the undamaged file, so the table below can be worked out once and used
    // for each damaged copy.
    auto word = [this](uint64_t at) {
        uint32_t w;
        std::memcpy(&w, file.data() + at, 4);
        return w;
    };
    const uint32_t record = word(layerList + 4);
    // The parameter count is at byte 44 of the layer record, and the parameters start at byte 48
    // with 12 bytes each. With one parameter, the list offsets begin at byte 60.
    const uint32_t lists = record + 48 + 12;  // after one effect parameter
    // The inner read gives the offset of the sprite list. Four bytes on, behind that list's count,
    // is the offset of the first sprite's record.
    const uint32_t sprite = word(word(lists + 4) + 4);
    const uint32_t text = word(word(lists + 16) + 4);
    // One value serves both kinds of damage: as an offset it points behind the end, and as a count
    // it asks for more records than the file can hold. A file of 1000 bytes gives 1008.
    const uint32_t past = uint32_t(file.size()) + 8;
    struct Case {
        const char* what;
        uint32_t at;
    } const cases[] = {{"the layer count", layerList},
                       {"a layer offset", layerList + 4},
                       {"the name", record},
                       {"the parameter count", record + 44},
                       {"a parameter value", record + 48 + 8},
                       {"the sprite list", lists + 4},
                       {"a sprite's name", sprite},
                       {"a text's name", text},
                       {"a text's text", text + 40}};
    CLayerManager::Init();
    for (const Case& c : cases) {
        // Starting from a fresh copy keeps the cases apart, with one damaged word in each.
        std::vector<uint8_t> damaged = file;
        std::memcpy(damaged.data() + c.at, &past, 4);
        // The marked range has to follow the copy in use, so that pointers into it count as file
        // memory.
        g_pWADBaseAddress = damaged.data();
        g_pWADEndAddress = damaged.data() + damaged.size();
        // The counts are of free entries, so they fall when something is taken and rise when it is
        // given back.
        const int32_t layers = CLayerManager::m_LayerPool.m_count;
        const int32_t spriteElements = CLayerManager::m_SpriteElementPool.m_count;
        const int32_t textElements = CLayerManager::m_TextElementPool.m_count;
        {
            // The room must be destroyed before the counts are compared, since layers that had
            // already joined it are only returned then.
            CRoom room;
            EXPECT_THROW(CLayerManager::BuildRoomLayers(&room, DataFileView(damaged.data(), damaged.size()), layerList),
                         DataFileError)
                << c.what;
        }
        EXPECT_EQ(CLayerManager::m_LayerPool.m_count, layers) << c.what;
        EXPECT_EQ(CLayerManager::m_SpriteElementPool.m_count, spriteElements) << c.what;
        EXPECT_EQ(CLayerManager::m_TextElementPool.m_count, textElements) << c.what;
    }
}

TEST(RoomSave, UILayersAreLeftOutOfTheSavedRoom) {
    CRoom room;
    CLayerManager::AddLayer(&room, 0, false, "la_9");
    // The layer in view space belongs to the user interface. It has the lower depth and would come
    // first if it were saved.
    CLayerManager::AddLayer(&room, -10, "hud_gui_layer", LAYER_SPACE_VIEW);
    IBuffer buffer(64, eBuffer_Format_Grow, 1);
    room.Serialise(&buffer);
    buffer.Seek(0);
    CRoom back;
    ASSERT_TRUE(back.DeSerialise(&buffer, false));
    ASSERT_EQ(back.m_layerCount, 1);
    EXPECT_STREQ(back.m_pFirstLayer->m_pName, "la_9");
}

TEST_F(RoomLayersFile, RoomStartBindsListedInstancesAndDropsMissingOnes) {
    gamedata::RoomLayer instances = Layer("la_10", 3, gamedata::kLayerInstances, -100);
    // Only 400001 is created below; 400002 stays without an instance on purpose.
    instances.instances = {400001, 400002};
    Build({instances});
    auto* inst = new CInstance(400001, -1);
    // Room start finds instances by id in this global table, so the entry must be there before
    // BuildRoomLayerRuntimeData runs.
    CInstance::ms_ID2Instance.Insert(inst->i_id, inst);
    CRoom running;
    CLayerManager::DuplicateRoomLayers(&running, data.get());
    CLayerManager::BuildRoomLayerRuntimeData(&running);
    CLayer* l = CLayerManager::GetLayerFromID(&running, 3);
    ASSERT_EQ(l->m_elementCount, 1);  // 400002 names no instance
    const auto* e = static_cast<CLayerInstanceElement*>(l->m_pFirstElement);
    EXPECT_EQ(e->m_pInstance, inst);
    EXPECT_TRUE(e->m_bRuntimeDataInitialised);
    // Binding works in both directions: the element gets the instance, and the instance takes the
    // layer's id, depth and flag.
    EXPECT_EQ(inst->i_layerid, 3);
    EXPECT_EQ(inst->i_depth, -100.0f);
    EXPECT_TRUE(inst->m_InstFlags & INSTANCE_ON_LAYER);
    // A dropped element must leave the lookup as well, or the id would still lead to it.
    EXPECT_EQ(running.m_InstanceElementLookup.Find(400002), nullptr);

    // Cleaning undoes the binding but keeps the element in its layer, which is why e can still be
    // read afterwards.
    CLayerManager::CleanRoomLayerRuntimeData(&running);
    EXPECT_EQ(e->m_pInstance, nullptr);
    EXPECT_FALSE(e->m_bRuntimeDataInitialised);
    EXPECT_EQ(inst->i_layerid, -1);
    EXPECT_FALSE(inst->m_InstFlags & INSTANCE_ON_LAYER);
    // The table is static and would keep a dangling pointer if the instance were deleted first.
    CInstance::ms_ID2Instance.Remove(inst->i_id, inst);
    delete inst;
}

TEST(LayerRuntimeData, LegacyTilesFillSlabsOfThirtyTwoAndGoBackToThePool) {
    // A source block of 40 records: the count, the pointers, the records.
    constexpr int kCount = 40;
    std::vector<uint8_t> block(8 + sizeof(void*) * kCount + kLegacyTileRecordSize * kCount, 0);
    std::memcpy(block.data(), &kCount, 4);
    // The pointers start at byte 8, behind a four-byte count and four unused bytes, which keeps
    // them aligned for 64-bit addresses.
    auto** pointers = reinterpret_cast<uint8_t**>(block.data() + 8);
    for (int i = 0; i < kCount; ++i) {
        uint8_t* r = block.data() + 8 + sizeof(void*) * kCount + kLegacyTileRecordSize * size_t(i);
        pointers[i] = r;
        const int32_t x = i * 16, sprite = 2;
        const uint32_t colour = 0x80FF0000u;
        // The fields used are x at byte 0, the sprite at byte 8 and the colour at byte 44; the
        // other bytes of the record stay zero.
        std::memcpy(r, &x, 4);
        std::memcpy(r + 8, &sprite, 4);
        std::memcpy(r + 44, &colour, 4);
    }
    CRoom room;
    CLayer* l = CLayerManager::AddLayer(&room, 0, false, "la_old");
    auto* e = CLayerManager::GetNewOldTilemapElement();
    e->m_pSourceTiles = block.data();
    CLayerManager::AddNewElement(&room, l, e, false);
    CLayerManager::BuildElementRuntimeData(&room, l, e);
    // Forty tiles fill one slab of 32 and put the remaining 8 in a second.
    ASSERT_EQ(e->m_slabCount, 2);
    EXPECT_EQ(e->m_tileCount, kCount);
    EXPECT_EQ(e->m_pFirstSlab->m_count, 32);
    EXPECT_EQ(e->m_pLastSlab->m_count, 8);
    // Entry 7 of the second slab is tile 32 + 7 = 39, the last record, so its x is 39 * 16 = 624.
    const CLegacyTile& last = e->m_pLastSlab->m_tiles[7];
    EXPECT_EQ(last.x, 39 * 16.0f);
    EXPECT_EQ(last.index, 2);
    EXPECT_EQ(last.blend, 0xFF0000u);
    EXPECT_NEAR(last.alpha, 128.0f / 255.0f, 1e-6);
    EXPECT_EQ(last.visible, 1);

    // The count is taken after the build, when both slabs are in use, so cleaning must raise it by
    // exactly two.
    const int32_t pooled = CLayerManager::m_TilePool.m_count;
    CLayerManager::CleanElementRuntimeData(&room, e);
    EXPECT_EQ(CLayerManager::m_TilePool.m_count, pooled + 2);
    EXPECT_EQ(e->m_pFirstSlab, nullptr);
    EXPECT_FALSE(e->m_bRuntimeDataInitialised);
    e->m_pSourceTiles = nullptr;  // the test's own block
}

TEST(LayerRuntimeData, ASequenceElementWithoutASequenceInstanceStaysUnbuilt) {
    ConsoleCapture capture;
    // The hooks are global, so the installed set is kept and put back at the end for later tests.
    const LayerRuntimeHooks installed = GetLayerRuntimeHooks();
    // With empty hooks nothing can make a sequence instance, which forces the failure.
    SetLayerRuntimeHooks(LayerRuntimeHooks{});
    CRoom room;
    CLayer* l = CLayerManager::AddLayer(&room, 0, false, "la_seq");
    auto* e = CLayerManager::GetNewSequenceElement();
    CLayerManager::AddNewElement(&room, l, e, false);
    CLayerManager::BuildElementRuntimeData(&room, l, e);
    EXPECT_FALSE(e->m_bRuntimeDataInitialised);
    EXPECT_NE(g_output.find("Couldn't create new sequence instance for layer element\n"), std::string::npos);

    // With the sequence module's instance, the room lists the element.
    LayerRuntimeHooks hooks;
    hooks.makeSequenceInstance = [](CLayerSequenceElement*) { return 12; };
    // A lambda without captures can still write to a static local, which is how the freed id gets
    // out of the hook.
    static int freed = -1;
    hooks.freeSequenceInstance = [](int id) { freed = id; };
    SetLayerRuntimeHooks(hooks);
    // The failed attempt left the element unbuilt, so the same call can simply be made again.
    CLayerManager::BuildElementRuntimeData(&room, l, e);
    EXPECT_TRUE(e->m_bRuntimeDataInitialised);
    EXPECT_EQ(e->m_instanceIndex, 12);
    ASSERT_EQ(room.m_seqInstances.size(), 1u);
    // The room lists the element's id, not the sequence instance's 12.
    EXPECT_EQ(room.m_seqInstances[0], e->m_id);
    CLayerManager::CleanElementRuntimeData(&room, e);
    EXPECT_EQ(freed, 12);
    EXPECT_TRUE(room.m_seqInstances.empty());
    SetLayerRuntimeHooks(installed);
}

}  // namespace

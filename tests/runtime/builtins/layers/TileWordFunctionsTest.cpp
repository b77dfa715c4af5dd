// Tile words taken apart and built by the tile built-ins, the global mask,
// and draw_tile's refusals.
#include <gtest/gtest.h>

#include <cstdint>

#include "runtime/builtins/layers/LayerFunctions.h"
#include "runtime/builtins/layers/TilemapFunctions.h"
#include "runtime/core/code/FunctionTable.h"
#include "runtime/layers/Layer.h"
#include "tests/runtime/world/WorldFixture.h"
#include "tests/support/builtins/AssetCall.h"
#include "tests/support/builtins/BuiltinCall.h"

namespace {

using builtincall::Number;

// Registered as scripts reach them, so errors are raised as in running code.
using TileWordsByName = builtincall::WithFamilies<WorldTest, InitLayerFunctions>;

TEST(TileWords, SettersBuildTheWordAsASignedNumber) {
    struct Case {
        BuiltinFn fn;
        double word, arg;
        double want;
    };
    const Case cases[] = {
        {F_TileSetIndex, double(0x30000005), 7, double(0x30000007)},
        // The index is not masked: bit 19 lands in the upper bits.
        {F_TileSetIndex, 0, double(0x80000), double(0x80000)},
        {F_TileSetFlip, double(0x20000001), 0.5, 1},
        {F_TileSetFlip, 1, 0.51, double(0x20000001)},
        {F_TileSetMirror, 1, 1, double(0x10000001)},
        {F_TileSetRotate, double(0x40000001), 0, 1},
        // Bit 31 set: negative, whatever sign came in.
        {F_TileSetRotate, 4294967295.0, 0, double(int32_t(0xBFFFFFFFu))},
    };
    for (const Case& c : cases) EXPECT_EQ(Number(c.fn, {Num(c.word), Num(c.arg)}), c.want) << c.word << " " << c.arg;
    EXPECT_EQ(Number(F_TileSetEmpty, {Num(double(0x80000005u))}), double(INT32_MIN));
    EXPECT_EQ(Number(F_TileSetEmpty, {Num(-2147483643.0)}), double(INT32_MIN));  // the same bits, signed
}

TEST(TileWords, GettersReadTheirBits) {
    const double word = double(0x70080003u);  // rotate, flip, mirror, bit 19, index 3
    EXPECT_EQ(Number(F_TilemapTileGetIndex, {Num(word)}), 3);
    EXPECT_EQ(Number(F_TilemapTileGetIndex, {Num(double(0x80000))}), 0);
    EXPECT_EQ(Number(F_TilemapTileGetEmpty, {Num(double(0x80000))}), 1);
    EXPECT_EQ(Number(F_TilemapTileGetEmpty, {Num(word)}), 0);
    for (BuiltinFn f : {F_TilemapTileGetFlip, F_TilemapTileGetMirror, F_TilemapTileGetRotate}) {
        EXPECT_EQ(Number(f, {Num(word)}), 1);
        EXPECT_EQ(Number(f, {Num(3)}), 0);
    }
}

TEST_F(TileWordsByName, AWrongCountIsAnError) {
    EXPECT_EQ(assetcall::ErrorOf("tile_set_flip", {Num(1)}), "tile_set_flip() - wrong number of arguments");
    EXPECT_EQ(assetcall::ErrorOf("tile_get_index", {}), "tile_get_index() - wrong number of arguments");
    // A word through tile_set_empty and back into tile_get_rotate keeps its bits.
    RValue w = assetcall::Call("tile_set_empty", {Num(double(0xC0000009u))});
    EXPECT_EQ(assetcall::Number("tile_get_rotate", {w}), 1);
}

TEST(TileWords, TheGlobalMaskIsKeptUnsigned) {
    const uint32_t saved = CLayerManager::m_TiledataMask;
    EXPECT_EQ(Number(F_TilemapSetGlobalMask, {Num(-1)}), -1);
    EXPECT_EQ(Number(F_TilemapGetGlobalMask, {}), 4294967295.0);
    Number(F_TilemapSetGlobalMask, {Num(double(0x7FFFF0))});
    EXPECT_EQ(CLayerManager::m_TiledataMask, 0x7FFFF0u);
    CLayerManager::m_TiledataMask = saved;
}

TEST(TileWords, DrawTileRefusesAMissingTileset) {
    builtincall::Console().clear();
    const ConsoleOutputFunc saved = g_pOutputFunc;
    g_pOutputFunc = builtincall::CollectConsole;
    EXPECT_EQ(Number(F_DrawTile, {Num(4000), Num(1), Num(0), Num(0), Num(0)}), -1);
    g_pOutputFunc = saved;
    EXPECT_NE(builtincall::Console().find("draw_tile() - couldn't find specified tilemap\n"), std::string::npos);
}

}  // namespace

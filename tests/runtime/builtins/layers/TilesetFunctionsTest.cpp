// The tileset built-ins: names of present and missing tilesets, and the info
// struct with its layout and the animated tiles' frames.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/builtins/layers/TilesetFunctions.h"
#include "runtime/core/code/VariableAccess.h"
#include "runtime/core/code/VariableRegistry.h"
#include "runtime/layers/Tileset.h"
#include "tests/support/TilesetChunk.h"
#include "tests/support/builtins/BuiltinCall.h"

namespace {

using builtincall::Call;
using builtincall::ErrorOf;
using builtincall::TextOf;

using builtincall::Member;

// Exercises the tileset built-ins against one loaded tileset whose layout and frame table are
// overwritten with known values. The fixture loads it before each test and finalizes it
// afterwards, so tests share the setup but not its state. Each test calls a built-in on an index
// and checks the returned value, using the two helpers here to turn struct members into plain
// numbers and release them. Indices outside the loaded range are checked too, and the built-ins
// answer them differently: a placeholder name, an undefined value or an error.
double NumberMember(const RValue& s, const char* key) {
    RValue v = Member(s, key);
    // A member that is absent or not a number becomes -12345, which no expected value uses, so it
    // shows up as a mismatch.
    const double d = KIND_OF(&v) == KIND_NUMBER ? v.val : -12345.0;
    FREE_RValue(&v);
    return d;
}

// The numbers of an array member, or {-1} when it is absent or no array.
std::vector<double> Numbers(const RValue& s, const char* key) {
    RValue a = Member(s, key);
    std::vector<double> out;
    if (KIND_OF(&a) != KIND_ARRAY || !a.pRefArray) {
        FREE_RValue(&a);
        return {-1};
    }
    // The values are copied out before the array is released, and each item is read as a number
    // without checking its kind.
    for (int32_t i = 0; i < a.pRefArray->m_length; ++i) out.push_back(a.pRefArray->m_items[i].val);
    FREE_RValue(&a);
    return out;
}

class TilesetBuiltins : public builtincall::BuiltinCallTest {
protected:
    void SetUp() override {
        BuiltinCallTest::SetUp();
        m_chunk = OneTilesetChunk();
        Tileset_Init();
        Tileset_Load(m_chunk.data() + 8, uint32_t(m_chunk.size() - 8), m_chunk.data());
        // The fields can only be set after the load, which creates the entry for index 0.
        CTileset* ts = Tileset_Data(0);
        ts->m_width = 64;
        ts->m_height = 32;
        ts->m_texture = 9;
        ts->tile_width = ts->tile_height = 16;
        ts->tile_horizontal_separator = 1;
        ts->tile_vertical_separator = 2;
        ts->tile_border_x = 3;
        ts->tile_border_y = 4;
        ts->tile_columns = 4;
        ts->tile_count = 6;
        ts->frame_count = 4;
        // Reported as 100 in frame_length_ms, so the built-in divides by 1000.
        ts->frame_length = 100000;
        ts->sprite_index = 7;
        // One row of frame_count entries per tile: frame f of tile t is at t * 4 + f, so tile 5
        // starts at entry 20. Changing tile_count or frame_count means reshaping this table.
        m_frames = {
            0, 0, 0, 0,  // tile 0: nothing
            1, 1, 1, 1,  // only itself: not animated
            2, 5, 0, 3,  // animated until the first 0
            3, 3, 7, 0,  // differs after its own index
            4, 4, 0, 5,  // reaches 0 before differing
            1, 2, 3, 4,  // all four frames
        };
        // The tileset only points into the vector, so m_frames must not be resized while the
        // tileset is in use.
        ts->frames = m_frames.data();
    }
    void TearDown() override {
        // Runs while m_frames and m_chunk still exist, since members are destroyed only after
        // TearDown.
        FINALIZE_Tileset();
        BuiltinCallTest::TearDown();
    }
    std::vector<uint8_t> m_chunk;
    std::vector<uint32_t> m_frames;
};

TEST_F(TilesetBuiltins, NamesOfPresentAndMissingTilesets) {
    EXPECT_EQ(TextOf(F_TilesetGetName, {Num(0)}), "ts");
    // Below the range, just past the only tileset, and far beyond it.
    for (double index : {-1.0, 1.0, 5000.0}) EXPECT_EQ(TextOf(F_TilesetGetName, {Num(index)}), "<undefined>");
    RValue none = Call(F_TilesetGetInfo, {Num(1)});
    EXPECT_EQ(KIND_OF(&none), uint32_t(KIND_UNDEFINED));
}

TEST_F(TilesetBuiltins, InfoDescribesTheLayout) {
    RValue info = Keep(Call(F_TilesetGetInfo, {Num(0)}));
    ASSERT_EQ(KIND_OF(&info), uint32_t(KIND_STRUCT));
    const std::vector<std::pair<const char*, double>> expected = {
        {"width", 64},
        {"height", 32},
        {"texture", 9},
        {"tile_width", 16},
        {"tile_height", 16},
        {"tile_horizontal_separator", 1},
        {"tile_vertical_separator", 2},
        {"tile_border_x", 3},
        {"tile_border_y", 4},
        {"tile_columns", 4},
        {"tile_count", 6},
        {"frame_count", 4},
        {"frame_length_ms", 100},
        {"sprite_index", 7},
    };
    for (const auto& [key, value] : expected) EXPECT_EQ(NumberMember(info, key), value) << key;
}

TEST_F(TilesetBuiltins, OnlyAnimatedTilesHaveFrames) {
    RValue info = Keep(Call(F_TilesetGetInfo, {Num(0)}));
    RValue frames = Member(info, "frames");
    ASSERT_EQ(KIND_OF(&frames), uint32_t(KIND_STRUCT));
    EXPECT_EQ(Numbers(frames, "0"), std::vector<double>{-1});
    EXPECT_EQ(Numbers(frames, "1"), std::vector<double>{-1});
    // The list stops at the first 0, so the 3 behind it is dropped.
    EXPECT_EQ(Numbers(frames, "2"), (std::vector<double>{2, 5}));
    EXPECT_EQ(Numbers(frames, "3"), (std::vector<double>{3, 3, 7}));
    EXPECT_EQ(Numbers(frames, "4"), std::vector<double>{-1});
    // With no 0 in the row, the list ends at frame_count.
    EXPECT_EQ(Numbers(frames, "5"), (std::vector<double>{1, 2, 3, 4}));
    FREE_RValue(&frames);
}

// The data file's tileset draws from its page entry; one made at run time
// has only a texture id of its own.
TEST_F(TilesetBuiltins, TextureIsThePageEntryOrTheTilesOwnTexture) {
    CTileset* ts = Tileset_Data(0);
    RValue own = Call(F_TilesetGetTexture, {Num(0)});
    ASSERT_EQ(KIND_OF(&own), uint32_t(KIND_PTR));
    // The texture id itself travels as the pointer's value, so it is compared as an integer and
    // must not be dereferenced.
    EXPECT_EQ(reinterpret_cast<intptr_t>(own.ptr), 9);
    TilesetPageEntry entry{};
    TilesetPageEntry* kept = ts->m_pTPE;
    ts->m_pTPE = &entry;
    RValue fromEntry = Call(F_TilesetGetTexture, {Num(0)});
    // Put back before any check, because entry lives on this test's stack and the tileset is
    // finalized after it is gone.
    ts->m_pTPE = kept;
    EXPECT_EQ(fromEntry.ptr, static_cast<void*>(&entry));
    for (double index : {-1.0, 1.0})
        EXPECT_EQ(ErrorOf(F_TilesetGetTexture, {Num(index)}), "Trying to get texture from non-existing tileset.");
}

}  // namespace

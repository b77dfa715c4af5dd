// The anti-aliasing switches of SWF and vector sprites and the shape cache's
// settings as scripts see them: clamped levels, the kinds of the results,
// and the registration of all fifteen names in the graphics table.
#include <string>

#include "runtime/builtins/drawing/GraphicFunctions.h"
#include "runtime/builtins/sprites/VectorSpriteFunctions.h"
#include "runtime/sprites/VectorCache.h"
#include "runtime/sprites/VectorShapes.h"
#include "tests/support/builtins/BuiltinCall.h"

namespace {

using namespace builtincall;

// The builtins under test write to file-level globals that outlive a test, so the fixture resets
// the vector shape state on both sides of each test. The tests go through Call and Number, then
// compare the result with the globals or with the matching getter.
class VectorSpriteFunctions : public BuiltinCallTest {
protected:
    void SetUp() override {
        BuiltinCallTest::SetUp();
        // The reset comes after the base setup, and the cache test depends on it: it reads the
        // default limit before setting one.
        VectorShapes_ResetForTest();
    }
    void TearDown() override {
        VectorShapes_ResetForTest();
        BuiltinCallTest::TearDown();
    }
};

TEST_F(VectorSpriteFunctions, AntiAliasingLevelsAreClampedToOne) {
    // Setter, getter and the global behind them travel together, so a row shows both that the
    // write reached the variable and that the read came from it.
    struct Case {
        BuiltinFn set, get;
        const float* level;
    };
    for (const Case& c : {Case{F_DrawSetSWFAAlevel, F_DrawGetSWFAAlevel, &g_SWF_AA_extrascale},
                          Case{F_DrawSetSVGAAlevel, F_DrawGetSVGAAlevel, &g_SVG_AA_extrascale}}) {
        // 2.0 lies above the range and becomes 1.0, -1.0 lies below it and becomes 0.0, and 0.25
        // passes through unchanged.
        for (const auto& [in, want] : {std::pair{2.0, 1.0}, std::pair{-1.0, 0.0}, std::pair{0.25, 0.25}}) {
            RValue r = Call(c.set, {Num(in)});
            EXPECT_EQ(KIND_OF(&r), KIND_UNDEFINED) << "setters leave the result alone";
            EXPECT_FLOAT_EQ(*c.level, float(want)) << in;
            // The level is stored as a float but read back as a double. Exact comparison works
            // because 0, 0.25 and 1 have exact float forms.
            EXPECT_DOUBLE_EQ(Number(c.get, {}), want) << in;
        }
    }
    // The two switches get opposite values, so a builtin that wrote the other one's flag would
    // fail here.
    Call(F_DrawEnableSWFAA, {Bool(true)});
    Call(F_DrawEnableSVGAA, {Num(0)});
    EXPECT_TRUE(g_SWF_AA);
    EXPECT_FALSE(g_SVG_AA);
}

TEST_F(VectorSpriteFunctions, CacheSettingsAndReadings) {
    RValue limit = Call(F_VectorSpriteGetCacheLimit, {});
    EXPECT_EQ(KIND_OF(&limit), KIND_INT32);
    EXPECT_EQ(limit.v32, 33554432);
    // The age is 64-bit and negative when there is no entry, so a caller has to test for -1 before
    // using it as an age.
    RValue age = Call(F_VectorSpriteCacheGetOldestEntryAge, {});
    EXPECT_EQ(KIND_OF(&age), KIND_INT64);
    EXPECT_EQ(age.v64, -1) << "an empty cache";

    // The fraction is cut off, not rounded: 4096.7 gives 4096, where rounding would give 4097.
    Call(F_VectorSpriteCacheLimit, {Num(4096.7)});
    EXPECT_EQ(g_VectorShapeLRUSizeLimit, 4096);
    Call(F_VectorSpriteCacheLimit, {Num(-5)});
    EXPECT_EQ(g_VectorShapeLRUSizeLimit, 0) << "caching off";

    // The fraction is clamped at 1, so 3 reads back as 1.0.
    Call(F_VectorSpriteCachePruneFraction, {Num(3)});
    EXPECT_DOUBLE_EQ(Number(F_VectorSpriteCacheGetPruneFraction, {}), 1.0);
    Call(F_VectorSpriteCachePruneAge, {Num(90)});
    RValue pruneAge = Call(F_VectorSpriteCacheGetPruneAge, {});
    EXPECT_EQ(KIND_OF(&pruneAge), KIND_INT32);
    EXPECT_EQ(pruneAge.v32, 90);
    RValue used = Call(F_VectorSpriteCacheGetUsed, {});
    RValue maxUsed = Call(F_VectorSpriteCacheGetMaxUsed, {});
    EXPECT_EQ(used.v32, 0);
    EXPECT_EQ(maxUsed.v32, 0);
}

TEST_F(VectorSpriteFunctions, AllFifteenSitInTheGraphicsTable) {
    const std::pair<const char*, int> names[] = {
        {"draw_enable_swf_aa", 1},
        {"draw_set_swf_aa_level", 1},
        {"draw_get_swf_aa_level", 0},
        {"draw_enable_svg_aa", 1},
        {"draw_set_svg_aa_level", 1},
        {"draw_get_svg_aa_level", 0},
        {"vector_sprite_cache_limit", 1},
        {"vector_sprite_cache_prune_fraction", 1},
        {"vector_sprite_cache_prune_age", 1},
        {"vector_sprite_cache_get_limit", 0},
        {"vector_sprite_cache_get_prune_fraction", 0},
        {"vector_sprite_cache_get_prune_age", 0},
        {"vector_sprite_cache_get_used", 0},
        {"vector_sprite_cache_get_max_used", 0},
        {"vector_sprite_cache_get_oldest_entry_age", 0},
    };
    const auto rows = GraphicFunctionRows();
    // Starting at 0 means the first name has to sit at row 1 or later. After that the rows must
    // strictly ascend, though other rows may stand between them.
    size_t last = 0;
    for (const auto& [name, argc] : names) {
        // The table size stands for "not found", since no valid row has that index.
        size_t found = rows.size();
        for (size_t i = 0; i < rows.size(); ++i)
            if (std::string(rows[i].name) == name) found = i;
        // This has to be an ASSERT, because a missing name would make the next line index past the
        // table.
        ASSERT_LT(found, rows.size()) << name;
        EXPECT_EQ(rows[found].argc, argc) << name;
        EXPECT_GT(found, last) << name << " keeps the block's order";
        last = found;
    }
}

}  // namespace

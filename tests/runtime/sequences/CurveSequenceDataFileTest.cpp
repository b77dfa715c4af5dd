// Curves, sequences and effect definitions in a whole data file: their
// chunks reach their loaders through the module table during the data
// file's pass, and what they hold is the game's own.
#include <gtest/gtest.h>

#include <vector>

#include "runtime/core/code/FunctionTable.h"
#include "runtime/core/support/Console.h"
#include "runtime/data/GameHeader.h"
#include "runtime/effects/Effects.h"
#include "runtime/run/startup/GameData.h"
#include "runtime/run/startup/Language.h"
#include "runtime/run/startup/Options.h"
#include "runtime/sequences/AnimCurve.h"
#include "runtime/sequences/SequenceManager.h"
#include "runtime/sprites/Sprite.h"
#include "tools/gamedata/CurveSequenceEffectChunks.h"
#include "tools/gamedata/GameDataWriter.h"
#include "tools/gamedata/Gen8.h"

using namespace gamedata;

namespace {

// Writes a small game data file in memory, loads it, and reads back the tables its loaders filled.
// The file holds a header, an absent curve entry, one real curve, one sequence and one effect
// definition. Those tables are global, so the teardown empties each manager, the game data, the
// functions, the languages and the options after the test. Default output is held back for as long
// as the fixture is set up.
class CurveSequenceDataFile : public ::testing::Test {
protected:
    void SetUp() override { g_fInhibitDefaultOutput = true; }
    void TearDown() override {
        FINALIZE_AnimCurves();
        FINALIZE_Sequence_Main();
        FINALIZE_Effects();
        GameData_Reset();
        FINALIZE_Code_Function();
        CLangMan::Clear();
        Option_Quit();
        g_fInhibitDefaultOutput = false;
    }
};

TEST_F(CurveSequenceDataFile, TheChunksFillTheCurveSequenceAndEffectTables) {
    GameDataWriter w;
    Gen8Header h;
    h.version = 17;
    h.gameName = "Curves";
    WriteGen8(w, h);
    CurveRecord empty;
    empty.present = false;
    CurveRecord ease;
    ease.name = "crv_ease";
    CurveChannelRecord x;
    x.name = "x";
    x.type = 2;
    x.iterations = 1;
    // Both ends have the value 0 and the two 4s are the handles' heights. At the middle a cubic
    // Bezier gives 0.375 * 4 + 0.375 * 4 = 3, the value checked after loading.
    x.points = {{0, 0, 0, 0, 0, 4}, {1, 0, 0, 4, 0, 0}};
    ease.channels = {x};
    // The absent record still takes an index, so the ease curve loads as id 1 and id 0 stays
    // without a curve.
    writeAnimCurveChunk(w, {empty, ease});
    SequenceRecord seq;
    seq.name = "seq_intro";
    seq.length = 90;
    seq.loopmode = 1;
    writeSequenceChunk(w, {seq});
    writeEffectChunk(w, {{"_filter_glow", R"({"name": "_filter_glow", "type": "filter", "parameters": []})"}});
    w.stringChunk();
    std::vector<uint8_t> file = w.finish();
    const uint32_t length = uint32_t(file.size());
    // The order matters: the data is loaded only if GetResolution has accepted the same bytes
    // first.
    ASSERT_TRUE(GetResolution(file.data(), length) && LoadGameData(file.data(), length));

    EXPECT_FALSE(AnimCurve_Exists(0));
    ASSERT_TRUE(AnimCurve_Exists(1));
    CAnimCurve* curve = g_AnimCurveManager.GetCurveFromID(1);
    EXPECT_STREQ(AnimCurve_Name(1), "crv_ease");
    EXPECT_TRUE(curve->fromGameData);
    ASSERT_EQ(curve->channels.size(), 1u);
    // The arch of the two handles: 3 at its middle.
    EXPECT_NEAR(curve->channels[0]->Evaluate(0.5f), 3, 1e-5);

    const CSequence* s = g_SequenceManager.GetSequenceFromName("seq_intro");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->m_id, 0);
    EXPECT_FLOAT_EQ(s->m_length, 90);
    EXPECT_EQ(s->m_loopmode, 1);
    EXPECT_TRUE(g_SequenceManager.IsFromGameData(s));

    EXPECT_EQ(g_EffectsManager.GetEffectInfo("_filter_glow")->kind, FX_KIND_FILTER);
    EXPECT_EQ(g_EffectsManager.m_definitions.size(), 1u);
}

}  // namespace

// The game data file: both passes, the chunk table, the header, textures and damage.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "runtime/core/support/TimingSource.h"
#include "runtime/data/TagManager.h"
#include "runtime/graphics/Shader.h"
#include "runtime/graphics/Texture.h"
#include "runtime/run/startup/CommandLine.h"
#include "runtime/run/startup/GameData.h"
#include "runtime/run/startup/Script.h"
#include "runtime/run/startup/Startup.h"
#include "runtime/world/RoomList.h"
#include "tests/runtime/run/RunFixture.h"
#include "tools/fuzz/gamedata/FuzzGameData.h"
#include "tools/gamedata/GameDataFile.h"
#include "tools/gamedata/GameDataWriter.h"
#include "tools/gamedata/Gen8.h"
#include "tools/gamedata/Sample.h"
#include "tools/gamedata/ShaderChunk.h"
#include "tools/gamedata/StartupChunks.h"
#include "tools/gamedata/TagChunk.h"

using namespace gamedata;

namespace {

using GameData = RunTest;

std::vector<uint8_t> WithHeader(uint8_t version, void (*more)(GameDataWriter&) = nullptr) {
    GameDataWriter w;
    Gen8Header h;
    h.version = version;
    h.gameName = "Fixture";
    h.roomOrder = {4, 2};
    h.windowWidth = 640;
    h.windowHeight = 480;
    h.flags = 1;
    WriteGen8(w, h);
    if (more) more(w);
    w.stringChunk();
    return w.finish();
}

TEST_F(GameData, TinyFileHasNoChunksAndStillBinds) {
    TestApp_Set({{"a"}, {}, {}, 1, 1});
    EXPECT_TRUE(LoadBoth({'F', 'O', 'R', 'M', 0, 0, 0, 0}));
    EXPECT_EQ(g_pZVHeader, nullptr);
    EXPECT_EQ(TestApp_Var(0).slot, 100000);  // binding ran
}

TEST_F(GameData, UnknownChunkIsReportedAndTheLoadFails) {
    GameDataWriter w;
    w.beginChunk("ABCD");
    w.u32(1);
    w.endChunk();
    w.beginChunk("FEAT");
    w.u32(0);
    w.endChunk();
    EXPECT_FALSE(LoadBoth(w.finish()));
    EXPECT_NE(Output().find("unknown Chunk ABCD:1145258561\n"), std::string::npos);
    EXPECT_NE(Output().find("Process Chunk: FEAT"), std::string::npos);  // the pass went on
}

// The nine-slice chunk is passed over with a debug line; a chunk of another
// subsystem reaches that subsystem's loader through the module table.
TEST_F(GameData, NineSliceChunksAreSkippedAndOtherSubsystemsChunksReachTheirLoaders) {
    GameDataWriter w;
    w.beginChunk("NINE");
    w.u32(0);
    w.endChunk();
    w.beginChunk("AGRP");
    w.u32(0);
    w.endChunk();
    EXPECT_TRUE(LoadBoth(w.finish()));
    EXPECT_NE(Output().find("Nine-slice resource type not handled yet\n"), std::string::npos);
    EXPECT_EQ(Output().find("Skipping chunk"), std::string::npos);
}

// The full pass hands the script chunk to the script table: names and code
// indices through offsets from the start of the file, and an empty slot.
TEST_F(GameData, ScriptChunkFillsTheScriptTable) {
    GameDataWriter w;
    const Label record = w.newLabel();
    w.beginChunk("SCPT");
    w.u32(2);
    w.offset(record);
    w.u32(0);
    w.place(record);
    w.stringOffset("scr_plan_week");
    w.u32(7);
    w.endChunk();
    w.stringChunk();
    ASSERT_TRUE(LoadBoth(w.finish()));
    EXPECT_EQ(Output().find("Skipping chunk SCPT"), std::string::npos);
    ASSERT_EQ(Script_Main_number, 2);
    ASSERT_NE(Script_Data(0), nullptr);
    EXPECT_STREQ(Script_Data(0)->m_pName, "scr_plan_week");
    EXPECT_EQ(Script_Data(0)->m_codeIndex, 7);
    EXPECT_EQ(Script_Data(1), nullptr);
    EXPECT_EQ(Script_Find("scr_plan_week"), 0);
    Script_Free();
}

// A script record or name outside the file fails the load with the file's error.
// The full pass hands "TAGS" to the tag store through the module table.
TEST_F(GameData, TagChunkReachesTheTagStore) {
    GameDataWriter w;
    TagChunk tags;
    tags.assets = {{1, 4, {"heading", "red"}}};
    writeTagChunk(w, tags);
    w.stringChunk();
    ASSERT_TRUE(LoadBoth(w.finish()));
    EXPECT_EQ(Output().find("Skipping chunk TAGS"), std::string::npos);
    const STagList* list = CTagManager::GetTags(4, 1);
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->count, 2);
    EXPECT_STREQ(list->tags[1], "red");
    FINALIZE_TagManager();
}

// The shader records name text inside the file: forgetting the file forgets
// them too, or the next game's look-ups would read the freed file.
TEST_F(GameData, ForgettingTheFileForgetsItsShaders) {
    GameDataWriter w;
    WriteShdr(w, SdfShaderRecords());
    w.stringChunk();
    ASSERT_TRUE(LoadBoth(w.finish())) << Output();
    ASSERT_EQ(g_ShaderTotal, 3);
    EXPECT_GE(Shader_Find("__zv_sdf_shader"), 0);
    GameData_Reset();
    EXPECT_EQ(g_ShaderTotal, 0);
    EXPECT_LT(Shader_Find("__zv_sdf_shader"), 0);
}

TEST_F(GameData, DamagedScriptChunkFailsTheLoad) {
    struct Case {
        const char* what;
        uint32_t record;      // 0: a record at the end of the chunk
        uint32_t nameOffset;  // 0: the record's name is a real string
        const char* message;
    };
    const Case cases[] = {
        {"record past the end", 0xFFFFFF00u, 0, "script record at offset"},
        {"name past the end", 0, 0xFFFFFF00u, "script name at offset"},
    };
    for (const Case& c : cases) {
        GameDataWriter w;
        const Label record = w.newLabel();
        w.beginChunk("SCPT");
        w.u32(1);
        if (c.record)
            w.u32(c.record);
        else
            w.offset(record);
        w.place(record);
        if (c.nameOffset)
            w.u32(c.nameOffset);
        else
            w.stringOffset("scr_damaged");
        w.u32(0);
        w.endChunk();
        w.stringChunk();
        EXPECT_FALSE(LoadBoth(w.finish())) << c.what;
        EXPECT_NE(Output().find(c.message), std::string::npos) << c.what;
        Script_Free();
    }
}

TEST_F(GameData, ZeroLengthHeaderIsSkipped) {
    GameDataWriter w;
    w.beginChunk("GEN8");
    w.endChunk();
    EXPECT_TRUE(LoadBoth(w.finish()));
    EXPECT_EQ(g_pZVHeader, nullptr);
}

TEST_F(GameData, HeaderFieldsByVersion) {
    ASSERT_TRUE(LoadBoth(WithHeader(13)));
    EXPECT_EQ(g_wadVersion, 13);
    ASSERT_EQ(g_RoomOrderCount, 2u);
    // The room order of a version 13 header starts at word 31 (no debugger port).
    EXPECT_EQ(reinterpret_cast<const uint8_t*>(g_pRoomOrder) - g_pZVHeader, 4 * 32);
    EXPECT_EQ(g_pRoomOrder[0], 4u);
    EXPECT_EQ(g_pRoomOrder[1], 2u);
    EXPECT_EQ(g_DebuggerServerPort, 6502u);
    EXPECT_STREQ(g_pGameProjectName, "Fixture");
    EXPECT_EQ(g_InitialScreenSizeX, 640);
    EXPECT_EQ(g_InitialScreenFlags & 1u, 1u);
}

TEST_F(GameData, TheHeaderLogsItsBuildTimeAsAnIsoDate) {
    GameDataWriter w;
    Gen8Header h;
    h.version = 17;
    h.buildTime = 1614834367;  // 2021-03-04 05:06:07 UTC
    WriteGen8(w, h);
    w.stringChunk();
    ASSERT_TRUE(LoadBoth(w.finish()));
    EXPECT_NE(Output().find("written - 2021-03-04 05:06:07 UTC\n"), std::string::npos) << Output();
    const size_t now = Output().find("now     - ");
    ASSERT_NE(now, std::string::npos) << Output();
    EXPECT_EQ(Output().compare(now + 10 + 19, 5, " UTC\n"), 0) << Output().substr(now, 40);
    const size_t diff = Output().find("diff    - ");
    ASSERT_NE(diff, std::string::npos) << Output();
    const std::string span = Output().substr(diff + 10, Output().find('\n', diff) - diff - 10);
    EXPECT_NE(span.find("d "), std::string::npos) << span;
    EXPECT_EQ(span.size() - span.find("d "), 10u) << span;  // "d HH:MM:SS"
}

TEST_F(GameData, TheContainerCheckRefusesFilesThatAreNoGame) {
    const std::vector<uint8_t> good = WithHeader(17);
    std::string reason;
    EXPECT_TRUE(GameData_CheckContainer(good.data(), uint32_t(good.size()), &reason)) << reason;
    auto with = [&good](size_t at, uint32_t word) {
        std::vector<uint8_t> f = good;
        std::memcpy(f.data() + at, &word, 4);
        return f;
    };
    std::vector<uint8_t> emptyHeader;
    {
        GameDataWriter w;
        w.beginChunk("GEN8");
        w.endChunk();
        w.stringChunk();
        emptyHeader = w.finish();
    }
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        const char* reason;
    };
    const Case cases[] = {
        {"empty", {}, "the file is empty"},
        {"four bytes", {'F', 'O', 'R', 'M'}, "it is not a game data file"},
        {"another format", {'P', 'K', 3, 4, 0, 0, 0, 0, 0, 0, 0, 0}, "it is not a game data file"},
        {"size too large", with(4, uint32_t(good.size())), "its FORM header gives"},
        {"size too small", with(4, uint32_t(good.size() - 12)), "its FORM header gives"},
        {"chunk past the end", with(12, uint32_t(good.size())), "runs past the end of the file"},
        {"no chunks", {'F', 'O', 'R', 'M', 0, 0, 0, 0}, "it has no GEN8 chunk"},
        {"empty header chunk", emptyHeader, "it has no GEN8 chunk"},
    };
    for (const Case& c : cases) {
        reason.clear();
        EXPECT_FALSE(GameData_CheckContainer(c.bytes.data(), uint32_t(c.bytes.size()), &reason)) << c.what;
        EXPECT_NE(reason.find(c.reason), std::string::npos) << c.what << ": " << reason;
    }
}

TEST_F(GameData, InAWindowClearsFullScreenAndVersion14SetsTheGameSpeed) {
    g_fInAWindow = true;
    ASSERT_TRUE(LoadBoth(WithHeader(17)));
    EXPECT_EQ(g_InitialScreenFlags & 1u, 0u);
    EXPECT_FLOAT_EQ(g_WadGameSpeed, 60.0f);
    EXPECT_DOUBLE_EQ(g_GameTimer.GetFrameRate(), 60.0);
}

TEST_F(GameData, TexturesGetIdsInListOrderAndBadPageEntriesStay) {
    auto file = WithHeader(17, [](GameDataWriter& w) {
        TexturePageEntry good;
        good.texture = 1;
        TexturePageEntry bad;
        bad.texture = 2;  // texture 2 of 2 does not exist
        WriteTpag(w, {good, bad});
        TextureRecord a, b;
        a.width = 64;
        a.height = 32;
        a.data = {1, 2, 3, 4};
        b.width = 128;
        b.height = 128;
        b.mipCount = 3;
        WriteTxtr(w, {a, b});
    });
    GR_Texture_Create(nullptr, 0, false, false);  // an existing texture shifts the ids
    ASSERT_TRUE(LoadBoth(file));
    ASSERT_EQ(g_NumZVTextures, 2);
    EXPECT_EQ(g_ZVTextures[0], 1);
    EXPECT_EQ(g_ZVTextures[1], 2);
    EXPECT_EQ(GR_Texture_Get_NoLoad(1)->width, 64);
    EXPECT_FLOAT_EQ(GR_Texture_Get_NoLoad(1)->texelH, 1.0f / 32);
    EXPECT_EQ(GR_Texture_Get_NoLoad(2)->mipCount, 3);
    EXPECT_NE(Output().find("what!!!!\n"), std::string::npos);
    // The page entries are rewritten in place: entry 0 now names runtime id 2, entry 1 keeps 2.
    const auto chunks = WalkChunks(m_file);
    for (const auto& c : chunks.chunks) {
        if (c.tag != "TPAG") continue;
        const uint32_t e0 = ReadU32(&m_file[c.offset + 4]), e1 = ReadU32(&m_file[c.offset + 8]);
        int16_t t0, t1;
        std::memcpy(&t0, &m_file[e0 + 20], 2);
        std::memcpy(&t1, &m_file[e1 + 20], 2);
        EXPECT_EQ(t0, 2);
        EXPECT_EQ(t1, 2);
    }
}

TEST_F(GameData, FeatureFlagsAndScriptLists) {
    EXPECT_FALSE(IsFeatureEnabled("x"));
    auto file = WithHeader(17, [](GameDataWriter& w) {
        WriteFeat(w, {"alpha", "beta"});
        WriteScriptList(w, "GLOB", {3, 5});
    });
    ASSERT_TRUE(LoadBoth(file));
    EXPECT_TRUE(IsFeatureEnabled("beta"));
    EXPECT_FALSE(IsFeatureEnabled("bet"));
    ASSERT_EQ(g_numGlobalScripts, 2);
    EXPECT_EQ(g_pGlobalScripts[1], 5);
}

// Damage of every kind stops the load with a message naming the chunk; no crash.
TEST_F(GameData, DamagedFilesStopWithAMessageNamingTheChunk) {
    struct Case {
        const char* what;
        std::vector<uint8_t> (*make)();
        const char* chunk;
    };
    const Case cases[] = {
        {"chunk length past the end",
         [] {
             auto f = WithHeader(17);
             f[12] = 0xFF;  // GEN8's length
             f[13] = 0xFF;
             return f;
         },
         "GEN8"},
        // A second header would register every built-in again.
        {"header chunk twice",
         [] {
             return WithHeader(17, [](GameDataWriter& w) {
                 Gen8Header h;
                 h.version = 17;
                 WriteGen8(w, h);
             });
         },
         "GEN8"},
        {"feature name offset outside the file",
         [] {
             GameDataWriter w;
             w.beginChunk("FEAT");
             w.u32(1);
             w.u32(0x7FFFFFF0);
             w.endChunk();
             return w.finish();
         },
         "FEAT"},
        {"huge language counts",
         [] {
             GameDataWriter w;
             w.beginChunk("LANG");
             w.u32(0);
             w.u32(0x10000);
             w.u32(0x10000);
             w.endChunk();
             return w.finish();
         },
         "LANG"},
        {"texture list count past the chunk",
         [] {
             GameDataWriter w;
             w.beginChunk("TXTR");
             w.u32(1000);
             w.endChunk();
             return w.finish();
         },
         "TXTR"},
        {"chunk off its boundary",
         [] {
             GameDataWriter::Options o;
             o.padChunks = false;
             GameDataWriter w(o);
             w.beginChunk("FEAT");
             w.u32(0);
             w.u8(1);
             w.endChunk();
             auto f = w.finish();
             f.insert(f.end(), {'G', 'L', 'O', 'B', 0, 0, 0, 0});
             f[4] = static_cast<uint8_t>(f.size() - 8);
             return f;
         },
         "GLOB"},
    };
    for (const Case& c : cases) {
        ClearOutput();
        EXPECT_FALSE(LoadBoth(c.make())) << c.what;
        EXPECT_NE(Output().find(std::string("chunk ") + c.chunk), std::string::npos) << c.what << "\n" << Output();
        GameData_Reset();
    }
}

// Variable uses in the bytecode get the variable's slot; a use outside the code is refused.
TEST_F(GameData, VariableUseChainsStayInsideTheCode) {
    auto make = [](bool outside) {
        GameDataWriter w;
        Gen8Header h;
        h.version = 17;
        WriteGen8(w, h);
        Label first = w.newLabel(), second = w.newLabel(), entry = w.newLabel(), stray = w.newLabel();
        w.beginChunk("CODE");
        w.u32(1);
        w.offset(entry);
        w.place(entry);
        w.stringOffset("ktl_Script_s");
        w.u32(16);
        w.u32(0);
        w.u32(8);
        w.u32(0);
        w.place(first);
        w.u32(0x45000000);  // an instruction word
        w.u32(0xA0000008);  // its operand: top bits kept, next use 8 bytes on
        w.place(second);
        w.u32(0x45000000);
        w.u32(0xA0000000);  // the last use
        w.endChunk();
        w.beginChunk("STAT");
        w.place(stray);
        w.u32(0x12345678);
        w.u32(0x9ABCDEF0);
        w.endChunk();
        w.beginChunk("VARI");
        w.u32(0);
        w.u32(4);
        w.u32(0);
        w.stringOffset("hp");
        w.i32(-1);
        w.i32(0);
        w.u32(outside ? 1 : 2);
        w.offset(outside ? stray : first);
        w.zeros(20);  // room for more records, ended by a name offset of 0
        w.endChunk();
        w.stringChunk();
        return std::make_pair(w.finish(), std::make_pair(w.positionOf(first), w.positionOf(second)));
    };
    auto [file, uses] = make(false);
    ASSERT_TRUE(LoadBoth(file)) << Output();
    EXPECT_EQ(ReadU32(&m_file[uses.first + 4]), 0xA0000000u | 100000u);
    EXPECT_EQ(ReadU32(&m_file[uses.second + 4]), 0xA0000000u | 100000u);

    auto bad = make(true).first;
    ClearOutput();
    EXPECT_FALSE(LoadBoth(bad));
    EXPECT_NE(Output().find("chunk VARI: variable use at offset"), std::string::npos) << Output();
}

TEST_F(GameData, AGlobalCountTheVariableChunkCannotHoldIsRefused) {
    for (uint32_t globals : {2u, 0x7FFFFFFFu, 0xFFFFFFFFu}) {
        GameDataWriter w;
        Gen8Header h;
        h.version = 17;
        WriteGen8(w, h);
        w.beginChunk("VARI");
        w.u32(globals);
        w.u32(4);
        w.u32(0);
        w.stringOffset("hp");
        w.i32(-1);
        w.i32(0);
        w.u32(0);
        w.u32(0);
        w.zeros(20);
        w.endChunk();
        w.stringChunk();
        ClearOutput();
        // Two records' room holds two globals; more is refused, never allocated for.
        EXPECT_EQ(LoadBoth(w.finish()), globals == 2u) << globals;
        if (globals != 2u) {
            EXPECT_NE(Output().find("global variable records runs past the end of the chunk"), std::string::npos)
                << Output();
        }
    }
}

TEST_F(GameData, DebugInformationFile) {
    GameDataWriter w;
    Label record = w.newLabel();
    w.beginChunk("DBGI");
    w.u32(2);  // two code indices
    w.u32(0);
    w.u32(5);  // maps to a record that does not exist
    w.u32(1);  // one record
    w.offset(record);
    w.place(record);
    w.u32(0xC0DE);
    w.endChunk();
    w.beginChunk("INST");
    w.u32(1);
    w.stringOffset("inst_a");
    w.endChunk();
    w.stringChunk();
    auto file = w.finish();
    ASSERT_TRUE(LoadDebugInfo(file.data(), static_cast<uint32_t>(file.size())));
    ASSERT_NE(GetDebugInfo(0), nullptr);
    EXPECT_EQ(ReadU32(GetDebugInfo(0)), 0xC0DEu);
    EXPECT_EQ(GetDebugInfo(1), nullptr);
    EXPECT_EQ(GetDebugInfo(2), nullptr);
    ASSERT_EQ(g_DebugInstNameCount, 1);
    EXPECT_STREQ(g_ppDebugInstNames[0], "inst_a");
    file[4] ^= 1;  // a length word that disagrees with the size: ignored
    EXPECT_FALSE(LoadDebugInfo(file.data(), static_cast<uint32_t>(file.size())));
    EXPECT_EQ(GetDebugInfo(0), nullptr);
}

TEST_F(GameData, SampleFileLoads) { EXPECT_TRUE(LoadBoth(BuildSampleFile())) << Output(); }

// A seed of the fuzz corpus whose room holds a gravity x of -2.66e36 (bytes
// 892-895, with the word before it): the file is refused with the reason
// instead of the float being converted to an integer it has no value in.
TEST_F(GameData, ARoomGravityBeyondTheWholeNumbersRefusesTheFile) {
    std::ifstream in(std::string(KESTOVA_FUZZ_CORPUS) + "/psys-record-past-chunk.ios", std::ios::binary);
    std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_EQ(file.size(), 1636u);
    const uint8_t damage[] = {0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xfb};
    std::memcpy(file.data() + 888, damage, sizeof damage);
    EXPECT_FALSE(LoadBoth(file));
    EXPECT_NE(Output().find("Error loading the game data file: chunk ROOM: room physics gravity x -2.65846e+36 is "
                            "not a number between -2147483648 and 2147483647\n"),
              std::string::npos)
        << Output();
    // The rooms read before the refusal keep names in the file: they go
    // before it does.
    Room_Init();
}

// A game speed the frame loop cannot take as a whole number of frames.
TEST_F(GameData, AGameSpeedBeyondTheWholeNumbersRefusesTheFile) {
    for (const float speed : {std::nanf(""), 1.0e10f}) {
        ClearOutput();
        GameDataWriter w;
        Gen8Header h;
        h.version = 14;
        h.gameName = "Fixture";
        h.gameSpeed = speed;
        WriteGen8(w, h);
        w.stringChunk();
        EXPECT_FALSE(LoadBoth(w.finish())) << speed;
        EXPECT_NE(Output().find("game speed " + std::string(std::isnan(speed) ? "nan" : "1e+10") +
                                " is not a number between"),
                  std::string::npos)
            << Output();
    }
}

// The fuzz target's seed corpus runs as an ordinary test: every file must load or fail cleanly.
TEST_F(GameData, FuzzSeedCorpusLoadsOrFailsCleanly) {
    namespace fs = std::filesystem;
    const fs::path corpus = KESTOVA_FUZZ_CORPUS;
    ASSERT_TRUE(fs::is_directory(corpus));
    int files = 0;
    for (const auto& entry : fs::directory_iterator(corpus)) {
        std::ifstream in(entry.path(), std::ios::binary);
        std::vector<uint8_t> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        FuzzGameDataOnce(data.data(), data.size());
        ++files;
    }
    EXPECT_GT(files, 0);
    // And every truncation of the sample file.
    const auto sample = BuildSampleFile();
    for (size_t n = 0; n <= sample.size(); n += 3) FuzzGameDataOnce(sample.data(), n);
}

}  // namespace

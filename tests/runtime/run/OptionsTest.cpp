// Options, language tables, the frame timer and the RomDisk.
#include <gtest/gtest.h>

#include <cstring>

#include <zlib.h>

#include "runtime/core/memory/MemoryManager.h"
#include "runtime/core/support/Timing.h"
#include "runtime/core/support/TimingSource.h"
#include "runtime/graphics/Primitives.h"
#include "runtime/graphics/WindowState.h"
#include "runtime/run/loop/MainLoop.h"
#include "runtime/run/startup/GameData.h"
#include "runtime/run/startup/Language.h"
#include "runtime/run/startup/Options.h"
#include "runtime/run/startup/RomDisk.h"
#include "tests/runtime/run/RunFixture.h"
#include "tools/gamedata/GameDataWriter.h"
#include "tools/gamedata/StartupChunks.h"

using namespace gamedata;

namespace {

using Options = RunTest;

std::vector<uint8_t> OptionsFile(const OptionsChunk& o) {
    GameDataWriter w;
    WriteOptn(w, o);
    w.stringChunk();
    return w.finish();
}

TEST_F(Options, FlagsColourAndConstants) {
    OptionsChunk o;
    o.flags = (1ull << 21) | (1ull << 4) | (1ull << 32);
    o.windowColour = 0x123456;
    o.constants = {{"@@DrawColour", "0xFF0000"},
                   {"@@SleepMargin", "3"},
                   {"@@VersionMajor", "2"},
                   {"speed", "4"},
                   {"name", "Tovarin"}};
    ASSERT_TRUE(LoadBoth(OptionsFile(o)));
    EXPECT_EQ(option_aborterrors, 1);
    EXPECT_TRUE(option_showcursor);
    EXPECT_EQ(option_windowcolor, 0x123456u);
    EXPECT_EQ(g_OutsideViewColour, 0xFF123456u);  // the window is cleared in that colour
    EXPECT_EQ(Draw_Color, 0xFF0000u);             // blue: red is the lowest byte
    EXPECT_EQ(g_SleepMargin, 3);
    EXPECT_EQ(g_GameVersionMajor, 2);
    EXPECT_EQ(option_const_name, (std::vector<std::string>{"speed", "name"}));
    EXPECT_EQ(option_const_val, (std::vector<std::string>{"4", "Tovarin"}));
    g_SleepMargin = 10;
    g_OutsideViewColour = 0xFF000000u;
}

// The legacy primitive offsets follow each game's own flag, whatever the
// game before it in the same process chose.
TEST_F(Options, LegacyPrimitiveOffsetsFollowEachGamesFlag) {
    OptionsChunk o;
    for (bool legacy : {false, true, false, true}) {
        o.flags = legacy ? (1ull << 35) : 0;
        ASSERT_TRUE(LoadBoth(OptionsFile(o)));
        EXPECT_EQ(g_CoordFixScaleX, legacy ? 1.0f : 0.0f);
        EXPECT_EQ(g_CoordFixScaleY, legacy ? 1.0f : 0.0f);
    }
}

TEST_F(Options, AnotherLayoutVersionLeavesTheDefaults) {
    OptionsChunk o;
    o.layoutVersion = 3;
    o.flags = ~0ull;
    LoadBoth(OptionsFile(o));
    EXPECT_FALSE(option_interpolate);
    EXPECT_EQ(option_aborterrors, 0);
    EXPECT_EQ(option_windowcolor, 0xFFFFFFu);
}

TEST_F(Options, LanguageFallbackByRegion) {
    GameDataWriter w;
    WriteLang(w, {"k"}, {{"en", "GB", {"a"}}, {"en", "", {"b"}}, {"en", "US", {"c"}}, {"fr", "FR", {"d"}}});
    w.stringChunk();
    ASSERT_TRUE(LoadBoth(w.finish()));
    ASSERT_EQ(CLangMan::m_NumLanguages, 4);
    EXPECT_EQ(CLangMan::m_nActiveLanguage, 0);
    CLangMan::SetActiveLanguage("en", "AU");
    EXPECT_EQ(CLangMan::m_nActiveLanguage, 1);
    CLangMan::SetActiveLanguage("en", "US");
    EXPECT_EQ(CLangMan::m_nActiveLanguage, 2);
    CLangMan::SetActiveLanguage("de", "DE");
    EXPECT_EQ(CLangMan::m_nActiveLanguage, 0);
    char* name = nullptr;
    char* region = nullptr;
    CLangMan::GetActiveLanguage(&name, &region);
    EXPECT_STREQ(name, "en");
    EXPECT_STREQ(region, "GB");
    EXPECT_STREQ(CLangMan::m_pLanguages[3].strings[0], "d");
    MemoryManager::Free(name);
    MemoryManager::Free(region);
}

TEST_F(Options, GameTimer) {
    CTimingSource t;
    t.SetFrameRate(0);
    EXPECT_DOUBLE_EQ(t.GetFPS(), 30.0);  // before its first update
    m_clock.now += 20000;
    t.Update();
    EXPECT_DOUBLE_EQ(t.GetFPS(), 50.0);
    t.SetFrameRate(60);
    m_clock.now += 123456;  // real frame times do not matter at a fixed rate
    t.Update();
    EXPECT_DOUBLE_EQ(t.GetFPS(), 60.0);
    EXPECT_EQ(t.GetLastDelta(), 16666);
    EXPECT_EQ(t.GetTotal(), 16666);
}

TEST_F(Options, SpeedFactor) {
    g_GameTimer.SetFrameRate(60);
    Fps = 45;
    EXPECT_FLOAT_EQ(Speed_Factor(), 30.0f / 45.0f);
    Fps = 58;
    EXPECT_FLOAT_EQ(Speed_Factor(), 0.5f);
    Fps = 20;
    EXPECT_FLOAT_EQ(Speed_Factor(), 1.0f);
    Fps = 0;
}

TEST_F(Options, RomDiskEntries) {
    RomDisk::Init(RomDisk_BuiltInArea());
    EXPECT_EQ(RomDisk::Size(0), 16400);
    EXPECT_EQ(RomDisk::Size(14), 16400);
    EXPECT_EQ(RomDisk::Size(15), 16 + 256 * 128 * 4);
    EXPECT_EQ(std::memcmp(RomDisk::Load(3), "RAW ", 4), 0);
    EXPECT_EQ(std::memcmp(RomDisk::Load(16), "\x89PNG", 4), 0);
    EXPECT_EQ(RomDisk::Load(17), nullptr);
    EXPECT_EQ(RomDisk::Size(-1), 0);
    EXPECT_TRUE(RomDisk::MemoryInRomDisk(RomDisk::Load(0)));
}

// The area is built in place: every entry's bytes, the index and the order
// are those of the images as first written (CRC-32 of each entry and of the
// whole area, the index included).
TEST_F(Options, RomDiskAreaBytes) {
    const uint8_t* area = RomDisk_BuiltInArea();
    RomDisk::Init(area);
    const auto crc = [](const uint8_t* p, size_t n) { return crc32(0, p, static_cast<uInt>(n)); };
    const struct {
        int index;
        uLong crc;
    } entries[] = {{0, 0x2d7269ef}, {1, 0x941a2c82},  {2, 0x7b594341},  {3, 0xcda6d4fa}, {4, 0xb5c70eb8},
                   {9, 0x7e45e9b8}, {14, 0x8884999c}, {15, 0x13205343}, {16, 0xbae60b95}};
    for (const auto& e : entries)
        EXPECT_EQ(crc(RomDisk::Load(e.index), size_t(RomDisk::Size(e.index))), e.crc) << "entry " << e.index;
    // The blank image reads as zero pixels after its 16-byte header.
    const uint8_t* blank = RomDisk::Load(15);
    EXPECT_EQ(std::memcmp(blank, "RAW \x00\x01\x00\x00\x80\x00\x00\x00\x00\x00\x00\x00", 16), 0);
    EXPECT_EQ(crc(area, 4 + 8 * 17 + size_t(RomDisk::ms_nRomDiskSize)), 0xbe3152cau);
    // A second call hands back the same area.
    EXPECT_EQ(RomDisk_BuiltInArea(), area);
}

}  // namespace

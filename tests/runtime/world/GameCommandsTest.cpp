// Ending and restarting the game, and the screenshot through the read-back hooks.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "runtime/core/code/Exception.h"
#include "runtime/data/LoadSave.h"
#include "runtime/run/rooms/GameCommands.h"
#include "runtime/run/startup/GameData.h"
#include "runtime/world/RoomChangeCode.h"
#include "tests/runtime/world/WorldFixture.h"
#include "tests/support/core/ErrorOf.h"

namespace {

// Fixture for the end, restart and screenshot commands. The hook lambdas capture nothing, so what
// they record or are told passes through the static members. Those outlive a single test, so a
// test sets the ones it uses before relying on them.
class GameCommands : public WorldTest {
protected:
    void TearDown() override {
        // The hooks, the script list and the room request are globals, so they go back to their
        // defaults before the base class tears down; otherwise the next test would start with this
        // one's.
        GameCommands_SetHooks(GameCommandHooks{});
        g_numGameEndScripts = 0;
        g_pGameEndScripts = nullptr;
        New_Room = kRoomChangeNone;
        WorldTest::TearDown();
    }
    static inline std::vector<std::pair<int, std::string>> s_tags;
    static inline int s_format = kSurfaceFormatRGBA8;
    static inline int s_freed = 0;
};

TEST_F(GameCommands, EndGameRunsTheEndScriptsOnceARun) {
    static const int32_t scripts[] = {kCodeRecord, kCodeRecord2};
    g_pGameEndScripts = scripts;
    g_numGameEndScripts = 2;
    // Sampled while a script runs, because the flag is down again once Command_EndGame has
    // returned.
    bool inEnd = false;
    g_onRecord = [&](CInstance*, CInstance*) { inEnd = g_InEndGame; };
    Command_EndGame();
    ASSERT_EQ(g_runs.size(), 2u);
    EXPECT_EQ(g_runs[0].code, kCodeRecord);
    EXPECT_EQ(g_runs[1].code, kCodeRecord2);
    EXPECT_TRUE(inEnd);
    EXPECT_FALSE(g_InEndGame);
    EXPECT_EQ(New_Room, kRoomChangeEndGame);
    // The end request of the first call is still pending here. A second pass over the scripts
    // would make the count 4.
    Command_EndGame();
    EXPECT_EQ(g_runs.size(), 2u);
}

TEST_F(GameCommands, RestartSetsTheRequestAndTags) {
    s_tags.clear();
    GameCommandHooks hooks;
    hooks.addDebugTag = [](int kind, const char* text) { s_tags.push_back({kind, text}); };
    GameCommands_SetHooks(hooks);
    Command_RestartGame();
    EXPECT_EQ(New_Room, kRoomChangeRestartGame);
    ASSERT_EQ(s_tags.size(), 1u);
    EXPECT_EQ(s_tags[0].first, 2);
    EXPECT_EQ(s_tags[0].second, "Game restarted");
}

TEST_F(GameCommands, ScreenShotWritesAPngOfTheRegion) {
    GameCommandHooks hooks;
    hooks.regionWidth = [] { return 3; };
    hooks.regionHeight = [] { return 2; };
    hooks.grabScreenRect = [](int, int, int w, int h, int, int* outW, int* outH, int* outFormat) {
        *outW = w;
        *outH = h;
        *outFormat = s_format;
        // Four bytes a pixel, so a 3 x 2 region takes 24 bytes. The values climb by 20 and wrap at
        // 256: byte 12 is 240, byte 13 is 4. The malloc pairs with the std::free in freePixels.
        auto* pixels = static_cast<uint8_t*>(std::malloc(size_t(w) * size_t(h) * 4));
        for (int i = 0; i < w * h * 4; ++i) pixels[i] = uint8_t(i * 20);
        return pixels;
    };
    hooks.freePixels = [](uint8_t* p) {
        ++s_freed;
        std::free(p);
    };
    hooks.surfaceFormatName = [](int) { return "rgba16float"; };
    GameCommands_SetHooks(hooks);
    s_freed = 0;
    s_format = kSurfaceFormatRGBA8;

    const std::string path = LoadSave::_GetSaveFileName(std::string("shot_test.png"));
    ASSERT_FALSE(path.empty());
    // A file left by an earlier run would let the check below pass without anything being written.
    std::remove(path.c_str());
    Command_ScreenShot("shot_test.png");
    std::ifstream in(path, std::ios::binary);
    ASSERT_TRUE(in.good()) << path;
    char signature[8] = {};
    in.read(signature, 8);
    EXPECT_EQ(std::memcmp(signature, "\x89PNG\r\n\x1a\n", 8), 0);
    in.close();
    std::remove(path.c_str());
    EXPECT_EQ(s_freed, 1);

    EXPECT_EQ(ErrorOf([] { Command_ScreenShot(""); }), "Trying to save screen to empty image file name.");
    // The format is looked at after the grab, so the buffer must be released on the error path
    // too. The final count of 2 is the good shot plus this one; the empty name adds none.
    s_format = 9;
    EXPECT_EQ(ErrorOf([] { Command_ScreenShot("other.png"); }),
              "Command_ScreenShot() trying to save screen from surface with unsupported format rgba16float");
    EXPECT_EQ(s_freed, 2);
}

}  // namespace

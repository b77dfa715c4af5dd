// The saved-game fuzz target's seed corpus, run as an ordinary test in the
// two-room game: every seed loads or is refused with the game unchanged (the
// harness stops the process otherwise), whole saves load, and damaged ones
// (cut short, another program's global count, a huge count) are refused.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include "tests/runtime/run/savegame/SaveGameFixture.h"
#include "tools/fuzz/savegame/FuzzSaveGame.h"

namespace {

using SaveGameFuzzCorpus = SaveGameTest;

TEST_F(SaveGameFuzzCorpus, EverySeedLoadsOrIsRefusedWithTheGameUnchanged) {
    StartTwoRooms();
    namespace fs = std::filesystem;
    std::map<std::string, int> loaded;
    for (const auto& entry : fs::directory_iterator(KESTOVA_SAVEGAME_CORPUS)) {
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        loaded[entry.path().filename().string()] =
            FuzzSaveGameOnce(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    }
    ASSERT_GE(loaded.size(), 5u);
    for (const char* whole : {"two_rooms", "two_rooms_in_room_1"}) EXPECT_EQ(loaded.at(whole), 1) << whole;
    for (const char* damaged : {"empty", "cut_in_half", "another_programs_global_count", "version_853"})
        EXPECT_EQ(loaded.at(damaged), 0) << damaged;
}

}  // namespace

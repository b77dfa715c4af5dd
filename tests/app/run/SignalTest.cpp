// `tovarin` started as `scripts/run` starts it and then sent SIGTERM or
// SIGINT (a terminal's Ctrl-C): the game ends as closing its window ends it,
// so the Game End event saves the state file before the program exits with 0.
#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <string>

#include "tests/support/ChildProcess.h"

namespace fs = std::filesystem;

namespace {

TEST(TovarinSignals, ACloseSignalRunsGameEndAndExitsCleanly) {
    const fs::path build = fs::current_path();
    const std::string program = (build / "tovarin").string();
    const std::string game = (build / "tovarin-bundle" / "game.ios").string();
    ASSERT_TRUE(fs::exists(program)) << program;
    ASSERT_TRUE(fs::exists(game)) << game;
    const fs::path dir = fs::temp_directory_path() / ("tovarin-signals-" + std::to_string(::getpid()));
    for (int signal : {SIGTERM, SIGINT}) {
        fs::remove_all(dir);
        fs::create_directories(dir);
        const fs::path state = dir / "data" / "org.tovarin.planner" / "state.info";
        ChildProcess child(program, {"-game", game, "-headless", "-noaudio"}, (dir / "log.txt").string(),
                           {"XDG_DATA_HOME=" + (dir / "data").string()});
        ASSERT_TRUE(child.Started());
        ASSERT_TRUE(child.WaitForOutput("Entering main loop.", 60)) << child.Output();
        // Whatever start-up wrote goes: only the Game End event writes it again.
        fs::remove(state);
        child.Signal(signal);
        // A generous guard, not a timing claim: the run ends at its next tick.
        EXPECT_EQ(child.Wait(30), 0) << "signal " << signal << "\n" << child.Output();
        EXPECT_TRUE(fs::exists(state)) << "signal " << signal << "\n" << child.Output();
    }
    fs::remove_all(dir);
}

}  // namespace

// `tovarin` run as a user runs it, headless for 30 frames: an ordinary frame
// writes nothing to the log about textures it cannot bind, and the run ends
// with nothing left allocated. A texture still
// recorded on a stage from the frame before (the application surface, drawn
// to the window last) must not be bound again while it is the target.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "tests/app/harness/SaveArea.h"

namespace {

constexpr int kFrames = 30;

// What the command writes on both outputs; its exit status in `status`.
std::string Output(const std::string& command, int* status) {
    std::string text;
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (!pipe) return text;
    char buffer[4096];
    while (size_t n = fread(buffer, 1, sizeof buffer, pipe)) text.append(buffer, n);
    const int raw = pclose(pipe);
    *status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return text;
}

int CountLines(const std::string& text, const std::string& part) {
    int count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++count;
    return count;
}

TEST(TovarinFrameLog, ThirtyHeadlessFramesLogNoTextureBoundAsTheTarget) {
    // The tests run in the build folder, beside the program and its bundle.
    ASSERT_TRUE(std::filesystem::exists("tovarin"));
    SaveArea area;  // the child inherits the save area and its service address
    int status = -1;
    const std::string log =
        Output("./tovarin -headless -game tovarin-bundle/game.ios -frames " + std::to_string(kFrames), &status);
    EXPECT_EQ(status, 0) << log;
    // The run drew its frames: the main loop was entered.
    ASSERT_NE(log.find("Entering main loop."), std::string::npos) << log;
    EXPECT_EQ(CountLines(log, "also bound as surface"), 0);
    // A sanitizer build checks for leaks at exit: the game's end freed what
    // the study planner held (its instances, cameras and global objects).
    EXPECT_EQ(log.find("LeakSanitizer"), std::string::npos) << log;
}

}  // namespace

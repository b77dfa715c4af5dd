// The `kestova` program runs a packed game headless with audio on: the
// engine starts on SDL's dummy output, or on the null device when no output
// opens, and the run says nothing about audio beyond its start-up lines.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "runtime/audio/AudioInterface.h"
#include "runtime/core/memory/MemoryManager.h"
#include "runtime/core/support/Console.h"
#include "runtime/core/support/ProcessFlags.h"
#include "runtime/driver/Runner.h"
#include "runtime/platform/Platform.h"
#include "runtime/platform/window/DisplayLink.h"
#include "runtime/run/loop/MainLoop.h"
#include "runtime/run/startup/Binding.h"
#include "runtime/run/startup/CommandLine.h"
#include "runtime/run/startup/Startup.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/HeadlessRunArguments.h"
#include "tools/emptyapp/EmptyApp.h"
#include "tools/gamedata/GameDataFile.h"
#include "tools/packer/Packer.h"

namespace fs = std::filesystem;

namespace {

// A game with one sound in memory: its chunks go through the real loaders.
const char* kGame = R"({
  "name": "Quiet",
  "rooms": [{"name": "rm_only", "width": 64, "height": 48}],
  "sounds": [{"name": "snd_click", "file": "click.wav", "gain": 0.5}]
})";

// A 16-bit mono WAV of 480 silent frames at 48 kHz.
std::string ClickWav() {
    const uint32_t frames = 480, rate = 48000, dataBytes = frames * 2;
    std::string wav = "RIFF";
    auto u32 = [&wav](uint32_t v) { wav.append(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&wav](uint16_t v) { wav.append(reinterpret_cast<const char*>(&v), 2); };
    u32(36 + dataBytes);
    wav += "WAVEfmt ";
    u32(16);
    u16(1);
    u16(1);
    u32(rate);
    u32(rate * 2);
    u16(2);
    u16(16);
    wav += "data";
    u32(dataBytes);
    wav.append(dataBytes, '\0');
    return wav;
}

class AudioRun : public ::testing::Test {
protected:
    void SetUp() override {
        m_program = (fs::current_path() / "kestova").string();
        ASSERT_TRUE(fs::exists(m_program)) << m_program;
        m_dir = fs::temp_directory_path() / ("kestova-audio-run-" + std::to_string(::getpid()));
        fs::create_directories(m_dir);
        m_game = (m_dir / "game.ios").string();
        std::ofstream(m_dir / "click.wav", std::ios::binary) << ClickWav();
        std::string error;
        ASSERT_TRUE(gamedata::WriteFile(m_game, packer::PackGameData(kGame, m_dir.string()), &error)) << error;
    }
    void TearDown() override { fs::remove_all(m_dir); }

    std::string m_program;
    fs::path m_dir;
    std::string m_game;
};

TEST_F(AudioRun, APackedGameRunsThirtyFramesWithAudioOnAndNoAudioWarnings) {
    // SDL's dummy output, then a driver that does not exist (no output at all: the null device).
    for (const char* driver : {"dummy", "no-such-driver"}) {
        const std::vector<std::string> env = {"XDG_DATA_HOME=" + (m_dir / "data").string(), "SDL_VIDEODRIVER=dummy",
                                              std::string("SDL_AUDIODRIVER=") + driver};
        std::string output;
        EXPECT_EQ(RunProgram(m_program, {"-headless", "-game", m_game, "-frames", "30"}, &output, 120, env), 0)
            << driver << "\n"
            << output;
        EXPECT_NE(output.find("Audio_Init()\n"), std::string::npos) << output;
        EXPECT_EQ(output.find("Prevented call into an uninitialised zval"), std::string::npos) << driver << output;
        EXPECT_EQ(output.find("Warning! -"), std::string::npos) << driver << output;
        EXPECT_EQ(output.find("ERROR"), std::string::npos) << driver << output;
        EXPECT_EQ(output.find("Skipping chunk SOND"), std::string::npos) << output;
        EXPECT_NE(output.find("Process Chunk: SOND"), std::string::npos) << output;
    }
}

zval_result_t FailingStart() { return zval::error::set(ZVAL_RESULT_FAILED, "No output today\n"); }

std::string g_console;
void Collect(const char* text) { g_console += text; }

// In this process: a sound system that cannot start is reported once, and
// the frames that follow run silently, without a warning each frame.
TEST_F(AudioRun, AFailedAudioStartIsReportedOnceAndTheGameRunsSilently) {
    Audio_SetEngineStart(FailingStart);
    g_console.clear();
    const ConsoleOutputFunc saved = g_pOutputFunc;
    g_pOutputFunc = Collect;
    g_fInhibitDefaultOutput = true;
    StoreHeadlessRunArguments("kestova", m_game);
    int32_t statusEvents = -1;
    {
        RunnerDriver driver(InitLLVM, 20);
        EXPECT_EQ(driver.Run(), 0);
        EXPECT_EQ(driver.Frames(), 20);
        statusEvents = Audio_StatusEventsPosted();
    }
    g_pOutputFunc = saved;
    g_fInhibitDefaultOutput = false;
    Audio_SetEngineStart(nullptr);
    CommandLine_Reset();
    Platform_ResetPrePends();
    Binding_SetCompiledApplication(nullptr);
    g_fHeadless = g_fDisableWindow = false;
    g_fDoGC = true;
    g_FrameTimingMethod = 1;
    g_DisplayRefresh = 60.0f;
    EXPECT_EQ(Audio_GetState(), kAudioNotStarted);
    EXPECT_EQ(statusEvents, 1);
    const size_t error = g_console.find("Error: No output today\n");
    EXPECT_NE(error, std::string::npos) << g_console;
    EXPECT_EQ(g_console.find("Error: No output today\n", error + 1), std::string::npos) << g_console;
    EXPECT_EQ(g_console.find("Prevented call into an uninitialised zval"), std::string::npos) << g_console;
}

}  // namespace

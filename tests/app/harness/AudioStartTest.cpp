// Tovarin plays no sound, but starts with audio on like any game: on a
// machine without a sound card the engine runs on its null device, start-up
// reports the sound system once, and the console holds no audio warning.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "runtime/audio/AudioInterface.h"
#include "runtime/core/support/Console.h"
#include "tests/app/harness/Harness.h"

namespace {

std::string g_console;
void Collect(const char* text) { g_console += text; }

// The console lines that are warnings about audio.
std::string AudioWarnings(const std::string& console) {
    std::istringstream lines(console);
    std::string found;
    for (std::string line; std::getline(lines, line);) {
        const bool warning = line.find("Warning! -") != std::string::npos || line.find("ERROR") != std::string::npos;
        const bool audio = line.find("zval") != std::string::npos || line.find("udio") != std::string::npos;
        if (warning && audio) found += line + "\n";
    }
    return found;
}

TEST(TovarinAudio, StartsWithAudioRunningOneStatusEventAndNoAudioWarning) {
    g_console.clear();
    const ConsoleOutputFunc saved = g_pOutputFunc;
    g_pOutputFunc = Collect;
    AudioInterfaceState state = kAudioNotStarted;
    int32_t statusEvents = -1;
    bool initialised = false;
    Harness_Run(R"({"steps": 5})", [&](const HarnessFrames&) {
        state = Audio_GetState();
        statusEvents = Audio_StatusEventsPosted();
        initialised = !g_fNoAudio;
    });
    g_pOutputFunc = saved;
    EXPECT_TRUE(initialised);
    EXPECT_EQ(state, kAudioRunning);
    EXPECT_EQ(statusEvents, 1);
    EXPECT_EQ(AudioWarnings(g_console), "");
    EXPECT_EQ(g_console.find("Prevented call into an uninitialised zval"), std::string::npos);
}

}  // namespace

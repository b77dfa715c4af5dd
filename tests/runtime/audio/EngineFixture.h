// The engine's objects on a sound core that mixes through a manual device:
// the core fixture's context, sources and end-of-playback manager, the
// engine singleton with its four decoding threads (its voice count the
// fixture's eight sources), the memory file host, and helpers that enter
// sounds in the asset table and play them on voices as the flat interface
// would. Tear-down stops every voice and empties the engine's tables.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "runtime/audio/zval/Noise.h"
#include "runtime/audio/zval/Sound.h"
#include "tests/runtime/audio/CoreFixture.h"
#include "tests/runtime/audio/SoundFiles.h"

namespace audiotest {

class EngineTest : public CoreTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // A new asset at the end of the table; with bytes, its audio data (the
    // bytes after their u32 count, kept by the fixture) and prepared.
    int32_t AddAsset(const std::string& name, int32_t kind, int32_t group = 0, const std::vector<uint8_t>& bytes = {});
    cAudio_Sound& Asset(int32_t id);
    // A new audio group, never group 0 (the default group, always loaded):
    // group ids count on through the process.
    int32_t NewGroup(const std::string& name);
    // Chooses a voice, loads the request and starts the source (a decoding
    // task for a sound decoded while it plays); null when no voice is free.
    CNoise* PlayOnVoice(int32_t id, float priority = 0.0f, bool loop = false);
    // Renders until the voice's source has stopped (or the frame budget is spent).
    void RenderUntilStopped(const CNoise* voice, int periodFrames, int maxPeriods);

    std::deque<std::vector<uint8_t>> m_audioData;
};

}  // namespace audiotest

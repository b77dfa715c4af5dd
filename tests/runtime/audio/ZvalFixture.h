// The audio engine started through its flat interface on a machine without
// an output device: ZVAL_Init falls back to the null device, which the
// fixture swaps for a manual device rendering on the test's thread with a
// fake clock. Helpers enter WAV and Ogg assets and play them. Tear-down quits
// the engine.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "runtime/audio/core/sources/Source.h"
#include "runtime/audio/zval/api/ZVAL.h"
#include "tests/runtime/audio/AudioFixture.h"
#include "tests/runtime/audio/ManualDevice.h"
#include "tests/runtime/audio/SoundFiles.h"

namespace audiotest {

class ZvalTest : public AudioTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Starts the engine and puts a manual device (48 kHz float stereo) in
    // place of the null device it opened.
    void Start();
    // An asset of the kind with the bytes as its audio data (kept by the
    // fixture) and prepared; `group` must be loaded or 0.
    int32_t AddAsset(const std::string& name, int32_t kind, const std::vector<uint8_t>& bytes, int32_t group = 0,
                     float duration = -1.0f);
    // A 48 kHz mono WAV asset of `frames` frames.
    int32_t AddWav(const std::string& name, uint32_t frames = 48000, int32_t group = 0);
    // A plain play request; the handle (or -1).
    int32_t Play(int32_t id, double priority = 0.0, bool loop = false);
    int32_t State(int32_t handle);
    // The core source of a voice slot.
    ALsource* Source(int slot);
    // An audio group that is never group 0.
    int32_t NewGroup(const std::string& name);

    ManualDevice* m_device = nullptr;  // owned by the engine's context
    std::deque<std::vector<uint8_t>> m_audioData;
};

}  // namespace audiotest

// The runtime's sound interface over the engine, as start-up runs it:
// Audio_Init hands over the runtime's host functions and starts the engine,
// whose null device the fixture swaps for a manual device (rendered on the
// test's thread). The console and the asynchronous events posted are read
// back; tear-down quits audio and forgets every event.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "runtime/audio/AudioInterface.h"
#include "tests/runtime/audio/AudioFixture.h"
#include "tests/runtime/audio/ManualDevice.h"

namespace audiotest {

// One posted asynchronous event: its number and its map's values as texts.
struct PostedEvent {
    int event;
    std::map<std::string, std::string> values;
};

class SoundInterfaceTest : public AudioTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Audio_Init with the engine started on a manual device.
    void Init();
    // A 48 kHz mono WAV asset of group 0, prepared; its id.
    int32_t AddWav(const std::string& name, uint32_t frames = 4800);
    // Renders until no source plays (at most `frames` frames).
    void RenderAll(int frames = 48000);
    // The events posted so far, oldest first.
    static std::vector<PostedEvent> Posted();
    // The console so far, and forgetting it.
    static std::string& Console();

    // The manual device of the running engine (null before Init).
    static ManualDevice* Device();
    std::vector<std::vector<uint8_t>> m_data;
};

}  // namespace audiotest

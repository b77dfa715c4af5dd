// The voice record: its defaults, handles that count up, the loop section
// that reads as nothing while the voice is not live, and its gain ramp
// leaving the ramp list with the voice.
#include <gtest/gtest.h>

#include <algorithm>

#include "runtime/audio/zval/Noise.h"
#include "tests/runtime/audio/AudioFixture.h"

namespace {

using Voices = audiotest::AudioTest;

TEST_F(Voices, ANewVoiceHasItsDefaultsAndHandlesCountUp) {
    CNoise voice;
    EXPECT_EQ(voice.sourceIndex, -1);
    EXPECT_EQ(voice.priority, 1.0f);
    EXPECT_EQ(voice.gain.Get(), 1.0f);
    EXPECT_EQ(voice.listenerMask, 1u);
    const int32_t first = CNoise::NextHandle();
    EXPECT_GT(first, BASE_SOUND_INDEX);
    EXPECT_EQ(CNoise::NextHandle(), first + 1);
}

TEST_F(Voices, TheLoopSectionReadsAsNothingUnlessTheVoiceIsLive) {
    CNoise voice;
    voice.loop = 1;
    voice.loopStart = 1.5;
    voice.loopEnd = 3.0;
    struct Row {
        uint8_t active, stopping;
        int32_t source;
        bool live;
    };
    for (const Row row : {Row{1, 0, 4, true}, Row{0, 0, 4, false}, Row{1, 1, 4, false}, Row{1, 0, -1, false}}) {
        voice.active = row.active;
        voice.stopping = row.stopping;
        voice.sourceIndex = row.source;
        EXPECT_EQ(voice.GetLoopState(), row.live);
        EXPECT_EQ(voice.GetLoopStart(), row.live ? 1.5 : 0.0);
        EXPECT_EQ(voice.GetLoopEnd(), row.live ? 3.0 : 0.0);
    }
}

TEST_F(Voices, ADestroyedVoiceTakesItsGainRampOffTheList) {
    audiotest::UseFakeClock(1'000'000'000);
    rampingParams.clear();
    {
        CNoise voice;
        voice.gain.Set(0.0f, 500);
        EXPECT_EQ(std::count(rampingParams.begin(), rampingParams.end(), &voice.gain), 1);
    }
    EXPECT_TRUE(rampingParams.empty());
}

}  // namespace

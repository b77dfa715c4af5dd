// The track walk of one step: 50 instances of a sequence of 20 graphic
// tracks, each with an interpolated position (real) and blend colour
// sub-track, walked with their heads moving; and the same with the heads
// standing, where no node is evaluated again. Target: under 1 ms per step.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "runtime/core/support/MainThread.h"
#include "runtime/core/support/TimingSource.h"
#include "runtime/graphics/Matrix.h"
#include "runtime/sequences/SequenceDraw.h"
#include "runtime/sequences/SequenceManager.h"
#include "runtime/sequences/SequenceParameterTracks.h"
#include "runtime/sequences/SequenceTracks.h"
#include "runtime/sprites/Sprite.h"

namespace {

// Builds one looping sequence, plays it through 50 instances and times HandleUpdateTracks over all
// of them. Scene owns the set-up: its constructor fills the global sequence manager, Step walks
// every instance once, and its destructor finalises the sequence system. All instances share the
// sequence's tracks, while each keeps its own head positions and active track nodes. The two
// benchmarks differ only in whether Step moves the heads first.
constexpr int kInstances = 50;
constexpr int kTracks = 20;
constexpr float kLength = 120;

// Adds one key at time `at` with two channels, x in channel 0 and y in channel 1, each with its
// own key object.
void AddReal(CSequenceBaseTrack* t, float at, float x, float y) {
    Keyframe::Channels channels;
    for (int32_t c = 0; c < 2; ++c) {
        auto* k = static_cast<CRealTrackKey*>(SequenceNewKey(SEQ_TRACK_REAL));
        k->m_channel = c;
        k->m_value = c == 0 ? x : y;
        channels.push_back({c, k, 1});
    }
    t->Keys()->AddKeyframeCommon(at, 1, false, false, channels);
}

void AddColour(CSequenceBaseTrack* t, float at, uint32_t colour) {
    auto* k = new CColorTrackKey();
    k->m_channel = 0;
    k->m_colour = colour;
    Keyframe::Channels channels{{0, k, 1}};
    t->Keys()->AddKeyframeCommon(at, 1, false, false, channels);
}

struct Scene {
    Scene() {
        SetMainThread();
        // The tracks are created with plain new here, so the sequence code is given a matching
        // delete.
        CSequence::ms_freeTracks = [](CSequenceBaseTrack* t) { delete t; };
        g_GameTimer.SetFrameRate(60);
        sequence = g_SequenceManager.GetNewSequence();
        sequence->m_length = kLength;
        sequence->m_loopmode = 1;
        sequence->m_playbackSpeedType = 1;
        sequence->m_playbackSpeed = 1;
        for (int t = 0; t < kTracks; ++t) {
            auto* graphic = Sequence_AddTrack(sequence, new CSequenceBaseTrack(SEQ_TRACK_GRAPHIC));
            auto* position = new CSequenceRealTrack();
            position->m_builtinName = eBT_Position;
            position->interpolation = 1;
            // Keys stand at 0, 30, 60 and 90. For track 2 their values run (0, 2), (2, 3), (4, 4),
            // (6, 5), so x and y change at different rates.
            for (int k = 0; k < 4; ++k) AddReal(position, float(k) * kLength / 4, float(t * k), float(t + k));
            graphic->AddTrack(position, true);
            auto* colour = new CSequenceColorTrack();
            colour->m_builtinName = eBT_BlendMultiply;
            colour->interpolation = 1;
            AddColour(colour, 0, 0xFFFFFFFF);
            AddColour(colour, kLength, 0xFF000000u + uint32_t(t));
            graphic->AddTrack(colour, true);
        }
        for (int i = 0; i < kInstances; ++i) {
            CSequenceInstance* inst = g_SequenceManager.GetNewInstance();
            inst->m_sequence = sequence->m_id;
            // Heads start at 0 to 49, so one step samples the curves at many different points.
            inst->m_headPosition = float(i);
            instances.push_back(inst);
        }
    }
    ~Scene() { FINALIZE_Sequence_Main(); }
    void Step(bool move) {
        const zvMatrix identity;
        for (CSequenceInstance* inst : instances) {
            if (move) {
                // The old position must be stored before the head moves, since the walk receives
                // both.
                inst->m_lastHeadPosition = inst->m_headPosition;
                inst->m_headPosition += 1;
                // Subtracting the length keeps the head below 120: from 119 it goes to 0, with 119
                // as the last position.
                if (inst->m_headPosition >= kLength) inst->m_headPosition -= kLength;
            }
            // The sequence is on the stack only while its own tracks are walked; each Push needs
            // its Pop before the next instance.
            g_SeqStack.Push(sequence);
            g_SequenceManager.HandleUpdateTracks(nullptr, sequence, inst, &inst->m_pActiveTracks, nullptr,
                                                 inst->m_headPosition, inst->m_lastHeadPosition, 1, identity, nullptr,
                                                 sequence->m_pTracks, false);
            g_SeqStack.Pop();
        }
    }
    CSequence* sequence = nullptr;
    std::vector<CSequenceInstance*> instances;
};

void SequenceTracksUpdatedWithHeadsMoving(benchmark::State& state) {
    Scene scene;
    for (auto _ : state) scene.Step(true);
    // 50 instances times 20 graphic tracks gives 1,000; the position and colour sub-tracks are not
    // counted.
    state.counters["nodes_per_step"] = double(kInstances * kTracks);
}
BENCHMARK(SequenceTracksUpdatedWithHeadsMoving)->Unit(benchmark::kMicrosecond);

void SequenceTracksUpdatedWithHeadsStill(benchmark::State& state) {
    Scene scene;
    // Later steps leave both positions alone, so every walk gets the same pair: instance 0 stays
    // at head 1, last head 0.
    scene.Step(true);  // every node evaluated once
    for (auto _ : state) scene.Step(false);
}
BENCHMARK(SequenceTracksUpdatedWithHeadsStill)->Unit(benchmark::kMicrosecond);

}  // namespace

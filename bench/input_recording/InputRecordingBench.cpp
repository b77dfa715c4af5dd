// Input recording: one recorded frame of every part (all mice and the
// keyboard), and replaying a recording of 10,000 such steps.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "runtime/data/Buffer.h"
#include "runtime/platform/Platform.h"
#include "runtime/platform/input/InputRecording.h"
#include "runtime/platform/input/InputState.h"

namespace {

// Times g_pInputSink in both directions: one RecordFrame a pass, and a whole recording played back
// a pass. Both benchmarks record with the parts in kAllParts. They share the global sink, so each
// calls IO_Init and Reset before StartRecording, and ends with Reset and IO_Quit.
constexpr int32_t kAllParts = INPUT_SINK_MOUSE | INPUT_SINK_ALL_MICE | INPUT_SINK_KEYBOARD;

void BM_RecordFrameAllParts(benchmark::State& state) {
    IO_Init();
    g_pInputSink->Reset();
    g_pInputSink->StartRecording(kAllParts);
    int frames = 0;
    for (auto _ : state) {
        g_pInputSink->RecordFrame();
        // Start again now and then so the buffer stays a realistic size.
        if (++frames == 10000) {
            state.PauseTiming();
            g_pInputSink->Reset();
            g_pInputSink->StartRecording(kAllParts);
            frames = 0;
            state.ResumeTiming();
        }
    }
    g_pInputSink->Reset();
    IO_Quit();
}
BENCHMARK(BM_RecordFrameAllParts);

void BM_ReplayTenThousandSteps(benchmark::State& state) {
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "kestova-bench-recording";
    // Points XDG_DATA_HOME at a temporary folder before the recording is saved; the folder is
    // removed at the end.
    setenv("XDG_DATA_HOME", folder.c_str(), 1);
    Platform_ResetPrePends();
    IO_Init();
    g_pInputSink->Reset();
    g_pInputSink->StartRecording(kAllParts);
    for (int i = 0; i < 10000; ++i) g_pInputSink->RecordFrame();
    g_pInputSink->SaveRecording("bench.rec");
    for (auto _ : state) {
        state.PauseTiming();
        // A replay runs until m_playing turns false, so the recording is loaded and started again
        // for each pass, outside the timing.
        g_pInputSink->LoadPlaybackBuffer("bench.rec");
        g_pInputSink->StartPlayback();
        state.ResumeTiming();
        while (g_pInputSink->m_playing) g_pInputSink->PlaybackFrame();
    }
    g_pInputSink->Reset();
    IO_Quit();
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_ReplayTenThousandSteps)->Unit(benchmark::kMillisecond);

}  // namespace

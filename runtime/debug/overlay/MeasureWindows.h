// The overlay's two measuring windows: the frame-rate window (the frame's
// timing blocks as bars across its caption, and the frame time plotted over
// a scrolling history, optionally stacked by block) and the audio window
// (the last mixed block per channel, and the engine's sources in a table).
//
// Invariants: a ScrollingBuffer never holds more than its capacity and its
// storage is reserved once, so adding a point to a full ring allocates
// nothing; the frame-rate window's y maximum only grows and its colormap is
// registered once for the run; the audio engine's debug capture, once
// switched on by the audio window, stays on. Main thread only.
#pragma once

#include <imgui.h>

#include <cstdint>
#include <vector>

#include "runtime/debug/overlay/OverlayWindows.h"

struct ZVAL_DebugSignal;
struct ZVAL_SourceDebugInfo;
struct TimingBlock;

// A ring of plot points: appended until full, then the oldest is overwritten.
struct ScrollingBuffer {
    static constexpr int kCapacity = 2000;
    ScrollingBuffer() { points.reserve(kCapacity); }
    void AddPoint(float x, float y);
    int capacity = kCapacity;
    int offset = 0;  // the slot the next point overwrites once full
    ImVector<ImVec2> points;
};

class KTFPSWindow : public KTDebugWindowBase {
public:
    static constexpr int kFramesToSkip = 5;
    static constexpr int kColormapSize = 1024;

    KTFPSWindow();
    void Render() override;

    // The measuring half of Render (buffers, clock, y maximum) for `count`
    // blocks of the frame and `delta` seconds.
    void Measure(const TimingBlock* blocks, int count, float delta);

    std::vector<ScrollingBuffer> buffers;
    double yMax = 0.0;
    float clock = 0.0f;
    float history = 10.0f;
    bool stacked = false;
    int framesToSkip = kFramesToSkip;
    int blockCount = 0;
    int colormap = -1;
    // How often the colormap was registered (tests: once for the run).
    int colormapRegistrations = 0;

private:
    void DrawCaptionBars(const TimingBlock* blocks, int count);
};

// What the audio window reads of the audio engine; tests hand in their own.
struct AudioWindowSource {
    // Switches the engine's debug capture on; the engine's result code.
    int (*setDebugMode)() = nullptr;
    ZVAL_DebugSignal (*acquireSignal)() = nullptr;
    void (*releaseSignal)() = nullptr;
    // Records from new[] (the window deletes them), or null.
    ZVAL_SourceDebugInfo* (*sources)(int32_t* count) = nullptr;
};

class KTAudioWindow : public KTDebugWindowBase {
public:
    KTAudioWindow();
    void Render() override;

    // What the "Main Mix" plot reads: the signal, the channel drawn and the
    // range of samples seen (only widens).
    struct PlotState {
        const float* samples = nullptr;
        int32_t sampleCount = 0;
        int32_t channelCount = 0;
        double lowest = 0.0;
        double highest = 0.0;
        int32_t channel = 0;
    };
    static ImVec2 SampleGetter(int index, void* state);

    // The window's lasting state (function-level in spirit: one for the run).
    static bool s_debugModeOn;
    static PlotState s_plot;
    // The sources' rows drawn in the last frame (tests).
    static int s_rowsDrawn;
    // Null entries use the engine.
    static void SetSource(const AudioWindowSource& source);
    static void ResetForTest();
};

// The colour a source's row is drawn in by its state; 0 (transparent) means
// the row is not listed.
ImU32 AudioWindow_StateColour(int32_t state);

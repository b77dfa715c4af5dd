// The set-up the debug overlay's drawing tests share: the drawing layer
// fresh on the suite's headless context, a frame clock of the test's own
// (starting at `StartMicros`, moved only by the test and by sleeps), the
// overlay's timing made fresh, and views over the whole window; all of it
// put back after the test.
#pragma once

#include <cstdint>

#include "runtime/core/support/Timing.h"
#include "runtime/debug/GraphicsPerf.h"
#include "runtime/graphics/DrawSetup.h"
#include "runtime/graphics/Texture.h"
#include "runtime/graphics/VertexBatch.h"
#include "tests/runtime/graphics/opengl/GLTest.h"
#include "tests/support/HeadlessDrawing.h"

class OverlayFrameClock : public TimingClock {
public:
    explicit OverlayFrameClock(int64_t start) : now(start) {}
    int64_t now;
    int64_t NowMicros() override { return now; }
    void SleepMicros(int64_t micros) override { now += micros > 0 ? micros : 1; }
};

template <int64_t StartMicros>
class OverlayGLTest : public GLTest {
protected:
    void SetUp() override {
        GLTest::SetUp();
        if (IsSkipped()) return;
        HeadlessDrawing::StartDrawingLayer();
        Timing_SetClock(&m_clock);
        Timing_Init();
        GraphicsPerf::ResetForTest();
        GraphicsPerf::Init();
        HeadlessDrawing::SetViews(kWidth, kHeight);
    }
    // What SetUp made, put back (when the suite has a context).
    void PutBack() {
        GraphicsPerf::ResetForTest();
        Timing_SetClock(nullptr);
        HeadlessDrawing::StopDrawingLayer();
    }
    OverlayFrameClock m_clock{StartMicros};
};

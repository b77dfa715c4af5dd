// Shared fixture of the graphics tests: the state cache and the batch back at
// their start, the recording back end installed, and the debug console captured.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "runtime/core/support/Console.h"
#include "tests/support/RecordingGraphicsDevice.h"
#include "tests/support/core/CapturedOutput.h"

class GraphicsTest : public ::testing::Test, public CapturedOutput {
protected:
    void SetUp() override {
        ResetGraphicsForTest();
        StartCapture();
        device = std::make_unique<RecordingGraphicsDevice>();
    }
    void TearDown() override {
        device.reset();
        ResetGraphicsForTest();
        StopCapture();
    }

    std::unique_ptr<RecordingGraphicsDevice> device;
};

// Shared fixture of the graphics tests: the state cache and the batch back at
// their start, the recording back end installed, and the debug console captured.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "runtime/core/support/Console.h"
#include "tests/support/RecordingGraphicsDevice.h"

class GraphicsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetGraphicsForTest();
        Output().clear();
        g_fInhibitDefaultOutput = true;
        g_pOutputFunc = Capture;
        device = std::make_unique<RecordingGraphicsDevice>();
    }
    void TearDown() override {
        device.reset();
        ResetGraphicsForTest();
        g_pOutputFunc = nullptr;
        g_fInhibitDefaultOutput = false;
    }
    static std::string& Output() {
        static std::string text;
        return text;
    }
    static void Capture(const char* text) { Output() += text; }

    std::unique_ptr<RecordingGraphicsDevice> device;
};

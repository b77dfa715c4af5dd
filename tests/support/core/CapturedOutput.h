// Test support: the runtime's console output kept in a text instead of
// printed, for fixtures that check what a call wrote. A fixture derives
// from it, starts the capture in its set-up and stops it in its tear-down.
#pragma once

#include <string>

#include "runtime/core/support/Console.h"

class CapturedOutput {
public:
    // What was written since the capture started (or was last emptied).
    static std::string& Output() {
        static std::string text;
        return text;
    }
    static void Capture(const char* text) { Output() += text; }
    static void StartCapture() {
        Output().clear();
        g_fInhibitDefaultOutput = true;
        g_pOutputFunc = Capture;
    }
    static void StopCapture() {
        g_pOutputFunc = nullptr;
        g_fInhibitDefaultOutput = false;
    }
};

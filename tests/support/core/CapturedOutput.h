// Test support: the runtime's console output kept in a text instead of
// printed, for fixtures that check what a call wrote. A fixture derives
// from it, starts the capture in its set-up and stops it in its tear-down;
// a test that captures one stretch of its own uses a ScopedCapture.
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
    // As StartCapture and StopCapture, for a fixture that puts back the
    // output function set before it (a suite's own, say) rather than none.
    void StartCaptureKeepingPrevious() {
        m_previous = g_pOutputFunc;
        StartCapture();
    }
    void StopCaptureToPrevious() {
        StopCapture();
        g_pOutputFunc = m_previous;
    }

private:
    ConsoleOutputFunc m_previous = nullptr;
};

// The capture for one scope: the console's output goes to
// CapturedOutput::Output() (emptied first) for as long as the object lives,
// and the output function before is put back at its end.
class ScopedCapture {
public:
    ScopedCapture() {
        CapturedOutput::Output().clear();
        g_pOutputFunc = CapturedOutput::Capture;
    }
    ~ScopedCapture() { g_pOutputFunc = m_previous; }
    ScopedCapture(const ScopedCapture&) = delete;
    ScopedCapture& operator=(const ScopedCapture&) = delete;

private:
    ConsoleOutputFunc m_previous = g_pOutputFunc;
};

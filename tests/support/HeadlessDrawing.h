// Test support for the suites that draw real pixels: the headless OpenGL
// context a suite shares (none, with the reason, where EGL cannot give one),
// the graphics layer brought up on it before each test (the window opened,
// the states sent, textures, surfaces and vertex batches fresh, the display,
// view port and view area the context's size) and taken down after it.
#pragma once

#include <string>

class HeadlessGLContext;

class HeadlessDrawing {
public:
    // For SetUpTestSuite and TearDownTestSuite. Closing makes the device
    // objects die with the context, as in a context loss: the next suite's
    // context rebuilds them from what the managers kept.
    static void OpenContext(int width, int height);
    static void CloseContext();

    // Null when the suite has no context; WhyNot says why.
    static HeadlessGLContext* Context() { return s_context; }
    static const std::string& WhyNot() { return s_whyNot; }

    // Brings the graphics layer up on the context for a test of
    // width x height pixels; false when the window does not open.
    static bool Start(int width, int height);
    // Puts back what Start and the test's drawing set up: surfaces, render
    // targets, textures, states and device (when there is a context), and the
    // application surface off and the window colour black in any case.
    static void Stop();

private:
    static inline HeadlessGLContext* s_context = nullptr;
    static inline std::string s_whyNot;
};

// Test support for the suites that draw real pixels: the headless OpenGL
// context a suite shares (none, with the reason, where EGL cannot give one),
// the graphics layer brought up on it before each test (the window opened,
// the states sent, textures, surfaces and vertex batches fresh, the display,
// view port and view area the context's size) and taken down after it.
#pragma once

#include <gtest/gtest.h>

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

    // For a fixture whose window is up already: the drawing layer's draw
    // set-up, texture slots (the blank texture first) and primitives fresh;
    // the engine's view port and view area over width x height; and the
    // batch, textures and draw set-up put back after the test.
    static void StartDrawingLayer();
    static void SetViews(int width, int height);
    static void StopDrawingLayer();
    // The surfaces and render targets too, with the targets still set
    // restored first: what Stop puts back before the device goes.
    static void StopSurfacesAndTargets();

private:
    static inline HeadlessGLContext* s_context = nullptr;
    static inline std::string s_whyNot;
};

// A fixture of Base that draws on the suite's context of Width x Height: the
// context opened for the suite, the graphics layer brought up after Base's
// set-up (the test skipped where there is no context) and taken down before
// Base's tear-down. A fixture built on it returns from its own set-up when
// this one skipped or failed.
template <typename Base, int Width, int Height>
class HeadlessDrawingTest : public Base {
protected:
    static void SetUpTestSuite() { HeadlessDrawing::OpenContext(Width, Height); }
    static void TearDownTestSuite() { HeadlessDrawing::CloseContext(); }
    void SetUp() override {
        Base::SetUp();
        if (!HeadlessDrawing::Context()) GTEST_SKIP() << "no headless OpenGL context: " << HeadlessDrawing::WhyNot();
        // A base that records drawing stops first: its recording device, when
        // it goes, puts back the device before it, which would replace the
        // OpenGL one the window installs.
        if constexpr (requires { this->m_device.reset(); }) this->m_device.reset();
        ASSERT_TRUE(HeadlessDrawing::Start(Width, Height));
    }
    void TearDown() override {
        HeadlessDrawing::Stop();
        Base::TearDown();
    }
};

// Drawing the virtual keys: white rectangles in one debug drawing pass, in
// screen pixels, mapped from the GUI; nothing at all when none is drawn.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "runtime/graphics/GraphicsDevice.h"
#include "runtime/graphics/RenderStateManager.h"
#include "runtime/graphics/VertexBatch.h"
#include "runtime/graphics/opengl/GLStates.h"
#include "runtime/layers/VirtualKeysDraw.h"
#include "runtime/platform/input/InputState.h"
#include "runtime/platform/input/VirtualKeys.h"
#include "runtime/platform/window/WindowSize.h"
#include "tests/support/RecordingGraphicsDevice.h"
#include "tests/support/core/MadeValues.h"

namespace {

RValue Num(double d) { return madevalues::Number(d); }

// Adds a key through the script function, as a script would, and returns the handle that the
// function leaves in its result. The key is active from then on but is not drawn until Show is
// called with that handle.
int Add(int x, int y, int w, int h) {
    RValue args[5] = {Num(x), Num(y), Num(w), Num(h), Num(65)};
    RValue result = Num(0);
    F_VirtualKeyAdd(result, nullptr, nullptr, 5, args);
    return static_cast<int>(result.val);
}

void Show(int handle) {
    RValue arg = Num(handle), result = Num(0);
    F_VirtualKeyShow(result, nullptr, nullptr, 1, &arg);
}

// On the fixture's 680 x 500 device, bars of 20 and 10 on each side leave 640 x 480 for a 320 x
// 240 GUI, a scale of 2. The device size is left for the caller to fill in.
VirtualKeyScreen Letterboxed() {
    VirtualKeyScreen s;
    s.offsetX = 20;
    s.offsetY = 10;
    s.guiWidth = 320;
    s.guiHeight = 240;
    return s;
}

class VirtualKeysDraw : public ::testing::Test {
protected:
    // The device size is global, so the old one is kept for TearDown, which also runs after a
    // failed assertion.
    void SetUp() override {
        ResetGraphicsForTest();
        IO_Init();
        m_width = g_DeviceWidth;
        m_height = g_DeviceHeight;
        g_DeviceWidth = 680;
        g_DeviceHeight = 500;
    }
    void TearDown() override {
        VirtualKeys_SetScreenSource(nullptr);
        IO_Quit();
        g_DeviceWidth = m_width;
        g_DeviceHeight = m_height;
    }
    int m_width = 0, m_height = 0;
};

TEST_F(VirtualKeysDraw, TwoDrawnKeysOfThreeGiveTheirQuadsInOnePass) {
    RecordingGraphicsDevice device;
    const int a = Add(0, 0, 32, 24);
    Add(100, 100, 10, 10);  // active but never shown
    const int c = Add(160, 120, 160, 120);
    Show(a);
    Show(c);
    VirtualKeys_SetScreenSource(Letterboxed);
    float projectionBefore[16];
    Graphics::GetMatrix(MATRIX_PROJECTION, projectionBefore);
    // The room drew with depth test and culling on.
    g_States.SetRenderState(eRS_ZEnable, 1);
    g_States.SetRenderState(eRS_CullMode, 1);
    Graphics::Flush();
    IO_Render();
    Graphics::Flush();

    // Rebuilds the screen that IO_Render should have worked from: the source's offsets and GUI
    // size, with the device size given in SetUp.
    VirtualKeyScreen screen = Letterboxed();
    screen.deviceWidth = 680;
    screen.deviceHeight = 500;
    const std::vector<VirtualKeyVertex> expected = VirtualKeys_BuildQuads(screen);
    // Six vertices for each of the two shown keys; the key that was only added contributes none.
    ASSERT_EQ(expected.size(), 12u);
    // Key c ends at the GUI's far corner: the screen's far corner inside the bars.
    EXPECT_FLOAT_EQ(expected[8].x, 660.0f);
    EXPECT_FLOAT_EQ(expected[8].y, 490.0f);
    std::vector<const DeviceCall*> draws;
    for (const DeviceCall& call : device.calls)
        if (call.kind == DeviceCall::kDraw) draws.push_back(&call);
    ASSERT_EQ(draws.size(), 1u);
    const DeviceCall& draw = *draws[0];
    EXPECT_EQ(draw.prim, PRIM_TRIANGLELIST);
    EXPECT_EQ(draw.count, 12);
    ASSERT_EQ(draw.vertices.size(), expected.size() * sizeof(VirtualKeyVertex));
    // Comparing raw bytes demands exact floats and also covers the colours and the order of the
    // keys.
    EXPECT_EQ(std::memcmp(draw.vertices.data(), expected.data(), draw.vertices.size()), 0);
    // Drawn in the pass's state, which is given back afterwards.
    EXPECT_EQ(draw.renderStates[eRS_ZEnable], 0u);
    EXPECT_EQ(draw.renderStates[eRS_CullMode], 0u);
    EXPECT_EQ(g_States.GetRenderState(eRS_ZEnable), 1u);
    EXPECT_EQ(g_States.GetRenderState(eRS_CullMode), 1u);
    float projectionAfter[16];
    Graphics::GetMatrix(MATRIX_PROJECTION, projectionAfter);
    EXPECT_EQ(std::memcmp(projectionBefore, projectionAfter, sizeof projectionAfter), 0);
}

TEST_F(VirtualKeysDraw, NoDrawnKeyOpensNoPass) {
    RecordingGraphicsDevice device;
    Add(0, 0, 32, 24);  // active, not drawn
    IO_Render();
    Graphics::Flush();
    // Checks every recorded call and not just draws, so a pass that was opened and closed around
    // nothing would fail here too.
    EXPECT_TRUE(device.calls.empty());
}

}  // namespace

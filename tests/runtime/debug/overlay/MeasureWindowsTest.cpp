// The overlay's plot and its measuring windows, on a headless library
// context: values mapped into the plot rectangle, shaded areas down to zero,
// rings read oldest first and never reallocated; the frame-rate window's
// skipped frames, y axis and history; the audio window's debug switch and
// source rows.
#include "runtime/debug/overlay/MeasureWindows.h"

#include <gtest/gtest.h>
#include <imgui.h>

#include <vector>

#include "runtime/audio/zval/api/ZVAL.h"
#include "runtime/debug/GraphicsPerf.h"
#include "runtime/debug/overlay/HeapGroupWindows.h"
#include "runtime/debug/overlay/OverlayPlot.h"
#include "runtime/debug/overlay/TextureView.h"
#include "runtime/graphics/RenderStateManager.h"
#include "runtime/graphics/Texture.h"

namespace {

// A library context of its own with the font atlas built; each Frame runs
// NewFrame, the body inside a plain window, and Render.
class Headless : public ::testing::Test {
protected:
    // The previous context is saved before a new one takes its place, so that TearDown can put it
    // back. KTPlot and KTAudioWindow are reset here as well as in TearDown, because their state is
    // static and outlives a single test.
    void SetUp() override {
        m_previous = ImGui::GetCurrentContext();
        m_context = ImGui::CreateContext();
        ImGui::SetCurrentContext(m_context);
        ImGuiIO& io = ImGui::GetIO();
        // No platform back end fills these in here. The library wants a display size and, after
        // its first frame, a time step above zero, so both are set by hand.
        io.DisplaySize = ImVec2(1024, 768);
        io.DeltaTime = 1.0f / 60.0f;
        // With no ini file name the library neither loads nor saves window positions, so one run
        // cannot move the windows of the next.
        io.IniFilename = nullptr;
        unsigned char* pixels = nullptr;
        int w = 0, h = 0;
        // NewFrame requires a built font atlas. Asking for the pixels builds it, and the pixels
        // themselves go unused because nothing is uploaded.
        io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
        KTPlot::ResetForTest();
        KTAudioWindow::ResetForTest();
        GraphicsPerf::ms_DisplayFlags = 0;
    }
    void TearDown() override {
        KTPlot::ResetForTest();
        KTAudioWindow::ResetForTest();
        GraphicsPerf::ms_DisplayFlags = 0;
        // Destroying the current context leaves none current, so the previous one has to be set
        // after this call and not before it.
        ImGui::DestroyContext(m_context);
        ImGui::SetCurrentContext(m_previous);
    }
    template <class Body>
    void Frame(Body body, bool inWindow = true) {
        ImGui::NewFrame();
        // Plot bodies need a window to draw into. The windows under test open their own, so they
        // pass false and run directly between NewFrame and Render.
        if (inWindow) {
            ImGui::SetNextWindowPos(ImVec2(0, 0));
            ImGui::SetNextWindowSize(ImVec2(600, 500));
            ImGui::Begin("host");
            body();
            ImGui::End();
        } else {
            body();
        }
        ImGui::Render();
    }
    ImGuiContext* m_context = nullptr;
    ImGuiContext* m_previous = nullptr;
};

// ---- Plot ----

using Plot = Headless;

TEST_F(Plot, LimitsMapOntoTheRectanglesEdges) {
    ImRect rect;
    ImVec2 top, bottom;
    Frame([&] {
        // An ASSERT inside the lambda returns from the lambda only. The frame is still closed by
        // End and Render, and the checks after it still run.
        ASSERT_TRUE(KTPlot::BeginPlot("p", ImVec2(400, 200)));
        KTPlot::SetupAxesLimits(0, 1, 0, 10);
        // Pixel y grows downwards, so the upper limit, 10, has to land on the rectangle's Min.y
        // and the lower limit, 0, on its Max.y.
        top = KTPlot::LastPlotToPixels(0.5, 10);
        bottom = KTPlot::LastPlotToPixels(0.5, 0);
        KTPlot::EndPlot();
        rect = KTPlot::LastPlotRect();
    });
    EXPECT_NEAR(top.y, rect.Min.y, 0.5f);
    EXPECT_NEAR(bottom.y, rect.Max.y, 0.5f);
    EXPECT_GT(rect.GetWidth(), 300.0f);
    EXPECT_LE(rect.Max.x, 400.0f + 20.0f);
}

TEST_F(Plot, AShadedSeriesFillsDownToZeroAndNoFurther) {
    const float xs[] = {0, 1, 2}, ys[] = {5, 5, 5};
    // Vertices are recognised by this exact colour. An alpha of 0.5 packs to 128, since 0.5 * 255
    // + 0.5 is 128, so it matches the fill style set below.
    const ImU32 fill = IM_COL32(255, 0, 0, 128);
    float zero = 0, five = 0;
    Frame([&] {
        ASSERT_TRUE(KTPlot::BeginPlot("##shade", ImVec2(400, 200)));
        // With limits of -10 and 10, zero lies halfway down the rectangle. A fill that ran on to
        // the plot's bottom would miss the expected edge by half the height.
        KTPlot::SetupAxesLimits(0, 2, -10, 10);
        KTPlot::SetNextFillStyle(ImVec4(1, 0, 0, 1), 0.5f);
        KTPlot::PlotShaded("area", xs, ys, 3, 0, sizeof(float));
        zero = KTPlot::LastPlotToPixels(0, 0).y;
        five = KTPlot::LastPlotToPixels(0, 5).y;
        KTPlot::EndPlot();
    });
    // Lowest means lowest on screen, which is the greatest pixel y. It therefore starts far below
    // any real value and grows by max, while highest does the reverse.
    float lowest = -1e9f, highest = 1e9f;
    int filled = 0;
    const ImDrawData* data = ImGui::GetDrawData();
    for (int l = 0; l < data->CmdListsCount; ++l) {
        for (const ImDrawVert& v : data->CmdLists[l]->VtxBuffer) {
            if (v.col != fill) continue;
            ++filled;
            lowest = std::max(lowest, v.pos.y);
            highest = std::min(highest, v.pos.y);
        }
    }
    // Without a matching vertex the two bounds would still hold their start values, so the test
    // stops here before comparing them.
    ASSERT_GT(filled, 0);
    EXPECT_NEAR(lowest, zero, 0.5f) << "the fill stops at zero, above the plot's bottom";
    EXPECT_NEAR(highest, five, 0.5f);
}

TEST_F(Plot, ARingIsReadOldestFirst) {
    ScrollingBuffer ring;
    for (int i = 0; i < ScrollingBuffer::kCapacity + 1500; ++i) ring.AddPoint(float(i), float(i));
    // The capacity is 2000, so 3500 points leave the write position at 3500 - 2000 = 1500, which
    // is also the slot of the oldest point.
    ASSERT_EQ(ring.offset, 1500);
    Frame([&] {
        ASSERT_TRUE(KTPlot::BeginPlot("##ring", ImVec2(400, 200)));
        // The x and y pointers both lead into the same array of points. The stride of one ImVec2
        // steps over the other coordinate, and the offset names the slot where reading begins.
        KTPlot::PlotLine("ring", &ring.points.Data[0].x, &ring.points.Data[0].y, ring.points.Size, ring.offset,
                         sizeof(ImVec2));
        KTPlot::EndPlot();
    });
    // Points 2,000 to 3,499 overwrote slots 0 to 1,499: slot 1,500 holds the oldest.
    EXPECT_EQ(KTPlot::LastSeriesPoint(0, 0).x, 1500.0f);
    // Index 500 reads slot (1500 + 500) mod 2000 = 0, the point where reading wraps round. The
    // last index, 1999, reads slot 1499, which holds the newest point.
    EXPECT_EQ(KTPlot::LastSeriesPoint(0, 500).x, 2000.0f);
    EXPECT_EQ(KTPlot::LastSeriesPoint(0, ScrollingBuffer::kCapacity - 1).x, 3499.0f);
}

TEST(ScrollingBufferTest, TheNextPointPastCapacityOverwritesTheOldestWithoutAllocating) {
    ScrollingBuffer ring;
    // The address is taken before the first point is added, so the ring must have its full storage
    // from construction for the later comparisons to hold.
    const ImVec2* storage = ring.points.Data;
    for (int i = 0; i < ScrollingBuffer::kCapacity; ++i) ring.AddPoint(float(i), 0);
    EXPECT_EQ(ring.points.Data, storage);
    ring.AddPoint(9999, 1);
    EXPECT_EQ(ring.points.Data, storage);
    EXPECT_EQ(ring.points.Size, ScrollingBuffer::kCapacity);
    EXPECT_EQ(ring.points[0].x, 9999.0f);
    // Slot 0 now holds the newest point, so the offset moves on to slot 1, whose value 1 has
    // become the oldest.
    EXPECT_EQ(ring.offset, 1);
}

TEST_F(Plot, TheLegendSitsAtTheTopRightAndSkipsHiddenLabels) {
    const float xs[] = {0, 1}, ys[] = {0, 1};
    Frame([&] {
        ASSERT_TRUE(KTPlot::BeginPlot("##legend", ImVec2(400, 200)));
        KTPlot::SetupLegendNorthEastHorizontal();
        KTPlot::PlotLine("one", xs, ys, 2, 0, sizeof(float));
        // A label that begins with ## has no visible text. The series is still plotted, but the
        // legend counts two entries out of three.
        KTPlot::PlotLine("##hidden", xs, ys, 2, 0, sizeof(float));
        KTPlot::PlotLine("two", xs, ys, 2, 0, sizeof(float));
        KTPlot::EndPlot();
    });
    const ImRect plot = KTPlot::LastPlotRect(), legend = KTPlot::LastLegendRect();
    EXPECT_EQ(KTPlot::LastLegendCount(), 2);
    EXPECT_GT(legend.GetWidth(), legend.GetHeight()) << "entries side by side";
    EXPECT_NEAR(legend.Max.x, plot.Max.x, 10.0f);
    EXPECT_NEAR(legend.Min.y, plot.Min.y, 10.0f);
}

TEST_F(Plot, AutoFitCoversTheSeries) {
    const float xs[] = {2, 4}, ys[] = {-3, 7};
    Frame([&] {
        ASSERT_TRUE(KTPlot::BeginPlot("##fit", ImVec2(400, 200)));
        KTPlot::SetupAxes("frames", "MB", KTPlot::kAxisAutoFit, KTPlot::kAxisAutoFit);
        // These limits are far from the data on purpose. With auto-fit on both axes the series
        // decides instead: x runs from 2 to 4 and y from -3 to 7, without padding.
        KTPlot::SetupAxesLimits(0, 1000, 0, 1);
        KTPlot::PlotLine("a", xs, ys, 2, 0, sizeof(float));
        KTPlot::EndPlot();
    });
    const ImRect r = KTPlot::LastPlotRect();
    EXPECT_NEAR(KTPlot::LastPlotToPixels(2, -3).x, r.Min.x, 0.5f);
    EXPECT_NEAR(KTPlot::LastPlotToPixels(4, 7).y, r.Min.y, 0.5f);
    EXPECT_NEAR(KTPlot::LastPlotToPixels(4, -3).y, r.Max.y, 0.5f);
}

// ---- Frame-rate window ----

std::vector<TimingBlock> Blocks(std::initializer_list<int64_t> micros) {
    std::vector<TimingBlock> blocks;
    int64_t at = 1000, total = 0;
    // The first block spans the sum of the phases, and the phases follow back to back from the
    // same start. {1000, 3000} gives 1000 to 5000, then 1000 to 2000 and 2000 to 5000. An empty
    // list leaves one block of zero length.
    for (int64_t m : micros) total += m;
    blocks.push_back({at, at + total, IM_COL32_WHITE, "Total"});
    for (int64_t m : micros) {
        blocks.push_back({at, at + m, IM_COL32(200, 10, 10, 255), "phase"});
        at += m;
    }
    return blocks;
}

using FPSWindow = Headless;

TEST_F(FPSWindow, TheFirstFiveFramesAreSkipped) {
    KTFPSWindow window;
    for (int i = 0; i < KTFPSWindow::kFramesToSkip; ++i) Frame([&] { window.Render(); }, false);
    // A skipped frame returns before the clock moves and before the window is opened, so both stay
    // untouched until the frame after the last skipped one.
    EXPECT_EQ(window.clock, 0.0f);
    // The text from ### onwards alone makes up the window's identity, so this lookup works
    // whatever title is shown before it.
    EXPECT_EQ(ImGui::FindWindowByName("###FPS"), nullptr);
    Frame([&] { window.Render(); }, false);
    EXPECT_GT(window.clock, 0.0f);
    EXPECT_NE(ImGui::FindWindowByName("###FPS"), nullptr);
}

TEST_F(FPSWindow, TheYAxisGrowsInDecadesAndSlowFramesLeaveIt) {
    KTFPSWindow window;
    window.yMax = 0.001;
    const auto quick = Blocks({1000, 3000});
    window.Measure(quick.data(), int(quick.size()), 0.016f);
    // The total is 4000 microseconds, or 0.004 s. That exceeds 0.001, so the axis goes up to the
    // next decade, 0.01.
    EXPECT_NEAR(window.yMax, 0.01, 1e-6);
    // A frame of 0.05 s would need an axis of 0.1, yet the maximum keeps its value. It also has
    // two blocks instead of three, so the buffers start afresh here and again at the next call.
    const auto slow = Blocks({50000});
    window.Measure(slow.data(), int(slow.size()), 0.016f);
    EXPECT_NEAR(window.yMax, 0.01, 1e-6);
    // The stacked buffers hold running sums.
    const auto again = Blocks({1000, 3000});
    window.Measure(again.data(), int(again.size()), 0.016f);
    // Buffer 1 holds the first phase, 0.001 s, and buffer 2 adds the second to it: 0.001 + 0.003 =
    // 0.004 s.
    EXPECT_NEAR(window.buffers[2].points.back().y, 0.004f, 1e-6f);
    EXPECT_NEAR(window.buffers[1].points.back().y, 0.001f, 1e-6f);
}

TEST_F(FPSWindow, WithOneBlockNoStackedLineIsDrawnAndTheMaximumStays) {
    KTFPSWindow window;
    window.framesToSkip = 0;
    window.stacked = true;
    window.yMax = 0.1;
    const auto blocks = Blocks({});
    ASSERT_EQ(blocks.size(), 1u);
    window.Measure(blocks.data(), 1, 0.016f);
    // Exact equality is meant: the maximum must not be written at all, not merely stay close.
    EXPECT_EQ(window.yMax, 0.1);
    EXPECT_EQ(window.buffers.size(), 1u);
}

TEST_F(FPSWindow, ADifferentBlockCountDropsTheHistoryButNotTheColormap) {
    KTFPSWindow window;
    const auto three = Blocks({1000, 2000});
    for (int i = 0; i < 4; ++i) window.Measure(three.data(), 3, 0.016f);
    EXPECT_EQ(window.buffers[0].points.Size, 4);
    const auto two = Blocks({1000});
    window.Measure(two.data(), 2, 0.016f);
    EXPECT_EQ(window.buffers.size(), 2u);
    // Four samples were held for three blocks. The call with two blocks clears them and then adds
    // its own, which leaves one.
    EXPECT_EQ(window.buffers[0].points.Size, 1);
    // The colormap is registered at the first measurement and kept when the history goes, so a
    // changing block count does not add further maps.
    EXPECT_EQ(window.colormapRegistrations, 1);
    EXPECT_EQ(KTPlot::GetColormapSize(window.colormap), KTFPSWindow::kColormapSize);
    EXPECT_EQ(KTPlot::GetColormapColor(0, window.colormap), IM_COL32_WHITE);
    EXPECT_EQ(KTPlot::GetColormapColor(1, window.colormap), IM_COL32(200, 10, 10, 255));
    // Index 3 lies past the blocks of either call, and such entries are white.
    EXPECT_EQ(KTPlot::GetColormapColor(3, window.colormap), IM_COL32_WHITE);
}

// ---- Audio window ----

int g_debugModeCalls = 0;
std::vector<ZVAL_SourceDebugInfo> g_sources;
float g_samples[] = {0.5f, -0.25f, 0.75f, -1.0f};  // two frames of two channels

AudioWindowSource FakeSource() {
    AudioWindowSource source;
    // The functions capture nothing and work through the globals above, so a test changes what the
    // window sees by filling g_sources before it renders.
    source.setDebugMode = [] {
        ++g_debugModeCalls;
        return 0;
    };
    source.acquireSignal = [] { return ZVAL_DebugSignal{g_samples, 2, 2}; };
    source.releaseSignal = [] {};
    source.sources = [](int32_t* count) -> ZVAL_SourceDebugInfo* {
        *count = int32_t(g_sources.size());
        if (g_sources.empty()) return nullptr;
        // Each call returns a fresh array and the fake keeps no pointer to it, so ownership passes
        // to the caller.
        auto* copy = new ZVAL_SourceDebugInfo[g_sources.size()];
        std::copy(g_sources.begin(), g_sources.end(), copy);
        return copy;
    };
    return source;
}

class AudioWindow : public Headless {
protected:
    void SetUp() override {
        // The base resets KTAudioWindow, so the fake source is installed only after it.
        Headless::SetUp();
        g_debugModeCalls = 0;
        g_sources.clear();
        KTAudioWindow::SetSource(FakeSource());
    }
};

TEST_F(AudioWindow, TheFirstMixPlotSwitchesDebugModeOnOnceAndLeavesTheDisplayBits) {
    KTAudioWindow window;
    GraphicsPerf::ms_DisplayFlags = kPerfOverlayShown | kPerfFPSWindow | kPerfAudioWindow;
    Frame([&] { window.Render(); }, false);
    Frame([&] { window.Render(); }, false);
    // The second frame finds s_debugModeOn already set. The flag is static, so the switch happens
    // once and not once per frame.
    EXPECT_EQ(g_debugModeCalls, 1);
    EXPECT_TRUE(KTAudioWindow::s_debugModeOn);
    EXPECT_EQ(GraphicsPerf::ms_DisplayFlags, kPerfOverlayShown | kPerfFPSWindow | kPerfAudioWindow);
    // Both channels were read and the range widened to hold them.
    EXPECT_EQ(KTAudioWindow::s_plot.lowest, -1.0);
    // Read as interleaved frames, one channel holds 0.5 and 0.75 and the other -0.25 and -1.0, so
    // each bound comes from a different channel.
    EXPECT_EQ(KTAudioWindow::s_plot.highest, 0.75);
}

TEST_F(AudioWindow, OnlySourcesInStatesOneToFiveAreListed) {
    struct Case {
        std::vector<int32_t> states;
        int rows;
    };
    // The last case mixes the excluded states 0 and 6 in between the others: seven sources give
    // five rows, so skipping one must not end the list.
    for (const Case& c : {Case{{}, 0}, Case{{0, 6}, 0}, Case{{1, 0, 2, 3, 6, 4, 5}, 5}}) {
        g_sources.clear();
        for (int32_t state : c.states) g_sources.push_back({7, 3, "snd", -1, 1, 65535, 12, 0.5f, state});
        KTAudioWindow window;
        Frame([&] { window.Render(); }, false);
        EXPECT_EQ(KTAudioWindow::s_rowsDrawn, c.rows) << c.states.size() << " sources";
    }
}

TEST(AudioWindowColours, StatesHaveTheirColoursAndOthersNone) {
    EXPECT_EQ(AudioWindow_StateColour(1), IM_COL32(255, 0, 255, 255));
    EXPECT_EQ(AudioWindow_StateColour(5), IM_COL32(255, 0, 0, 255));
    // States 0 and 6 lie just outside the range at either end. They give 0, a fully transparent
    // colour.
    EXPECT_EQ(AudioWindow_StateColour(0), 0u);
    EXPECT_EQ(AudioWindow_StateColour(6), 0u);
}

// ---- The memory and texture group views, drawn ----

using HeapAndGroupViews = Headless;

TEST_F(HeapAndGroupViews, TheMemoryAndGroupViewsDrawTheirWindowsAndGraphs) {
    KTMemoryView memory;
    KTTextureGroupView groups;
    memory.open = groups.open = true;
    for (int i = 0; i < 2; ++i)
        Frame(
            [&] {
                memory.Render();
                groups.Render();
            },
            false);
    EXPECT_EQ(memory.frameCounter, 2);
    // Each Render adds one sample, so two frames leave two.
    EXPECT_EQ(memory.allocated.Size, 2);
    EXPECT_NE(ImGui::FindWindowByName("Memory"), nullptr);
    EXPECT_NE(ImGui::FindWindowByName("TextureGroup"), nullptr);
    EXPECT_EQ(KTPlot::LastSeriesCount(), 2) << "the collector graph's touched and collected lines";
}

// ---- Texture view ----

TEST(TextureViewSizes, ThePreviewIsTheLargestPowerOfTwoBelowTheWidth) {
    // The bound is strict: 512 gives 256 and only 513 reaches 512. No power of two lies below 1,
    // so widths 1 and 0 both give 0.
    const int cases[][2] = {{600, 512}, {512, 256}, {513, 512}, {1024, 512}, {3, 2}, {1, 0}, {0, 0}};
    for (const auto& c : cases) EXPECT_EQ(TextureView_PreviewWidth(c[0]), c[1]) << c[0];
}

TEST(TextureViewSizes, ZoomSetsTheRegionAndThePopUp) {
    const struct {
        int zoom;
        float region;
        int size;
    } cases[] = {{1, 64, 128}, {2, 32, 256}, {3, 16, 256}, {4, 8, 256}, {5, 4, 256}};
    for (const auto& c : cases) {
        const TextureMagnifier m = TextureView_Magnifier(c.zoom, ImVec2(200, 100), 512, 256);
        EXPECT_EQ(m.region, c.region) << c.zoom;
        EXPECT_EQ(m.size, c.size) << c.zoom;
        // The region is centred on the cursor. At zoom 1 that is 200 - 64 / 2 = 168.
        EXPECT_EQ(m.corner.x, 200 - c.region / 2);
    }
    // Near the corner the region stays inside the preview.
    const TextureMagnifier edge = TextureView_Magnifier(1, ImVec2(510, 2), 512, 256);
    // Centred, the region would run from 478 to 542 across and start at -30 down. It is moved to
    // 448 and 0, keeping its size, so the right edge falls at (448 + 64) / 512 = 1.
    EXPECT_EQ(edge.corner.x, 512 - 64);
    EXPECT_EQ(edge.corner.y, 0);
    EXPECT_FLOAT_EQ(edge.uv1.x, 1.0f);
    EXPECT_FLOAT_EQ(edge.uv1.y, 64.0f / 256);
}

TEST(TextureViewCallbacks, StoreSetAndRestorePutTheStatesBack) {
    KTTextureView view;
    ImDrawCmd cmd;
    // The callbacks get no argument but the draw list and the command, and find their view through
    // the command's user data.
    cmd.UserCallbackData = &view;
    // The start values differ from those the callbacks set, so a state that was not put back would
    // show up below.
    g_States.SetRenderState(eRS_SrcBlend, 5);
    g_States.SetRenderState(eRS_SrcBlendAlpha, 5);
    g_States.SetRenderState(eRS_DestBlend, 6);
    g_States.SetRenderState(eRS_DestBlendAlpha, 6);
    g_States.SetSamplerState(0, eSS_MagFilter, 1);
    g_States.SetSamplerState(0, eSS_MinFilter, 1);
    KTTextureView::setNoTexFilter(nullptr, &cmd);
    KTTextureView::storeDrawAlphaBlend(nullptr, &cmd);
    // The store has to come before this call, or it would save the overlay's own blend states and
    // the restore would bring those back.
    KTTextureView::setDrawAlphaBlend(nullptr, &cmd);
    EXPECT_EQ(g_States.GetSamplerState(0, eSS_MagFilter), 0u);
    EXPECT_EQ(g_States.GetSamplerState(0, eSS_MinFilter), 0u);
    EXPECT_EQ(g_States.GetRenderState(eRS_SrcBlend), 1u);
    EXPECT_EQ(g_States.GetRenderState(eRS_SrcBlendAlpha), 1u);
    EXPECT_EQ(g_States.GetRenderState(eRS_DestBlend), 5u);
    EXPECT_EQ(g_States.GetRenderState(eRS_DestBlendAlpha), 2u);
    KTTextureView::restoreDrawAlphaBlend(nullptr, &cmd);
    KTTextureView::restoreTexFilter(nullptr, &cmd);
    EXPECT_EQ(g_States.GetRenderState(eRS_SrcBlend), 5u);
    EXPECT_EQ(g_States.GetRenderState(eRS_SrcBlendAlpha), 5u);
    EXPECT_EQ(g_States.GetRenderState(eRS_DestBlend), 6u);
    EXPECT_EQ(g_States.GetRenderState(eRS_DestBlendAlpha), 6u);
    EXPECT_EQ(g_States.GetSamplerState(0, eSS_MagFilter), 1u);
    EXPECT_EQ(g_States.GetSamplerState(0, eSS_MinFilter), 1u);
    // g_States is global, so it is returned to its defaults for the tests that follow.
    g_States.Reset();
}

using TextureViewWindow = Headless;

TEST_F(TextureViewWindow, AnIndexWithoutTextureShowsTheNullTextAndKeepsAutoload) {
    KTTextureView view;
    view.textureIndex = 987654;
    // The flag is global and is compared with its value before the frame, so the test holds
    // whichever way it was set.
    const bool autoload = g_TextureAutoLoad;
    Frame([&] { view.Render(); }, false);
    EXPECT_TRUE(view.shownNull);
    EXPECT_EQ(g_TextureAutoLoad, autoload);
}

}  // namespace

#include "runtime/debug/overlay/MeasureWindows.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>

#include "runtime/audio/AudioInterface.h"
#include "runtime/audio/zval/api/ZVAL.h"
#include "runtime/debug/GraphicsPerf.h"
#include "runtime/debug/overlay/OverlayPlot.h"
#include "runtime/graphics/VertexBatch.h"
#include "runtime/graphics/opengl/GLTexture.h"
#include "runtime/platform/window/WindowSize.h"

namespace {

constexpr double kMicrosPerSecond = 1000000.0;
constexpr float kSlowFrame = 1.0f / 30.0f;  // frames slower than this never raise the y axis
constexpr int kBarStep = 75;                // the caption bars start at a multiple of this past the title
constexpr int kBarTicks = 5;
constexpr float kPlotHeight = 200.0f;
constexpr float kFillAlpha = 0.5f;
constexpr float kHistoryMin = 1.0f, kHistoryMax = 30.0f;
constexpr float kPlotGrey = 0.2f;
constexpr float kWidthShare = 0.8f;
const ImVec2 kAudioPos{20.0f, 40.0f};
const ImVec2 kAudioSize{520.0f, 400.0f};
constexpr double kFlatRange = 1e-6;
constexpr double kFlatMargin = 0.5;

struct SourceColumn {
    const char* name;
    float width;
};
constexpr SourceColumn kSourceColumns[] = {{"source", 45}, {"buffer", 45}, {"syncSource", 70}, {"numQueued", 65},
                                           {"gain", 40},   {"name", 100},  {"pos", 80}};
constexpr int kSourceTableColumns = 8;  // the last has no header and stays empty

// The sources' states that are listed, with their colours.
enum SourceState : int32_t { kWaiting = 1, kPlaying = 2, kPaused = 3, kFading = 4, kStopped = 5 };

AudioWindowSource g_source;

int EngineSetDebugMode() { return Audio_CanCall("ZVAL_EngineSetDebugMode") ? ZVAL_EngineSetDebugMode(1) : 0; }

}  // namespace

// ---- The ring ----

void ScrollingBuffer::AddPoint(float x, float y) {
    if (points.Size < capacity) {
        points.push_back(ImVec2(x, y));
    } else {
        points[offset] = ImVec2(x, y);
        offset = (offset + 1) % capacity;
    }
}

// ---- Frame rate ----

KTFPSWindow::KTFPSWindow() : KTDebugWindowBase("FPS", kPerfFPSWindow) {}

void KTFPSWindow::Measure(const TimingBlock* blocks, int count, float delta) {
    const int n = std::max(count, 0);
    if (buffers.empty() || n != blockCount) {
        buffers.clear();
        buffers.resize(size_t(n));
        blockCount = n;
        ImU32 colours[kColormapSize];
        std::fill(std::begin(colours), std::end(colours), IM_COL32_WHITE);
        for (int k = 1; k < n && k < kColormapSize; ++k) colours[k] = blocks[k].colour;
        if (colormap == -1) {
            colormap = KTPlot::AddColormap("FPS", colours, kColormapSize, true);
            ++colormapRegistrations;
        }
    }
    clock += delta;
    if (n == 0) return;  // no frame measured yet: nothing to add
    buffers[0].AddPoint(clock, float(double(blocks[0].end - blocks[0].start) / kMicrosPerSecond));
    double sum = 0.0;
    for (int k = 1; k < n; ++k) {
        sum += double(blocks[k].end - blocks[k].start) / kMicrosPerSecond;
        buffers[size_t(k)].AddPoint(clock, float(sum));
    }
    const float s = float(sum);
    if (s < kSlowFrame) {
        const float c = std::pow(10.0f, std::ceil(std::log10(s)));
        if (double(c) > yMax) yMax = c;
    }
}

void KTFPSWindow::DrawCaptionBars(const TimingBlock* blocks, int count) {
    ImGuiWindow* window = ImGui::GetCurrentWindow();
    ImDrawList* list = window->DrawList;
    list->PushClipRect(window->Pos, ImVec2(window->Pos.x + window->Size.x, window->Pos.y + window->Size.y), false);
    const float t = ImGui::CalcTextSize(window->Name, nullptr, false).x;
    const int offset = kBarStep * ((int(t) + kBarStep) / kBarStep);
    const int w = int(window->Size.x - float(kBarStep) - float(offset));
    const float x0 = float(int(window->Pos.x + float(offset)));
    const float y0 = window->Pos.y + ImGui::GetStyle().FramePadding.y;
    const float h = float(int(ImGui::GetTextLineHeight()));
    const double resolution = GraphicsPerf::ms_Resolution;
    for (int k = 1; k < count; ++k) {
        const float a = x0 + float(double(blocks[k].start - GraphicsPerf::ms_Time) / resolution * w);
        const float b = x0 + float(double(blocks[k].end - GraphicsPerf::ms_Time) / resolution * w);
        list->AddRectFilled(ImVec2(a, y0), ImVec2(b, y0 + h), blocks[k].colour);
    }
    const int q = w / 4;
    for (int j = 0; j < kBarTicks; ++j) {
        const float x = x0 + float(j * q);
        list->AddLine(ImVec2(x, y0), ImVec2(x, y0 + h), IM_COL32_WHITE, 1.0f);
    }
    list->PopClipRect();
}

void KTFPSWindow::Render() {
    if (framesToSkip > 0) {
        --framesToSkip;
        return;
    }
    const int n = GraphicsPerf::BlockCount();
    const TimingBlock* blocks = n > 0 ? &GraphicsPerf::Block(0) : nullptr;
    Measure(blocks, n, ImGui::GetIO().DeltaTime);

    ImGui::SetNextWindowSize(ImVec2(kWidthShare * float(g_DeviceWidth), -1.0f), ImGuiCond_FirstUseEver);
    char title[256];
    std::snprintf(title, sizeof title, "FPS - tswaps=%d, vbatches=%d, %dfps###%s", g_numTextureSwaps,
                  g_numVertexBatches, int(GraphicsPerf::ms_curRoomFPS), name.c_str());
    const bool drawn = ImGui::Begin(title, &open);
    DrawCaptionBars(blocks, n);
    if (drawn) {
        ImGui::BeginGroup();
        ImGui::Checkbox("Stacked", &stacked);
        ImGui::SameLine();
        ImGui::TextUnformatted("       ");
        ImGui::SameLine();
        ImGui::SliderFloat("History", &history, kHistoryMin, kHistoryMax, "%.1f s");
        ImGui::EndGroup();
        const ImVec4 grey(kPlotGrey, kPlotGrey, kPlotGrey, GraphicsPerf::ms_debugAlpha);
        KTPlot::PushStyleColor(KTPlot::PlotColour::FrameBg, grey);
        KTPlot::PushStyleColor(KTPlot::PlotColour::PlotBg, grey);
        if (KTPlot::BeginPlot("##Scrolling", ImVec2(-1.0f, kPlotHeight))) {
            KTPlot::SetupLegendNorthEastHorizontal();
            const int axis = KTPlot::kAxisNoLabel | KTPlot::kAxisNoHighlight;
            KTPlot::SetupAxes(nullptr, nullptr, axis, axis);
            KTPlot::SetupAxesLimits(clock - history, clock, 0.0, yMax);
            KTPlot::SetNextFillStyle(KTPlot::kAutoColour, kFillAlpha);
            const int stride = int(sizeof(ImVec2));
            if (stacked) {
                KTPlot::PushColormap(colormap);
                for (int k = 1; k < n; ++k) {
                    const ScrollingBuffer& b = buffers[size_t(k)];
                    KTPlot::PlotLine(blocks[k].label ? blocks[k].label : "", &b.points.Data[0].x, &b.points.Data[0].y,
                                     b.points.Size, b.offset, stride);
                }
                KTPlot::PopColormap();
            }
            if (n > 0) {
                const ScrollingBuffer& b = buffers[0];
                KTPlot::PlotLine("FrameTime", &b.points.Data[0].x, &b.points.Data[0].y, b.points.Size, b.offset,
                                 stride);
            }
            KTPlot::EndPlot();
        }
        KTPlot::PopStyleColor(2);
    }
    UpdateWindowState();
    ImGui::End();
}

// ---- Audio ----

bool KTAudioWindow::s_debugModeOn = false;
KTAudioWindow::PlotState KTAudioWindow::s_plot;
int KTAudioWindow::s_rowsDrawn = 0;

KTAudioWindow::KTAudioWindow() : KTDebugWindowBase("Audio", kPerfAudioWindow) {}

void KTAudioWindow::SetSource(const AudioWindowSource& source) { g_source = source; }

void KTAudioWindow::ResetForTest() {
    s_debugModeOn = false;
    s_plot = PlotState();
    s_rowsDrawn = 0;
    g_source = AudioWindowSource();
}

ImVec2 KTAudioWindow::SampleGetter(int index, void* state) {
    auto* plot = static_cast<PlotState*>(state);
    const float sample = plot->samples[size_t(plot->channelCount) * size_t(index) + size_t(plot->channel)];
    plot->lowest = std::min(plot->lowest, double(sample));
    plot->highest = std::max(plot->highest, double(sample));
    return ImVec2(float(index), sample);
}

ImU32 AudioWindow_StateColour(int32_t state) {
    switch (state) {
        case kWaiting:
            return IM_COL32(255, 0, 255, 255);
        case kPlaying:
            return IM_COL32(255, 255, 255, 255);
        case kPaused:
            return IM_COL32(255, 255, 0, 255);
        case kFading:
            return IM_COL32(0, 255, 255, 255);
        case kStopped:
            return IM_COL32(255, 0, 0, 255);
        default:
            return 0;
    }
}

void KTAudioWindow::Render() {
    ImGui::SetNextWindowPos(kAudioPos, ImGuiCond_FirstUseEver);
    ImGui::SetNextWindowSize(kAudioSize, ImGuiCond_FirstUseEver);
    s_rowsDrawn = 0;
    if (ImGui::Begin("Audio", &open)) {
        if (ImGui::BeginChild("##Audio")) {
            if (ImGui::CollapsingHeader("Main Mix", ImGuiTreeNodeFlags_DefaultOpen) &&
                KTPlot::BeginPlot("##MainMix", ImVec2(-1.0f, kPlotHeight))) {
                KTPlot::SetupLegendNorthEastHorizontal();
                const int axis = KTPlot::kAxisNoLabel | KTPlot::kAxisNoHighlight;
                KTPlot::SetupAxes(nullptr, nullptr, axis, axis);
                const double range = s_plot.highest - s_plot.lowest;
                const double margin = range > kFlatRange ? range / 2 : kFlatMargin;
                KTPlot::SetupAxesLimits(0.0, double(s_plot.sampleCount), s_plot.lowest - margin,
                                        s_plot.highest + margin);
                KTPlot::SetNextFillStyle(KTPlot::kAutoColour, kFillAlpha);
                if (!s_debugModeOn) {
                    s_debugModeOn = true;
                    CheckZVAL(g_source.setDebugMode ? g_source.setDebugMode() : EngineSetDebugMode());
                }
                const ZVAL_DebugSignal signal =
                    g_source.acquireSignal ? g_source.acquireSignal() : Audio_EngineAcquireDebugSignal();
                s_plot.samples = signal.samples;
                s_plot.sampleCount = signal.samples ? signal.numFrames : 0;
                s_plot.channelCount = signal.samples ? signal.numChannels : 0;
                for (int c = 0; c < s_plot.channelCount; ++c) {
                    s_plot.channel = c;
                    char label[16];
                    std::snprintf(label, sizeof label, "ch%d", c);
                    KTPlot::PlotLineG(label, &KTAudioWindow::SampleGetter, &s_plot, s_plot.sampleCount);
                }
                if (g_source.releaseSignal) {
                    g_source.releaseSignal();
                } else {
                    Audio_EngineReleaseDebugSignal();
                }
                s_plot.samples = nullptr;
                KTPlot::EndPlot();
            }
            if (ImGui::BeginTable("Sources", kSourceTableColumns)) {
                for (const SourceColumn& column : kSourceColumns)
                    ImGui::TableSetupColumn(column.name, ImGuiTableColumnFlags_WidthFixed, column.width);
                ImGui::TableSetupColumn("", ImGuiTableColumnFlags_WidthFixed);
                ImGui::TableHeadersRow();
                int32_t count = 0;
                ZVAL_SourceDebugInfo* list =
                    g_source.sources ? g_source.sources(&count) : Audio_EngineGetDebugInfo(&count);
                for (int32_t i = 0; list && i < count; ++i) {
                    const ZVAL_SourceDebugInfo& s = list[i];
                    const ImU32 colour = AudioWindow_StateColour(s.state);
                    if (colour == 0) continue;
                    const ImVec4 c = ImGui::ColorConvertU32ToFloat4(colour);
                    ImGui::TableNextRow();
                    ImGui::TableNextColumn();
                    ImGui::TextColored(c, "%d", s.source);
                    ImGui::TableNextColumn();
                    ImGui::TextColored(c, "%d", s.buffer);
                    ImGui::TableNextColumn();
                    ImGui::TextColored(c, "%d", s.syncLeader);
                    ImGui::TableNextColumn();
                    ImGui::TextColored(c, "%d", s.queued);
                    ImGui::TableNextColumn();
                    ImGui::TextColored(c, "%d", s.gain);
                    ImGui::TableNextColumn();
                    ImGui::TextColored(c, "%-10s", s.bufferName ? s.bufferName : "");
                    ImGui::TableNextColumn();
                    ImGui::TextColored(c, "%08x", unsigned(s.sampleOffset));
                    ++s_rowsDrawn;
                }
                delete[] list;
                ImGui::EndTable();
            }
        }
        ImGui::EndChild();
    }
    UpdateWindowState();
    ImGui::End();
}

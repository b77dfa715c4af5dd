/*
 * Collects one plot at a time in g_plot and draws it in immediate mode. BeginPlot resets that
 * state and reserves the frame, the setup calls adjust the limits and the plot rectangle, and the
 * series calls copy their points into one shared store. Drawing waits for EndPlot, because an
 * auto-fitted axis needs the points of all series before a value can be mapped to pixels. Colours
 * come from the colormap on top of a stack when a series is added, while the backgrounds are read
 * when the plot ends. The state outlives EndPlot, so the Last... queries can still answer from it.
 */
#include "runtime/debug/overlay/OverlayPlot.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace KTPlot {
namespace {

constexpr float kDefaultHeight = 200.0f;
constexpr float kPadding = 6.0f;
constexpr float kLegendSwatch = 10.0f;
constexpr float kLegendGap = 8.0f;
constexpr int kGridDivisions = 4;
constexpr float kLineThickness = 1.0f;

// A qualitative default: ten distinct colours.
constexpr ImU32 kDefaultColours[] = {IM_COL32(76, 114, 176, 255),  IM_COL32(221, 132, 82, 255),
                                     IM_COL32(85, 168, 104, 255),  IM_COL32(196, 78, 82, 255),
                                     IM_COL32(129, 114, 179, 255), IM_COL32(147, 120, 96, 255),
                                     IM_COL32(218, 139, 195, 255), IM_COL32(140, 140, 140, 255),
                                     IM_COL32(204, 185, 116, 255), IM_COL32(100, 181, 205, 255)};

struct Colormap {
    std::string name;
    std::vector<ImU32> colours;
    bool qualitative;
};

enum class SeriesKind { Line, Shaded };

struct Series {
    std::string label;  // shown text ("##..." hidden)
    SeriesKind kind;
    ImU32 colour;
    ImU32 fill;
    // An index and not a pointer, because points can reallocate as later series are added. A
    // series owns the range from first to first + count.
    size_t first;  // into the plot's point store
    int count;
};

struct PlotState {
    bool open = false;
    ImRect frame, plot;
    std::string title;
    // The labels are kept as bare pointers and read again in EndPlot, so the caller's strings must
    // live until then. The title, by contrast, is copied.
    const char* xLabel = nullptr;
    const char* yLabel = nullptr;
    int xFlags = 0, yFlags = 0;
    double xMin = 0, xMax = 1, yMin = 0, yMax = 1;
    bool legend = false;
    bool nextFill = false;
    ImVec4 nextFillColour = kAutoColour;
    float nextFillAlpha = 1.0f;
    // Counts the series added to this plot, hidden labels included, and so picks each one's
    // colormap entry.
    int itemIndex = 0;
    std::vector<Series> series;
    std::vector<ImVec2> points;  // kept between plots so steady use allocates nothing
    ImRect legendRect;
    int legendCount = 0;
};

// Refills itself whenever it is empty, so index 0 exists for callers even straight after
// ResetForTest clears the list.
std::vector<Colormap>& Colormaps() {
    static std::vector<Colormap> maps;
    if (maps.empty()) maps.push_back({"Default", {std::begin(kDefaultColours), std::end(kDefaultColours)}, true});
    return maps;
}
std::vector<int>& ColormapStack() {
    static std::vector<int> stack;
    return stack;
}
struct PushedColour {
    PlotColour which;
    ImVec4 previous;
};
std::vector<PushedColour>& ColourStack() {
    static std::vector<PushedColour> stack;
    return stack;
}
ImVec4 g_frameBg{0.2f, 0.2f, 0.2f, 1.0f};
ImVec4 g_plotBg{0.1f, 0.1f, 0.1f, 1.0f};
PlotState g_plot;

// With nothing pushed, index 0 applies, which Colormaps guarantees to exist.
int CurrentColormap() { return ColormapStack().empty() ? 0 : ColormapStack().back(); }

ImVec4& StyleSlot(PlotColour which) { return which == PlotColour::FrameBg ? g_frameBg : g_plotBg; }

// The text before "##".
std::string Shown(const char* label) {
    // "CPU##main" gives "CPU" and "##main" gives an empty string, which the title and legend code
    // treat as nothing to show.
    const char* hash = std::strstr(label, "##");
    return hash ? std::string(label, size_t(hash - label)) : std::string(label);
}

// Maps a value to screen pixels. Screen y grows downwards, so y is measured up from the bottom
// edge: with limits 0 to 10 and a plot 200 high ending at y 300, the value 5 lands at 200. An axis
// whose limits are equal maps everything to its left or bottom edge instead of dividing by zero.
// Values outside the limits land outside the rectangle and are left to the clip rectangle.
ImVec2 Map(const PlotState& p, double x, double y) {
    const double xs = p.xMax != p.xMin ? (x - p.xMin) / (p.xMax - p.xMin) : 0.0;
    const double ys = p.yMax != p.yMin ? (y - p.yMin) / (p.yMax - p.yMin) : 0.0;
    return ImVec2(float(p.plot.Min.x + xs * p.plot.GetWidth()), float(p.plot.Max.y - ys * p.plot.GetHeight()));
}

// Reads point i of a ring of interleaved or separate floats.
float ReadAt(const float* values, int count, int offset, int stride, int i) {
    // With count 4 and offset 3, points 0, 1, 2 come from slots 3, 0, 1, which puts a ring's
    // oldest sample first when offset is its next write slot. The stride is in bytes, hence the
    // char pointer.
    const int slot = count > 0 ? (offset + i) % count : 0;
    return *reinterpret_cast<const float*>(reinterpret_cast<const char*>(values) + size_t(slot) * size_t(stride));
}

// Starts a series at the current end of the point store with a count of 0. The caller then appends
// its points and sets the count, so no other series may be added in between.
Series& AddSeries(const char* label, SeriesKind kind) {
    PlotState& p = g_plot;
    const ImU32 colour = GetColormapColor(p.itemIndex++, CurrentColormap());
    ImU32 fill = colour;
    if (p.nextFill) {
        // A negative w marks the automatic colour. The alpha is replaced in both cases, so the w
        // of a given colour has no other effect.
        ImVec4 c = p.nextFillColour.w < 0.0f ? ImGui::ColorConvertU32ToFloat4(colour) : p.nextFillColour;
        c.w = p.nextFillAlpha;
        fill = ImGui::ColorConvertFloat4ToU32(c);
        // Cleared once used, so one SetNextFillStyle call affects one series.
        p.nextFill = false;
    }
    p.series.push_back({Shown(label), kind, colour, fill, p.points.size(), 0});
    return p.series.back();
}

// Replaces the limits of the axes flagged kAxisAutoFit with the extent of the points of all
// series. Both extents are gathered even if one axis is fixed, and points beyond a fixed axis's
// limits still count towards the other.
void FitAxes(PlotState& p) {
    const bool fitX = (p.xFlags & kAxisAutoFit) != 0, fitY = (p.yFlags & kAxisAutoFit) != 0;
    if (!fitX && !fitY) return;
    // Starting inverted lets the first point set both ends, and leaves x0 above x1 when there was
    // no point.
    double x0 = INFINITY, x1 = -INFINITY, y0 = INFINITY, y1 = -INFINITY;
    for (const Series& s : p.series) {
        for (int i = 0; i < s.count; ++i) {
            const ImVec2 v = p.points[s.first + size_t(i)];
            x0 = std::min(x0, double(v.x));
            x1 = std::max(x1, double(v.x));
            y0 = std::min(y0, double(v.y));
            y1 = std::max(y1, double(v.y));
            if (s.kind == SeriesKind::Shaded) {
                // The fill reaches down or up to zero, so zero has to be inside the fitted range.
                y0 = std::min(y0, 0.0);
                y1 = std::max(y1, 0.0);
            }
        }
    }
    if (x0 > x1) return;  // no points: the set limits stay
    // A range of zero width is widened to one unit around its value, so a single point at 3 is
    // fitted as 2.5 to 3.5 and appears mid-axis.
    if (x0 == x1) x0 -= 0.5, x1 += 0.5;
    if (y0 == y1) y0 -= 0.5, y1 += 0.5;
    if (fitX) p.xMin = x0, p.xMax = x1;
    if (fitY) p.yMin = y0, p.yMax = y1;
}

// Draws one series with the final limits, so FitAxes must have run. A series of fewer than two
// points draws nothing, as both loops work on neighbouring pairs.
void DrawSeries(ImDrawList* list, const PlotState& p, const Series& s) {
    if (s.kind == SeriesKind::Shaded) {
        const float zero = Map(p, 0.0, 0.0).y;
        for (int i = 0; i + 1 < s.count; ++i) {
            const ImVec2 a = p.points[s.first + size_t(i)], b = p.points[s.first + size_t(i) + 1];
            const ImVec2 pa = Map(p, a.x, a.y), pb = Map(p, b.x, b.y);
            // A quad between the two points and their feet on the zero line.
            list->PrimReserve(6, 4);
            const ImVec2 uv = list->_Data->TexUvWhitePixel;
            // Taken before the vertices are written, since PrimWriteVtx advances the current
            // index. The six indices below then form two triangles sharing the edge from vertex 0
            // to vertex 2.
            const ImDrawIdx base = ImDrawIdx(list->_VtxCurrentIdx);
            list->PrimWriteVtx(pa, uv, s.fill);
            list->PrimWriteVtx(pb, uv, s.fill);
            list->PrimWriteVtx(ImVec2(pb.x, zero), uv, s.fill);
            list->PrimWriteVtx(ImVec2(pa.x, zero), uv, s.fill);
            for (int k : {0, 1, 2, 0, 2, 3}) list->PrimWriteIdx(ImDrawIdx(base + k));
        }
    }
    // Runs for shaded series too, which puts an outline in the series colour on top of the fill.
    for (int i = 0; i + 1 < s.count; ++i) {
        const ImVec2 a = p.points[s.first + size_t(i)], b = p.points[s.first + size_t(i) + 1];
        list->AddLine(Map(p, a.x, a.y), Map(p, b.x, b.y), s.colour, kLineThickness);
    }
}

// Measures the entries first, because the box is anchored at the right and grows to the left, then
// draws them in series order. Series with an empty label take no room and are not counted.
void DrawLegend(ImDrawList* list, PlotState& p) {
    const ImGuiStyle& style = ImGui::GetStyle();
    const float h = ImGui::GetTextLineHeight();
    float width = 0.0f;
    int shown = 0;
    for (const Series& s : p.series) {
        if (s.label.empty()) continue;
        // Must add up to the same advance as the drawing loop below. With an inner spacing of 4
        // and a text 30 wide, an entry takes 10 + 4 + 30 + 8 = 52, so two entries and the leading
        // gap make a box 112 wide.
        width += kLegendSwatch + style.ItemInnerSpacing.x + ImGui::CalcTextSize(s.label.c_str()).x + kLegendGap;
        ++shown;
    }
    p.legendCount = shown;
    if (shown == 0) {
        p.legendRect = ImRect();
        return;
    }
    const ImVec2 max(p.plot.Max.x - kPadding, p.plot.Min.y + kPadding + h + 2 * style.FramePadding.y);
    const ImVec2 min(max.x - width - kLegendGap, p.plot.Min.y + kPadding);
    p.legendRect = ImRect(min, max);
    list->AddRectFilled(min, max, ImGui::GetColorU32(ImGuiCol_PopupBg));
    list->AddRect(min, max, ImGui::GetColorU32(ImGuiCol_Border));
    float x = min.x + kLegendGap;
    const float y = min.y + style.FramePadding.y;
    for (const Series& s : p.series) {
        if (s.label.empty()) continue;
        // Centres the swatch on the text line: at a line height of 13 it spans 1.5 to 11.5 below
        // y.
        list->AddRectFilled(ImVec2(x, y + (h - kLegendSwatch) / 2),
                            ImVec2(x + kLegendSwatch, y + (h + kLegendSwatch) / 2), s.colour);
        x += kLegendSwatch + style.ItemInnerSpacing.x;
        list->AddText(ImVec2(x, y), ImGui::GetColorU32(ImGuiCol_Text), s.label.c_str());
        x += ImGui::CalcTextSize(s.label.c_str()).x + kLegendGap;
    }
}

}  // namespace

// Reserves the frame in the window's layout and resets the plot state. The id uses the whole title
// including any "##" part, so two plots with the same shown title can still differ.
bool BeginPlot(const char* title, ImVec2 size) {
    IM_ASSERT(!g_plot.open && "plots do not nest");
    ImGuiWindow* window = ImGui::GetCurrentWindow();
    if (window->SkipItems) return false;
    const ImGuiID id = window->GetID(title);
    const ImVec2 avail = ImGui::GetContentRegionAvail();
    const ImVec2 extent(size.x > 0.0f ? size.x : std::max(avail.x, 1.0f), size.y > 0.0f ? size.y : kDefaultHeight);
    const ImVec2 pos = window->DC.CursorPos;
    const ImRect frame(pos, ImVec2(pos.x + extent.x, pos.y + extent.y));
    // Comes before the clipping test, so a plot scrolled out of view still takes up its space and
    // the layout below it stays put.
    ImGui::ItemSize(frame);
    // The state is reset only after this test. A clipped plot therefore leaves open false, and the
    // series calls return at once.
    if (!ImGui::ItemAdd(frame, id)) return false;

    PlotState& p = g_plot;
    p.open = true;
    p.frame = frame;
    p.xLabel = p.yLabel = nullptr;
    p.xFlags = p.yFlags = 0;
    p.xMin = 0, p.xMax = 1, p.yMin = 0, p.yMax = 1;
    p.legend = false;
    p.nextFill = false;
    p.itemIndex = 0;
    p.series.clear();
    p.points.clear();
    p.legendCount = 0;
    p.legendRect = ImRect();

    // The title row; the plot rectangle is placed once the axes are known.
    p.title = Shown(title);
    float top = frame.Min.y + kPadding;
    // At a line height of 13 the plot starts 6 + 13 + 6 = 25 below the frame's top, or 6 below it
    // without a title.
    if (!p.title.empty()) top += ImGui::GetTextLineHeight() + kPadding;
    p.plot = ImRect(ImVec2(frame.Min.x + kPadding, top), ImVec2(frame.Max.x - kPadding, frame.Max.y - kPadding));
    return true;
}

// Shrinks the plot rectangle to make room for the labels. It works on the current rectangle, so a
// second call within a plot would shrink it again.
void SetupAxes(const char* xLabel, const char* yLabel, int xFlags, int yFlags) {
    PlotState& p = g_plot;
    p.xLabel = (xFlags & kAxisNoLabel) ? nullptr : xLabel;
    p.yLabel = (yFlags & kAxisNoLabel) ? nullptr : yLabel;
    p.xFlags = xFlags;
    p.yFlags = yFlags;
    const float line = ImGui::GetTextLineHeight();
    if (p.xLabel && *p.xLabel) p.plot.Max.y -= line + kPadding;
    if (p.yLabel && *p.yLabel) p.plot.Min.x += ImGui::CalcTextSize(p.yLabel).x + kPadding;
}

// An auto-fitted axis overwrites these in EndPlot unless there are no points, in which case they
// stay. BeginPlot returns them to 0 to 1, so they have to be set for each plot.
void SetupAxesLimits(double xMin, double xMax, double yMin, double yMax) {
    g_plot.xMin = xMin;
    g_plot.xMax = xMax;
    g_plot.yMin = yMin;
    g_plot.yMax = yMax;
}

void SetupLegendNorthEastHorizontal() { g_plot.legend = true; }

void SetNextFillStyle(ImVec4 colour, float alpha) {
    g_plot.nextFill = true;
    g_plot.nextFillColour = colour;
    g_plot.nextFillAlpha = alpha;
}

void PlotLine(const char* label, const float* xs, const float* ys, int count, int offset, int stride) {
    if (!g_plot.open) return;
    Series& s = AddSeries(label, SeriesKind::Line);
    // Only points grows in this loop, so the reference s into the series vector stays valid.
    for (int i = 0; i < count; ++i)
        g_plot.points.push_back(ImVec2(ReadAt(xs, count, offset, stride, i), ReadAt(ys, count, offset, stride, i)));
    // A count of zero or less still leaves a series, which uses up a colour and shows in the
    // legend.
    s.count = std::max(count, 0);
}

void PlotShaded(const char* label, const float* xs, const float* ys, int count, int offset, int stride) {
    if (!g_plot.open) return;
    Series& s = AddSeries(label, SeriesKind::Shaded);
    for (int i = 0; i < count; ++i)
        g_plot.points.push_back(ImVec2(ReadAt(xs, count, offset, stride, i), ReadAt(ys, count, offset, stride, i)));
    s.count = std::max(count, 0);
}

void PlotLineG(const char* label, PointGetter getter, void* data, int count) {
    if (!g_plot.open) return;
    Series& s = AddSeries(label, SeriesKind::Line);
    // The getter must not add a series itself: that could reallocate the series vector and leave s
    // dangling. Its answers are stored now, so data need not outlive this call.
    for (int i = 0; i < count; ++i) g_plot.points.push_back(getter(i, data));
    s.count = std::max(count, 0);
}

// Draws from back to front: frame, title, plot background, grid, axis labels, series, legend and
// border.
void EndPlot() {
    PlotState& p = g_plot;
    IM_ASSERT(p.open && "EndPlot without BeginPlot");
    if (!p.open) return;
    ImDrawList* list = ImGui::GetWindowDrawList();
    // Has to come before the first series is drawn, since Map reads the limits it settles.
    FitAxes(p);
    list->AddRectFilled(p.frame.Min, p.frame.Max, ImGui::ColorConvertFloat4ToU32(g_frameBg),
                        ImGui::GetStyle().FrameRounding);
    const ImU32 text = ImGui::GetColorU32(ImGuiCol_Text);
    if (!p.title.empty()) {
        const ImVec2 size = ImGui::CalcTextSize(p.title.c_str());
        list->AddText(ImVec2(p.frame.GetCenter().x - size.x / 2, p.frame.Min.y + kPadding), text, p.title.c_str());
    }
    list->AddRectFilled(p.plot.Min, p.plot.Max, ImGui::ColorConvertFloat4ToU32(g_plotBg));
    // Grid lines at even divisions.
    const ImU32 grid = ImGui::GetColorU32(ImGuiCol_Text, 0.15f);
    // Starts at 1 and stops short of the last division, as the border covers the edges: four
    // divisions give lines at 1/4, 1/2 and 3/4.
    for (int i = 1; i < kGridDivisions; ++i) {
        const float x = p.plot.Min.x + p.plot.GetWidth() * float(i) / kGridDivisions;
        const float y = p.plot.Min.y + p.plot.GetHeight() * float(i) / kGridDivisions;
        list->AddLine(ImVec2(x, p.plot.Min.y), ImVec2(x, p.plot.Max.y), grid);
        list->AddLine(ImVec2(p.plot.Min.x, y), ImVec2(p.plot.Max.x, y), grid);
    }
    if (p.xLabel && *p.xLabel) {
        const ImVec2 size = ImGui::CalcTextSize(p.xLabel);
        list->AddText(ImVec2(p.plot.GetCenter().x - size.x / 2, p.plot.Max.y + kPadding / 2), text, p.xLabel);
    }
    if (p.yLabel && *p.yLabel) {
        const ImVec2 size = ImGui::CalcTextSize(p.yLabel);
        list->AddText(ImVec2(p.plot.Min.x - size.x - kPadding / 2, p.plot.GetCenter().y - size.y / 2), text, p.yLabel);
    }
    // Intersected with the window's own clip rectangle, so a half-scrolled plot does not draw over
    // its surroundings. The legend is clipped as well.
    list->PushClipRect(p.plot.Min, p.plot.Max, true);
    for (const Series& s : p.series) DrawSeries(list, p, s);
    if (p.legend) DrawLegend(list, p);
    list->PopClipRect();
    list->AddRect(p.plot.Min, p.plot.Max, ImGui::GetColorU32(ImGuiCol_Border));
    p.open = false;
}

// Saves the old colour before replacing it, so nested pushes of one slot unwind correctly. EndPlot
// reads the slots, so a pushed colour must stay in place until the plot has ended.
void PushStyleColor(PlotColour which, ImVec4 colour) {
    ColourStack().push_back({which, StyleSlot(which)});
    StyleSlot(which) = colour;
}

// Stops when the stack is empty, so a count that is too large restores the initial colours and
// does no more.
void PopStyleColor(int count) {
    for (; count > 0 && !ColourStack().empty(); --count) {
        StyleSlot(ColourStack().back().which) = ColourStack().back().previous;
        ColourStack().pop_back();
    }
}

// A name already registered keeps its colours and its index. An unknown name with no colours adds
// nothing and answers -1.
int AddColormap(const char* name, const ImU32* colours, int count, bool qualitative) {
    const int known = GetColormapIndex(name);
    if (known >= 0 || count <= 0 || !colours) return known;
    Colormaps().push_back({name, std::vector<ImU32>(colours, colours + count), qualitative});
    return int(Colormaps().size()) - 1;
}

int GetColormapIndex(const char* name) {
    const auto& maps = Colormaps();
    for (size_t i = 0; i < maps.size(); ++i)
        if (maps[i].name == name) return int(i);
    return -1;
}

int GetColormapSize(int index) {
    return index >= 0 && size_t(index) < Colormaps().size() ? int(Colormaps()[size_t(index)].colours.size()) : 0;
}

ImU32 GetColormapColor(int entry, int index) {
    const int size = GetColormapSize(index);
    if (size == 0) return IM_COL32_WHITE;
    // Wraps in both directions: of ten colours, entry 12 gives colour 2 and entry -1 gives colour
    // 9.
    return Colormaps()[size_t(index)].colours[size_t(((entry % size) + size) % size)];
}

// An unknown index or name pushes the default instead of nothing, so each push still has its
// matching pop.
void PushColormap(int index) { ColormapStack().push_back(GetColormapSize(index) > 0 ? index : 0); }
void PushColormap(const char* name) { PushColormap(GetColormapIndex(name)); }

void PopColormap(int count) {
    for (; count > 0 && !ColormapStack().empty(); --count) ColormapStack().pop_back();
}

ImRect LastPlotRect() { return g_plot.plot; }
ImVec2 LastPlotToPixels(double x, double y) { return Map(g_plot, x, y); }
// Throws std::out_of_range for an unknown series. The index i counts from the start of that
// series.
ImVec2 LastSeriesPoint(int series, int i) {
    const Series& s = g_plot.series.at(size_t(series));
    return g_plot.points.at(s.first + size_t(i));
}
int LastSeriesCount() { return int(g_plot.series.size()); }
int LastLegendCount() { return g_plot.legendCount; }
ImRect LastLegendRect() { return g_plot.legendRect; }

void ResetForTest() {
    Colormaps().clear();
    ColormapStack().clear();
    ColourStack().clear();
    g_frameBg = ImVec4(0.2f, 0.2f, 0.2f, 1.0f);
    g_plotBg = ImVec4(0.1f, 0.1f, 0.1f, 1.0f);
    g_plot = PlotState();
}

}  // namespace KTPlot

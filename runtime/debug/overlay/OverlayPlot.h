// A small plot drawn with the widget library's draw lists: the overlay's
// measuring windows use it for frame times, the audio mix and memory graphs.
//
// A plot is begun (title, size), set up (axes, limits, legend, the next fill
// style), given series (lines and shaded areas of float arrays read as rings,
// or of a getter) and ended; the series are drawn when it ends, once the
// limits are known. Values map linearly into the plot rectangle (the y axis
// upwards); shaded series fill down to zero; everything a series draws is
// clipped to the plot rectangle.
//
// Invariants: plots do not nest; every BeginPlot that answers true is
// matched by an EndPlot; style colours and colormaps pushed are popped in
// reverse order. Colormaps registered stay for the run. Main thread only,
// between the overlay's NewFrame and Render.
#pragma once

#include <imgui.h>
#include <imgui_internal.h>

#include <cstdint>

namespace KTPlot {

// Axis flags.
constexpr int kAxisNone = 0;
constexpr int kAxisNoLabel = 1 << 0;
constexpr int kAxisNoHighlight = 1 << 1;
constexpr int kAxisAutoFit = 1 << 2;

// Style colours a plot uses.
enum class PlotColour { FrameBg, PlotBg };

// An automatic colour: the current colormap's next entry.
inline const ImVec4 kAutoColour{0.0f, 0.0f, 0.0f, -1.0f};

// Begins a plot; a size of -1 takes the rest of the content width (x) or a
// default height (y). False when it is clipped away (then no EndPlot).
bool BeginPlot(const char* title, ImVec2 size);
void EndPlot();

// Axis labels (null: none) and flags.
void SetupAxes(const char* xLabel, const char* yLabel, int xFlags, int yFlags);
// Fixed limits, applied every frame; an axis with kAxisAutoFit fits its
// series instead.
void SetupAxesLimits(double xMin, double xMax, double yMin, double yMax);
// The legend at the top right, its entries in a row.
void SetupLegendNorthEastHorizontal();
// The fill of the next shaded series: colour (kAutoColour: the series'
// colour) and alpha.
void SetNextFillStyle(ImVec4 colour, float alpha);

// Lines and shaded areas of `count` points; point i is read from index
// (offset + i) % count with `stride` bytes between values (the x and y of a
// pair of floats: stride 8).
void PlotLine(const char* label, const float* xs, const float* ys, int count, int offset, int stride);
void PlotShaded(const char* label, const float* xs, const float* ys, int count, int offset, int stride);
// A line whose point i is the getter's answer for index i.
using PointGetter = ImVec2 (*)(int index, void* data);
void PlotLineG(const char* label, PointGetter getter, void* data, int count);

// The plot's frame and plot background colours.
void PushStyleColor(PlotColour which, ImVec4 colour);
void PopStyleColor(int count = 1);

// Colormaps: the default has index 0. Add keeps a copy of the colours and
// answers the new index (or the index of one of the same name already there).
int AddColormap(const char* name, const ImU32* colours, int count, bool qualitative);
int GetColormapIndex(const char* name);  // -1 when unknown
int GetColormapSize(int index);
ImU32 GetColormapColor(int entry, int index);
void PushColormap(int index);
void PushColormap(const char* name);
void PopColormap(int count = 1);

// Where the last plot (the current one while it is open) lies, and where a
// value lands in it (tests and callers that draw over a plot).
ImRect LastPlotRect();
ImVec2 LastPlotToPixels(double x, double y);
// Point i of series s of the last plot, as read (in drawing order).
ImVec2 LastSeriesPoint(int series, int i);
int LastSeriesCount();
// The legend's entries of the last plot, left to right, and their rectangle.
int LastLegendCount();
ImRect LastLegendRect();

// Forgets the registered colormaps and the stacks (tests).
void ResetForTest();

}  // namespace KTPlot

// The window's script-visible state and the window operations.
#include "runtime/graphics/WindowState.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "runtime/core/memory/MemoryManager.h"
#include "runtime/core/support/Console.h"
#include "runtime/data/GameHeader.h"
#include "runtime/graphics/view/OpenGLView.h"
#include "runtime/platform/Platform.h"
#include "runtime/platform/input/InputState.h"
#include "runtime/platform/window/Window.h"
#include "runtime/platform/window/WindowSize.h"

// Holds the window's caption, outside colour and reset flag, and passes window, mouse and cursor
// requests on to the platform layer. The size limits, caption and cursor are stored before the
// platform call that applies them. EnsureWindowIsVisible fetches the display rectangles, lets
// WindowPositionOnDisplays find a new place if the window lies off them all, and then moves the
// window. GetDisplayFromWindow uses the same rectangle helpers to pick the display a window is on.
uint32_t g_OutsideViewColour = 0xFF000000u;
char* g_pWindowCaption = nullptr;
uint8_t g_DoReset = 0;
uint8_t g_AppSurfaceEnabled = 0;
uint8_t g_bUsingAppSurface = 0;

namespace {

struct Rect {
    double left, top, right, bottom;
};

// Each display takes eight doubles, of which the last four are read as left, top, right and
// bottom: display 1 uses entries 12 to 15.
Rect DisplayRect(const double* rects, int i) {
    const double* r = rects + size_t(i) * 8;
    return {r[4], r[5], r[6], r[7]};
}

// Touching edges overlap (with area 0).
bool Overlaps(const Rect& d, const Rect& w) {
    return !(d.left > w.right || w.left > d.right || d.top > w.bottom || w.top > d.bottom);
}

// The straight-line distance between the rectangles, 0 when they overlap or touch. A window 3 to
// the right of a display and 4 below it gives 5.
double Gap(const Rect& d, const Rect& w) {
    const double gx = d.left > w.right ? d.left - w.right : (w.left > d.right ? w.left - d.right : 0.0);
    const double gy = d.top > w.bottom ? d.top - w.bottom : (w.top > d.bottom ? w.top - d.bottom : 0.0);
    return std::sqrt(gx * gx + gy * gy);
}

// The strict comparison keeps the first of equally near displays; a count of 0 gives -1.
int Nearest(const Rect& w, int count, const double* rects) {
    int best = -1;
    double bestGap = std::numeric_limits<double>::infinity();
    for (int i = 0; i < count; ++i) {
        const double g = Gap(DisplayRect(rects, i), w);
        if (g < bestGap) {
            bestGap = g;
            best = i;
        }
    }
    return best;
}

char* CopyText(const char* text) {
    const size_t n = std::strlen(text);
    auto* copy = static_cast<char*>(MemoryManager::Alloc(n + 1, __FILE__, __LINE__, false));
    if (copy) std::memcpy(copy, text, n + 1);
    return copy;
}

}  // namespace

int GR_Window_Get_Region_Width() { return wind_regionwidth; }
int GR_Window_Get_Region_Height() { return wind_regionheight; }

// The window system keeps the limits (its size hints), so a person's
// resize keeps to them as well.
void GR_Window_Set_Min_WidthM(int) { Window_ApplySizeLimits(); }
void GR_Window_Set_Max_WidthM(int) { Window_ApplySizeLimits(); }
void GR_Window_Set_Min_HeightM(int) { Window_ApplySizeLimits(); }
void GR_Window_Set_Max_HeightM(int) { Window_ApplySizeLimits(); }

void GR_Window_Set_Min_Width(int width) {
    g_WindowMinWidth = width;
    GR_Window_Set_Min_WidthM(width);
}
void GR_Window_Set_Max_Width(int width) {
    g_WindowMaxWidth = width;
    GR_Window_Set_Max_WidthM(width);
}
void GR_Window_Set_Min_Height(int height) {
    g_WindowMinHeight = height;
    GR_Window_Set_Min_HeightM(height);
}
void GR_Window_Set_Max_Height(int height) {
    g_WindowMaxHeight = height;
    GR_Window_Set_Max_HeightM(height);
}

void GR_Window_Set_Rectangle(int x, int y, int width, int height) {
    GR_Window_Set_Position(x, y);
    GR_Window_Set_Size(width, height);
}

// The setter forces the alpha to 0xFF and the getter strips it again: 0x3366CC is kept as
// 0xFF3366CC and read back as 0x3366CC.
void GR_Window_Set_Color(uint32_t colour) { g_OutsideViewColour = colour | 0xFF000000u; }
uint32_t GR_Window_Get_Color() { return g_OutsideViewColour & 0xFFFFFFu; }

void GR_Window_Set_Caption(const char* text, bool force) {
    if (g_IDE_Version != 2 && g_IDE_Version != 3 && !force) return;
    if (!text) text = "";
    // Copy before freeing: the text may be the stored caption itself.
    char* copy = CopyText(text);
    MemoryManager::Free(g_pWindowCaption);
    g_pWindowCaption = copy;
    GR_Window_Set_CaptionM(g_pWindowCaption ? g_pWindowCaption : "", force);
}

// Null until a caption is first stored; the pointer is good only until the next caption replaces
// it.
const char* GR_Window_Get_Caption() { return g_pWindowCaption; }

void GR_Window_Set_CaptionM(const char* text, bool force) {
    if (g_IDE_Version == 2 || g_IDE_Version == 3 || force) PropagateGameName(text ? text : "");
}

// Only records the mode and raises g_DoReset; the switch itself isn't made here.
void GR_Window_Set_FullScreen(bool on) {
    wind_fullscreen = on;
    g_DoReset = 1;
}
bool GR_Window_Get_FullScreen() { return wind_fullscreen; }
void GR_Window_Set_Showborder(bool) {}
bool GR_Window_Get_Showborder() { return true; }
void GR_Window_Enable_Borderless_Fullscreen(bool on) { wind_fullscreen_borderless = on; }
bool GR_Window_Get_Borderless_Fullscreen() { return wind_fullscreen_borderless; }

void GR_Window_Mouse_Set(int x, int y) { SetMousePosition(x, y); }

// A repeated request does nothing, so the skip of the mouse delta is set only on a real change of
// state. Unlocking leaves the cursor at -1; a call of GR_Window_Set_Cursor with another value
// shows it again.
void GR_Window_Mouse_Set_Locked(bool on) {
    if (on == g_MouseLocked) return;
    g_MouseDeltaSkip = 1;
    g_MouseLocked = on;
    if (on && gMainWindowCursor != -1) {
        gMainWindowCursor = -1;
        HideMouseCursor();
    }
}

bool GR_Window_Mouse_Get_Locked() { return g_MouseLocked; }
int GR_Window_Mouse_Get_Delta_X() { return g_MouseDeltaX; }
int GR_Window_Mouse_Get_Delta_Y() { return g_MouseDeltaY; }

void GR_Window_Set_Cursor(int cursor) {
    // While the mouse is locked any request counts as -1, so the cursor stays hidden and the
    // wanted shape isn't remembered.
    if (g_MouseLocked) cursor = -1;
    if (cursor == gMainWindowCursor) return;
    gMainWindowCursor = cursor;
    if (cursor == -1)
        HideMouseCursor();
    else
        ShowMouseCursor();
}

int GR_Window_Get_Cursor() { return gMainWindowCursor; }
void GR_Window_Center() { Window_Center(); }
void GR_Window_Set_Position(int x, int y) { SetWindowPosition(x, y); }

void GR_Window_Set_Size(int width, int height) {
    if (width > 0 && height > 0) SetWindowSize(width, height);
}

int GR_Window_Get_X() { return GetWindowX(); }
int GR_Window_Get_Y() { return GetWindowY(); }
int GR_Window_Get_Width() { return static_cast<int>(GetBrowserWidthM()); }
int GR_Window_Get_Height() { return static_cast<int>(GetBrowserHeightM()); }
int GR_Window_Mouse_Get_X() { return g_MousePosX[0]; }
int GR_Window_Mouse_Get_Y() { return g_MousePosY[0]; }

int GR_Display_Get_Visible_Rects(double left, double top, double right, double bottom, double** rects) {
    return Display_Get_Visible_Rects(left, top, right, bottom, rects);
}

void GR_Window_Minimise() {
    dbg_csol.Output("Minimising window\n");
    MacMinimiseWindow();
}

void GR_Window_Restore() {
    dbg_csol.Output("Attempting to restore window\n");
    MacRestoreWindow();
}

// Picks the display with the largest shared area; on a tie the lower index wins. A 100 by 100
// window at x 1900 shares 20 * 100 = 2000 with a display ending at 1920 and 80 * 100 = 8000 with
// the one beside it, so the second is chosen.
int GetDisplayFromWindow(double x, double y, double width, double height, int count, const double* rects,
                         bool nearestIfNone) {
    if (count < 1 || !rects) return -1;
    const Rect w{x, y, x + width, y + height};
    int best = -1;
    // Starting below 0 lets a display that merely touches the window, with area 0, still count as
    // a match.
    double bestArea = -1.0;
    for (int i = 0; i < count; ++i) {
        const Rect d = DisplayRect(rects, i);
        if (!Overlaps(d, w)) continue;
        const double area = (std::min(d.right, w.right) - std::max(d.left, w.left)) *
                            (std::min(d.bottom, w.bottom) - std::max(d.top, w.top));
        if (area > bestArea) {
            bestArea = area;
            best = i;
        }
    }
    if (best >= 0) return best;
    return nearestIfNone ? Nearest(w, count, rects) : -1;
}

// Answers true only when the window lies off every display, and writes newX and newY only then.
bool WindowPositionOnDisplays(double x, double y, double width, double height, int count, const double* rects,
                              double* newX, double* newY) {
    if (count < 1 || !rects) return false;
    const Rect w{x, y, x + width, y + height};
    for (int i = 0; i < count; ++i)
        if (Overlaps(DisplayRect(rects, i), w)) return false;
    const Rect d = DisplayRect(rects, Nearest(w, count, rects));
    *newX = x;
    *newY = y;
    // Each axis moves on its own and only if the spans are apart there. A window 800 wide at x
    // 2000, beside a display ending at 1920, goes to 1920 - 800 = 1120.
    if (d.left > w.right)
        *newX = d.left;
    else if (w.left > d.right)
        *newX = d.right - width;
    if (d.top > w.bottom)
        *newY = d.top;
    else if (w.top > d.bottom)
        *newY = d.bottom - height;
    return true;
}

void EnsureWindowIsVisible() {
    const double x = GR_Window_Get_X(), y = GR_Window_Get_Y();
    const double w = g_ClientWidth, h = g_ClientHeight;
    double* rects = nullptr;
    const int count = GR_Display_Get_Visible_Rects(x, y, x + w, y + h, &rects);
    double nx = x, ny = y;
    if (count > 0 && WindowPositionOnDisplays(x, y, w, h, count, rects, &nx, &ny)) {
        GR_Window_Set_Position(static_cast<int>(nx), static_cast<int>(ny));
        GR_Window_Set_Size(g_ClientWidth, g_ClientHeight);
    }
    // The rectangles are this function's to free, with std::free; a pointer that is still null
    // does no harm.
    std::free(rects);
}

void WindowState_ResetForTest() {
    g_OutsideViewColour = 0xFF000000u;
    MemoryManager::Free(g_pWindowCaption);
    g_pWindowCaption = nullptr;
    g_DoReset = 0;
    g_AppSurfaceEnabled = g_bUsingAppSurface = 0;
}

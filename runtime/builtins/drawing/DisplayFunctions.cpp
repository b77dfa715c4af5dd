// The display, window and screen built-ins over the drawing layer's window
// state and the desktop window.
#include "runtime/builtins/drawing/DisplayFunctions.h"

#include <SDL.h>

#include <cstdlib>
#include <string>

#include "runtime/builtins/assets/AssetResults.h"
#include "runtime/builtins/drawing/ColourFunctions.h"
#include "runtime/core/support/Error.h"
#include "runtime/core/support/Timing.h"
#include "runtime/core/support/TimingSource.h"
#include "runtime/core/values/ArgumentConverters.h"
#include "runtime/core/values/Array.h"
#include "runtime/core/values/RValue.h"
#include "runtime/core/values/String.h"
#include "runtime/graphics/ColourConversions.h"
#include "runtime/graphics/DrawSetup.h"
#include "runtime/graphics/ScreenGrab.h"
#include "runtime/graphics/Surfaces.h"
#include "runtime/graphics/WindowState.h"
#include "runtime/graphics/opengl/GLDevice.h"
#include "runtime/layers/ViewMouse.h"
#include "runtime/layers/WindowViews.h"
#include "runtime/platform/window/DesktopWindow.h"
#include "runtime/run/loop/MainLoop.h"

using namespace assetresults;

namespace {

// Holds the request itself, cut to its low byte by F_DisplayReset; nothing here reads back what
// the graphics layer made of it.
int g_requestedMultiSample = 0;

// The mouse on the desktop; the origin when there is no video device.
void DisplayMouse(int* x, int* y) {
    *x = *y = 0;
    // The zeros stored above are the answer when the video subsystem is not running.
    // F_DisplayMouseGetX and F_DisplayMouseGetY pass uninitialised ints, so both outputs must be
    // written before this test.
    if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_GetGlobalMouseState(x, y);
}

// Writes the window rectangle as an opaque PNG; the error names the built-in.
void SaveScreen(const char* file, int x, int y, int w, int h, const char* name) {
    // Passed by address to the grab, which can change it; 6 is the one value the PNG path below
    // accepts.
    int format = 6;
    // The grab takes the size before the position, the reverse of this function's own parameters,
    // so the two pairs are easy to swap by mistake.
    uint8_t* pixels = Graphics::GrabScreenRect(w, h, x, y, region_width, region_height, &format);
    // A failed grab ends quietly: no file is written and no error is raised.
    if (!pixels) return;
    if (format == 6) {
        // Works in place on the grabbed buffer, so it has to run before the write or the file
        // would keep whatever alpha the frame held.
        SetImageALPHA(pixels, w, h);
        WritePNG32(file, pixels, w, h, -1);
    } else {
        ZVError("%s trying to save screen from surface with unsupported format %s", name, GetSurfaceFormatName(format));
    }
    // The grab hands its buffer over to this function, and it is released with the array form of
    // delete.
    delete[] pixels;
}

}  // namespace

int Display_RequestedMultiSample() { return g_requestedMultiSample; }

// ---- display ------------------------------------------------------------------

void F_DisplayGetWidth(RValue& result, CInstance*, CInstance*, int, RValue*) {
    SetNumber(result, Graphics_DisplayWidth());
}
void F_DisplayGetHeight(RValue& result, CInstance*, CInstance*, int, RValue*) {
    SetNumber(result, Graphics_DisplayHeight());
}
void F_DisplayGetFrequency(RValue& result, CInstance*, CInstance*, int, RValue*) {
    SetNumber(result, GetCurrentDisplayFrequency());
}
void F_DisplayGetOrientation(RValue& result, CInstance*, CInstance*, int, RValue*) {
    // Desktop displays are always in landscape.
    SetNumber(result, 0);
}
// Records the level and passes on both settings before raising g_DoReset, so whoever acts on the
// flag finds them already in place. Only the low byte of the level counts: 8 stays 8, while 260 &
// 0xFF gives 4.
void F_DisplayReset(RValue&, CInstance*, CInstance*, int, RValue* args) {
    g_requestedMultiSample = ZVGetInt32(args, 0) & 0xFF;
    const bool sync = ZVGetBool(args, 1);
    Graphics::SetMultiSample(g_requestedMultiSample);
    Graphics::SetVSync(sync);
    g_DoReset = 1;
}
// Each axis samples the mouse afresh, so a script that reads X and then Y gets two samples, which
// can differ if the mouse moves in between.
void F_DisplayMouseGetX(RValue& result, CInstance*, CInstance*, int, RValue*) {
    int x, y;
    DisplayMouse(&x, &y);
    SetNumber(result, x);
}
void F_DisplayMouseGetY(RValue& result, CInstance*, CInstance*, int, RValue*) {
    int x, y;
    DisplayMouse(&x, &y);
    SetNumber(result, y);
}
// The arguments are converted before the video test, so they are checked the same way with or
// without a video device; without one the move is simply dropped.
void F_DisplayMouseSet(RValue&, CInstance*, CInstance*, int, RValue* args) {
    const int x = ZVGetInt32(args, 0), y = ZVGetInt32(args, 1);
    if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_WarpMouseGlobal(x, y);
}
// Like F_DisplaySetUIVisibility below, reads no argument and changes nothing; the script just gets
// 0.
void F_DrawSetWindowsAlternateSync(RValue& result, CInstance*, CInstance*, int, RValue*) { SetNumber(result, 0); }
void F_DisplaySetUIVisibility(RValue& result, CInstance*, CInstance*, int, RValue*) { SetNumber(result, 0); }
void F_DisplaySetTimingMethod(RValue&, CInstance*, CInstance*, int, RValue* args) {
    const int method = ZVGetInt32(args, 0);
    // One unsigned comparison rejects both ends of the range: 3 is too large, and -1 becomes
    // 4294967295. A rejected method leaves the current method and the timer as they were.
    if (uint32_t(method) > 2u) return;
    g_FrameTimingMethod = method;
    // Methods 0 and 1 run the timer at a fixed rate and method 2 does not. The stored method and
    // the timer mode have to change together, since the getter reports only the stored number.
    g_GameTimer.SetFixedRate(method != 2);
}
void F_DisplayGetTimingMethod(RValue& result, CInstance*, CInstance*, int, RValue*) {
    SetNumber(result, g_FrameTimingMethod);
}
void F_DisplaySetSleepMargin(RValue&, CInstance*, CInstance*, int, RValue* args) {
    g_SleepMargin = ZVGetInt32(args, 0);
}
void F_DisplayGetSleepMargin(RValue& result, CInstance*, CInstance*, int, RValue*) { SetNumber(result, g_SleepMargin); }

// ---- window ----------------------------------------------------------------------

void F_WindowSetVisible(RValue&, CInstance*, CInstance*, int, RValue*) {}
void F_WindowGetVisible(RValue& result, CInstance*, CInstance*, int, RValue*) {
    // Without a desktop window the game counts as visible.
    SDL_Window* w = DesktopWindow_Handle();
    // Either flag alone makes the window count as not visible, so a minimised window answers 0
    // even though it was never hidden.
    const bool visible = !w || (SDL_GetWindowFlags(w) & (SDL_WINDOW_HIDDEN | SDL_WINDOW_MINIMIZED)) == 0;
    SetNumber(result, visible ? 1 : 0);
}
// Nothing about the mode is remembered here: F_WindowGetFullscreen asks the window layer again, so
// it reports that layer's state and not the last request.
void F_WindowSetFullscreen(RValue&, CInstance*, CInstance*, int, RValue* args) {
    GR_Window_Set_FullScreen(ZVGetBool(args, 0));
}
void F_WindowGetFullscreen(RValue& result, CInstance*, CInstance*, int, RValue*) {
    SetNumber(result, GR_Window_Get_FullScreen() ? 1 : 0);
}
// The icon, stay-on-top and sizeable setters ignore their argument, and their getters answer 0
// whatever was set before.
void F_WindowSetShowicons(RValue&, CInstance*, CInstance*, int, RValue*) {}
void F_WindowGetShowicons(RValue& result, CInstance*, CInstance*, int, RValue*) { SetNumber(result, 0); }
void F_WindowSetStayontop(RValue&, CInstance*, CInstance*, int, RValue*) {}
void F_WindowGetStayontop(RValue& result, CInstance*, CInstance*, int, RValue*) { SetNumber(result, 0); }
void F_WindowSetSizeable(RValue&, CInstance*, CInstance*, int, RValue*) {}
void F_WindowGetSizeable(RValue& result, CInstance*, CInstance*, int, RValue*) { SetNumber(result, 0); }
void F_WindowSetShowborder(RValue&, CInstance*, CInstance*, int, RValue* args) {
    GR_Window_Set_Showborder(ZVGetBool(args, 0));
}
void F_WindowGetShowborder(RValue& result, CInstance*, CInstance*, int, RValue*) {
    SetNumber(result, GR_Window_Get_Showborder() ? 1 : 0);
}
void F_WindowEnableBorderlessFullscreen(RValue&, CInstance*, CInstance*, int, RValue* args) {
    GR_Window_Enable_Borderless_Fullscreen(ZVGetBool(args, 0));
}
void F_WindowGetBorderlessFullscreen(RValue& result, CInstance*, CInstance*, int, RValue*) {
    SetNumber(result, GR_Window_Get_Borderless_Fullscreen() ? 1 : 0);
}
// Entry for native callers that hold a C string instead of script arguments. It passes the same
// false flag as F_WindowSetCaption, so the two behave alike and should be changed together.
void ZVKTL_window_set_caption(const char* caption) { GR_Window_Set_Caption(caption, false); }
void F_WindowSetCaption(RValue&, CInstance*, CInstance*, int, RValue* args) {
    GR_Window_Set_Caption(ZVGetString(args, 0), false);
}
void F_WindowGetCaption(RValue& result, CInstance*, CInstance*, int, RValue*) {
    const char* caption = GR_Window_Get_Caption();
    // The old content of the result is released before the new string is stored over it. A null
    // caption becomes an empty string, so the script receives a string in either case.
    FREE_RValue(&result);
    ZVCreateString(&result, caption ? caption : "");
}
void F_WindowSetCursor(RValue&, CInstance*, CInstance*, int, RValue* args) {
    GR_Window_Set_Cursor(ZVGetInt32(args, 0));
}
void F_WindowGetCursor(RValue& result, CInstance*, CInstance*, int, RValue*) {
    SetNumber(result, GR_Window_Get_Cursor());
}
void F_WindowSetColor(RValue&, CInstance*, CInstance*, int, RValue* args) {
    // The cast keeps the 32 bits of the number and only drops the sign: -1 is passed on as
    // 4294967295.
    GR_Window_Set_Color(uint32_t(ZVGetInt32(args, 0)));
}
void F_WindowGetColor(RValue& result, CInstance*, CInstance*, int, RValue*) {
    SetNumber(result, double(GR_Window_Get_Color()));
}
// The four limit setters each forward one number and compare it with nothing; how a minimum and a
// maximum act together is left to the window layer.
void F_WindowSetMinWidth(RValue&, CInstance*, CInstance*, int, RValue* args) {
    GR_Window_Set_Min_Width(ZVGetInt32(args, 0));
}
void F_WindowSetMaxWidth(RValue&, CInstance*, CInstance*, int, RValue* args) {
    GR_Window_Set_Max_Width(ZVGetInt32(args, 0));
}
void F_WindowSetMinHeight(RValue&, CInstance*, CInstance*, int, RValue* args) {
    GR_Window_Set_Min_Height(ZVGetInt32(args, 0));
}
void F_WindowSetMaxHeight(RValue&, CInstance*, CInstance*, int, RValue* args) {
    GR_Window_Set_Max_Height(ZVGetInt32(args, 0));
}
void F_WindowSetPosition(RValue&, CInstance*, CInstance*, int, RValue* args) {
    GR_Window_Set_Position(ZVGetInt32(args, 0), ZVGetInt32(args, 1));
}
void F_WindowSetSize(RValue&, CInstance*, CInstance*, int, RValue* args) {
    GR_Window_Set_Size(ZVGetInt32(args, 0), ZVGetInt32(args, 1));
}
void F_WindowSetRectangle(RValue&, CInstance*, CInstance*, int, RValue* args) {
    GR_Window_Set_Rectangle(ZVGetInt32(args, 0), ZVGetInt32(args, 1), ZVGetInt32(args, 2), ZVGetInt32(args, 3));
}
void F_WindowCenter(RValue&, CInstance*, CInstance*, int, RValue*) { GR_Window_Center(); }
// Does nothing: the window keeps its present size and place.
void F_WindowDefault(RValue&, CInstance*, CInstance*, int, RValue*) {}
void F_WindowGetX(RValue& result, CInstance*, CInstance*, int, RValue*) { SetNumber(result, GR_Window_Get_X()); }
void F_WindowGetY(RValue& result, CInstance*, CInstance*, int, RValue*) { SetNumber(result, GR_Window_Get_Y()); }
void F_WindowGetWidth(RValue& result, CInstance*, CInstance*, int, RValue*) {
    SetNumber(result, GR_Window_Get_Width());
}
void F_WindowGetHeight(RValue& result, CInstance*, CInstance*, int, RValue*) {
    SetNumber(result, GR_Window_Get_Height());
}
// Returns one flat array with eight numbers for each rectangle, so rectangle i starts at index i *
// 8. Two rectangles give 16 numbers, the second beginning at index 8.
void F_DisplayGetVisibleRects(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    double* rects = nullptr;
    const int n = GR_Display_Get_Visible_Rects(ZVGetReal(args, 0), ZVGetReal(args, 1), ZVGetReal(args, 2),
                                               ZVGetReal(args, 3), &rects);
    // Created before the count is looked at, so a script gets an empty array, not an unset result,
    // when no rectangle is found.
    CreateArray(&result, 0);
    if (n > 0 && rects) {
        // The grow call is given the last index wanted, not a length: for two rectangles that is
        // 15, and the loop below then fills 0 to 15.
        ARRAY_Grow(result.pRefArray, n * 8 - 1);
        for (int i = 0; i < n * 8; ++i) {
            RValue& e = result.pRefArray->m_items[i];
            // The slot is filled field by field, so kind, flags and value must all be written for
            // it to read as a plain number.
            e.kind = KIND_NUMBER;
            e.flags = 0;
            e.val = rects[i];
        }
    }
    // The rectangles come back in a buffer this function has to release, with free and not delete.
    // It runs on the empty path too, where freeing a null pointer does nothing.
    std::free(rects);
}
void F_WindowMinimise(RValue&, CInstance*, CInstance*, int, RValue*) { GR_Window_Minimise(); }
void F_WindowRestore(RValue&, CInstance*, CInstance*, int, RValue*) { GR_Window_Restore(); }

// ---- mouse in the window and its views ---------------------------------------------

void F_WindowMouseGetX(RValue& result, CInstance*, CInstance*, int, RValue*) {
    SetNumber(result, GR_Window_Mouse_Get_X());
}
void F_WindowMouseGetY(RValue& result, CInstance*, CInstance*, int, RValue*) {
    SetNumber(result, GR_Window_Mouse_Get_Y());
}
void F_WindowMouseSet(RValue&, CInstance*, CInstance*, int, RValue* args) {
    GR_Window_Mouse_Set(ZVGetInt32(args, 0), ZVGetInt32(args, 1));
}
void F_WindowMouseSetLocked(RValue&, CInstance*, CInstance*, int, RValue* args) {
    GR_Window_Mouse_Set_Locked(ZVGetBool(args, 0));
}
// Answers with a real boolean, unlike the visible, fullscreen and border getters, which answer
// with the number 1 or 0.
void F_WindowMouseGetLocked(RValue& result, CInstance*, CInstance*, int, RValue*) {
    SetBool(result, GR_Window_Mouse_Get_Locked());
}
void F_WindowMouseGetDeltaX(RValue& result, CInstance*, CInstance*, int, RValue*) {
    SetNumber(result, GR_Window_Mouse_Get_Delta_X());
}
void F_WindowMouseGetDeltaY(RValue& result, CInstance*, CInstance*, int, RValue*) {
    SetNumber(result, GR_Window_Mouse_Get_Delta_Y());
}
// The view number goes to the mouse layer as given; no range is checked at this level.
void F_WindowViewMouseGetX(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    SetNumber(result, GR_Window_View_Mouse_Get_X(ZVGetInt32(args, 0)));
}
void F_WindowViewMouseGetY(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    SetNumber(result, GR_Window_View_Mouse_Get_Y(ZVGetInt32(args, 0)));
}
// Has no effect, and neither does F_WindowViewsMouseSet: the mouse can be read through views but
// is moved only by window or desktop coordinates.
void F_WindowViewMouseSet(RValue&, CInstance*, CInstance*, int, RValue*) {}
// Takes no view from the script; the fixed 0 is passed in its place, and likewise for Y.
void F_WindowViewsMouseGetX(RValue& result, CInstance*, CInstance*, int, RValue*) {
    SetNumber(result, GR_Window_Views_Mouse_Get_X(0));
}
void F_WindowViewsMouseGetY(RValue& result, CInstance*, CInstance*, int, RValue*) {
    SetNumber(result, GR_Window_Views_Mouse_Get_Y(0));
}
void F_WindowViewsMouseSet(RValue&, CInstance*, CInstance*, int, RValue*) {}

// ---- screenshots ----------------------------------------------------------------------

void F_ScreenSave(RValue&, CInstance*, CInstance*, int, RValue* args) {
    // The name is copied into a string of its own, so it stays valid through the calls made before
    // the file is written.
    const std::string file = ZVGetString(args, 0);
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    // Yields two corners, which the next line turns into a position and a size: corners (160, 0)
    // and (1760, 1080) give 1600 by 1080 at (160, 0).
    Get_FullScreenOffset(&x1, &y1, &x2, &y2);
    SaveScreen(file.c_str(), x1, y1, x2 - x1, y2 - y1, "screen_save()");
}
void F_ScreenSavePart(RValue&, CInstance*, CInstance*, int, RValue* args) {
    const std::string file = ZVGetString(args, 0);
    int x = ZVGetInt32(args, 1), y = ZVGetInt32(args, 2);
    // Held in 64 bits because the clipping below adds and subtracts arbitrary script numbers,
    // which could overflow a 32-bit int.
    int64_t w = ZVGetInt32(args, 3), h = ZVGetInt32(args, 4);
    // A part that starts left of the window loses the columns outside it: x = -10 with w = 100
    // becomes x = 0 with w = 90. The width must be adjusted before x is cleared. The top edge is
    // treated the same way.
    if (x < 0) {
        w += x;
        x = 0;
    }
    if (y < 0) {
        h += y;
        y = 0;
    }
    // Cuts off what passes the right edge: in a window 800 wide, x = 750 with w = 100 leaves 50. A
    // start beyond the edge, such as x = 900, gives -100 and is caught by the test below.
    w = std::min<int64_t>(w, int64_t(GR_Window_Get_Width()) - x);
    h = std::min<int64_t>(h, int64_t(GR_Window_Get_Height()) - y);
    // A part wholly outside the window, or one asked for with no size, writes no file and raises
    // no error. Past this point both sizes lie between 1 and the window's size, so the casts to
    // int lose nothing.
    if (w <= 0 || h <= 0) return;
    SaveScreen(file.c_str(), x, y, int(w), int(h), "screen_save_part()");
}

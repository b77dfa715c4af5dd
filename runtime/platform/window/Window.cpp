// The game window on SDL2.
#include "runtime/platform/window/Window.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "runtime/core/support/Console.h"
#include "runtime/platform/input/InputState.h"
#include "runtime/platform/window/DesktopWindow.h"
#include "runtime/platform/window/WindowSize.h"
#include "runtime/platform/window/WindowView.h"

bool g_FS_Flags_AllowDockAndMenuPopup = false;
bool g_CursorHidden = false;
bool PassedInitialSetup = false;
bool g_TransitioningToFullScreen = false;
bool g_NeedsResizeAfterFullScreen = false;
// A -1 in any of these four means there is no frame to put back. windowWillEnterFullScreen fills
// them and windowDidExitFullScreen reads them.
int g_LastWindowX = -1;
int g_LastWindowY = -1;
int g_LastWindowWidth = -1;
int g_LastWindowHeight = -1;
bool g_PanelIsFirstResponder = false;

namespace {

constexpr int kMaxScreens = 16;

DisplaySource g_source;
WindowLinks g_links;

// The frame before the last switch into full screen by toggleFullScreen.
struct Frame {
    int x = 0, y = 0, width = 0, height = 0;
};
// Used on the way out of borderless full screen only; leaving SDL's desktop full screen goes by
// the g_LastWindow values instead.
Frame g_savedFrame;
bool g_frameSaved = false;
// The window was made borderless to cover its screen (a video driver without
// decorations keeps no flag of its own for it).
bool g_borderless = false;
SDL_Cursor* g_cursor = nullptr;
// -2 equals no result of CursorShapeFor, so the first showMouseCursor that wants a shape always
// creates its cursor.
int g_cursorShape = -2;

// The content size limits last handed to the window system (0: no maximum).
struct SizeLimits {
    int minWidth = 0, minHeight = 0, maxWidth = 0, maxHeight = 0;
    bool operator==(const SizeLimits&) const = default;
};
constexpr int kNoLimitMinimum = 1;
// Stands in for "no maximum" where SDL has to be given a number.
constexpr int kLargestMaximum = 16384;
SizeLimits g_appliedLimits;
bool g_limitsApplied = false;

// Returns the number of displays, which can exceed max, although at most max entries are written.
// Callers must clamp the result before they index the array. An SDL error, reported as a negative
// count, becomes 0.
int SdlScreens(DisplayScreen* out, int max) {
    const int n = SDL_GetNumVideoDisplays();
    for (int i = 0; i < n && i < max; ++i) {
        SDL_Rect r{}, u{};
        SDL_GetDisplayBounds(i, &r);
        // Without usable bounds the whole display counts as usable.
        if (SDL_GetDisplayUsableBounds(i, &u) != 0) u = r;
        out[i] = {r.x, r.y, r.w, r.h, u.x, u.y, u.w, u.h};
    }
    return n > 0 ? n : 0;
}

int Screens(DisplayScreen* out, int max) {
    return g_source.screens ? g_source.screens(out, max) : SdlScreens(out, max);
}

// 0 without a window, unless an installed source gives its own height.
int TitleBarHeight() {
    if (g_source.titleBarHeight) return g_source.titleBarHeight();
    int top = 0;
    if (SDL_Window* w = DesktopWindow_Handle()) SDL_GetWindowBordersSize(w, &top, nullptr, nullptr, nullptr);
    return top;
}

// The screen that shows the window (the first one without a window).
bool MainScreen(DisplayScreen* screen) {
    DisplayScreen all[kMaxScreens];
    const int n = std::min(Screens(all, kMaxScreens), kMaxScreens);
    if (n <= 0) return false;
    int index = 0;
    // SDL's display index is meaningful only for the list SDL itself gave. With an installed
    // source, or after an SDL error (a negative index), the first screen is taken.
    if (SDL_Window* w = DesktopWindow_Handle(); w && !g_source.screens) index = SDL_GetWindowDisplayIndex(w);
    if (index < 0 || index >= n) index = 0;
    *screen = all[index];
    return true;
}

SDL_Window* Win() { return DesktopWindow_Handle(); }

// The window's frame: its content area and the decoration above it.
Frame WindowFrame() {
    Frame f;
    SDL_Window* w = Win();
    if (!w) return f;
    SDL_GetWindowPosition(w, &f.x, &f.y);
    SDL_GetWindowSize(w, &f.width, &f.height);
    return f;
}

void SetWindowFrame(const Frame& f) {
    SDL_Window* w = Win();
    if (!w) return;
    SDL_SetWindowSize(w, f.width, f.height);
    SDL_SetWindowPosition(w, f.x, f.y);
}

// g_InitialScreenSizeX and g_InitialScreenSizeY are left alone on purpose of the callers: covering
// the screen without borders changes the window's size, not the size setContentSize fits later.
void UpdateSizesFromFrame(const Frame& f) {
    g_WindowWidth = wind_regionwidth = f.width;
    g_WindowHeight = wind_regionheight = f.height;
}

bool DesktopFullScreen() {
    SDL_Window* w = Win();
    // The desktop flag is made of several bits and shares one with SDL's plain full screen, so the
    // whole mask must match; a test for non-zero would accept both kinds.
    return w && (SDL_GetWindowFlags(w) & SDL_WINDOW_FULLSCREEN_DESKTOP) == SDL_WINDOW_FULLSCREEN_DESKTOP;
}

void SetViewFrame(double width, double height) {
    if (g_WindowView.setFrame) g_WindowView.setFrame(width, height);
}

}  // namespace

void Platform_SetDisplaySource(const DisplaySource& source) { g_source = source; }

void Platform_MainScreenSize(int* width, int* height) {
    DisplayScreen s;
    const bool have = MainScreen(&s);
    // Either pointer may be null, and both sizes read 0 when no screen is known.
    if (width) *width = have ? s.width : 0;
    if (height) *height = have ? s.height : 0;
}

void Window_SetLinks(const WindowLinks& links) { g_links = links; }

// Drops what was remembered about a window, so that the next one starts fresh. If the applied
// limits were kept, Window_ApplySizeLimits would find them equal and never hand them to a new
// window.
void Window_Forget() {
    g_borderless = false;
    g_appliedLimits = {};
    g_limitsApplied = false;
    g_frameSaved = false;
    g_TransitioningToFullScreen = false;
    if (g_cursor) SDL_FreeCursor(g_cursor);
    g_cursor = nullptr;
    g_cursorShape = -2;
}

// --- set-up ------------------------------------------------------------------

namespace {
bool g_holdShowing = false;
bool g_shownWhenReleased = false;
}  // namespace

bool Window_ShowingHeld() { return g_holdShowing; }

// While held, setWindowOptions only notes that the window is due to be shown. The release then
// shows it once; a release with nothing noted does nothing, and the note is dropped even if the
// window has gone.
void Window_HoldShowing(bool hold) {
    g_holdShowing = hold;
    if (hold || !g_shownWhenReleased) return;
    g_shownWhenReleased = false;
    if (SDL_Window* w = Win()) {
        SDL_ShowWindow(w);
        SDL_RaiseWindow(w);
    }
}

// Reads the start-up flags bit by bit, and places and limits the window before it is shown, so
// that it first appears where it belongs. For example 0x42 waits for vertical blanks (0x2) and
// allows resizing (0x40), while the clear bits 0x8 and 0x20 turn interpolation off and hide the
// cursor.
void setWindowOptions() {
    const uint32_t flags = g_InitialScreenFlags;
    if (flags & 0x100) g_FS_Flags_AllowDockAndMenuPopup = true;
    Window_Center();
    g_InterpolatePixels = (flags & 0x8) ? 1 : 0;
    if (!(flags & 0x20)) hideMouseCursor();
    if (g_WindowView.setWaitForVBlank) g_WindowView.setWaitForVBlank((flags & 0x2) != 0);
    if (g_links.setSync) g_links.setSync((flags & 0x2) != 0);
    Window_ApplySizeLimits();
    if (SDL_Window* w = Win()) {
        SDL_SetWindowResizable(w, (flags & 0x40) ? SDL_TRUE : SDL_FALSE);
        PassedInitialSetup = true;
        if (g_holdShowing) {
            g_shownWhenReleased = true;
        } else {
            SDL_ShowWindow(w);
            SDL_RaiseWindow(w);
        }
    } else {
        PassedInitialSetup = true;
    }
}

void DisplayMainWindow() { setWindowOptions(); }

// --- size and position -------------------------------------------------------

void FitContentSize(double w0, double h0, double vw, double vh, double m, double* width, double* height) {
    // Shrinks to the width first, then to the height less the margin m, keeping the proportions
    // and never enlarging. For 1600 x 1200 in 1280 x 752 with m = 32: sx = 1.25 gives 1280 x 960,
    // then sy = 960 / 720 brings it to about 960 x 720. The scales are rounded to float, so
    // results can miss a whole number slightly and setContentSize rounds them.
    const double vh2 = vh - m;
    const double sx = vw < w0 ? static_cast<double>(static_cast<float>(w0 / vw)) : 1.0;
    const double w1 = std::min(vw, w0);
    const double h1 = h0 / sx;
    const double sy = static_cast<double>(static_cast<float>(h1 / vh2));
    *width = vh2 < h1 ? w1 / sy : w1;
    *height = std::min(vh2, h1);
}

void windowWillResize(double proposedWidth, double proposedHeight, double decorationWidth, double decorationHeight,
                      double* width, double* height) {
    const float dw = static_cast<float>(decorationWidth), dh = static_cast<float>(decorationHeight);
    double w = proposedWidth, h = proposedHeight;
    // Limits are for the content, so the decoration is added before comparing: a minimum of 640
    // with 10 of decoration turns a proposed 600 into 650. A limit of 0 or less is off. The
    // maximum is applied last and wins over a larger minimum.
    if (g_WindowMinWidth > 0) w = std::max(w, double(g_WindowMinWidth + dw));
    if (g_WindowMinHeight > 0) h = std::max(h, double(g_WindowMinHeight + dh));
    if (g_WindowMaxWidth > 0) w = std::min(w, double(g_WindowMaxWidth + dw));
    if (g_WindowMaxHeight > 0) h = std::min(h, double(g_WindowMaxHeight + dh));
    *width = w;
    *height = h;
}

void Window_ApplySizeLimits() {
    SDL_Window* w = Win();
    if (!w) return;
    // SDL limits the content area itself: the decoration is not added. It
    // takes no 0 for "none": the smallest minimum is one pixel, and a window
    // that never had a maximum is given none (SDL cannot take one back, so
    // a maximum lifted later becomes the largest size it allows).
    const SizeLimits wanted{std::max(g_WindowMinWidth, kNoLimitMinimum), std::max(g_WindowMinHeight, kNoLimitMinimum),
                            g_WindowMaxWidth > 0 ? g_WindowMaxWidth : 0, g_WindowMaxHeight > 0 ? g_WindowMaxHeight : 0};
    // Each change moves and raises the window on X11: a layout that sets the
    // same limits again changes nothing.
    if (g_limitsApplied && wanted == g_appliedLimits) return;
    SDL_SetWindowMinimumSize(w, wanted.minWidth, wanted.minHeight);
    const bool hadMaximum = g_appliedLimits.maxWidth > 0 || g_appliedLimits.maxHeight > 0;
    // SDL takes both axes in one call, so a limit on one needs a number for the other: a maximum
    // width of 800 alone is sent as 800 by 16384.
    if (wanted.maxWidth > 0 || wanted.maxHeight > 0 || hadMaximum)
        SDL_SetWindowMaximumSize(w, wanted.maxWidth > 0 ? wanted.maxWidth : kLargestMaximum,
                                 wanted.maxHeight > 0 ? wanted.maxHeight : kLargestMaximum);
    g_appliedLimits = wanted;
    g_limitsApplied = true;
}

// Fits the asked-for size into the usable part of the screen below the title bar. The
// g_InitialScreenSize values are read, not changed, so a later call on a larger screen can give
// the full size again.
void setContentSize() {
    DisplayScreen s;
    if (!MainScreen(&s)) return;
    double w = 0, h = 0;
    FitContentSize(g_InitialScreenSizeX, g_InitialScreenSizeY, s.visibleWidth, s.visibleHeight, TitleBarHeight(), &w,
                   &h);
    dbg_csol.Output("Setting content size to %f %f\n", w, h);
    // Whole pixels nearest the fitted size (1280 / (960 / 720) is 959.99...).
    if (SDL_Window* win = Win(); win && w >= 1 && h >= 1)
        SDL_SetWindowSize(win, static_cast<int>(std::lround(w)), static_cast<int>(std::lround(h)));
}

void updateRoomSize() {
    const int wantedX = g_InitialScreenSizeX, wantedY = g_InitialScreenSizeY;
    setContentSize();
    ApplyCursorRule();
    DisplayScreen s;
    // In desktop full screen the view covers the whole screen, whatever content size was just
    // asked for.
    if (DesktopFullScreen() && MainScreen(&s)) {
        dbg_csol.Output("updateRoomSize setting new style glView frame to width %d height %d\n", s.width, s.height);
        SetViewFrame(s.width, s.height);
    } else {
        dbg_csol.Output("Not updating glView as not fullscreen (1)\n");
    }
    // The view renders at the asked-for size even where setContentSize had to make the window
    // smaller.
    if (g_WindowView.setRenderSize) g_WindowView.setRenderSize(wantedX, wantedY);
}

void mainWindowResized() {
    SDL_Window* w = Win();
    if (!w) return;
    int width = 0, height = 0;
    SDL_GetWindowSize(w, &width, &height);
    dbg_csol.Output("window width = %f, window height = %f\n", double(width), double(height));
    // An empty size leaves the view's frame as it was.
    if (width > 0 && height > 0) SetViewFrame(static_cast<float>(width), static_cast<float>(height));
}

void SetWindowSize(int width, int height) {
    if (width == g_WindowWidth && height == g_WindowHeight) return;
    // These must be set before updateRoomSize, which takes the wanted size from them. Afterwards
    // they are replaced by what the window really got: 1600 x 1200 asked for on a screen with room
    // for 960 x 720 ends as 960 x 720 here, while the view keeps rendering at 1600 x 1200.
    g_InitialScreenSizeX = g_WindowWidth = wind_regionwidth = width;
    g_InitialScreenSizeY = g_WindowHeight = wind_regionheight = height;
    updateRoomSize();
    if (SDL_Window* w = Win()) {
        int cw = 0, ch = 0;
        SDL_GetWindowSize(w, &cw, &ch);
        g_InitialScreenSizeX = g_WindowWidth = wind_regionwidth = cw;
        g_InitialScreenSizeY = g_WindowHeight = wind_regionheight = ch;
    }
    if (DesktopFullScreen()) {
        // Makes windowDidExitFullScreen fit the size again once the window is back on the desktop.
        g_NeedsResizeAfterFullScreen = true;
        dbg_csol.Output("Setting needs resize flag in setwindowsize\n");
    }
}

void SetWindowPosition(int x, int y) {
    if (wind_fullscreen) return;
    SDL_Window* w = Win();
    if (!w) return;
    // y counts down from the top of the primary screen to the frame's top,
    // title bar included.
    SDL_SetWindowPosition(w, x, y + TitleBarHeight());
    int mx = 0, my = 0;
    SDL_GetMouseState(&mx, &my);
    if (g_WindowView.updateMousePos) g_WindowView.updateMousePos(mx, my);
}

void Window_Center() {
    if (wind_fullscreen) return;
    SDL_Window* w = Win();
    DisplayScreen s;
    if (!w || !MainScreen(&s)) return;
    SDL_SetWindowPosition(w, static_cast<int>((s.width - g_WindowWidth) * 0.5),
                          static_cast<int>((s.height - g_WindowHeight) * 0.5));
}

int GetWindowX() { return WindowFrame().x; }

int GetWindowY() {
    // Without this test an installed source's title bar height would make the answer negative when
    // there is no window.
    if (!Win()) return 0;
    return WindowFrame().y - TitleBarHeight();
}

// Writes eight doubles for each screen: the part of the given rectangle on it (left, top, right,
// bottom), then the screen's own bounds. The caller owns the array, which comes from malloc and
// must go back with free. A null out asks for the count alone; 0 is returned when memory runs out.
int Display_Get_Visible_Rects(double left, double top, double right, double bottom, double** out) {
    DisplayScreen screens[kMaxScreens];
    const int n = std::min(Screens(screens, kMaxScreens), kMaxScreens);
    if (out) *out = nullptr;
    if (n < 1 || !out) return n;
    auto* records = static_cast<double*>(std::malloc(sizeof(double) * 8 * size_t(n)));
    if (!records) return 0;
    for (int i = 0; i < n; ++i) {
        const DisplayScreen& s = screens[i];
        double* r = records + 8 * i;
        const double sl = s.x, st = s.y, sr = sl + s.width, sb = st + s.height;
        r[4] = sl;
        r[5] = st;
        r[6] = sr;
        r[7] = sb;
        // A bound that is not a number stands for the screen's own.
        const double l = std::isnan(left) ? sl : left, t = std::isnan(top) ? st : top;
        const double rr = std::isnan(right) ? sr : right, b = std::isnan(bottom) ? sb : bottom;
        // The comparisons are strict, so a rectangle that only touches a screen's edge does not
        // overlap it. With a screen from 1920 to 3840, a rectangle from 1800 to 2000 is cut to
        // 1920 to 2000.
        if (rr > sl && sr > l && b > st && sb > t) {
            r[0] = std::max(sl, l);
            r[1] = std::max(st, t);
            r[2] = std::min(sr, rr);
            r[3] = std::min(sb, b);
        } else {
            // The record stays, zeroed, so that record i still belongs to screen i.
            r[0] = r[1] = r[2] = r[3] = 0;
        }
    }
    *out = records;
    return n;
}

// --- full screen -------------------------------------------------------------

bool isFullScreen() {
    SDL_Window* w = Win();
    if (!w) return false;
    // Either kind of full screen counts; toggleFullScreen uses DesktopFullScreen to tell which one
    // to undo.
    return DesktopFullScreen() || g_borderless || (SDL_GetWindowFlags(w) & SDL_WINDOW_BORDERLESS);
}

void windowWillEnterFullScreen() {
    DisplayScreen s;
    if (MainScreen(&s)) {
        SetViewFrame(s.width, s.height);
        dbg_csol.Output("window will enter setting glView frame to width %d height %d\n", s.width, s.height);
    }
    g_TransitioningToFullScreen = true;
    ApplyCursorRule();
    // Has to be read before SDL changes the window, or the frame put back on leaving would be the
    // full-screen one.
    const Frame f = WindowFrame();
    g_LastWindowX = f.x;
    g_LastWindowY = f.y;
    g_LastWindowWidth = f.width;
    g_LastWindowHeight = f.height;
}

void windowDidEnterFullScreen() {
    g_TransitioningToFullScreen = false;
    wind_fullscreen = true;
    dbg_csol.Output("windowDidEnterFullScreen\n");
}

void windowWillExitFullScreen() {
    setContentSize();
    g_TransitioningToFullScreen = true;
}

void windowDidExitFullScreen() {
    g_TransitioningToFullScreen = false;
    // The frame comes back once the window has left the full-screen space.
    if (g_LastWindowX != -1 && g_LastWindowY != -1 && g_LastWindowWidth != -1 && g_LastWindowHeight != -1)
        SetWindowFrame({g_LastWindowX, g_LastWindowY, g_LastWindowWidth, g_LastWindowHeight});
    // The frame just put back dates from before full screen. A size set in the meantime is applied
    // after it, so that the newer size has the last word.
    if (g_NeedsResizeAfterFullScreen) {
        dbg_csol.Output("Call to updateRoomSize as we exited full screen\n");
        updateRoomSize();
    }
    wind_fullscreen = false;
}

// wind_fullscreen_borderless decides only how to enter. The way out follows the state the window
// is in, so changing the setting during full screen still undoes the right kind.
void toggleFullScreen() {
    SDL_Window* w = Win();
    if (!w) return;
    DisplayScreen s;
    const bool haveScreen = MainScreen(&s);
    if (isFullScreen()) {
        if (DesktopFullScreen()) {
            windowWillExitFullScreen();
            SDL_SetWindowFullscreen(w, 0);
            windowDidExitFullScreen();
            g_frameSaved = false;
            return;
        }
        SDL_SetWindowBordered(w, SDL_TRUE);
        g_borderless = false;
        SDL_SetWindowResizable(w, (g_InitialScreenFlags & 0x40) ? SDL_TRUE : SDL_FALSE);
        Frame f;
        if (g_frameSaved) {
            f = g_savedFrame;
        } else {
            // No frame was saved when the window became borderless by some way other than this
            // function. The asked-for size is then centred on the window's screen: 1280 x 720 on a
            // 1920 x 1080 screen that starts at x = 1920 goes to 2240, 180.
            f.width = g_InitialScreenSizeX;
            f.height = g_InitialScreenSizeY;
            if (haveScreen) {
                f.x = static_cast<int>(s.x + s.width * 0.5 - f.width * 0.5);
                f.y = static_cast<int>(s.y + s.height * 0.5 - f.height * 0.5);
            }
        }
        SetWindowFrame(f);
        UpdateSizesFromFrame(f);
        SDL_RaiseWindow(w);
        g_frameSaved = false;
        return;
    }
    // Taken before the border and the size change, while the window still has its desktop frame.
    g_savedFrame = WindowFrame();
    g_frameSaved = true;
    if (wind_fullscreen_borderless) {
        SDL_SetWindowBordered(w, SDL_FALSE);
        g_borderless = true;
        if (haveScreen) {
            const Frame f{s.x, s.y, s.width, s.height};
            SetWindowFrame(f);
            UpdateSizesFromFrame(f);
        }
        SDL_RaiseWindow(w);
    } else {
        windowWillEnterFullScreen();
        SDL_SetWindowFullscreen(w, SDL_WINDOW_FULLSCREEN_DESKTOP);
        windowDidEnterFullScreen();
    }
}

void safeToggleFullScreen() { toggleFullScreen(); }

void MacExitFullScreen() {
    // Compares the window's real state with wind_fullscreen and toggles on a difference, in either
    // direction; when they agree nothing happens.
    if (isFullScreen() != wind_fullscreen) safeToggleFullScreen();
}

// --- cursor ------------------------------------------------------------------

int CursorShapeFor(int cursor) {
    // Cursor numbers without a case of their own get the arrow. -1 is passed through as "no
    // cursor", which is not an SDL shape and must not reach SDL_CreateSystemCursor.
    switch (cursor) {
        case -1:
            return -1;
        case -3:
            return SDL_SYSTEM_CURSOR_CROSSHAIR;
        case -4:
            return SDL_SYSTEM_CURSOR_IBEAM;
        case -7:
            return SDL_SYSTEM_CURSOR_SIZENS;
        case -9:
            return SDL_SYSTEM_CURSOR_SIZEWE;
        case -12:
        case -21:
            return SDL_SYSTEM_CURSOR_HAND;
        default:
            return SDL_SYSTEM_CURSOR_ARROW;
    }
}

void hideMouseCursor() {
    // The flag mirrors SDL's cursor state, so SDL is called only on a change.
    if (g_CursorHidden) return;
    SDL_ShowCursor(SDL_DISABLE);
    g_CursorHidden = true;
}

void showMouseCursor() {
    if (g_CursorHidden) {
        SDL_ShowCursor(SDL_ENABLE);
        g_CursorHidden = false;
    }
    const int shape = CursorShapeFor(gMainWindowCursor);
    // Keeps the present cursor when the shape is unchanged, which saves creating a new one at each
    // call.
    if (shape < 0 || shape == g_cursorShape) return;
    SDL_Cursor* cursor = SDL_CreateSystemCursor(static_cast<SDL_SystemCursor>(shape));
    if (!cursor) return;
    // The new cursor is set before the old one is freed, so the one in use is never released. If
    // creation failed above, the old cursor and its shape stay as they were.
    SDL_SetCursor(cursor);
    if (g_cursor) SDL_FreeCursor(g_cursor);
    g_cursor = cursor;
    g_cursorShape = shape;
}

void HideMouseCursor() { hideMouseCursor(); }
void ShowMouseCursor() { showMouseCursor(); }

void ApplyCursorRule() {
    // A hidden cursor stays hidden: only a direct call of showMouseCursor brings it back. Resizing
    // and entering full screen come through here and so cannot reveal it.
    if (g_CursorHidden || gMainWindowCursor == -1)
        hideMouseCursor();
    else
        showMouseCursor();
}

void SetMousePosition(int x, int y) {
    if (g_PanelIsFirstResponder) return;
    SDL_Window* w = Win();
    if (!w) return;
    // Stored at once, so that code reading the position before SDL's motion event arrives already
    // sees the new place.
    g_MouseX = x;
    g_MouseY = y;
    SDL_WarpMouseInWindow(w, x, y);
}

// --- window state ------------------------------------------------------------

bool F_WindowHasFocus() {
    SDL_Window* w = Win();
    // No window counts as no focus.
    return w && (SDL_GetWindowFlags(w) & SDL_WINDOW_INPUT_FOCUS);
}

void MacMinimiseWindow() {
    if (SDL_Window* w = Win()) SDL_MinimizeWindow(w);
}

void MacRestoreWindow() {
    if (SDL_Window* w = Win()) SDL_RestoreWindow(w);
}

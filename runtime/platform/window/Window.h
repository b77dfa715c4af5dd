// The game window as the runtime drives it: first set-up from the data file's
// flags, size and position, the two full screens (the desktop's own and a
// borderless window over the screen), the screens' visible rectangles, the
// cursor and pointer warping, minimising and focus.
#pragma once

#include <cstdint>

// A screen in desktop coordinates (y counting down from the top of the
// primary screen): its whole frame and the part windows may use.
struct DisplayScreen {
    int x = 0, y = 0, width = 0, height = 0;
    int visibleX = 0, visibleY = 0, visibleWidth = 0, visibleHeight = 0;
};
// Where the window layer learns the screens and the height of a window's
// title bar; tests hand in a fake table. Null entries: SDL's.
struct DisplaySource {
    // Fills at most `max` screens (primary first); returns how many there are.
    int (*screens)(DisplayScreen* out, int max) = nullptr;
    int (*titleBarHeight)() = nullptr;
};
void Platform_SetDisplaySource(const DisplaySource& source);
// The main screen's whole size (0 x 0 without screens).
void Platform_MainScreenSize(int* width, int* height);

extern bool g_FS_Flags_AllowDockAndMenuPopup;
extern bool g_CursorHidden;
extern bool PassedInitialSetup;
extern bool g_TransitioningToFullScreen;
extern bool g_NeedsResizeAfterFullScreen;
extern int g_LastWindowX;
extern int g_LastWindowY;
extern int g_LastWindowWidth;
extern int g_LastWindowHeight;
// Set while a text field of a dialog, not the game's view, takes the keys:
// the pointer is then not warped.
extern bool g_PanelIsFirstResponder;

// What the window must reach above its layer: the run loop's vertical-sync
// switch. Null: nothing is told.
struct WindowLinks {
    void (*setSync)(bool on) = nullptr;
};
void Window_SetLinks(const WindowLinks& links);
// Forgets the window's own state (its full-screen frame, cursor) as it closes.
void Window_Forget();

// First set-up from g_InitialScreenFlags.
void setWindowOptions();
void DisplayMainWindow();
// While held, the window options leave the window hidden: a start without a
// splash picture shows it with the game's first frame, never black before.
// Releasing the hold shows (and raises) a window the options left hidden.
void Window_HoldShowing(bool hold);
bool Window_ShowingHeld();

// The content size the wanted size (w0, h0) gets on a visible frame of
// vw x vh with the window's minimum height m: the aspect kept, fitted in.
void FitContentSize(double w0, double h0, double vw, double vh, double m, double* width, double* height);
void setContentSize();
// The size a resize may give the window's frame: each axis at least its
// minimum and, where a maximum is set (above 0), at most it, both content
// sizes plus the decoration (frame - content); limits of -1 take any size.
void windowWillResize(double proposedWidth, double proposedHeight, double decorationWidth, double decorationHeight,
                      double* width, double* height);
// Hands the content size limits (g_WindowMin/Max*) to the window system.
void Window_ApplySizeLimits();
void updateRoomSize();
void mainWindowResized();

void SetWindowSize(int width, int height);
void SetWindowPosition(int x, int y);
void Window_Center();
int GetWindowX();
int GetWindowY();
// The screens' visible parts of a rectangle (desktop coordinates): n records
// of eight doubles (visible left, top, right, bottom, then the screen's) in a
// malloc'ed array the caller frees; returns n.
int Display_Get_Visible_Rects(double left, double top, double right, double bottom, double** out);

bool isFullScreen();
void toggleFullScreen();
void safeToggleFullScreen();
void MacExitFullScreen();
// The desktop full screen's transitions, run around the switch.
void windowWillEnterFullScreen();
void windowDidEnterFullScreen();
void windowWillExitFullScreen();
void windowDidExitFullScreen();

void hideMouseCursor();
void showMouseCursor();
void HideMouseCursor();
void ShowMouseCursor();
// The cursor rule: hidden (or window_set_cursor's -1) hides it, else shows it.
void ApplyCursorRule();
// The SDL system cursor for a gMainWindowCursor value; -1 for none.
int CursorShapeFor(int cursor);
void SetMousePosition(int x, int y);

bool F_WindowHasFocus();
void MacMinimiseWindow();
void MacRestoreWindow();

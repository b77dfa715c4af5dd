// The window's OpenGL view: it owns the context all drawing goes through,
// follows the window's size and backing scale, brackets every presented frame
// (beginRender/endRender), shows the splash and receives mouse and keys.
#pragma once

#include <SDL2/SDL_events.h>

#include <cstdint>

#include "runtime/platform/window/GLContext.h"
#include "runtime/platform/window/WindowSize.h"

class GLRenderTarget;

// A texture the view draws itself (the splash): its size and GL name (0: none).
struct ZVTextureRecord {
    int width = 0;
    int height = 0;
    unsigned tid = 0;
};

struct ZVRect {
    double x = 0, y = 0, width = 0, height = 0;
};

struct ZVSize {
    double width = 0, height = 0;
};

// The pixel format a context is asked for and the context maker the window
// hands the view are the window's (runtime/platform/window/GLContext.h), as
// is its backing scale factor (runtime/platform/window/WindowSize.h).

// Info.plist's "ZVMacUseRetina": the view asks for backing pixels.
extern bool g_UseRetina;

class ZVGLView {
public:
    // Fields in the view's order.
    GLContext* oglContext = nullptr;
    bool bNewMouseDown = false;
    bool bTrackWindowSize = false;
    bool bRequiresClear = false;
    bool bSupportRetina = false;
    bool bContextCreated = false;
    ZVRect renderArea;
    ZVSize renderSize;
    GLRenderTarget* primaryRenderTarget = nullptr;
    ZVTextureRecord splash;

    ZVGLView() = default;
    ~ZVGLView();
    ZVGLView(const ZVGLView&) = delete;
    ZVGLView& operator=(const ZVGLView&) = delete;

    // The view made with its frame: size globals, then initOpenGL with `maker`.
    void initWithFrame(const ZVRect& frame, GLContextMaker maker);
    void initOpenGL();
    // The context of the full pixel format (retried with the reduced one),
    // made current; the bundle's "splash.png" loaded; a clear requested.
    void prepareGL(const ZVRect& frame);

    void setSplashFile(const char* path);
    void setSplashData(const void* bytes, int length);
    // Swap interval: 1 waits for the vertical blank at every flush.
    void setWaitForVBlank(bool flag);

    void beginRender(bool withSplash);
    void endRender(ZVSize size, bool shouldFlip, bool shouldFlush);
    void reshape() { bRequiresClear = true; }
    // Clears colour and depth of the current frame to black (0, 0, 0, 1) and 1.0.
    void clearToBlack();

    void setRenderSize(double width, double height);
    ZVRect getTrackingFillRect() const;
    GLContext* getContext() const { return oglContext; }

    // The view's frame in points (the window's content size); the window
    // sets it as it changes.
    void setFrame(const ZVRect& frame);
    const ZVRect& frame() const { return m_frame; }

    // --- input (the view's event handlers) ---
    // One SDL event from the window; true when the view handled it.
    bool handleEvent(const SDL_Event& event);
    void mouseDown(double x, double y, bool control);
    void mouseUp(double x, double y, bool control);
    void rightMouseDown(double x, double y);
    void rightMouseUp(double x, double y);
    // Button numbers 2, 3 and 4 (middle and two extra buttons).
    void otherMouseDown(double x, double y, int number);
    void otherMouseUp(double x, double y, int number);
    void mouseMoved(double x, double y);
    void scrollWheel(float deltaX, float deltaY);
    // A point of the view in points, origin at the top left.
    void updateMousePos(double x, double y);
    // A key went down / up: its engine code (already through the key table),
    // whether the system repeats it, and the character it typed (0 none).
    void keyDown(int key, bool repeat);
    void keyUp(int key);
    // Text typed with the last key-down (UTF-8); only its first character counts.
    void textInput(const char* utf8);
    // Modifier state changed: the modifier flags (Shift 0x20000, Control
    // 0x40000, Option 0x80000, Command 0x100000) and the Mac key code of the key.
    void flagsChanged(uint32_t flags, int macKeyCode);
    // True ("handled": the key goes no further) only for Command+Control+F,
    // no other modifier, caps lock or numeric pad (the low 16 bits of the
    // flags aside), while the initial window flags do not allow full screen.
    // `character` is the key's character ignoring modifiers.
    bool performKeyEquivalent(uint32_t modifierFlags, uint32_t character);
    void appendToIOString(uint32_t c);
    void fakeKeyDown(int key);
    void fakeKeyUp(int key);
    void clearKeys();
    // Once per running frame: the mouse record for the virtual keys.
    void updateEvents();

private:
    void ReadDrawableSize(int* width, int* height) const;

    ZVRect m_frame;
    GLContextMaker m_maker = nullptr;
    // A key-down of a key not yet held, whose typed text may follow.
    bool m_textPending = false;
};

// The window's one view (null before the window exists, and headless).
extern ZVGLView* g_pGLView;

// The view's swap interval, for the rest of the runtime.
void setWaitForVBlank(bool flag);
// The view's context (null without a window).
GLContext* GetOglContext();
// Synthetic keys for keyboard_key_press / keyboard_key_release.
void FakeKeyDown(int key);
void FakeKeyUp(int key);
// Releases one key on the platform side: its up edge when it was held.
void clearkey(int key);
// Clears the platform's three key arrays (held, down and up edges), as the
// view's clearKeys does; for callers that may run without a view.
void ClearPlatformKeys();

// The engine key code of a key event: the layout's letter (a-z, ignoring
// modifiers; 0 when none) gives 65-90, anything else the key table entry of
// the Mac key code (0 for codes above 255).
int getVirtualKeyEquivalent(int macKeyCode, uint32_t letterIgnoringModifiers);
// The Mac key code of the key at an SDL scancode, -1 for keys it has none of.
int MacKeyCodeOfScancode(int scancode);
// The 256-entry table from Mac key codes to engine key codes.
int KeyTableEntry(int macKeyCode);

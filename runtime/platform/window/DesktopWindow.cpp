// The desktop window on SDL2 with its OpenGL view.
#include "runtime/platform/window/DesktopWindow.h"

#include <SDL2/SDL.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "runtime/core/support/Console.h"
#include "runtime/platform/input/InputState.h"
#include "runtime/platform/window/BoxPresent.h"
#include "runtime/platform/window/EventPumpGate.h"
#include "runtime/platform/window/Window.h"
#include "runtime/platform/window/WindowSize.h"
#include "runtime/platform/window/WindowView.h"
#include "runtime/platform/window/XEventProbe.h"

namespace {

SDL_Window* g_window = nullptr;
std::string g_title;

// The window's GL context as the back end's context.
class SdlGLContext final : public GLContext {
public:
    SdlGLContext(SDL_Window* window, SDL_GLContext context)
        : m_window(window), m_context(context), m_boxes(BoxPresent_Find(window, SDL_GL_GetProcAddress)) {}
    ~SdlGLContext() override { SDL_GL_DeleteContext(m_context); }
    bool MakeCurrent() override { return SDL_GL_MakeCurrent(m_window, m_context) == 0; }
    void SwapBuffers() override { SDL_GL_SwapWindow(m_window); }
    void* GetProcAddress(const char* name) override { return SDL_GL_GetProcAddress(name); }
    int DrawableWidth() const override {
        int w = 0;
        SDL_GL_GetDrawableSize(m_window, &w, nullptr);
        return w;
    }
    int DrawableHeight() const override {
        int h = 0;
        SDL_GL_GetDrawableSize(m_window, nullptr, &h);
        return h;
    }
    void SetSwapInterval(int interval) override { SDL_GL_SetSwapInterval(interval); }
    bool CanPresentBox() const override { return m_boxes.copy != nullptr; }
    void PresentBox(int x, int y, int w, int h) override { BoxPresent_Copy(m_boxes, x, y, w, h); }

private:
    SDL_Window* m_window;
    SDL_GLContext m_context;
    BoxPresenter m_boxes;
};

// The window is made with the context: the pixel format is the window's.
GLContext* MakeWindowContext(const GLPixelFormat& format, int width, int height, bool highResolution) {
    if (g_window) {
        SDL_DestroyWindow(g_window);
        g_window = nullptr;
    }
    SDL_GL_ResetAttributes();
    if (format.legacyProfile) {
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 1);
    }
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, format.doubleBuffer ? 1 : 0);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, format.colourSize / 3);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, format.colourSize / 3);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, format.colourSize / 3);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, format.alphaSize);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, format.depthSize);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, format.stencilSize);
    SDL_GL_SetAttribute(SDL_GL_ACCELERATED_VISUAL, 1);
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE;
    if (highResolution) flags |= SDL_WINDOW_ALLOW_HIGHDPI;
    g_window = SDL_CreateWindow(g_title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height, flags);
    if (!g_window) return nullptr;
    SDL_GLContext context = SDL_GL_CreateContext(g_window);
    if (!context) {
        SDL_DestroyWindow(g_window);
        g_window = nullptr;
        return nullptr;
    }
    return new SdlGLContext(g_window, context);
}

void ReadBackingScale() {
    int points = 0, pixels = 0;
    SDL_GetWindowSize(g_window, &points, nullptr);
    SDL_GL_GetDrawableSize(g_window, &pixels, nullptr);
    g_backingScaleFactor = (points > 0 && pixels > 0) ? double(pixels) / double(points) : 1.0;
}

// A display named in the environment, when the user has not chosen SDL's
// video driver himself, must be the one the window opens on: otherwise SDL
// quietly falls back to its offscreen driver and the program runs with a
// window nobody can see. An X server that is starting or resetting refuses
// connections for a moment, so a named display is tried again for a while.
constexpr auto kNamedDisplayWait = std::chrono::seconds(3);
constexpr auto kNamedDisplayRetry = std::chrono::milliseconds(100);

bool g_displayRefused = false;

std::string NamedDisplay() {
    for (const char* name : {"WAYLAND_DISPLAY", "DISPLAY"}) {
        const char* value = std::getenv(name);
        if (value && *value) return value;
    }
    return {};
}

bool VideoDriverChosenByUser() {
    const char* value = std::getenv("SDL_VIDEODRIVER");
    return value && *value;
}

// SDL's stand-ins for a display: a window there is never seen.
bool OnADisplay() {
    const char* driver = SDL_GetCurrentVideoDriver();
    return driver && std::strcmp(driver, "offscreen") != 0 && std::strcmp(driver, "dummy") != 0;
}

bool OpenVideoDevice() {
    const std::string display = NamedDisplay();
    const bool mustShow = !display.empty() && !VideoDriverChosenByUser();
    const auto deadline = std::chrono::steady_clock::now() + kNamedDisplayWait;
    for (;;) {
        const bool opened = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
        if (opened && (!mustShow || OnADisplay())) return true;
        if (!opened && !mustShow) {
            dbg_csol.Output("No window: %s\n", SDL_GetError());
            return false;
        }
        if (opened) SDL_QuitSubSystem(SDL_INIT_VIDEO);
        if (std::chrono::steady_clock::now() >= deadline) {
            g_displayRefused = true;
            std::fprintf(stderr, "No window: the display \"%s\" could not be opened\n", display.c_str());
            dbg_csol.Output("No window: the display \"%s\" could not be opened\n", display.c_str());
            return false;
        }
        std::this_thread::sleep_for(kNamedDisplayRetry);
    }
}

}  // namespace

bool DesktopWindow_DisplayRefused() { return g_displayRefused; }

bool DesktopWindow_Create(const char* title, int width, int height) {
    if (g_window) return true;
    g_displayRefused = false;
    if (!OpenVideoDevice()) return false;
    g_title = title ? title : "";
    width = width > 0 ? width : 1024;
    height = height > 0 ? height : 768;
    // The view makes the window when it makes its context.
    if (g_WindowView.open) g_WindowView.open(double(width), double(height), MakeWindowContext);
    if (!g_window) {
        // A video device without OpenGL (SDL's dummy driver): the window and
        // its input still work, nothing is drawn.
        dbg_csol.Output("No OpenGL context: %s\n", SDL_GetError());
        g_window = SDL_CreateWindow(g_title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                                    SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE);
    }
    if (!g_window) {
        dbg_csol.Output("No window: %s\n", SDL_GetError());
        if (g_WindowView.close) g_WindowView.close();
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return false;
    }
    ReadBackingScale();
    XEventProbe_Open(g_window);
    // The locked mouse is measured from the window's centre and put back there.
    IO_Hooks hooks = IO_GetHooks();
    hooks.windowSize = [](int* w, int* h) {
        if (g_window) SDL_GetWindowSize(g_window, w, h);
    };
    hooks.warpPointer = [](int x, int y) {
        if (g_window && (SDL_GetWindowFlags(g_window) & SDL_WINDOW_INPUT_FOCUS)) SDL_WarpMouseInWindow(g_window, x, y);
    };
    IO_SetHooks(hooks);
    return true;
}

bool DesktopWindow_Exists() { return g_window != nullptr; }

SDL_Window* DesktopWindow_Handle() { return g_window; }

void DesktopWindow_SetSize(int width, int height) {
    if (g_window && width > 0 && height > 0) SDL_SetWindowSize(g_window, width, height);
}

void DesktopWindow_Show() {
    if (g_window) SDL_ShowWindow(g_window);
}

void DesktopWindow_SetFullScreen(bool on) {
    if (g_window && isFullScreen() != on) toggleFullScreen();
}

void DesktopWindow_SetTitle(const char* title) {
    if (g_window) SDL_SetWindowTitle(g_window, title ? title : "");
}

namespace {

// A frame's input is its keys or its mouse buttons, never both: typed text
// waits in keyboard_string until a field's step takes it, and a press that
// moves the focus empties it first, so keys typed before a press and handed
// over in the press's frame went nowhere, and keys typed right after it were
// taken by the field that lost the focus. On a loaded machine one frame
// gathers a click and a whole word: typing was lost, or went to the wrong
// field (a password into the email field, in the clear). The first event of
// the other kind waits for the next frame; motion, the wheel and window
// events go with any.
enum class InputKind { Any, Keys, Buttons };

InputKind KindOf(const SDL_Event& e) {
    switch (e.type) {
        case SDL_KEYDOWN:
        case SDL_KEYUP:
        case SDL_TEXTINPUT:
            return InputKind::Keys;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            return InputKind::Buttons;
        default:
            return InputKind::Any;
    }
}

InputKind g_frameInput = InputKind::Any;
SDL_Event g_heldEvent;
bool g_eventHeld = false;

EventPumpGate g_pumpGate;

// Whether SDL's queue holds an event (pushed by SDL itself or another
// thread, or left from the last pump) or the window system has input.
bool InputWaits() {
    SDL_Event peeked;
    return SDL_PeepEvents(&peeked, 1, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) != 0 || XEventProbe_Waiting();
}

bool NextEvent(SDL_Event& e) {
    if (DesktopWindow_TakeHeldEvent(&e)) return true;
    if (!g_pumpGate.MustPump(InputWaits(), EventPumpGate::Clock::now())) return false;
    return SDL_PollEvent(&e) != 0;
}

// Whether this frame takes the event; when it does not, the event is held
// for the next frame, whose input begins with it.
bool FrameTakes(const SDL_Event& e) {
    const InputKind kind = KindOf(e);
    if (kind == InputKind::Any) return true;
    if (g_frameInput == InputKind::Any || g_frameInput == kind) {
        g_frameInput = kind;
        return true;
    }
    g_heldEvent = e;
    g_eventHeld = true;
    return false;
}

}  // namespace

bool DesktopWindow_TakeHeldEvent(SDL_Event* e) {
    if (!g_eventHeld) return false;
    *e = g_heldEvent;
    g_eventHeld = false;
    return true;
}

DesktopEvent DesktopWindow_PollEvent() {
    if (!g_window) return DesktopEvent::None;
    SDL_Event e;
    while (NextEvent(e)) {
        if (e.type == SDL_QUIT) return DesktopEvent::Quit;
        if (e.type != SDL_WINDOWEVENT) {
            if (!FrameTakes(e)) break;
            // A panel on screen has the keyboard and mouse.
            if (g_WindowView.panelEvent && g_WindowView.panelEvent(e)) continue;
            if (g_WindowView.handleEvent) g_WindowView.handleEvent(e);
            continue;
        }
        // Whatever happened to the window, its next frame is drawn whole:
        // an exposed, restored or resized window may have lost its picture.
        if (g_WindowView.noteOutsideWork) g_WindowView.noteOutsideWork();
        switch (e.window.event) {
            case SDL_WINDOWEVENT_CLOSE:
                return DesktopEvent::Close;
            case SDL_WINDOWEVENT_MINIMIZED:
                return DesktopEvent::Minimised;
            case SDL_WINDOWEVENT_RESTORED:
            case SDL_WINDOWEVENT_MAXIMIZED:
                return DesktopEvent::Restored;
            case SDL_WINDOWEVENT_FOCUS_LOST:
                return DesktopEvent::FocusLost;
            case SDL_WINDOWEVENT_FOCUS_GAINED:
                return DesktopEvent::FocusGained;
            case SDL_WINDOWEVENT_MOVED:
            case SDL_WINDOWEVENT_DISPLAY_CHANGED:
                return DesktopEvent::Moved;
            case SDL_WINDOWEVENT_SIZE_CHANGED:
                mainWindowResized();
                ReadBackingScale();
                break;
            case SDL_WINDOWEVENT_ENTER:
                ApplyCursorRule();
                break;
            case SDL_WINDOWEVENT_LEAVE:
                showMouseCursor();
                break;
            default:
                break;
        }
    }
    // The frame's input ends here: the next call is the next frame's.
    g_frameInput = InputKind::Any;
    return DesktopEvent::None;
}

void DesktopWindow_Destroy() {
    if (!g_window) return;
    // The panels' GL objects go while their context is still there; the view
    // removes its context from the back end before it goes.
    if (g_WindowView.panelShutdown) g_WindowView.panelShutdown();
    if (g_WindowView.close) g_WindowView.close();
    Window_Forget();
    XEventProbe_Close();
    SDL_DestroyWindow(g_window);
    g_window = nullptr;
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

float GetCurrentDisplayFrequency() {
    if (!g_window) return 0.0f;
    const int display = SDL_GetWindowDisplayIndex(g_window);
    SDL_DisplayMode mode;
    if (display < 0 || SDL_GetCurrentDisplayMode(display, &mode) != 0) return 0.0f;
    return mode.refresh_rate > 0 ? float(mode.refresh_rate) : 0.0f;
}

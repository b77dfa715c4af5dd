// What the window asks of the drawing above it: its view, the OpenGL surface
// the graphics back end draws through (runtime/graphics/view), and the panels
// drawn over the view. The view is made with the window (its content size and
// the window's context maker) and goes with it, follows the window's size,
// takes the events the window and the panels do not, and shows each finished
// frame when the display link presents; the back end hears of what drew
// outside its command log. The graphics module's row hands these in at start.
// Unset, the window has no view (nothing is drawn), no panel takes an event,
// and a modal panel answers at once as if the window were closing.
#pragma once

#include <SDL2/SDL_events.h>

#include "runtime/platform/window/GLContext.h"

struct WindowViewHooks {
    void (*open)(double width, double height, GLContextMaker maker) = nullptr;
    void (*close)() = nullptr;
    bool (*handleEvent)(const SDL_Event& event) = nullptr;
    // The view's frame follows the window's content size (and is cleared at
    // its next frame); the size the game renders at; the mouse in points.
    void (*setFrame)(double width, double height) = nullptr;
    void (*setRenderSize)(double width, double height) = nullptr;
    void (*updateMousePos)(double x, double y) = nullptr;
    void (*setWaitForVBlank)(bool wait) = nullptr;
    // Shows the finished frame (once per presented frame).
    void (*present)() = nullptr;
    // Something reached OpenGL or the window's picture outside the back end's
    // command log: the next frame is drawn whole.
    void (*noteOutsideWork)() = nullptr;
    // A string of the drawing context (GL_VENDOR, GL_RENDERER, GL_VERSION);
    // null without a current context.
    const char* (*glString)(unsigned name) = nullptr;
    // The panels: a window event they take (true), their end before the
    // context goes, one turn of a panel that holds its caller (false when
    // the window is asked to close), and frames of panels until `done`.
    bool (*panelEvent)(const SDL_Event& event) = nullptr;
    void (*panelShutdown)() = nullptr;
    bool (*panelModalTurn)() = nullptr;
    bool (*panelRunModal)(bool (*done)(void* user), void* user) = nullptr;
};

void Window_SetViewHooks(const WindowViewHooks& hooks);
extern WindowViewHooks g_WindowView;

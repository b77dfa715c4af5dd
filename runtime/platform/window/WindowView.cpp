// The view hooks the graphics module hands the window.
#include "runtime/platform/window/WindowView.h"

WindowViewHooks g_WindowView;

void Window_SetViewHooks(const WindowViewHooks& hooks) { g_WindowView = hooks; }

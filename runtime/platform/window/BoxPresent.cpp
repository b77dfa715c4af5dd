// Finds the X window's copy of a back buffer box to the front.
#include "runtime/platform/window/BoxPresent.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>

#include <cstring>

namespace {

using Copy = void (*)(Display*, ::Window, int, int, int, int);
constexpr const char* kCopyExtension = "GLX_MESA_copy_sub_buffer";

// Whether a space-separated list of names holds `name` whole.
bool ListHolds(const char* list, const char* name) {
    const size_t n = std::strlen(name);
    // A hit inside a longer name is skipped: looking for "GLX_ab" in "GLX_abc GLX_ab", the first
    // hit is followed by 'c', so the search moves on n characters and finds the second.
    for (const char* at = list; (at = std::strstr(at, name)) != nullptr; at += n) {
        const bool starts = at == list || at[-1] == ' ';
        const bool ends = at[n] == ' ' || at[n] == '\0';
        if (starts && ends) return true;
    }
    return false;
}

}  // namespace

BoxPresenter BoxPresent_Find(SDL_Window* window, void* (*getProcAddress)(const char*)) {
    BoxPresenter found;
    SDL_SysWMinfo info;
    // SDL reads this version before filling the struct, and the call fails if it is unset.
    SDL_VERSION(&info.version);
    if (!window || !getProcAddress || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
        return found;
    Display* display = info.info.x11.display;
    using ExtensionsOf = const char* (*)(Display*, int);
    const auto extensions = reinterpret_cast<ExtensionsOf>(getProcAddress("glXQueryExtensionsString"));
    if (!display || !extensions) return found;
    const char* list = extensions(display, DefaultScreen(display));
    // GLX can return a non-null address for a function the driver lacks, so the extension list has
    // to be checked first.
    if (!list || !ListHolds(list, kCopyExtension)) return found;
    const auto copy = reinterpret_cast<Copy>(getProcAddress("glXCopySubBufferMESA"));
    if (!copy) return found;
    // Stored under a generic function type; BoxPresent_Copy must cast it back to Copy before
    // calling.
    found.copy = reinterpret_cast<void (*)()>(copy);
    found.display = display;
    found.drawable = info.info.x11.window;
    return found;
}

void BoxPresent_Copy(const BoxPresenter& presenter, int x, int y, int w, int h) {
    // A failed search leaves copy null, so the call then does nothing.
    if (!presenter.copy || w <= 0 || h <= 0) return;
    reinterpret_cast<Copy>(presenter.copy)(static_cast<Display*>(presenter.display), ::Window(presenter.drawable), x, y,
                                           w, h);
}

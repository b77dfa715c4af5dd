#include "runtime/platform/sdl/SdlLibrary.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>

#include "runtime/platform/sdl/SdlEntryPointList.h"

// The slots SdlEntryPoints.cpp defines, one per listed name.
#define KESTOVA_SDL_SLOT(name) extern "C" [[gnu::visibility("hidden")]] void* kestova_sdl_slot_##name;
KESTOVA_SDL_ENTRY_POINTS(KESTOVA_SDL_SLOT)
#undef KESTOVA_SDL_SLOT

namespace {

// The library by its run-time name (the soname the package installs).
constexpr const char* kDefaultFileName = "libSDL2-2.0.so.0";

struct Entry {
    const char* name;
    void** slot;
};

#define KESTOVA_SDL_ENTRY(name) {#name, &kestova_sdl_slot_##name},
constexpr Entry kEntries[] = {KESTOVA_SDL_ENTRY_POINTS(KESTOVA_SDL_ENTRY)};
#undef KESTOVA_SDL_ENTRY
constexpr size_t kEntryCount = sizeof kEntries / sizeof kEntries[0];

const char* g_fileName = kDefaultFileName;
std::once_flag g_loaded;

// Ends the process: the library cannot serve the program. Nothing else may
// run on (other threads would call SDL through slots that never fill), and
// no destructor either, with those threads still running: stdio is flushed
// and the process leaves at once.
[[noreturn]] void Refuse(const std::string& what, const char* reason) {
    std::fflush(stdout);
    std::fprintf(stderr, "Kestova: %s (%s)\n", what.c_str(), reason ? reason : "no reason given");
    std::fflush(stderr);
    std::_Exit(kSdlLibraryMissingStatus);
}

void Open() {
    // Kept for the process: SDL's threads and state outlive any call. Lazy:
    // the libraries under SDL that allow it bind a function when it is first
    // called (SDL itself binds at once), which shortens the load; every
    // listed name is still looked up below.
    void* library = dlopen(g_fileName, RTLD_LAZY | RTLD_LOCAL);
    if (!library) Refuse(std::string("cannot load ") + g_fileName, dlerror());
    void* found[kEntryCount];
    for (size_t i = 0; i < kEntryCount; ++i) {
        dlerror();
        found[i] = dlsym(library, kEntries[i].name);
        if (!found[i]) Refuse(std::string(g_fileName) + " has no " + kEntries[i].name, dlerror());
    }
    // Every name was found: only now does a slot leave its resolver. The
    // release store publishes the loaded library to the thread that jumps
    // through the slot without a lock.
    for (size_t i = 0; i < kEntryCount; ++i) __atomic_store_n(kEntries[i].slot, found[i], __ATOMIC_RELEASE);
}

}  // namespace

extern "C" void KestovaSdl_Resolve() noexcept { SdlLibrary_Load(); }

void SdlLibrary_Load() { std::call_once(g_loaded, Open); }

void SdlLibrary_UseFileName(const char* fileName) { g_fileName = fileName; }

size_t SdlLibrary_EntryCount() { return kEntryCount; }

const char* SdlLibrary_EntryName(size_t index) { return index < kEntryCount ? kEntries[index].name : nullptr; }

const void* SdlLibrary_EntryTarget(size_t index) {
    return index < kEntryCount ? __atomic_load_n(kEntries[index].slot, __ATOMIC_ACQUIRE) : nullptr;
}

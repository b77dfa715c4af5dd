// The input path: a step start with no input (the fixed cost of every frame),
// and SDL key, text and mouse events through the view's handlers into the
// platform side (1,000 events per iteration), then the step that takes them.
#include <SDL2/SDL.h>
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "runtime/graphics/view/GLView.h"
#include "runtime/platform/input/InputState.h"
#include "runtime/platform/window/WindowSize.h"

namespace {

void BM_StartStepWithoutInput(benchmark::State& state) {
    IO_Init();
    for (auto _ : state) {
        IO_Start_Step();
        benchmark::DoNotOptimize(_IO_KeyDown[0]);
    }
    IO_Quit();
}
BENCHMARK(BM_StartStepWithoutInput);

// A typing and pointing mix: key down, its text, key up, a move and a click.
std::vector<SDL_Event> Events(int count) {
    std::vector<SDL_Event> events;
    const char letters[] = "abcdefghijklmnopqrstuvwxyz";
    for (int i = 0; static_cast<int>(events.size()) < count; ++i) {
        const int letter = i % 26;
        SDL_Event e;
        std::memset(&e, 0, sizeof e);
        e.type = SDL_KEYDOWN;
        e.key.keysym.scancode = static_cast<SDL_Scancode>(SDL_SCANCODE_A + letter);
        e.key.keysym.sym = letters[letter];
        events.push_back(e);
        std::memset(&e, 0, sizeof e);
        e.type = SDL_TEXTINPUT;
        e.text.text[0] = letters[letter];
        events.push_back(e);
        std::memset(&e, 0, sizeof e);
        e.type = SDL_KEYUP;
        e.key.keysym.scancode = static_cast<SDL_Scancode>(SDL_SCANCODE_A + letter);
        e.key.keysym.sym = letters[letter];
        events.push_back(e);
        std::memset(&e, 0, sizeof e);
        e.type = SDL_MOUSEMOTION;
        e.motion.x = i % 400;
        e.motion.y = i % 300;
        events.push_back(e);
        std::memset(&e, 0, sizeof e);
        e.type = (i & 1) ? SDL_MOUSEBUTTONUP : SDL_MOUSEBUTTONDOWN;
        e.button.button = SDL_BUTTON_LEFT;
        events.push_back(e);
    }
    events.resize(size_t(count));
    return events;
}

void BM_ThousandEventsThroughTheView(benchmark::State& state) {
    IO_Init();
    ZVGLView view;
    view.setFrame({0, 0, 400, 300});
    g_DeviceWidth = 800;
    g_DeviceHeight = 600;
    const std::vector<SDL_Event> events = Events(1000);
    for (auto _ : state) {
        for (const SDL_Event& e : events) view.handleEvent(e);
        IO_Start_Step();
        // The typed text would restart at its capacity; keep it short.
        IO_String_Clear();
    }
    state.SetItemsProcessed(state.iterations() * 1000);
    IO_Quit();
}
BENCHMARK(BM_ThousandEventsThroughTheView);

}  // namespace

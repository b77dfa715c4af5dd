// Gamepads: filling the mapping database (the built-in rows; a 1,000-line
// mapping text) and the per-step update of the controller back end with four
// attached pads from a fake source.
#include <benchmark/benchmark.h>

#include <string>

#include "runtime/core/support/Console.h"
#include "runtime/platform/gamepad/Gamepad.h"
#include "runtime/platform/gamepad/GamepadBackend.h"
#include "runtime/platform/gamepad/GamepadMapping.h"
#include "runtime/platform/http/HttpRequest.h"
#include "tests/runtime/platform/gamepad/FakeGamepadSource.h"

namespace {

// Times filling the mapping database from single rows and from one text, then the controller
// update with fake pads attached. The database outlives an iteration, so both fill benchmarks
// empty it with the timer paused; otherwise later passes would add to rows already there. The
// update benchmark attaches its pads and runs one update before timing starts, then puts back the
// globals it changed.
void BM_DatabaseBuiltinRows(benchmark::State& state) {
    for (auto _ : state) {
        for (int i = 0; i < g_GamepadBuiltinMappingCount; ++i)
            SGamepadMapping::AddToDatabase(g_GamepadBuiltinMappings[i]);
        state.PauseTiming();
        SGamepadMapping::FreeDatabase();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * g_GamepadBuiltinMappingCount);
}
BENCHMARK(BM_DatabaseBuiltinRows);

void BM_DatabaseThousandLineText(benchmark::State& state) {
    std::string text = "# mappings\r\n";
    for (int i = 0; i < 1000; ++i) {
        // The index wraps at the end of the built-in table, so with fewer than 1,000 built-in rows
        // the text repeats some of them.
        const char* row = g_GamepadBuiltinMappings[i % g_GamepadBuiltinMappingCount];
        text += row;
        text += "\r\n";
    }
    for (auto _ : state) {
        const int added =
            SGamepadMapping::CreateFromFileAsString(reinterpret_cast<const uint8_t*>(text.data()), int(text.size()));
        benchmark::DoNotOptimize(added);
        state.PauseTiming();
        SGamepadMapping::FreeDatabase();
        state.ResumeTiming();
    }
    // Items count the mapping rows only; the leading # line adds to the bytes but not to the
    // items.
    state.SetItemsProcessed(state.iterations() * 1000);
    state.SetBytesProcessed(state.iterations() * int64_t(text.size()));
}
BENCHMARK(BM_DatabaseThousandLineText);

void BM_UpdateFourPads(benchmark::State& state) {
    g_fInhibitDefaultOutput = true;
    Gamepad_SetLibraryPath("/nonexistent/libZuvoGamepad.so");
    FakeGamepadSource* source = InstallFakeGamepadSource();
    GamepadInitM();
    for (int i = 0; i < 4; ++i) {
        // Pads 0 and 2 get the extended profile, 1 and 3 the standard one.
        GamepadController* c = source->Attach(i % 2 ? GAMEPAD_PROFILE_STANDARD : GAMEPAD_PROFILE_EXTENDED, "Pad");
        c->buttonA = {1.0f, true};
        c->leftX = 0.5f;
    }
    GamepadUpdateM();
    Http_FreeAll();
    float sum = 0;
    for (auto _ : state) {
        GamepadUpdateM();
        // Summing a button value gives DoNotOptimize a result that depends on the updates.
        sum += KTGamePad::Slot(3)->ButtonValue(0);
    }
    benchmark::DoNotOptimize(sum);
    GamepadQuitM();
    Gamepad_SetLibraryPath("");
    g_fInhibitDefaultOutput = false;
}
BENCHMARK(BM_UpdateFourPads);

}  // namespace

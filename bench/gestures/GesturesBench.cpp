// The per-step gesture pass: a game without Gesture events (the pass must
// cost nothing), and two touches moving apart and back on a game that has
// them (touch records, the pair tests, pinch and drag updates and their maps).
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "bench/support/ObjectTable.h"
#include "runtime/core/code/Code.h"
#include "runtime/core/support/MainThread.h"
#include "runtime/core/values/ZVRValue.h"
#include "runtime/platform/input/InputState.h"
#include "runtime/run/loop/Gestures.h"
#include "runtime/run/startup/GameData.h"
#include "runtime/world/Object.h"
#include "runtime/world/Room.h"
#include "tools/gamedata/GameDataWriter.h"
#include "tools/gamedata/Gen8.h"
#include "tools/gamedata/WorldChunks.h"

namespace {

ZVRValue& Nothing(CInstance*, CInstance*, ZVRValue& result, int, ZVRValue**) { return result; }

CompiledCodeEntry g_code[1] = {{"ktl_Object_bench_Gesture_0", Nothing, nullptr}};
// One object with the pinch and drag events when `gestures`, else none.
void LoadObjects(std::vector<uint8_t>& file, bool gestures) {
    gamedata::ObjectRecord o;
    o.name = "ob_touch";
    if (gestures) o.events = {{13, 2, 0}, {13, 3, 0}, {13, 6, 0}, {13, 7, 0}, {13, 8, 0}, {13, 11, 0}};
    kt::bench::LoadObjectTable(file, {o}, g_code);
    CleanGestures();
}

void Unload() {
    CleanGestures();
    kt::bench::UnloadObjectTable();
}

void Press(int device, int x, int y, bool down) {
    g_MousePosX[device] = x;
    g_MousePosY[device] = y;
    _IO_ButtonDown[device * IO_BUTTON_COUNT] = down ? 1 : 0;
}

void GesturesWithoutEvents(benchmark::State& state) {
    std::vector<uint8_t> file;
    LoadObjects(file, false);
    Press(1, 100, 100, true);
    for (auto _ : state) HandleGestures();
    Press(1, 100, 100, false);
    Unload();
}
BENCHMARK(GesturesWithoutEvents);

void GesturesTwoMovingTouches(benchmark::State& state) {
    std::vector<uint8_t> file;
    LoadObjects(file, true);
    auto* room = new CRoom();
    Run_Room = room;
    int i = 0;
    for (auto _ : state) {
        const int spread = (i++ % 100) < 50 ? i % 50 : 50 - i % 50;
        Press(1, 300 - 2 * spread, 300, true);
        Press(2, 400 + 2 * spread, 300 + spread, true);
        HandleGestures();
    }
    benchmark::DoNotOptimize(Gestures_GestureCount());
    Press(1, 0, 0, false);
    Press(2, 0, 0, false);
    Run_Room = nullptr;
    delete room;
    Unload();
}
BENCHMARK(GesturesTwoMovingTouches);

}  // namespace

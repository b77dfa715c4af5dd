// Camera hot paths: setting a 2D camera to a rectangle found in the
// default-camera cache against one that must be built, and camera lookups by
// id through the last-found slot, the room's camera list and a full scan.
#include <benchmark/benchmark.h>

#include "bench/support/ProcessSetUp.h"
#include "runtime/core/support/MainThread.h"
#include "runtime/core/support/ProcessFlags.h"
#include "runtime/layers/Camera.h"
#include "runtime/layers/WindowViews.h"

namespace {

void Setup() { kt::bench::SetUpProcessOnce(); }

void BM_UpdateCameraCacheHit(benchmark::State& state) {
    Setup();
    CCamera c;
    UpdateCamera(0, 0, 640, 480, 0, &c);
    for (auto _ : state) {
        UpdateCamera(0, 0, 640, 480, 0, &c);
        benchmark::DoNotOptimize(c.m_viewProjMat.m[0]);
    }
}
BENCHMARK(BM_UpdateCameraCacheHit);

// A different rectangle every time: never in the cache, always built.
void BM_UpdateCameraRebuild(benchmark::State& state) {
    Setup();
    CCamera c;
    float x = 100000;
    for (auto _ : state) {
        UpdateCamera(x, 0, 640, 480, 0, &c);
        x += 1;
        benchmark::DoNotOptimize(c.m_viewProjMat.m[0]);
    }
}
BENCHMARK(BM_UpdateCameraRebuild);

// range(0): 0 the last-found slot, 1 the room list, 2 a full scan.
void BM_GetCamera(benchmark::State& state) {
    Setup();
    CCameraManager cm;
    for (int i = 0; i < 256; ++i) cm.CreateCamera();
    const int wanted = 200;
    if (state.range(0) == 1) cm.m_roomCameras[3] = cm.m_cameras[size_t(wanted)];
    for (auto _ : state) {
        if (state.range(0) != 0) cm.m_lastFoundSlot = 0;
        benchmark::DoNotOptimize(cm.GetCamera(wanted));
    }
}
BENCHMARK(BM_GetCamera)->Arg(0)->Arg(1)->Arg(2);

}  // namespace

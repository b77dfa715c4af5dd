// Skeletal sprites as instances use them: posing a skeleton state frame by
// frame, drawing the posed skeleton into a null back end, and one step's
// bounding box, collision tests and draw at one frame (posed once).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/skeleton/SkeletonJsonFixture.h"
#include "bench/support/DrawStandIns.h"
#include "runtime/core/support/TimingSource.h"
#include "runtime/graphics/ColourConversions.h"
#include "runtime/graphics/GraphicsDevice.h"
#include "runtime/graphics/Texture.h"
#include "runtime/graphics/TexturePageEntry.h"
#include "runtime/graphics/VertexBatch.h"
#include "runtime/sprites/SkeletonSprite.h"
#include "runtime/sprites/Sprite.h"
#include "runtime/world/SkeletonInstance.h"

namespace {

using kt::bench::CountingDevice;

// The fixture as a skeletal sprite whose page is a real texture slot.
struct Sprite {
    Sprite() {
        SkeletonSprite_Init();
        GR_Texture_Init();
        std::vector<uint32_t> px(64 * 64, 0xFFFFFFFFu);
        entry.texture = int16_t(GR_Texture_Create_And_Fill(64, 64, px.data(), int(px.size() * 4), 6, 0));
        entries[0] = &entry;
        sprite.m_ppTPE = entries;
        sprite.m_numTPE = 1;
        const std::string json = skeleton_bench::MakeSkeleton();
        const std::string atlas = "page p.png\nsize 64 64\nregion part\nxy 0 0\nsize 16 16\n";
        text = json + atlas;
        uint32_t records[3] = {64, 64, 0};
        text.append(reinterpret_cast<const char*>(records), sizeof records);
        // The constructor expects the stored (scrambled) texts.
        CSkeletonSprite::SimpleDecode(text.data(), unsigned(json.size()));
        CSkeletonSprite::SimpleDecode(text.data() + json.size(), unsigned(atlas.size()));
        skeletal =
            std::make_unique<CSkeletonSprite>(text.data(), unsigned(json.size()), unsigned(atlas.size()), 1u, &sprite);
        if (!skeletal->HasData()) throw std::runtime_error("the benchmark skeleton did not load");
        g_GameTimer.SetFrameRate(60);
        spBone_setYDown(1);
    }
    ~Sprite() {
        skeletal.reset();
        sprite.m_ppTPE = nullptr;
        GR_Texture_End();
    }
    ZVTPageEntry entry{0, 0, 64, 64, 0, 0, 64, 64, 64, 64, 0};
    ZVTPageEntry* entries[1] = {};
    CSprite sprite;
    std::string text;
    std::unique_ptr<CSkeletonSprite> skeletal;
};

void PoseFrames(benchmark::State& state) {
    Sprite s;
    CSkeletonState pose(s.skeletal.get());
    float frame = 0;
    for (auto _ : state) {
        frame = frame + 1 >= 60 ? 0 : frame + 1;
        benchmark::DoNotOptimize(pose.SetAnimationTransform(frame, 1, 1, 0, nullptr, &s.sprite));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(PoseFrames);

void DrawPosed(benchmark::State& state) {
    Sprite s;
    CountingDevice device;
    GraphicsDevice* previous = Graphics_SetDevice(&device);
    CSkeletonState pose(s.skeletal.get());
    pose.SetAnimationTransform(10, 1, 1, 0, nullptr, &s.sprite);
    for (auto _ : state) {
        s.skeletal->DrawSkeleton(pose.m_pSpineSkeleton, 320, 240, 0xFFFFFF, 1, 30);
        Graphics::Flush();
    }
    state.counters["vertices_per_draw"] = double(device.vertices) / double(state.iterations());
    state.SetItemsProcessed(state.iterations());
    Graphics::ResetVBuffers();
    Graphics_SetDevice(previous);
}
BENCHMARK(DrawPosed);

// One step of an instance: its box, three collision tests and its draw, all
// at the step's frame; only the first call applies the animation.
void StepAtOneFrame(benchmark::State& state) {
    Sprite s;
    CountingDevice device;
    GraphicsDevice* previous = Graphics_SetDevice(&device);
    CSkeletonState pose(s.skeletal.get());
    float frame = 0;
    int64_t poses = 0;
    for (auto _ : state) {
        frame = frame + 1 >= 60 ? 0 : frame + 1;
        tagZVRECT box{};
        benchmark::DoNotOptimize(pose.ComputeBoundingBox(&box, frame, 100, 100, 1, 1, 0));
        poses += pose.SetAnimationTransform(frame, 1, 1, 0, nullptr, &s.sprite) ? 1 : 0;
        benchmark::DoNotOptimize(pose.PointCollision(frame, 100, 100, 1, 1, 0, 105, 95));
        benchmark::DoNotOptimize(pose.LineCollision(frame, 100, 100, 1, 1, 0, 0, 0, 200, 200));
        benchmark::DoNotOptimize(pose.RectangleCollision(frame, 100, 100, 1, 1, 0, 90, 90, 110, 110));
        poses += pose.SetAnimationTransform(frame, 1, 1, 0, nullptr, &s.sprite) ? 1 : 0;
        s.skeletal->DrawSkeleton(pose.m_pSpineSkeleton, 100, 100, 0xFFFFFF, 1, 0);
    }
    Graphics::Flush();
    // Re-applications after the step's first posing: 0 when the pose is shared.
    state.counters["extra_poses_per_step"] = double(poses) / double(state.iterations());
    state.SetItemsProcessed(state.iterations());
    Graphics::ResetVBuffers();
    Graphics_SetDevice(previous);
}
BENCHMARK(StepAtOneFrame);

}  // namespace

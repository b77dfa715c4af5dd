// Posing a 50-bone, 40-slot skeleton: advancing and applying its animation
// state, world transforms, and the world vertices of every region (what a
// draw computes), with and without a crossfade; bounds of the pose.
#include <benchmark/benchmark.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "bench/skeleton/SkeletonJsonFixture.h"
#include "runtime/sprites/skeleton/Skeleton.h"

namespace {

using skeleton_bench::MakeSkeleton;

// Owns one complete chain of runtime objects, each created from those before it, with "walk"
// looping on track 0.
struct Posed {
    spAtlas* atlas;
    spSkeletonJson* reader;
    spSkeletonData* data;
    spSkeleton* skeleton;
    spAnimationStateData* stateData;
    spAnimationState* state;
    // Room for one region's four corners as x, y pairs; Pose() reuses it for every slot.
    std::vector<float> vertices = std::vector<float>(8);

    Posed() {
        const char atlasText[] = "page p.png\nsize 64 64\nregion part\nxy 0 0\nsize 16 16\n";
        // The length leaves out the terminating zero. The region name "part" must match the path
        // that the fixture's attachments give.
        atlas = spAtlas_create(atlasText, sizeof atlasText - 1, "", nullptr);
        reader = spSkeletonJson_create(atlas);
        const std::string json = MakeSkeleton();
        data = spSkeletonJson_readSkeletonData(reader, json.c_str());
        // Checked before the skeleton and state data are created from it; the reader's error text
        // says what failed.
        if (!data) throw std::runtime_error(reader->error);
        skeleton = spSkeleton_create(data);
        stateData = spAnimationStateData_create(data);
        state = spAnimationState_create(stateData);
        spBone_setYDown(1);
        spAnimationState_setAnimationByName(state, 0, "walk", 1);
    }
    // Disposes in reverse order of creation, since the later objects refer to the earlier ones.
    ~Posed() {
        spAnimationState_dispose(state);
        spAnimationStateData_dispose(stateData);
        spSkeleton_dispose(skeleton);
        spSkeletonData_dispose(data);
        spSkeletonJson_dispose(reader);
        spAtlas_dispose(atlas);
    }
    // The calls build on each other: update advances the time, apply writes the bones' local pose,
    // and the world transforms derived from it feed the vertices. The returned sum gives callers a
    // result to keep, so the vertex work is not optimised away.
    float Pose(float step) {
        spAnimationState_update(state, step);
        spAnimationState_apply(state, skeleton);
        spSkeleton_updateWorldTransform(skeleton);
        float sum = 0;
        for (int i = 0; i < skeleton->slotsCount; ++i) {
            spSlot* slot = skeleton->drawOrder[i];
            // Bounding boxes have no vertices to draw: of the 40 slots, 5 are skipped here and 35
            // computed.
            if (!slot->attachment || slot->attachment->type != SP_ATTACHMENT_REGION) continue;
            spRegionAttachment_computeWorldVertices(reinterpret_cast<spRegionAttachment*>(slot->attachment), slot->bone,
                                                    vertices.data(), 0, 2);
            sum += vertices[0];
        }
        return sum;
    }
};

void BM_Pose(benchmark::State& state) {
    Posed posed;
    for (auto _ : state) benchmark::DoNotOptimize(posed.Pose(1.0f / 60));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Pose);

void BM_PoseWhileCrossfading(benchmark::State& state) {
    Posed posed;
    // At 1/60 second a step, a mix of 1e9 seconds would need 6e10 steps to finish, so the
    // crossfade lasts through the whole run. The mix must be set before the animation is switched,
    // which is when it is looked up.
    spAnimationStateData_setMixByName(posed.stateData, "walk", "run", 1e9f);
    spAnimationStateData_setMixByName(posed.stateData, "run", "walk", 1e9f);
    // Applies "walk" once, so that "run" fades in from an animation already in play.
    posed.Pose(0.1f);
    spAnimationState_setAnimationByName(posed.state, 0, "run", 1);
    for (auto _ : state) benchmark::DoNotOptimize(posed.Pose(1.0f / 60));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PoseWhileCrossfading);

void BM_PoseAndBounds(benchmark::State& state) {
    Posed posed;
    spSkeletonBounds* bounds = spSkeletonBounds_create();
    for (auto _ : state) {
        posed.Pose(1.0f / 60);
        // Needs the world transforms of the pose just made. The 1 also asks for the box around all
        // the polygons.
        spSkeletonBounds_update(bounds, posed.skeleton, 1);
        benchmark::DoNotOptimize(spSkeletonBounds_containsPoint(bounds, 10, 10));
    }
    spSkeletonBounds_dispose(bounds);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PoseAndBounds);

// The atlas and reader are made once outside the loop, so the time covers parsing the text,
// building the skeleton data and disposing of it.
void BM_ReadSkeleton(benchmark::State& state) {
    const std::string json = MakeSkeleton();
    const char atlasText[] = "page p.png\nsize 64 64\nregion part\nxy 0 0\nsize 16 16\n";
    spAtlas* atlas = spAtlas_create(atlasText, sizeof atlasText - 1, "", nullptr);
    spSkeletonJson* reader = spSkeletonJson_create(atlas);
    for (auto _ : state) spSkeletonData_dispose(spSkeletonJson_readSkeletonData(reader, json.c_str()));
    spSkeletonJson_dispose(reader);
    spAtlas_dispose(atlas);
}
BENCHMARK(BM_ReadSkeleton);

}  // namespace

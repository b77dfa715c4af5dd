// Loads the test skeleton (fixtures/hero.json over fixtures/hero.atlas) and
// poses it; keeps the pages the atlas asked textures for.
#pragma once

#include <string>
#include <vector>

#include "runtime/sprites/skeleton/Skeleton.h"

struct SkeletonFixture {
    spAtlas* atlas = nullptr;
    spSkeletonJson* json = nullptr;
    spSkeletonData* data = nullptr;
    spSkeleton* skeleton = nullptr;
    spAnimationStateData* stateData = nullptr;
    spAnimationState* state = nullptr;

    SkeletonFixture();
    ~SkeletonFixture();
    SkeletonFixture(const SkeletonFixture&) = delete;
    SkeletonFixture& operator=(const SkeletonFixture&) = delete;

    spBone* Bone(const char* name) const { return spSkeleton_findBone(skeleton, name); }
    spSlot* Slot(const char* name) const { return spSkeleton_findSlot(skeleton, name); }
    // Plays an animation on track 0 from its start for `time` seconds and poses.
    void PoseAt(const char* animation, float time, bool loop = false);
    void Apply();
};

std::string ReadFixture(const char* name);

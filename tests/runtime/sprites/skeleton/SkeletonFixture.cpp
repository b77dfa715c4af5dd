/*
 * Builds the chain from fixture text to a posed skeleton and releases it in reverse order, since
 * later objects are created from earlier ones. PoseAt picks an animation and advances the state,
 * then Apply carries the result into the skeleton. The y-down switch is global, so fixtures should
 * not overlap: the first one destroyed turns it off.
 */
#include "tests/runtime/sprites/skeleton/SkeletonFixture.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

std::string ReadFixture(const char* name) {
    std::ifstream in(std::string(KESTOVA_SKELETON_FIXTURES) + "/" + name, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

SkeletonFixture::SkeletonFixture() {
    spBone_setYDown(1);
    const std::string atlasText = ReadFixture("hero.atlas");
    atlas = spAtlas_create(atlasText.data(), static_cast<int>(atlasText.size()), "", nullptr);
    json = spSkeletonJson_create(atlas);
    const std::string text = ReadFixture("hero.json");
    data = spSkeletonJson_readSkeletonDataLength(json, text.data(), static_cast<int>(text.size()));
    EXPECT_NE(data, nullptr) << (json->error ? json->error : "");
    skeleton = spSkeleton_create(data);
    stateData = spAnimationStateData_create(data);
    state = spAnimationState_create(stateData);
    if (skeleton) spSkeleton_updateWorldTransform(skeleton);
}

SkeletonFixture::~SkeletonFixture() {
    spAnimationState_dispose(state);
    spAnimationStateData_dispose(stateData);
    spSkeleton_dispose(skeleton);
    spSkeletonData_dispose(data);
    spSkeletonJson_dispose(json);
    spAtlas_dispose(atlas);
    spBone_setYDown(0);
}

// A failed ASSERT leaves only this method; the calling test goes on.
void SkeletonFixture::PoseAt(const char* animation, float time, bool loop) {
    ASSERT_NE(spAnimationState_setAnimationByName(state, 0, animation, loop), nullptr) << animation;
    spAnimationState_update(state, time);
    Apply();
}

void SkeletonFixture::Apply() {
    // Applying changes the bones' local values; world transforms follow only from the update after
    // it.
    spAnimationState_apply(state, skeleton);
    spSkeleton_updateWorldTransform(skeleton);
}

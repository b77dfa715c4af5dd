/*
 * Parses the input into an atlas and skeleton data, then drives an accepted skeleton through the
 * posing, bounds and clipping calls. FuzzSkeletonOnce owns the atlas, the reader and the data;
 * Exercise borrows the data and makes and frees its own runtime objects over it. The order within
 * a step matters: the animation state poses the bones, the world transforms follow, and bounds and
 * vertices are computed from those. The computed values themselves are not checked.
 */
#include "tools/fuzz/skeleton/FuzzSkeleton.h"

#include <limits>
#include <string>
#include <vector>

#include "runtime/sprites/skeleton/Skeleton.h"

namespace {

// Serves inputs without a separator line: one page with two regions, the second rotated.
// Attachments can find only a or b here.
const char kAtlas[] = "page a.png\nsize 64 64\nregion a\nxy 0 0\nsize 16 16\nregion b\nxy 16 0\nsize 8 8\nrotate 1\n";

void Exercise(spSkeletonData* data) {
    spSkeleton* skeleton = spSkeleton_create(data);
    spAnimationStateData* stateData = spAnimationStateData_create(data);
    spAnimationState* state = spAnimationState_create(stateData);
    spSkeletonBounds* bounds = spSkeletonBounds_create();
    spSkeletonClipping* clipper = spSkeletonClipping_create();
    for (int s = 0; s < data->skinsCount; ++s) spSkeleton_setSkin(skeleton, data->skins[s]);
    spSkeleton_setSlotsToSetupPose(skeleton);
    std::vector<float> world;
    for (int i = 0; i < data->animationsCount; ++i) {
        if (i > 0) spAnimationStateData_setMix(stateData, data->animations[i - 1], data->animations[i], 0.25f);
        // Animations alternate between tracks 0 and 1, and every third one loops: of five, numbers
        // 0, 2 and 4 go to track 0, while 0 and 3 loop.
        spAnimationState_setAnimation(state, i % 2, data->animations[i], i % 3 == 0);
        // Backward, huge and not-a-number steps must not break the state either.
        for (float step : {0.0f, 0.1f, 0.7f, -0.3f, 2.5f, 1e30f, std::numeric_limits<float>::quiet_NaN()}) {
            spAnimationState_update(state, step);
            spAnimationState_apply(state, skeleton);
            spSkeleton_updateWorldTransform(skeleton);
            spSkeletonBounds_update(bounds, skeleton, 1);
            spSkeletonBounds_containsPoint(bounds, 1, 1);
            spSkeletonBounds_intersectsSegment(bounds, -5, -5, 5, 5);
            for (int k = 0; k < skeleton->slotsCount; ++k) {
                spSlot* slot = skeleton->drawOrder[k];
                spAttachment* attachment = slot->attachment;
                if (!attachment) {
                    // An empty slot can still be the one where a clip ends, so the clip has to be
                    // closed before the slot is skipped.
                    spSkeletonClipping_clipEnd(clipper, slot);
                    continue;
                }
                if (attachment->type == SP_ATTACHMENT_CLIPPING) {
                    spSkeletonClipping_clipStart(clipper, slot, reinterpret_cast<spClippingAttachment*>(attachment));
                } else if (attachment->type == SP_ATTACHMENT_REGION) {
                    // Four corners of x and y make 8 floats.
                    world.resize(8);
                    spRegionAttachment_computeWorldVertices(reinterpret_cast<spRegionAttachment*>(attachment),
                                                            slot->bone, world.data(), 0, 2);
                    // Two triangles that share the diagonal from corner 0 to corner 2.
                    const unsigned short quad[6] = {0, 1, 2, 2, 3, 0};
                    if (spSkeletonClipping_isClipping(clipper))
                        spSkeletonClipping_clipTriangles(clipper, world.data(), 8, quad, 6,
                                                         reinterpret_cast<spRegionAttachment*>(attachment)->uvs, 2);
                } else if (attachment->type == SP_ATTACHMENT_MESH) {
                    auto* mesh = reinterpret_cast<spMeshAttachment*>(attachment);
                    // The length counts floats, not vertices: a mesh of 5 vertices needs 10.
                    world.resize(static_cast<size_t>(mesh->super.worldVerticesLength));
                    spVertexAttachment_computeWorldVertices(&mesh->super, slot, 0, mesh->super.worldVerticesLength,
                                                            world.data(), 0, 2);
                    if (spSkeletonClipping_isClipping(clipper))
                        spSkeletonClipping_clipTriangles(clipper, world.data(), mesh->super.worldVerticesLength,
                                                         mesh->triangles, mesh->trianglesCount, mesh->uvs, 2);
                }
                spSkeletonClipping_clipEnd(clipper, slot);
            }
            // Ends a clip whose end slot did not come up after it in the draw order; otherwise it
            // would stay open into the next step.
            spSkeletonClipping_clipEnd2(clipper);
        }
    }
    spSkeletonClipping_dispose(clipper);
    spSkeletonBounds_dispose(bounds);
    spAnimationState_dispose(state);
    spAnimationStateData_dispose(stateData);
    spSkeleton_dispose(skeleton);
}

}  // namespace

int FuzzSkeletonOnce(const uint8_t* data, size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    std::string atlasText = kAtlas;
    std::string json = input;
    // Only the first separator splits. With a one-character atlas text it is found at 1, and the
    // JSON starts at 1 + 4 = 5.
    const size_t split = input.find("\n@@\n");
    if (split != std::string::npos) {
        atlasText = input.substr(0, split);
        json = input.substr(split + 4);
    }
    spAtlas* atlas = spAtlas_create(atlasText.data(), static_cast<int>(atlasText.size()), "", nullptr);
    if (!atlas) return 0;
    spSkeletonJson* reader = spSkeletonJson_create(atlas);
    spSkeletonData* skeletonData =
        spSkeletonJson_readSkeletonDataLength(reader, json.data(), static_cast<int>(json.size()));
    const int accepted = skeletonData != nullptr;
    if (skeletonData) {
        // This flag is global to the kit, so it is set back to 0 before the next input is read.
        spBone_setYDown(1);
        Exercise(skeletonData);
        spBone_setYDown(0);
        spSkeletonData_dispose(skeletonData);
    }
    spSkeletonJson_dispose(reader);
    spAtlas_dispose(atlas);
    return accepted;
}

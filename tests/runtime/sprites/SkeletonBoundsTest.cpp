// Measuring posed skeletons: region corners in world space truncated toward
// zero, attachments that do not count, and the search through the skins.
#include <gtest/gtest.h>

#include <string>

#include "runtime/sprites/SkeletonBounds.h"
#include "runtime/sprites/skeleton/Skeleton.h"

namespace {

// The atlas gives the region "box" its image. The length passed on is `sizeof kAtlas - 1`, which
// leaves out the terminating zero.
const char kAtlas[] = "page p.png\nsize 64 64\nregion box\nxy 0 0\nsize 10 20\n";

// A root bone at (30.7, 40.2) and one slot; `skins` is the JSON skin list.
struct Posed {
    explicit Posed(const std::string& skins, const char* setup = "box") {
        atlas = spAtlas_create(kAtlas, int(sizeof kAtlas - 1), "", nullptr);
        json = spSkeletonJson_create(atlas);
        const std::string text = std::string(R"({"bones": [{"name": "root", "x": 30.7, "y": 40.2}],)") +
                                 R"("slots": [{"name": "body", "bone": "root", "attachment": ")" + setup + R"("}],)" +
                                 R"("skins": )" + skins + "}";
        data = spSkeletonJson_readSkeletonData(json, text.c_str());
        // A skeleton is only created from data that parsed. When it stays null, json->error holds
        // the reason the tests print.
        if (data) skeleton = spSkeleton_create(data);
    }
    // Users go before what they use: the skeleton refers to its data, and the data's attachments
    // refer to regions of the atlas, which therefore goes last.
    ~Posed() {
        if (skeleton) spSkeleton_dispose(skeleton);
        if (data) spSkeletonData_dispose(data);
        spSkeletonJson_dispose(json);
        spAtlas_dispose(atlas);
    }
    spAtlas* atlas = nullptr;
    spSkeletonJson* json = nullptr;
    spSkeletonData* data = nullptr;
    spSkeleton* skeleton = nullptr;
};

TEST(SkeletonBounds, ARegionsCornersAreTruncatedTowardZero) {
    Posed p(R"([{"name": "default", "attachments": {"body": {"box": {"width": 10, "height": 20}}}}])");
    ASSERT_NE(p.skeleton, nullptr) << (p.json->error ? p.json->error : "");
    tagZVRECT r;
    // World transforms are not updated by this test, yet the result must include the root's 30.7.
    // A width of 10 around it runs from 25.7 to 35.7, which truncates to 25 and 35.
    ASSERT_TRUE(GetSkeletonSpriteBounds(p.skeleton, &r));
    EXPECT_FLOAT_EQ(r.left, 25);   // 25.7
    EXPECT_FLOAT_EQ(r.right, 35);  // 35.7
    // Only the difference is checked for the height, so the result does not depend on whether y
    // points up or down.
    EXPECT_FLOAT_EQ(r.bottom - r.top, 20);
    int w = 0, h = 0;
    ASSERT_TRUE(GetSkeletonSpriteSize(p.skeleton, &w, &h));
    EXPECT_EQ(w, 10);
    EXPECT_EQ(h, 20);
}

TEST(SkeletonBounds, BoundingBoxAttachmentsAreNotMeasured) {
    Posed p(R"([{"name": "default", "attachments": {"body": {"box": {"type": "boundingbox",
             "vertices": [0, 0, 5, 0, 5, 5]}}}}])");
    ASSERT_NE(p.skeleton, nullptr) << (p.json->error ? p.json->error : "");
    spSkeleton_updateWorldTransform(p.skeleton);
    tagZVRECT r;
    EXPECT_FALSE(GetSkeletonBounds(p.skeleton, &r));
    EXPECT_FALSE(GetSkeletonSpriteBounds(p.skeleton, &r));
}

TEST(SkeletonBounds, AnEmptyDefaultSkinFallsBackToTheNextSkinThatShowsSomething) {
    Posed p(R"([{"name": "default", "attachments": {}},
               {"name": "alt", "attachments": {"body": {"box": {"width": 10, "height": 20}}}}])");
    ASSERT_NE(p.skeleton, nullptr) << (p.json->error ? p.json->error : "");
    spSkeleton_updateWorldTransform(p.skeleton);
    tagZVRECT r;
    // GetSkeletonBounds measures with the skin in place and finds nothing. GetSkeletonSpriteBounds
    // goes on to the other skins, and the skin that gave a result stays set on the skeleton
    // afterwards.
    EXPECT_FALSE(GetSkeletonBounds(p.skeleton, &r));
    ASSERT_TRUE(GetSkeletonSpriteBounds(p.skeleton, &r));
    EXPECT_FLOAT_EQ(r.right - r.left, 10);
    EXPECT_EQ(p.skeleton->skin, spSkeletonData_findSkin(p.data, "alt"));
}

}  // namespace

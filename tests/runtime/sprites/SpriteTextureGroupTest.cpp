// Sprites made from the descriptions of texture groups added at run time:
// what the sprite keeps of the description, how it collides, and how a
// deleted group gives its sprites back.
#include <gtest/gtest.h>

#include "runtime/graphics/TextureGroupSprite.h"
#include "runtime/graphics/TextureGroups.h"
#include "runtime/sprites/Sprite.h"
#include "runtime/sprites/SpritePrecise.h"
#include "runtime/sprites/SpriteTable.h"
#include "runtime/sprites/SpriteTextureGroup.h"

namespace {

class SpriteTextureGroup : public ::testing::Test {
protected:
    SpriteTextureGroup() { Sprite_Init(); }
    ~SpriteTextureGroup() override { Sprite_Init(); }
};

// Two 32 x 16 frames on pages 7 and 9 with the box of the whole frame.
TexGroupSpriteDefinition Description(int kind) {
    TexGroupSpriteDefinition d;
    d.name = "spr_group";
    d.width = 32;
    d.height = 16;
    d.xOrigin = 16;
    d.yOrigin = 8;
    d.bboxRight = 31;
    d.bboxBottom = 15;
    d.playbackSpeed = 12;
    d.bboxKind = kind;
    TexGroupPageEntry e;
    e.w = e.crop_width = e.original_width = 32;
    e.h = e.crop_height = e.original_height = 16;
    e.texture = 7;
    d.frames.push_back(e);
    e.x = 32;
    e.texture = 9;
    d.frames.push_back(e);
    SetMaskData(d, d.name.c_str(), {}, kind);
    return d;
}

TEST_F(SpriteTextureGroup, TheSpriteKeepsTheDescriptionAndDrawsFromTheGroupsPages) {
    const int index = Sprite_BuildFromTextureGroup(Description(1));
    ASSERT_GE(index, 0);
    EXPECT_STREQ(Sprite_Name(index), "spr_group");
    const CSprite* s = Sprite_Data(index);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->m_numFrames, 2);
    EXPECT_EQ(s->m_width, 32);
    EXPECT_EQ(s->m_xOrigin, 16);
    EXPECT_FLOAT_EQ(s->m_playbackSpeed, 12.0f);
    EXPECT_FLOAT_EQ(s->m_bbox.right, 31.0f);
    EXPECT_EQ(s->m_ppTPE[0]->texture, 7);
    EXPECT_EQ(s->m_ppTPE[1]->texture, 9);
    EXPECT_EQ(s->m_ppTPE[1]->x, 32);
    // A rectangle kind collides by its box: no mask is consulted.
    EXPECT_EQ(s->m_collisionKind, 0);
}

TEST_F(SpriteTextureGroup, AnEllipseMaskCollidesInsideTheEllipseOnly) {
    const int index = Sprite_BuildFromTextureGroup(Description(2));
    const CSprite* s = Sprite_Data(index);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->m_collisionKind, 1);
    ASSERT_EQ(s->m_numMasks, 1);
    const SpritePlacement at{0, {100, 100, 132, 116}, 116, 108, 1, 1, 0};
    EXPECT_TRUE(PreciseCollisionPoint(s, at, 116, 108));   // the centre
    EXPECT_FALSE(PreciseCollisionPoint(s, at, 100, 100));  // a corner of the box
    // Both frames use the one mask.
    const SpritePlacement second{1, {100, 100, 132, 116}, 116, 108, 1, 1, 0};
    EXPECT_TRUE(PreciseCollisionPoint(s, second, 116, 108));
}

TEST_F(SpriteTextureGroup, NineSliceBordersAndRotatedBoundsCarryOver) {
    TexGroupSpriteDefinition d = Description(1);
    d.hasNineSlice = true;
    d.nineSlice = {1, 4, 5, 6, 7, 1, 2, 3, 4, 0};
    d.rotatedBounds = 2;
    const CSprite* s = Sprite_Data(Sprite_BuildFromTextureGroup(d));
    ASSERT_NE(s, nullptr);
    ASSERT_TRUE(s->NineSliceEnabled());
    EXPECT_EQ(s->m_pNineSlice->left, 4);
    EXPECT_EQ(s->m_pNineSlice->right, 5);
    EXPECT_EQ(s->m_pNineSlice->top, 6);
    EXPECT_EQ(s->m_pNineSlice->bottom, 7);
    // Left, top, right, bottom, centre.
    const int modes[5] = {1, 4, 2, 3, 0};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(s->m_pNineSlice->tilemode[i], modes[i]) << i;
    EXPECT_EQ(s->m_collisionKind, 2);
}

TEST_F(SpriteTextureGroup, ADeletedGroupDeletesItsSpritesButNeverTheDataFiles) {
    const int first = Sprite_BuildFromTextureGroup(Description(1));
    const int second = Sprite_BuildFromTextureGroup(Description(1));
    TextureGroupAssetFunctions assets;
    Sprite_FillTextureGroupFunctions(assets);
    ASSERT_NE(assets.deleteSprite, nullptr);
    EXPECT_EQ(assets.resetSprite, nullptr);
    EXPECT_EQ(assets.gameDataSpriteCount(), Sprite_OriginalNumber());
    assets.deleteSprite(first);
    EXPECT_FALSE(Sprite_Exists(first));
    EXPECT_TRUE(Sprite_Exists(second));
}

}  // namespace

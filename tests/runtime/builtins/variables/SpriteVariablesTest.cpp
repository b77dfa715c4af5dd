// The sprite rows of the instance variables, answered from the sprite table.
#include "runtime/sprites/Sprite.h"
#include "runtime/sprites/SpriteTable.h"
#include "runtime/world/Instance.h"
#include "runtime/world/Room.h"
#include "runtime/world/SpriteLinks.h"
#include "tests/runtime/builtins/variables/BuiltinFixture.h"
#include "tests/runtime/world/WorldFixture.h"

namespace {

class SpriteRows : public BallInARoomTest {
protected:
    void SetUp() override {
        BallInARoomTest::SetUp();
        // The five values all differ, so a getter that reads the wrong field cannot pass by
        // chance.
        auto* s = new CSprite();
        s->m_width = 24;
        s->m_height = 8;
        s->m_xOrigin = 5;
        s->m_yOrigin = 2;
        s->m_numFrames = 3;
        sprite = Sprite_Add(s, "spr_player");
    }
    void TearDown() override {
        // The sprite table outlives the fixture, so it is reset here, before the world is taken
        // down.
        Sprite_Init();
        BallInARoomTest::TearDown();
    }
    int sprite = -1;
};

TEST_F(SpriteRows, AnInstanceReadsItsSpritesSizeOriginAndFrames) {
    Set("sprite_index", sprite, self);
    EXPECT_EQ(GetNumber("sprite_index", self), sprite);
    EXPECT_EQ(GetNumber("sprite_width", self), 24);
    EXPECT_EQ(GetNumber("sprite_height", self), 8);
    EXPECT_EQ(GetNumber("sprite_xoffset", self), 5);
    EXPECT_EQ(GetNumber("sprite_yoffset", self), 2);
    EXPECT_EQ(GetNumber("image_number", self), 3);
    Set("image_xscale", 2, self);
    // The width is the scaled one: 24 times 2 gives 48.
    EXPECT_EQ(GetNumber("sprite_width", self), 48);
}

TEST_F(SpriteRows, MissingAndDeletedSpritesHaveNoFrames) {
    EXPECT_EQ(_GetSpriteFrames(sprite), 3);
    // Nothing was added after the test's sprite, so the next index is past the last entry; -1 is
    // below the first.
    EXPECT_EQ(_GetSpriteFrames(sprite + 1), 0);
    EXPECT_EQ(_GetSpriteFrames(-1), 0);
    Set("sprite_index", sprite, self);
    // The instance keeps the index of the deleted sprite, so its getters must look the sprite up
    // at each read and answer 0 when it is gone.
    Sprite_Delete(sprite);
    EXPECT_EQ(_GetSpriteFrames(sprite), 0);
    EXPECT_EQ(GetNumber("image_number", self), 0);
    EXPECT_EQ(GetNumber("sprite_width", self), 0);
}

}  // namespace

// The particle type table: defaults, ids reused lowest first, setters that
// store what they are given, and ids that name nothing.
#include <gtest/gtest.h>

#include "runtime/effects/particles/ParticleTypes.h"

namespace {

// Checks that the type table stores and hands out what it is told, by setting a type through its
// id and reading the record from ParticleType_Get. The table belongs to the whole process, so it
// is emptied before and after a test; ids therefore start at 0, which several tests count on. A
// record pointer is fetched once and read again after later setters, with no type created in
// between.
class ParticleTypes : public ::testing::Test {
protected:
    void SetUp() override { ParticleType_DestroyAll(); }
    void TearDown() override { ParticleType_DestroyAll(); }
};

TEST_F(ParticleTypes, ANewTypeHasTheDefaults) {
    const RParticleType* t = ParticleType_Get(ParticleType_Create());
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->life_min, 100);
    EXPECT_EQ(t->life_max, 100);
    for (float size : {t->size_xmin, t->size_xmax, t->size_ymin, t->size_ymax, t->xscale, t->yscale})
        EXPECT_EQ(size, 1.0f);
    EXPECT_EQ(t->color_mode, kParticleColourOne);
    EXPECT_EQ(t->color1, 0xFFFFFFu);
    EXPECT_EQ(t->color4, 0u);
    for (float a : {t->alpha1, t->alpha2, t->alpha3}) EXPECT_EQ(a, 1.0f);
    EXPECT_EQ(t->grav_dir, 270.0f);
    EXPECT_EQ(t->shape, kParticleShapePixel);
    // No sprite, so the shape above is what gets drawn.
    EXPECT_EQ(t->sprite, -1);
    EXPECT_TRUE(t->animate);
    EXPECT_FALSE(t->additive);
}

TEST_F(ParticleTypes, ADestroyedIdIsTakenAgainAndTheNumberStays) {
    ASSERT_EQ(ParticleType_Create(), 0);
    ASSERT_EQ(ParticleType_Create(), 1);
    ASSERT_EQ(ParticleType_Create(), 2);
    ParticleType_Destroy(1);
    EXPECT_FALSE(ParticleType_Exists(1));
    // The number counts slots, and the freed one still counts; the living are the 2 below. Only
    // when no slot is free does creation add one, as with id 3.
    EXPECT_EQ(ParticleType_Number(), 3);
    int32_t highest = 0, slots = 0;
    EXPECT_EQ(CountParticleTypes(&highest, &slots), 2);
    EXPECT_EQ(highest, 2);
    EXPECT_EQ(ParticleType_Create(), 1);
    EXPECT_EQ(ParticleType_Number(), 3);
    EXPECT_EQ(ParticleType_Create(), 3);
}

TEST_F(ParticleTypes, AShapeDropsTheSpriteButASpriteKeepsTheShape) {
    const int32_t id = ParticleType_Create();
    const RParticleType* t = ParticleType_Get(id);
    ParticleType_Shape(id, kParticleShapeStar);
    ParticleType_Sprite(id, 7, false, true, true);
    EXPECT_EQ(t->sprite, 7);
    EXPECT_EQ(t->shape, kParticleShapeStar);  // drawn again if sprite 7 goes
    EXPECT_FALSE(t->animate);
    EXPECT_TRUE(t->stretch);
    EXPECT_TRUE(t->random);
    // The shape clears the sprite, as it could not show while one is set.
    ParticleType_Shape(id, kParticleShapeSnow);
    EXPECT_EQ(t->sprite, -1);
    EXPECT_EQ(t->shape, kParticleShapeSnow);
}

TEST_F(ParticleTypes, SettersStoreTheirArgumentsUnchanged) {
    const int32_t id = ParticleType_Create();
    const RParticleType* t = ParticleType_Get(id);
    // The two-value form fills all three alphas and puts the mean, (1 + 0) / 2, in the middle.
    ParticleType_Alpha2(id, 1, 0);
    EXPECT_EQ(t->alpha1, 1.0f);
    EXPECT_EQ(t->alpha2, 0.5f);
    EXPECT_EQ(t->alpha3, 0.0f);
    ParticleType_Size(id, 2, 1, 0.5f, 0.25f);  // minimum above maximum, as given
    EXPECT_EQ(t->size_xmin, 2.0f);
    EXPECT_EQ(t->size_ymax, 1.0f);
    EXPECT_EQ(t->size_yincr, 0.5f);
    EXPECT_EQ(t->size_xwiggle, 0.25f);
    // Touches the y fields alone; the x minimum of 2 stays from the call before.
    ParticleType_Size_Y(id, 3, 4, 0, 0);
    EXPECT_EQ(t->size_xmin, 2.0f);
    EXPECT_EQ(t->size_ymin, 3.0f);
    ParticleType_Color_HSV(id, 10, 20, 30, 40, 50, 60);
    EXPECT_EQ(t->color_mode, kParticleColourHSV);
    EXPECT_EQ(t->color1, 10u);
    EXPECT_EQ(t->color6, 60u);
    ParticleType_Color2(id, 0xFF, 0xFF00);
    EXPECT_EQ(t->color_mode, kParticleColourTwo);
    EXPECT_EQ(t->color2, 0xFF00u);
    EXPECT_EQ(t->color6, 60u);  // left from the ranges
    // Neither type 8 nor 9 exists: the setters store ids unchecked.
    ParticleType_Death(id, -4, 9);
    ParticleType_Step(id, 2, 8);
    EXPECT_EQ(t->death_number, -4);
    EXPECT_EQ(t->death_type, 9);
    EXPECT_EQ(t->step_type, 8);
    ParticleType_Orientation(id, 10, 20, 1, 2, true);
    EXPECT_TRUE(t->ang_relative);
    EXPECT_EQ(t->ang_max, 20.0f);
}

TEST_F(ParticleTypes, ClearingResetsAllButTheLastThreeColoursAndTheBlend) {
    const int32_t id = ParticleType_Create();
    const RParticleType* t = ParticleType_Get(id);
    ParticleType_Color_RGB(id, 1, 2, 3, 4, 5, 6);
    ParticleType_Blend(id, true);
    ParticleType_Life(id, 5, 9);
    ParticleType_Clear(id);
    EXPECT_EQ(t->life_max, 100);
    EXPECT_EQ(t->color_mode, kParticleColourOne);
    EXPECT_EQ(t->color1, 0xFFFFFFu);
    // A new type has 0 here, so the 4 shows that a cleared type is not quite a new one.
    EXPECT_EQ(t->color4, 4u);
    EXPECT_EQ(t->color6, 6u);
    EXPECT_TRUE(t->additive);
}

TEST_F(ParticleTypes, IdsThatNameNoTypeAreIgnored) {
    ParticleType_Create();
    // Below the table, one past its end and far outside: with a single type, only id 0 is valid.
    for (int32_t id : {-1, 1, 1000}) {
        ParticleType_Life(id, 1, 2);
        ParticleType_Clear(id);
        ParticleType_Destroy(id);
        EXPECT_FALSE(ParticleType_Exists(id));
    }
    EXPECT_EQ(ParticleType_Number(), 1);
    ParticleType_DestroyAll();
    // Unlike a single destroy, this gives up the slots too.
    EXPECT_EQ(ParticleType_Number(), 0);
    EXPECT_EQ(ParticleType_Create(), 0);
}

}  // namespace

// Tovarin's sprites as the application reads them through the sprite built-ins.
#include "tests/app/harness/AppFixture.h"

namespace {

using Sprites = AppTest;

TEST_F(Sprites, FrameCountsSizesAndOriginsTheScreensRelyOn) {
    ASSERT_TRUE(LoadTovarin());
    auto number = [&](double s) { return CallBuiltin("sprite_get_number", {ZVRValue{s}}).val; };
    EXPECT_GE(number(6), 5.0);  // the profile frame: frame 4 masks the picture to a disc
    EXPECT_GE(number(2), 2.0);  // the default picture: frame 1 on the login screen
    EXPECT_EQ(CallBuiltin("sprite_get_width", {ZVRValue{14.0}}).val, 256.0);
    EXPECT_EQ(CallBuiltin("sprite_get_xoffset", {ZVRValue{14.0}}).val, 128.0);
    EXPECT_EQ(CallBuiltin("sprite_get_yoffset", {ZVRValue{14.0}}).val,
              CallBuiltin("sprite_get_height", {ZVRValue{14.0}}).val / 2);
    // Every index the screens name holds a sprite.
    for (double s : {0, 2, 3, 4, 6, 7, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21})
        EXPECT_GE(number(s), 1.0) << "sprite " << s;
}

}  // namespace

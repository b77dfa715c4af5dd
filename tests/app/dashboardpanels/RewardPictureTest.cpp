// The reward effects as drawn: effect 1 at its step 10 (the fading picture
// over its stars) written to reward_stars.png, effect 2 at its step 60 (the
// squares falling into the room) written to reward_squares.png.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <map>
#include <optional>

#include "tests/app/dashboardpanels/RewardScene.h"
#include "tests/app/harness/Harness.h"
#include "tests/app/harness/HarnessFrame.h"

namespace {
namespace RewardPictureTestLocal {

using namespace rewardscene;
using tovarin::rt::Number;

constexpr const char* kFixture = R"({"tz": "UTC0"})";
// Sprite 20's colour, (250, 200, 40), and its half size.
constexpr int kPictureR = 250, kPictureG = 200, kPictureB = 40;
constexpr double kPictureHalf = 64;

int Channel(uint32_t c, int k) { return int((c >> (8 * k)) & 255); }

struct Drawn {
    HarnessFrame frame;
    double w = 0, h = 0;
    uint32_t background = 0;
};

// The frame after `steps` steps of effect n, with the room's empty colour.
Drawn Draw(int n, int steps, std::vector<RParticle>* particles = nullptr, float* originY = nullptr) {
    Drawn d;
    Harness_Run(kFixture, [&](const HarnessFrames& frames) {
        frames(2);
        d.background = Harness_Frame().At(2, 2).value_or(0);
        const ZVRValue effect = Start(n);
        frames(steps);
        d.w = Number(tovarin::rt::BuiltinVariable("room_width"));
        d.h = Number(tovarin::rt::BuiltinVariable("room_height"));
        d.frame = Harness_Frame();
        if (particles)
            for (const RParticle* p : Particles(Handle(effect, "_ps"))) particles->push_back(*p);
        if (originY) *originY = RParticleSystemManager::Get(Handle(effect, "_ps"))->ydraw;
    });
    return d;
}

TEST(RewardPicture, StarsFlyOutWhileThePictureFadesOverThem) {
    const Drawn d = Draw(1, 10);
    ASSERT_FALSE(d.frame.Empty());
    ASSERT_FALSE(d.frame.SavePNG("reward_stars").empty());
    // The picture's centre: sprite 20 at alpha 1 - 0.16 over the room.
    const uint32_t centre = d.frame.At(d.w / 2, d.h / 2).value_or(0);
    const int picture[] = {kPictureR, kPictureG, kPictureB};
    for (int k = 0; k < 3; ++k) {
        const double want = 0.84 * picture[k] + 0.16 * Channel(d.background, k);
        EXPECT_NEAR(Channel(centre, k), want, 3) << k;
    }
    // Stars (orange-red at birth) lie outside the picture.
    int stars = 0;
    for (int y = 0; y < int(d.h); ++y)
        for (int x = 0; x < int(d.w); ++x) {
            if (std::abs(x - d.w / 2) <= kPictureHalf && std::abs(y - d.h / 2) <= kPictureHalf) continue;
            const uint32_t c = d.frame.At(x, y).value_or(d.background);
            if (c != d.background && Channel(c, 0) > Channel(c, 1) + 60 && Channel(c, 0) > Channel(c, 2) + 60) ++stars;
        }
    EXPECT_GT(stars, 50);
}

TEST(RewardPicture, PictureIsGoneFromItsStep63) {
    for (int steps : {63, 80}) {
        const Drawn d = Draw(1, steps);
        EXPECT_EQ(d.frame.At(d.w / 2, d.h / 2).value_or(0), d.background) << steps;
    }
    const Drawn faint = Draw(1, 55);
    EXPECT_NE(faint.frame.At(faint.w / 2, faint.h / 2).value_or(0), faint.background);
}

TEST(RewardPicture, SquaresFallIntoTheRoomFromAbove) {
    std::vector<RParticle> squares;
    float originY = 0;
    const Drawn d = Draw(2, 60, &squares, &originY);
    ASSERT_FALSE(d.frame.Empty());
    ASSERT_FALSE(d.frame.SavePNG("reward_squares").empty());
    // None above the line they are born on, 32 px over the room.
    ASSERT_FALSE(squares.empty());
    for (const RParticle& p : squares) EXPECT_GE(p.y + originY, -32.01f);
    // The three colours inside the room, at many heights.
    const std::map<uint32_t, const char*> colours = {{1887743, "yellow"}, {995839, "red"}, {16719450, "blue"}};
    std::map<uint32_t, int> seen;
    int top = int(d.h), bottom = 0;
    for (int y = 0; y < int(d.h); ++y)
        for (int x = 0; x < int(d.w); ++x) {
            const uint32_t c = d.frame.At(x, y).value_or(0);
            if (!colours.count(c)) continue;
            ++seen[c];
            top = std::min(top, y), bottom = std::max(bottom, y);
        }
    for (const auto& [c, name] : colours) EXPECT_GT(seen[c], 0) << name;
    // The oldest have fallen 60 steps of 10 px from 32 px above the room.
    EXPECT_LT(top, 40);
    EXPECT_GT(bottom, std::min(d.h, 568.0) - 40);
}

}  // namespace RewardPictureTestLocal
}  // namespace

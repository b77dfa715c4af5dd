// The six reward effects as data: their systems, particle types, emitters and
// positions, and when they stop emitting and end.
#include <stdexcept>

#include "app/core/AppIndices.h"
#include "app/dashboardpanels/RewardEffects.h"

namespace tovarin::rewards {

namespace {

constexpr double kEffectSteps = 300;
constexpr double kLongEffectSteps = 450;  // effect 2's squares fall from above
constexpr double kStreamSteps = 120;

// The settings most effects share: a size of 0.1 to 0.5, speed 10, slow
// turning, opaque, ordinary blending.
TypeRecipe Common(int shape) {
    TypeRecipe t;
    t.shape = shape;
    t.size = {0.1, 0.5, 0, 0};
    t.scale = {1, 1};
    t.speed = {10, 10, 0, 0};
    t.direction = {0, 359, 0, 0};
    t.gravity = {0, 270};
    t.orientation = {0, 359, 0.1, 0};
    t.alpha = {1, 1, 1};
    return t;
}

EffectRecipe Stars() {
    EffectRecipe e{1, kEffectSteps, -1, true, {"_ps"}, {}, {}, {{0.5, 0.5}}};
    TypeRecipe t = Common(kShapeStar);
    t.size = {0.1, 0.4, 0, 0};
    // The maximum below the minimum makes every star start at 16.
    t.speed = {16, 10, 0, 0};
    t.direction = {47, 127, 0, 0};
    t.gravity = {0.2, 270};
    t.orientation = {0, 140, 0, 0};
    t.colour = {1988351, 7682815, 9699112};
    t.life = {80, 300};
    e.types = {t};
    // A 64 px square centred 18 px left of and 7 px below the room centre.
    e.emitters = {{0, 0, false, 0, {-50, 14, -25, 39}, true, 100}};
    return e;
}

EffectRecipe Squares() {
    EffectRecipe e{2, kLongEffectSteps, kStreamSteps, false, {"_ps"}, {}, {}, {{0.5, 0.5}}};
    for (double colour : {1887743.0, 995839.0, 16719450.0}) {
        TypeRecipe t = Common(kShapeSquare);
        t.scale = {0.5, 1};
        t.direction = {270, 270, 0, 0};
        t.colour = {colour, colour, colour};
        t.life = {250, 250};
        e.types.push_back(t);
    }
    for (size_t n = 0; n < 3; ++n) e.emitters.push_back({0, n, true, 32, {}, false, 1, 0.2});
    return e;
}

EffectRecipe Sparks() {
    EffectRecipe e{3,
                   kEffectSteps,
                   kStreamSteps,
                   false,
                   {"_ps1", "_ps2", "_ps3", "_ps4"},
                   {},
                   {},
                   {{0, 0, true}, {1, 0, true}, {1, 1}, {0, 1}}};
    // Each corner sprays toward the inside of the room.
    constexpr double kDirections[4][2] = {{290, 340}, {200, 250}, {110, 160}, {20, 70}};
    for (size_t n = 0; n < 4; ++n) {
        TypeRecipe t = Common(kShapeSpark);
        t.direction = {kDirections[n][0], kDirections[n][1], 0, 0};
        t.gravity = {0.002, 270};
        t.colour = {7283426, 13392908, 15066597};
        t.life = {80, 80};
        e.types.push_back(t);
        e.emitters.push_back({n, n, false, 0, {-2.5, 2.5, -2.5, 2.5}, false, 1, 0.01});
    }
    return e;
}

EffectRecipe Smoke() {
    EffectRecipe e{4, kEffectSteps, kStreamSteps, false, {"_ps"}, {}, {}, {{0.5, 0.5}}};
    TypeRecipe t = Common(kShapeSmoke);
    t.gravity = {0.002, 270};
    t.colour = {12583645, 52366, 14868992};
    t.life = {200, 200};
    e.types = {t};
    e.emitters = {{0, 0, false, 0, {-2.5, 2.5, -2.5, 2.5}, false, 1, 0.01}};
    return e;
}

EffectRecipe Flares() {
    EffectRecipe e{5, kEffectSteps, -1, false, {"_ps"}, {}, {}, {{0.5, 0.5}}};
    TypeRecipe t = Common(kShapeFlare);
    t.speed = {1, 10, -0.005, 0};
    t.colours = Colours::kRandomHue;
    t.life = {80, 160};
    e.types = {t};
    e.emitters = {{0, 0, false, 0, {-0.5, 0.5, -0.5, 0.5}, true, 1000}};
    return e;
}

EffectRecipe Glow() {
    EffectRecipe e{6, kEffectSteps, -1, false, {"_ps"}, {}, {}, {{0.5, 0.5}}};
    TypeRecipe t;
    t.sprite = kSpriteParticle;
    t.stretch = true;
    t.size = {0.5, 1, 0, 0};
    t.scale = {1, 4};
    t.speed = {0, 0, 0, 0};
    t.direction = {0, 7, 0, 0};
    t.gravity = {0, 270};
    t.orientation = {-60, 60, 0, 0};
    t.colour = {16761113, 16736512, 16713728};
    t.alpha = {1, 0.439, 0};
    t.life = {50, 80};
    e.types = {t};
    // One particle with the chance 1 in 5 every step, no interval.
    e.emitters = {{0, 0, false, 0, {-500, 500, -500, 500}, false, -5, -1}};
    return e;
}

}  // namespace

const EffectRecipe& RewardEffect(int number) {
    static const EffectRecipe kEffects[] = {Stars(), Squares(), Sparks(), Smoke(), Flares(), Glow()};
    if (number < 1 || number > 6) throw std::out_of_range("no reward effect of that number");
    return kEffects[number - 1];
}

}  // namespace tovarin::rewards

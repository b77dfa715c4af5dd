// The reward effects `ob_gamify_type_1` to `ob_gamify_type_6`: short particle
// animations over the whole room that a ticked task starts and that end
// themselves. Each effect is described by a table (RewardEffectTable) and run
// by one shared set of events (RewardEffects.cpp).
//
// Invariants:
// - an effect owns the particle systems, types and emitters it makes in its
//   Create event, keeps their handles in its own variables (`_ps` or `_ps1` to
//   `_ps4`, `_ptype1` to `_ptype4`, `_pemit1` to `_pemit4`) and shares none
//   with another effect, so several can run at once;
// - the effect frees its systems and its types together, once: in its
//   Destroy event, or in its Clean Up when a room change removes it without
//   one; a freed handle variable reads -1 so that nothing is freed twice (a
//   freed id may already belong to another effect's new system or type);
// - positions and emitter regions are taken from the room's size when the
//   effect is created; only effect 1's picture follows the room's size later.
#pragma once

#include <array>
#include <cstddef>
#include <vector>

namespace tovarin::rewards {

// Built-in particle shapes the effects draw with.
enum Shape : int {
    kShapeSquare = 2,
    kShapeStar = 4,
    kShapeFlare = 8,
    kShapeSpark = 9,
    kShapeSmoke = 12,
};

inline constexpr double kWhite = 16777215;
// Effect 1's picture fades by this much every step.
inline constexpr double kPictureFade = 0.016;

// How a type's colours are chosen.
enum class Colours {
    kFixed,      // `colour` as given
    kRandomHue,  // one random full hue per effect, through white to white
};

// One particle type: the arguments of its eleven settings after the handle.
struct TypeRecipe {
    int shape = -1;  // a built-in shape, or -1 for `sprite`
    int sprite = -1;
    bool animate = false, stretch = false, random = false;
    std::array<double, 4> size{};         // min, max, increment, wiggle
    std::array<double, 2> scale{};        // x, y
    std::array<double, 4> speed{};        // min, max, increment, wiggle
    std::array<double, 4> direction{};    // min, max, increment, wiggle
    std::array<double, 2> gravity{};      // amount, direction
    std::array<double, 4> orientation{};  // min, max, increment, wiggle
    bool relative = false;
    Colours colours = Colours::kFixed;
    std::array<double, 3> colour{};  // birth, half life, end
    std::array<double, 3> alpha{};   // birth, half life, end
    bool additive = false;
    std::array<double, 2> life{};  // min, max
};

// An emitter's rectangle in its system's own coordinates.
struct Region {
    double xmin = 0, xmax = 0, ymin = 0, ymax = 0;
};

// One emitter: in system `system` (index into the effect's systems), emitting
// type `type` (index into its types) from its region.
struct EmitterRecipe {
    size_t system = 0;
    size_t type = 0;
    // Effect 2's line above the room: as wide as the room, `aboveTop` pixels
    // above its top edge (in coordinates centred on the room). Else `region`.
    bool roomLine = false;
    double aboveTop = 0;
    Region region;
    bool burst = false;  // a burst at once; else a stream every interval
    double count = 0;
    double intervalMax = -1;  // seconds; below 0: no interval set
};

// Where a system stands: a share of the room's width and height, plus
// `event_height_max` below when `belowHeader`.
struct PositionRecipe {
    double xShare = 0, yShare = 0;
    bool belowHeader = false;
};

struct EffectRecipe {
    int number = 0;                         // 1 to 6
    double endSteps = 0;                    // alarm 0
    double stopSteps = -1;                  // alarm 1, below 0: none
    bool picture = false;                   // effect 1's fading picture
    std::vector<const char*> systems;       // handle variables, in creation order
    std::vector<TypeRecipe> types;          // `_ptype1` ...
    std::vector<EmitterRecipe> emitters;    // `_pemit1` ...
    std::vector<PositionRecipe> positions;  // one per system
};

// The table of effect `number` (1 to 6).
const EffectRecipe& RewardEffect(int number);

}  // namespace tovarin::rewards

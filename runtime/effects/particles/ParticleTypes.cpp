// The particle type table and its setters.
#include "runtime/effects/particles/ParticleTypes.h"

#include <cstddef>
#include <vector>

// Keeps the particle types in a table of owned pointers and changes them by id. Creation fills the
// lowest free slot with a zeroed type and gives it defaults; the setters reach it through
// ParticleType_Get, whose null result turns a call on an unknown id into a no-op. The properties
// with a minimum, maximum, increment and wiggle share one helper, as do the two colour range
// modes. The drawing code reads the stored values directly, so a change also shows on particles
// already alive wherever a value is read at draw time. The names below must stay in the order of
// the ParticleShape enum, which indexes them.
const char* const g_ParticleShapeNames[g_ParticleImages_Count] = {
    "pt_shape_pixel",     "pt_shape_disk",  "pt_shape_square", "pt_shape_line",  "pt_shape_star",
    "pt_shape_circle",    "pt_shape_ring",  "pt_shape_sphere", "pt_shape_flare", "pt_shape_spark",
    "pt_shape_explosion", "pt_shape_cloud", "pt_shape_smoke",  "pt_shape_snow"};

// Must equal parttypes.size(), because ParticleType_Get checks an id against this count before
// indexing the vector.
int32_t ptcount = 0;
bool types_created = false;

namespace {

constexpr uint32_t kWhite = 0xFFFFFF;
// Directions run counter-clockwise on screen from 0 at the right, which puts 270 straight down.
constexpr float kGravityDown = 270;
constexpr int32_t kDefaultLife = 100;

// Owns its types; a null entry is a free id.
std::vector<RParticleType*> parttypes;

// The defaults of a new type. A cleared or destroyed type keeps color4 to
// color6 and `additive`: a new one has them 0 and false only because it
// starts zero-filled.
void SetDefaults(RParticleType* t) {
    t->sprite = -1;
    t->frame = 0;
    t->animate = true;
    t->stretch = false;
    t->random = false;
    t->shape = kParticleShapePixel;
    // Equal bounds with no increment or wiggle give a particle a constant size of 1, the shape
    // image's full 64 pixels.
    t->size_xmin = t->size_xmax = t->size_ymin = t->size_ymax = 1;
    t->size_xincr = t->size_yincr = 0;
    t->size_xwiggle = t->size_ywiggle = 0;
    t->xscale = t->yscale = 1;
    t->life_min = t->life_max = kDefaultLife;
    t->death_type = t->death_number = 0;
    t->step_type = t->step_number = 0;
    t->speed_min = t->speed_max = t->speed_incr = t->speed_wiggle = 0;
    t->dir_min = t->dir_max = t->dir_incr = t->dir_wiggle = 0;
    t->grav_amount = 0;
    t->grav_dir = kGravityDown;
    t->ang_min = t->ang_max = t->ang_incr = t->ang_wiggle = 0;
    t->ang_relative = false;
    t->color_mode = kParticleColourOne;
    // Mode One uses color1 alone; the other two are reset so that no old colours remain in them.
    t->color1 = t->color2 = t->color3 = kWhite;
    t->alpha1 = t->alpha2 = t->alpha3 = 1;
}

}  // namespace

RParticleType* ParticleType_Get(int32_t id) {
    // A null result covers both an id out of range and an empty slot, so callers need only one
    // test.
    if (id < 0 || id >= ptcount) return nullptr;
    return parttypes[size_t(id)];
}

int32_t ParticleType_Create() {
    int32_t id = 0;
    while (id < ptcount && parttypes[size_t(id)]) ++id;
    // The search ran off the end, so the table grows by one. With ids 0 and 2 taken the loop stops
    // at 1 instead, and the length stays 3.
    if (id == ptcount) {
        ++ptcount;
        parttypes.resize(size_t(ptcount), nullptr);
    }
    auto* t = new RParticleType{};
    SetDefaults(t);
    parttypes[size_t(id)] = t;
    return id;
}

bool ParticleType_Exists(int32_t id) { return ParticleType_Get(id) != nullptr; }

// The table's length, empty slots included: after three creations and the destruction of id 1 this
// gives 3, while CountParticleTypes returns 2.
int32_t ParticleType_Number() { return ptcount; }

void ParticleType_Clear(int32_t id) {
    // The type keeps its slot and address, so ids held elsewhere go on naming it.
    if (RParticleType* t = ParticleType_Get(id)) SetDefaults(t);
}

// Particles still alive with the type are left alone: while the slot is
// empty they only age.
void ParticleType_Destroy(int32_t id) {
    RParticleType* t = ParticleType_Get(id);
    if (!t) return;
    SetDefaults(t);
    delete t;
    // The slot must be emptied, or ParticleType_Get would hand out the freed type. The length
    // stays, so higher ids remain valid.
    parttypes[size_t(id)] = nullptr;
}

void ParticleType_DestroyAll() {
    for (RParticleType* t : parttypes) delete t;
    parttypes.clear();
    parttypes.shrink_to_fit();
    // The count has to drop together with the vector, or lookups would index an empty table.
    ptcount = 0;
    // The types this flag vouches for have just been deleted with the rest.
    types_created = false;
}

int32_t CountParticleTypes(int32_t* highest, int32_t* slots) {
    int32_t count = 0, top = -1;
    for (int32_t id = 0; id < ptcount; ++id)
        if (parttypes[size_t(id)]) {
            ++count;
            top = id;
        }
    // Either pointer may be null when the caller does not want that value.
    if (highest) *highest = top;
    if (slots) *slots = ptcount;
    return count;
}

void ParticleType_Shape(int32_t id, int32_t shape) {
    if (RParticleType* t = ParticleType_Get(id)) {
        t->shape = shape;
        // Drawing prefers an existing sprite to the shape, so a sprite left here would hide the
        // new shape.
        t->sprite = -1;
    }
}

// The shape stays: it is drawn again when the sprite is later deleted.
void ParticleType_Sprite(int32_t id, int32_t sprite, bool animate, bool stretch, bool random) {
    if (RParticleType* t = ParticleType_Get(id)) {
        // The id is stored without a check; DrawParticles tests whether the sprite exists and
        // falls back to the shape.
        t->sprite = sprite;
        t->animate = animate;
        t->stretch = stretch;
        t->random = random;
    }
}

void ParticleType_Subimage(int32_t id, int32_t frame) {
    if (RParticleType* t = ParticleType_Get(id)) t->frame = frame;
}

void ParticleType_Size(int32_t id, float min, float max, float incr, float wiggle) {
    ParticleType_Size_X(id, min, max, incr, wiggle);
    ParticleType_Size_Y(id, min, max, incr, wiggle);
}

namespace {

// A property a particle starts with between min and max and that changes by
// incr and a wiggle each step: where the type keeps the four.
struct Varying {
    // Pointers to members hold no type object, only which field to use, so one constant serves the
    // whole table.
    float RParticleType::*min;
    float RParticleType::*max;
    float RParticleType::*incr;
    float RParticleType::*wiggle;
};

constexpr Varying kSizeX{&RParticleType::size_xmin, &RParticleType::size_xmax, &RParticleType::size_xincr,
                         &RParticleType::size_xwiggle};
constexpr Varying kSizeY{&RParticleType::size_ymin, &RParticleType::size_ymax, &RParticleType::size_yincr,
                         &RParticleType::size_ywiggle};
constexpr Varying kSpeed{&RParticleType::speed_min, &RParticleType::speed_max, &RParticleType::speed_incr,
                         &RParticleType::speed_wiggle};
constexpr Varying kDirection{&RParticleType::dir_min, &RParticleType::dir_max, &RParticleType::dir_incr,
                             &RParticleType::dir_wiggle};
constexpr Varying kOrientation{&RParticleType::ang_min, &RParticleType::ang_max, &RParticleType::ang_incr,
                               &RParticleType::ang_wiggle};

// The type of the id with the property set; null (nothing set) when there is none.
RParticleType* SetVarying(int32_t id, const Varying& v, float min, float max, float incr, float wiggle) {
    RParticleType* t = ParticleType_Get(id);
    if (!t) return nullptr;
    // The dot binds tighter than ->*, so this reads as t->*(v.min): with kSpeed it writes
    // speed_min.
    t->*v.min = min;
    t->*v.max = max;
    t->*v.incr = incr;
    t->*v.wiggle = wiggle;
    return t;
}

}  // namespace

void ParticleType_Size_X(int32_t id, float min, float max, float incr, float wiggle) {
    SetVarying(id, kSizeX, min, max, incr, wiggle);
}

void ParticleType_Size_Y(int32_t id, float min, float max, float incr, float wiggle) {
    SetVarying(id, kSizeY, min, max, incr, wiggle);
}

void ParticleType_Scale(int32_t id, float xscale, float yscale) {
    if (RParticleType* t = ParticleType_Get(id)) {
        // The scale multiplies the particle's size, wiggle included, at drawing time: a size of
        // 0.5 with a scale of 2 draws at 1.
        t->xscale = xscale;
        t->yscale = yscale;
    }
}

void ParticleType_Life(int32_t id, int32_t min, int32_t max) {
    if (RParticleType* t = ParticleType_Get(id)) {
        t->life_min = min;
        t->life_max = max;
    }
}

void ParticleType_Step(int32_t id, int32_t number, int32_t type) {
    if (RParticleType* t = ParticleType_Get(id)) {
        // The number comes before the type in the arguments, as in ParticleType_Death. The type id
        // is not checked, so it may name an empty slot.
        t->step_number = number;
        t->step_type = type;
    }
}

void ParticleType_Death(int32_t id, int32_t number, int32_t type) {
    if (RParticleType* t = ParticleType_Get(id)) {
        t->death_number = number;
        t->death_type = type;
    }
}

void ParticleType_Speed(int32_t id, float min, float max, float incr, float wiggle) {
    SetVarying(id, kSpeed, min, max, incr, wiggle);
}

void ParticleType_Direction(int32_t id, float min, float max, float incr, float wiggle) {
    SetVarying(id, kDirection, min, max, incr, wiggle);
}

void ParticleType_Orientation(int32_t id, float min, float max, float incr, float wiggle, bool relative) {
    // The flag is set only if the type was found. It makes DrawParticles add the particle's
    // direction to its angle.
    if (RParticleType* t = SetVarying(id, kOrientation, min, max, incr, wiggle)) t->ang_relative = relative;
}

void ParticleType_Gravity(int32_t id, float amount, float direction) {
    if (RParticleType* t = ParticleType_Get(id)) {
        t->grav_amount = amount;
        t->grav_dir = direction;
    }
}

void ParticleType_Color1(int32_t id, uint32_t colour) {
    if (RParticleType* t = ParticleType_Get(id)) {
        // The mode is set with the colour, since it decides how the colour fields are read; values
        // of an earlier mode stay in the unused fields.
        t->color_mode = kParticleColourOne;
        t->color1 = colour;
    }
}

void ParticleType_Color2(int32_t id, uint32_t colour1, uint32_t colour2) {
    if (RParticleType* t = ParticleType_Get(id)) {
        t->color_mode = kParticleColourTwo;
        t->color1 = colour1;
        t->color2 = colour2;
    }
}

void ParticleType_Color3(int32_t id, uint32_t colour1, uint32_t colour2, uint32_t colour3) {
    if (RParticleType* t = ParticleType_Get(id)) {
        t->color_mode = kParticleColourThree;
        t->color1 = colour1;
        t->color2 = colour2;
        t->color3 = colour3;
    }
}

namespace {

// Takes three minimum and maximum pairs in channel order. The array reference accepts exactly six
// values, so a longer list does not compile.
void SetRanges(int32_t id, int32_t mode, const int32_t (&v)[6]) {
    RParticleType* t = ParticleType_Get(id);
    if (!t) return;
    t->color_mode = mode;
    uint32_t* const colours[6] = {&t->color1, &t->color2, &t->color3, &t->color4, &t->color5, &t->color6};
    // In these modes the fields hold plain range bounds, not packed colours: red from 10 to 20
    // puts 10 in color1 and 20 in color2, with green in the next pair and blue in the last.
    for (int i = 0; i < 6; ++i) *colours[i] = uint32_t(v[i]);
}

}  // namespace

void ParticleType_Color_RGB(int32_t id, int32_t rmin, int32_t rmax, int32_t gmin, int32_t gmax, int32_t bmin,
                            int32_t bmax) {
    SetRanges(id, kParticleColourRGB, {rmin, rmax, gmin, gmax, bmin, bmax});
}

void ParticleType_Color_HSV(int32_t id, int32_t hmin, int32_t hmax, int32_t smin, int32_t smax, int32_t vmin,
                            int32_t vmax) {
    SetRanges(id, kParticleColourHSV, {hmin, hmax, smin, smax, vmin, vmax});
}

void ParticleType_Color_Mix(int32_t id, uint32_t colour1, uint32_t colour2) {
    if (RParticleType* t = ParticleType_Get(id)) {
        // The fields are filled just as by ParticleType_Color2; only the mode tells a random blend
        // from a change over the life.
        t->color_mode = kParticleColourMix;
        t->color1 = colour1;
        t->color2 = colour2;
    }
}

// Three equal values keep the alpha constant over the life.
void ParticleType_Alpha1(int32_t id, float alpha) { ParticleType_Alpha3(id, alpha, alpha, alpha); }

void ParticleType_Alpha2(int32_t id, float alpha1, float alpha2) {
    // The mean at half life makes the fade even: from 1 to 0 the middle is 0.5.
    ParticleType_Alpha3(id, alpha1, (alpha1 + alpha2) / 2, alpha2);
}

void ParticleType_Alpha3(int32_t id, float alpha1, float alpha2, float alpha3) {
    if (RParticleType* t = ParticleType_Get(id)) {
        t->alpha1 = alpha1;
        t->alpha2 = alpha2;
        t->alpha3 = alpha3;
    }
}

void ParticleType_Blend(int32_t id, bool additive) {
    // Clearing a type does not undo this, so a cleared additive type needs a call with false to
    // blend normally again.
    if (RParticleType* t = ParticleType_Get(id)) t->additive = additive;
}

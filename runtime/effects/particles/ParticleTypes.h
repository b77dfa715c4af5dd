// Particle types: how the particles made from a type look, move and change
// over their life. Types live in one table indexed by id from module start
// to module end; a destroyed type leaves an empty slot that the next
// creation takes (lowest first), and the table's length (`ptcount`) only
// shrinks when the whole table is emptied. Setters store their arguments
// unchanged (no clamping, no reordering of minimum and maximum) and do
// nothing for an id that names no type.
#pragma once

#include <cstdint>

// The fourteen built-in shapes; each one's name is also the name under which
// the data file may supply its own image.
enum ParticleShape : int32_t {
    kParticleShapePixel,
    kParticleShapeDisk,
    kParticleShapeSquare,
    kParticleShapeLine,
    kParticleShapeStar,
    kParticleShapeCircle,
    kParticleShapeRing,
    kParticleShapeSphere,
    kParticleShapeFlare,
    kParticleShapeSpark,
    kParticleShapeExplosion,
    kParticleShapeCloud,
    kParticleShapeSmoke,
    kParticleShapeSnow,
};
inline constexpr int g_ParticleImages_Count = 14;
// "pt_shape_pixel" ... "pt_shape_snow", by shape number.
extern const char* const g_ParticleShapeNames[g_ParticleImages_Count];

// Colour modes: what `color1` to `color6` hold.
enum ParticleColourMode : int32_t {
    kParticleColourOne = 0,    // color1
    kParticleColourTwo = 1,    // color1 to color2 over the life
    kParticleColourThree = 2,  // color1, color2, color3 over the two halves
    kParticleColourRGB = 3,    // red, green, blue ranges (0-255), chosen at birth
    kParticleColourHSV = 4,    // hue, saturation, value ranges (0-255), chosen at birth
    kParticleColourMix = 5,    // a random blend of color1 and color2, chosen at birth
};

struct RParticleType {
    int32_t sprite;  // -1: draw the built-in shape
    int32_t frame;
    bool animate;
    bool stretch;
    bool random;
    int32_t shape;  // used when `sprite` names no existing sprite
    float size_xmin, size_xmax;
    float size_ymin, size_ymax;
    float size_xincr, size_yincr;
    float size_xwiggle, size_ywiggle;
    float xscale, yscale;
    int32_t life_min, life_max;  // steps
    int32_t death_type;
    int32_t death_number;  // negative n: one with chance 1 in -n
    int32_t step_type;
    int32_t step_number;
    float speed_min, speed_max;
    float speed_incr, speed_wiggle;
    float dir_min, dir_max;  // degrees, 0 right, counter-clockwise on screen
    float dir_incr, dir_wiggle;
    float grav_amount;
    float grav_dir;
    float ang_min, ang_max;
    float ang_incr, ang_wiggle;
    bool ang_relative;
    int32_t color_mode;
    uint32_t color1, color2, color3, color4, color5, color6;
    float alpha1, alpha2, alpha3;  // at birth, half life and death
    bool additive;
};

// The type table.
extern int32_t ptcount;                       // slots in use: ids 0 to ptcount - 1 are in range
extern bool types_created;                    // the built-in effects' types exist; cleared with the table
RParticleType* ParticleType_Get(int32_t id);  // null when the id names no type

int32_t ParticleType_Create();
bool ParticleType_Exists(int32_t id);
int32_t ParticleType_Number();
void ParticleType_Clear(int32_t id);
void ParticleType_Destroy(int32_t id);
void ParticleType_DestroyAll();
// The number of types; the highest id holding one (-1 none) and ptcount.
int32_t CountParticleTypes(int32_t* highest, int32_t* slots);

void ParticleType_Shape(int32_t id, int32_t shape);  // also drops the sprite
void ParticleType_Sprite(int32_t id, int32_t sprite, bool animate, bool stretch, bool random);
void ParticleType_Subimage(int32_t id, int32_t frame);
void ParticleType_Size(int32_t id, float min, float max, float incr, float wiggle);
void ParticleType_Size_X(int32_t id, float min, float max, float incr, float wiggle);
void ParticleType_Size_Y(int32_t id, float min, float max, float incr, float wiggle);
void ParticleType_Scale(int32_t id, float xscale, float yscale);
void ParticleType_Life(int32_t id, int32_t min, int32_t max);
void ParticleType_Step(int32_t id, int32_t number, int32_t type);
void ParticleType_Death(int32_t id, int32_t number, int32_t type);
void ParticleType_Speed(int32_t id, float min, float max, float incr, float wiggle);
void ParticleType_Direction(int32_t id, float min, float max, float incr, float wiggle);
void ParticleType_Orientation(int32_t id, float min, float max, float incr, float wiggle, bool relative);
void ParticleType_Gravity(int32_t id, float amount, float direction);
void ParticleType_Color1(int32_t id, uint32_t colour);
void ParticleType_Color2(int32_t id, uint32_t colour1, uint32_t colour2);
void ParticleType_Color3(int32_t id, uint32_t colour1, uint32_t colour2, uint32_t colour3);
void ParticleType_Color_RGB(int32_t id, int32_t rmin, int32_t rmax, int32_t gmin, int32_t gmax, int32_t bmin,
                            int32_t bmax);
void ParticleType_Color_HSV(int32_t id, int32_t hmin, int32_t hmax, int32_t smin, int32_t smax, int32_t vmin,
                            int32_t vmax);
void ParticleType_Color_Mix(int32_t id, uint32_t colour1, uint32_t colour2);
void ParticleType_Alpha1(int32_t id, float alpha);
void ParticleType_Alpha2(int32_t id, float alpha1, float alpha2);  // the middle is their mean
void ParticleType_Alpha3(int32_t id, float alpha1, float alpha2, float alpha3);
void ParticleType_Blend(int32_t id, bool additive);

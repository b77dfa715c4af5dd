// The records of running particle systems: a particle, an emitter with the
// particles it owns, and a system with its emitters. An emitter's particle
// array keeps one record per slot once allocated and reuses it for later
// particles; the live particles are the first `count`.
#pragma once

#include <cstdint>
#include <vector>

#include "runtime/graphics/Matrix.h"

struct RParticle {
    bool alive;
    int32_t type;
    int32_t age;
    int32_t life;
    float x, y;  // system coordinates (room coordinates in global space)
    float xprevious, yprevious;
    float speed;
    float direction;  // degrees, 0 right, counter-clockwise on screen
    float angle;
    int32_t color_mode;
    uint32_t color1, color2, color3, color4, color5, color6;
    uint32_t color;
    float alpha;
    float xsize, ysize;
    int32_t frame_start;
    float frame_now;
    int32_t seed;  // 0 to 99,999, fixed at birth
};

struct DynamicArrayOfRParticle {
    // The capacity is slots.size(); slots from `count` up may hold records of
    // earlier particles (reused) or null.
    std::vector<RParticle*> slots;
    int32_t count = 0;
};

// Emitter modes: made by a script (emits every interval), and the data
// file's stream and burst templates.
enum EmitterMode : int32_t { kEmitterScript = -1, kEmitterStream = 0, kEmitterBurst = 1 };
// Units of delays and intervals.
enum EmitterTimeUnit : int32_t { kUnitSeconds = 0, kUnitSteps = 1 };

struct SEmitter {
    DynamicArrayOfRParticle particles;
    bool created = false;  // the slot holds a live emitter
    bool dying = false;    // destroyed, its particles still running
    char* name = nullptr;  // owned (the memory manager's copy), or null
    bool enabled = true;
    int32_t mode = kEmitterScript;
    float number = 0;  // per emission; negative n: one with chance 1 in -n
    bool relative = false;
    double delay_min = 0, delay_max = 0, delay_left = 0;
    int32_t delay_unit = kUnitSteps;
    double interval_min = 0, interval_max = 0, interval_left = 0;
    int32_t interval_unit = kUnitSteps;
    float xmin = 0, xmax = 0, ymin = 0, ymax = 0;
    int32_t distribution = 0;  // 0 linear, 1 gaussian, 2 inverse gaussian
    int32_t shape = 0;         // 0 rectangle, 1 ellipse, 2 diamond, 3 line
    int32_t parttype = 0;
};

struct RParticleSystem {
    int32_t id = -1;
    int32_t asset = -1;               // the asset it was made from, -1 none
    std::vector<SEmitter*> emitters;  // index = emitter id
    bool oldtonew = true;
    float depth = 0;
    float xorigin = 0, yorigin = 0;
    float xdraw = 0, ydraw = 0;
    bool automatic_update = true;
    bool automatic_draw = true;
    uint32_t color = 0xFFFFFF;
    float alpha = 1;
    float angle = 0;
    bool global_space = false;
    zvMatrix matrix;
    int32_t element_id = -1;  // the layer element that draws it, -1 none
    bool destroy_at_room_end = false;
};

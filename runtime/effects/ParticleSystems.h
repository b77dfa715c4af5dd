// The runtime particle systems as layers and sequences use them: a table of
// systems by id, each with the asset it came from, the layer element that
// places it, its transform and whether it draws itself, and its live
// particles, drawn as coloured squares blended with a colour and alpha.
#pragma once

#include <cstdint>
#include <vector>

#include "runtime/graphics/Matrix.h"

struct RParticle {
    float x = 0, y = 0;
    float size = 1;
    uint32_t colour = 0xFFFFFF;  // red lowest
    float alpha = 1;
};

struct RParticleSystem {
    int32_t m_id = -1;
    int32_t m_assetIndex = -1;  // the particle system asset, -1 for one made by a script
    int32_t m_elementID = -1;   // the layer element that places it, -1 none
    int32_t m_layerID = -1;
    float m_angle = 0;  // the system's own angle, added to its element's
    bool m_automaticDraw = true;
    zvMatrix m_matrix;  // built each step from the element's transform
    std::vector<RParticle> m_particles;
};

class RParticleSystemManager {
public:
    // The live system of that id, or null.
    static RParticleSystem* Get(int32_t id);
    // A new empty system of the asset on the layer; its id.
    static int32_t Create(int32_t assetIndex, int32_t layerID);
    static void Destroy(int32_t id);
    // Destroys every system.
    static void Clear();
    static int32_t Count();
    // The table's slots, empty ones included: every id below it may name a system.
    static int32_t SlotCount();
};

// Builds the system's matrix from its layer element in the running room:
// scale, then rotation by the element's angle plus the system's own, then
// the element's position. Nothing for a system without an element.
void ParticleSystem_Update(int32_t id);

// Draws the system's particles blended with the colour (red lowest) and
// alpha, under the current world matrix.
void ParticleSystem_Draw(int32_t id, uint32_t colour, float alpha);
// The layer walk's form: the system's own matrix (brought up to date with
// its element) as the world matrix, when it exists and draws itself.
void ParticleSystem_DrawOnLayer(int32_t id, uint32_t colour, float alpha);

// Connects layers and sequences to the particle systems.
void Particles_Link();
void FINALIZE_Particles();

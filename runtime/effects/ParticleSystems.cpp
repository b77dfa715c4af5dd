// The particle system table and the drawing of a system's particles.
#include "runtime/effects/ParticleSystems.h"

#include <algorithm>
#include <cmath>

#include "runtime/graphics/ColourConversions.h"
#include "runtime/graphics/Primitives.h"
#include "runtime/graphics/Transform3D.h"
#include "runtime/graphics/VertexBatch.h"
#include "runtime/graphics/opengl/GLStates.h"
#include "runtime/layers/Layer.h"
#include "runtime/layers/LayerDraw.h"
#include "runtime/layers/LayerRuntimeData.h"
#include "runtime/sequences/SequenceManager.h"
#include "runtime/world/Room.h"

namespace {

std::vector<RParticleSystem*> g_systems;

struct ColourVertex {
    float x, y, z;
    uint32_t colour;
};

// Component-wise product of two colours with red lowest.
uint32_t Modulate(uint32_t a, uint32_t b) {
    uint32_t out = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        const uint32_t ca = (a >> shift) & 0xFF, cb = (b >> shift) & 0xFF;
        out |= ((ca * cb + 127) / 255) << shift;
    }
    return out;
}

void MakeForElement(int layerID, CLayerParticleElement* element) {
    if (RParticleSystemManager::Get(element->m_systemID)) return;
    element->m_systemID = RParticleSystemManager::Create(element->m_assetIndex, layerID);
    if (RParticleSystem* s = RParticleSystemManager::Get(element->m_systemID)) s->m_elementID = element->m_id;
}

}  // namespace

RParticleSystem* RParticleSystemManager::Get(int32_t id) {
    if (id < 0 || size_t(id) >= g_systems.size()) return nullptr;
    return g_systems[size_t(id)];
}

int32_t RParticleSystemManager::Create(int32_t assetIndex, int32_t layerID) {
    size_t slot = 0;
    while (slot < g_systems.size() && g_systems[slot]) ++slot;
    if (slot == g_systems.size()) g_systems.push_back(nullptr);
    auto* s = new RParticleSystem();
    s->m_id = int32_t(slot);
    s->m_assetIndex = assetIndex;
    s->m_layerID = layerID;
    g_systems[slot] = s;
    return s->m_id;
}

void RParticleSystemManager::Destroy(int32_t id) {
    if (RParticleSystem* s = Get(id)) {
        g_systems[size_t(id)] = nullptr;
        delete s;
    }
}

void RParticleSystemManager::Clear() {
    for (RParticleSystem*& s : g_systems) {
        delete s;
        s = nullptr;
    }
    g_systems.clear();
}

int32_t RParticleSystemManager::SlotCount() { return int32_t(g_systems.size()); }

int32_t RParticleSystemManager::Count() {
    return int32_t(std::count_if(g_systems.begin(), g_systems.end(), [](const RParticleSystem* s) { return s; }));
}

void ParticleSystem_Draw(int32_t id, uint32_t colour, float alpha) {
    const RParticleSystem* s = RParticleSystemManager::Get(id);
    if (!s || s->m_particles.empty()) return;
    const float z = GR_Depth;
    for (const RParticle& p : s->m_particles) {
        const float a = std::clamp(p.alpha * alpha, 0.0f, 1.0f);
        const uint32_t packed = GR_Color_To_D3DColor(Modulate(p.colour, colour), uint32_t(ConvertAlpha(a)));
        auto* v = static_cast<ColourVertex*>(Graphics::AllocVerts(PRIM_TRIANGLELIST, nullptr, 16, 6));
        if (!v) return;
        const float h = p.size * 0.5f;
        const float x0 = p.x - h, y0 = p.y - h, x1 = p.x + h, y1 = p.y + h;
        v[0] = {x0, y0, z, packed};
        v[1] = {x1, y0, z, packed};
        v[2] = {x1, y1, z, packed};
        v[3] = {x1, y1, z, packed};
        v[4] = {x0, y1, z, packed};
        v[5] = {x0, y0, z, packed};
    }
}

void ParticleSystem_Update(int32_t id) {
    RParticleSystem* s = RParticleSystemManager::Get(id);
    if (!s || s->m_elementID < 0 || !Run_Room) return;
    const CLayerElementBase* base = CLayerManager::GetElementFromID(Run_Room, s->m_elementID);
    if (!base || (base->m_type & ~LAYER_ELEMENT_REMOVAL_MARK) != LAYER_ELEMENT_PARTICLE) return;
    const auto* e = static_cast<const CLayerParticleElement*>(base);
    zvMatrix scale;
    scale.m[0] = e->m_xscale;
    scale.m[5] = e->m_yscale;
    zvMatrix rotate;
    zvMatrix::SetZRotation(&rotate, e->m_angle + s->m_angle);
    s->m_matrix.Multiply(scale, rotate);
    s->m_matrix.m[12] += e->m_x;
    s->m_matrix.m[13] += e->m_y;
}

void ParticleSystem_DrawOnLayer(int32_t id, uint32_t colour, float alpha) {
    const RParticleSystem* s = RParticleSystemManager::Get(id);
    if (!s || !s->m_automaticDraw) return;
    // No particle step runs yet to keep the matrix current.
    ParticleSystem_Update(id);
    zvMatrix saved;
    Graphics::GetMatrix(MATRIX_WORLD, saved.m);
    Graphics::SetMatrix(MATRIX_WORLD, s->m_matrix.m);
    ParticleSystem_Draw(id, colour, alpha);
    Graphics::SetMatrix(MATRIX_WORLD, saved.m);
}

void Particles_Link() {
    LayerDrawHooks draw = LayerDraw_Hooks();
    draw.drawParticleSystem = ParticleSystem_DrawOnLayer;
    LayerDraw_SetHooks(draw);
    LayerRuntimeHooks runtime = GetLayerRuntimeHooks();
    runtime.makeParticleSystem = MakeForElement;
    SetLayerRuntimeHooks(runtime);
    g_SequenceDestroyParticleSystem = RParticleSystemManager::Destroy;
}

void FINALIZE_Particles() { RParticleSystemManager::Clear(); }

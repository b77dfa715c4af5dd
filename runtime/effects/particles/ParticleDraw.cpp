// Particle drawing and the system draws over it.
#include "runtime/effects/particles/ParticleDraw.h"

#include <cmath>

#include "runtime/core/support/Colour.h"
#include "runtime/effects/ParticleSystems.h"
#include "runtime/effects/particles/ParticleTypes.h"
#include "runtime/effects/particles/ShapeTextures.h"
#include "runtime/effects/particles/Simulation.h"
#include "runtime/graphics/Primitives.h"
#include "runtime/graphics/RenderStateManager.h"
#include "runtime/graphics/TextureDraw.h"
#include "runtime/graphics/Transform3D.h"
#include "runtime/graphics/VertexBatch.h"
#include "runtime/graphics/opengl/GLStates.h"
#include "runtime/sprites/Sprite.h"
#include "runtime/sprites/SpriteTable.h"

namespace {

// Turns the live particles of a running system into sprite, image or quad draws.
// ParticleSystem_Draw goes through the emitters and hands each enabled one's particles to
// DrawParticles, which looks up the type, works out angle, size, tint and alpha, and picks the
// means of drawing. The other system draws choose which systems are drawn and under which world
// matrix, then go through ParticleSystem_Draw. The world matrix and blend states are shared
// graphics state, so whatever changes them here also puts them back.
constexpr float kRadiansPerDegreeF = float(3.14159265358979323846 / 180.0);
constexpr float kImageRadians = 0.0174532924f;  // degrees to radians for page-entry images
constexpr float kHalfShape = 32;                // half the 64-pixel shape images
constexpr float kMinAngle = 0.0001f;
constexpr int kTexturedVertexFormat = 24;
constexpr int kAdditiveBlend = 1;
constexpr float kSameDepth = 0.01f;
// The wiggles of the drawing: period 16 steps, divisor 4.
constexpr int32_t kDrawWigglePeriod = 16;
constexpr float kDrawWiggleDivisor = 4;

// The four blend states the additive switch changes.
constexpr eRenderState kBlendStates[4] = {eRS_SrcBlend, eRS_DestBlend, eRS_SrcBlendAlpha, eRS_DestBlendAlpha};

// Reads the four states when constructed, so it must be made before the first switch to additive.
// Restore can be called repeatedly, once at the end of each additive run.
struct SavedBlend {
    uint32_t values[4];
    SavedBlend() {
        for (int i = 0; i < 4; ++i) values[i] = g_States.GetRenderState(kBlendStates[i]);
    }
    void Restore() const {
        for (int i = 0; i < 4; ++i) g_States.SetRenderState(kBlendStates[i], values[i]);
    }
};

void DrawShapeQuad(Texture* texture, float x, float y, float sx, float sy, float angleDegrees, uint32_t colour,
                   float alpha) {
    auto* v = static_cast<TexturedVertex*>(Graphics::AllocVerts(PRIM_TRIANGLELIST, texture, kTexturedVertexFormat, 6));
    if (!v) return;
    // The centre is cut to whole pixels towards zero (10.9 gives 10, -0.5 gives 0); the corner
    // offsets keep their fractions.
    const float cx = float(int32_t(x)), cy = float(int32_t(y));
    float dx[4] = {-kHalfShape * sx, kHalfShape * sx, kHalfShape * sx, -kHalfShape * sx};
    float dy[4] = {-kHalfShape * sy, -kHalfShape * sy, kHalfShape * sy, kHalfShape * sy};
    if (std::fabs(angleDegrees) >= kMinAngle) {
        // Single precision is all the vertices keep.
        const float r = angleDegrees * kRadiansPerDegreeF;
        const float c = std::cos(r), s = std::sin(r);
        for (int i = 0; i < 4; ++i) {
            const float ox = dx[i], oy = dy[i];
            // Screen y grows downwards, so this sign pattern turns counter-clockwise: at 90
            // degrees the top right corner (32, -32) moves to (-32, -32), the top left.
            dx[i] = ox * c + oy * s;
            dy[i] = -ox * s + oy * c;
        }
    }
    const uint32_t* corners = Graphics::GetColourArray(colour, alpha);
    const float z = GR_Depth;
    // Corners top left, top right, bottom right, bottom left; two triangles.
    static constexpr int kOrder[6] = {0, 1, 2, 2, 3, 0};
    static constexpr float kU[4] = {0, 1, 1, 0}, kV[4] = {0, 0, 1, 1};
    for (int i = 0; i < 6; ++i) {
        const int k = kOrder[i];
        v[i] = {cx + dx[k], cy + dy[k], z, corners[k], kU[k], kV[k]};
    }
}

}  // namespace

void DrawParticles(const RParticleSystem* s, const DynamicArrayOfRParticle& array, int32_t first, int32_t end,
                   int32_t step, uint32_t colour, float alpha) {
    // A step of 0 would keep the loop on one particle forever.
    if (!s || step == 0) return;
    // Particles in global space already hold room coordinates, so the system's draw offset is left
    // out.
    const float ox = s->global_space ? 0 : s->xdraw, oy = s->global_space ? 0 : s->ydraw;
    const SavedBlend saved;
    bool additive = false;
    // What a type draws with, kept while consecutive particles share a type.
    int32_t typeId = -1;
    const RParticleType* t = nullptr;
    const CSprite* sprite = nullptr;
    ParticleShapeImage image{nullptr, nullptr};
    bool drawable = false;
    // Comparing with != lets one loop run both ways; the bounds check below stops a range that
    // leaves the live particles.
    for (int32_t i = first; i != end; i += step) {
        if (i < 0 || i >= array.count) break;
        const RParticle& p = *array.slots[size_t(i)];
        // The null test matters for a first particle of type -1, which equals the starting typeId
        // although nothing has been looked up.
        if (p.type != typeId || !t) {
            typeId = p.type;
            t = ParticleType_Get(typeId);
            sprite = t && Sprite_Exists(t->sprite) ? Sprite_Data(t->sprite) : nullptr;
            image = sprite || !t ? ParticleShapeImage{nullptr, nullptr} : Part_ShapeImage(t->shape);
            // A sprite without frames makes the type undrawable; the shape stands in only when the
            // sprite does not exist.
            drawable = t && (sprite ? sprite->m_numFrames > 0 : image.entry || image.texture);
        }
        // An undrawable type may be a null one, so this test must come before t is read below.
        if (p.life <= 0 || !drawable) continue;
        float a = p.angle;
        if (t->ang_relative) a += p.direction;
        if (t->ang_wiggle != 0)
            a += Particle_Wiggle(p.age + 2 * p.seed, kDrawWigglePeriod, kDrawWiggleDivisor) * t->ang_wiggle;
        // Size uses one seed where the angle uses two, which shifts their phases: at age 5 with
        // seed 3 the angle is sampled at 11 and the size at 8. Both axes share this one value.
        const float w = Particle_Wiggle(p.age + p.seed, kDrawWigglePeriod, kDrawWiggleDivisor);
        const float sx = t->xscale * (p.xsize + w * t->size_xwiggle);
        const float sy = t->yscale * (p.ysize + w * t->size_ywiggle);
        if (t->additive && !additive) {
            GR_D3D_Set_Blend(kAdditiveBlend);
            additive = true;
        } else if (!t->additive && additive) {
            // Other particles blend with whatever the caller had set, not with a fixed normal
            // mode.
            saved.Restore();
            additive = false;
        }
        const uint32_t rgb = Color_Multiply(Color_Multiply(s->color, p.color), colour);
        const float pa = p.alpha * s->alpha * alpha;
        const float x = p.x + ox, y = p.y + oy;
        if (sprite)
            sprite->Draw(p.frame_now, x, y, sx, sy, a, rgb, pa);
        else if (image.entry)
            GR_Texture_Draw(const_cast<ZVTPageEntry*>(image.entry), kHalfShape, kHalfShape, x, y, sx, sy,
                            a * kImageRadians, rgb, pa);
        else
            DrawShapeQuad(image.texture, x, y, sx, sy, a, rgb, pa);
    }
    if (additive) saved.Restore();
}

void ParticleSystem_Draw(int32_t id, uint32_t colour, float alpha) {
    const RParticleSystem* s = RParticleSystemManager::Get(id);
    if (!s) return;
    zvMatrix saved;
    // Room coordinates need no system transform, so any world matrix set by the caller is replaced
    // by identity during the draw.
    if (s->global_space) {
        Graphics::GetMatrix(MATRIX_WORLD, saved.m);
        const zvMatrix identity;
        Graphics::SetMatrix(MATRIX_WORLD, identity.m);
    }
    for (const SEmitter* e : s->emitters) {
        if (!e || !e->enabled) continue;
        const int32_t n = e->particles.count;
        // Later draws land on top. With three particles the order is 0, 1, 2, or else 2, 1, 0
        // ending at -1; an empty array starts at its end both ways.
        if (s->oldtonew)
            DrawParticles(s, e->particles, 0, n, 1, colour, alpha);
        else
            DrawParticles(s, e->particles, n - 1, -1, -1, colour, alpha);
    }
    if (s->global_space) Graphics::SetMatrix(MATRIX_WORLD, saved.m);
}

void ParticleSystem_AutoDraw(int32_t id) {
    const RParticleSystem* s = RParticleSystemManager::Get(id);
    if (s && s->automatic_draw) ParticleSystem_Draw(id, 0xFFFFFF, 1);
}

void ParticleSystem_DrawOnLayer(int32_t id, uint32_t colour, float alpha) {
    const RParticleSystem* s = RParticleSystemManager::Get(id);
    if (!s || !s->automatic_draw) return;
    // A system that is not stepped (automatic update off) still draws where
    // its position and angle put it.
    ParticleSystem_UpdateMatrix(id);
    zvMatrix saved;
    Graphics::GetMatrix(MATRIX_WORLD, saved.m);
    // The system's matrix replaces the world matrix here, while ParticleSystem_DrawIt combines the
    // two.
    Graphics::SetMatrix(MATRIX_WORLD, s->matrix.m);
    ParticleSystem_Draw(id, colour, alpha);
    Graphics::SetMatrix(MATRIX_WORLD, saved.m);
}

void ParticleSystem_DrawIt(int32_t id) {
    const RParticleSystem* s = RParticleSystemManager::Get(id);
    // automatic_draw is not consulted, so a system with automatic drawing off can still be drawn
    // this way.
    if (!s) return;
    zvMatrix saved;
    Graphics::GetMatrix(MATRIX_WORLD, saved.m);
    zvMatrix world;
    world.Multiply(s->matrix, saved);
    Graphics::SetMatrix(MATRIX_WORLD, world.m);
    ParticleSystem_Draw(id, 0xFFFFFF, 1);
    Graphics::SetMatrix(MATRIX_WORLD, saved.m);
}

float ParticleSystem_LargestDepth() {
    float largest = kParticleNoDepth;
    for (int32_t i = 0; i < RParticleSystemManager::Count(); ++i) {
        const RParticleSystem* s = RParticleSystemManager::At(i);
        if (s && s->automatic_draw && s->depth > largest) largest = s->depth;
    }
    return largest;
}

float ParticleSystem_NextDepth(float depth) {
    float next = kParticleNoDepth;
    for (int32_t i = 0; i < RParticleSystemManager::Count(); ++i) {
        const RParticleSystem* s = RParticleSystemManager::At(i);
        // Both comparisons are strict, so a walk fed with its own results goes strictly down:
        // depths 10, 5 and 5 give 10, then 5, then kParticleNoDepth.
        if (s && s->automatic_draw && s->depth < depth && s->depth > next) next = s->depth;
    }
    return next;
}

void ParticleSystem_DrawDepth(float depth) {
    for (int32_t i = 0; i < RParticleSystemManager::Count(); ++i) {
        const RParticleSystem* s = RParticleSystemManager::At(i);
        // Systems that share a depth are drawn in the manager's order.
        if (s && s->automatic_draw && std::fabs(s->depth - depth) < kSameDepth) ParticleSystem_Draw(s->id, 0xFFFFFF, 1);
    }
}

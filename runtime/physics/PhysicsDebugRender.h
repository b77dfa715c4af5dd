// Debug drawing of the physics world: the library's debug drawing calls back
// into this adapter for every primitive, which draws it in room pixels with
// the engine's primitive drawing (pixels = metres / the world's scale).
//
// Invariants: every callback leaves the draw colour as it found it; the
// library's drawing flags are 0 except while the world's DebugRender runs.
#pragma once

#include <box2d/box2d.h>

#include <cstdint>

class CPhysicsWorld;

// The engine's debug flag bits and the library flags they select.
constexpr uint32_t kDebugDrawShapes = 1;
constexpr uint32_t kDebugDrawJoints = 2;
constexpr uint32_t kDebugDrawCentreOfMass = 4;
constexpr uint32_t kDebugDrawBoundingBoxes = 8;
constexpr uint32_t kDebugDrawPairs = 64;

// The library flags for an engine flag word.
uint32_t LibraryDebugFlags(uint32_t engineFlags);

// Colours of a transform's axes.
constexpr int kDebugAxisXColour = 0x0000FF;
constexpr int kDebugAxisYColour = 0xFF0000;
// A transform's axes, in metres.
constexpr float kDebugAxisLength = 0.4f;

class CPhysicsDebugRender : public b2Draw {
public:
    explicit CPhysicsDebugRender(CPhysicsWorld* world) : m_pWorld(world) {}

    void DrawPolygon(const b2Vec2* vertices, int32 count, const b2Color& colour) override;
    void DrawSolidPolygon(const b2Vec2* vertices, int32 count, const b2Color& colour) override;
    void DrawCircle(const b2Vec2& centre, float radius, const b2Color& colour) override;
    void DrawSolidCircle(const b2Vec2& centre, float radius, const b2Vec2& axis, const b2Color& colour) override;
    // The library's own call has no particles: the world's store calls this.
    // Colours are four bytes each, red first.
    void DrawParticles(const b2Vec2* centres, float radius, const uint8_t* colours, int count);
    void DrawSegment(const b2Vec2& p1, const b2Vec2& p2, const b2Color& colour) override;
    void DrawTransform(const b2Transform& xf) override;
    void DrawPoint(const b2Vec2& p, float size, const b2Color& colour) override;

    // A library colour (0-1 a component) as an engine colour: each
    // component times 256, truncated, its low 8 bits.
    static int TranslateColour(const b2Color& colour);

private:
    float K() const;
    CPhysicsWorld* m_pWorld;
};

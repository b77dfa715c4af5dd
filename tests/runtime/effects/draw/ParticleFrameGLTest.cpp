// A room frame with particles, drawn by the layer walk on the headless
// context: the shapes the application uses, normal and additive, and a
// half-transparent square on black. The frame is written as a PNG to look at.
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "runtime/data/GameHeader.h"
#include "runtime/effects/ParticleSystems.h"
#include "runtime/effects/particles/Emission.h"
#include "runtime/effects/particles/ParticleTypes.h"
#include "runtime/effects/particles/ShapeTextures.h"
#include "runtime/effects/particles/Simulation.h"
#include "runtime/graphics/DrawSetup.h"
#include "runtime/graphics/Primitives.h"
#include "runtime/graphics/RenderStateManager.h"
#include "runtime/graphics/RenderTargets.h"
#include "runtime/graphics/Surfaces.h"
#include "runtime/graphics/Texture.h"
#include "runtime/graphics/Transform3D.h"
#include "runtime/graphics/VertexBatch.h"
#include "runtime/graphics/WindowState.h"
#include "runtime/graphics/opengl/GLDevice.h"
#include "runtime/graphics/opengl/GLStates.h"
#include "runtime/graphics/opengl/HeadlessContext.h"
#include "runtime/graphics/opengl/ShaderManager.h"
#include "runtime/layers/Camera.h"
#include "runtime/layers/Layer.h"
#include "runtime/layers/RoomDraw.h"
#include "runtime/layers/WindowViews.h"
#include "runtime/platform/window/WindowSize.h"
#include "runtime/run/startup/RomDisk.h"
#include "runtime/world/Room.h"
#include "tests/runtime/graphics/opengl/FramePNG.h"
#include "tests/runtime/layers/draw/DrawFixture.h"
#include "tests/support/HeadlessDrawing.h"
#include "tests/support/ParticleTextures.h"

namespace {
namespace ParticleFrameGLTestLocal {

// Draws one whole room frame of particles on a headless context and checks single pixels read back
// from it. The fixture makes the shape textures, links the particle hook and starts the particle
// state; the test then builds a black background layer and a particle layer in front of it.
// Draw_Room renders both layers, and the particle system is reached through its layer, not by a
// direct draw call. The pixel helpers then compare colours at positions worked out from where the
// particles were put.
constexpr int kW = 320;
constexpr int kH = 240;

class ParticleFrameGL : public DrawGLFixture<kW, kH> {
protected:
    void SetUpDrawing() override {
        MakeParticleShapeTextures();
        // The layer walk's particle hook (the test resets of the layer drawing drop it).
        Particles_Link();
        INITIALIZE_Particle_Main();
    }
    // The particle state is finalised ahead of the base tear-down, and only when there is a
    // context.
    void TearDown() override {
        if (HeadlessDrawing::Context()) FINALIZE_Particle_Main();
        HeadlessDrawingTest::TearDown();
    }
    // Rows are kW pixels of 4 bytes: (52, 150) starts at byte (150 * 320 + 52) * 4 = 192208. The
    // coordinates are not checked, so they must lie inside the frame.
    static uint32_t At(const std::vector<uint8_t>& pixels, int x, int y) {
        uint32_t v;
        std::memcpy(&v, &pixels[(size_t(y) * kW + size_t(x)) * 4], 4);
        return v;
    }
    static int Channel(uint32_t pixel, int c) { return int(pixel >> (8 * c)) & 0xFF; }
    // Alpha is left out, so the sum compares colour brightness only.
    static int Sum(uint32_t pixel) { return Channel(pixel, 0) + Channel(pixel, 1) + Channel(pixel, 2); }
    // A type of a shape, one colour and size 0.5 (32 pixels across).
    static int32_t Type(int32_t shape, uint32_t colour, bool additive, float alpha = 1) {
        const int32_t t = ParticleType_Create();
        ParticleType_Shape(t, shape);
        ParticleType_Color1(t, colour);
        // Equal bounds with no growth or wiggle fix the size, which the sample positions in the
        // test rely on.
        ParticleType_Size(t, 0.5f, 0.5f, 0, 0);
        ParticleType_Blend(t, additive);
        ParticleType_Alpha1(t, alpha);
        return t;
    }
    void AddBlack(int depth) {
        CLayer* layer = AddLayer(depth, LAYER_SPACE_ROOM);
        auto* e = CLayerManager::GetNewBackgroundElement();
        e->m_pBackground = new CBackKT2;
        // Opaque black, with alpha in the top byte.
        e->m_pBackground->m_blend = 0xFF000000u;
        CLayerManager::AddNewElement(m_room, layer, e, false);
    }
};

struct Placed {
    const char* what;
    int x, y;
    uint32_t colour;  // 24-bit, red lowest
};

TEST_F(ParticleFrameGL, TheApplicationsShapesDrawInTheirColoursOnABlackRoom) {
    // The room is as large as the frame, so a particle's room position is also its pixel position.
    MakeRoom(kW, kH);
    AddBlack(100);
    CLayer* layer = AddLayer(0, LAYER_SPACE_ROOM);
    const int32_t ps = ParticleSystem_Create(layer->m_id, false);
    ASSERT_GE(ps, 0);
    const Placed shapes[] = {{"square", 40, 50, 0x00FF00},
                             {"star", 100, 50, 0x00FFFF},
                             {"flare", 160, 50, 0xFFFF00},
                             {"spark", 220, 50, 0xFF00FF},
                             {"smoke", 280, 50, 0xFFFFFF}};
    // Matched to shapes by index, so both lists must keep the same order and length.
    const int32_t kinds[] = {kParticleShapeSquare, kParticleShapeStar, kParticleShapeFlare, kParticleShapeSpark,
                             kParticleShapeSmoke};
    for (int i = 0; i < 5; ++i)
        ParticleSystem_Particles_Create(ps, float(shapes[i].x), float(shapes[i].y),
                                        Type(kinds[i], shapes[i].colour, false), 1);
    // Blue under an additive red square that overlaps its right half.
    ParticleSystem_Particles_Create(ps, 60, 150, Type(kParticleShapeSquare, 0xC80000, false), 1);
    // Created after the blue one, so it adds to the blue already there. The squares span about x
    // 44 to 76 and 60 to 92.
    ParticleSystem_Particles_Create(ps, 76, 150, Type(kParticleShapeSquare, 0x0000C8, true), 1);
    ParticleSystem_Particles_Create(ps, 200, 150, Type(kParticleShapeSquare, 0x0000FF, false, 0.5f), 1);
    Draw_Room();
    const auto pixels = HeadlessDrawing::Context()->ReadPixels();
    // Written opaque: the blended alpha would let a viewer's backdrop show through.
    std::vector<uint8_t> opaque = pixels;
    // Only the copy is changed; the checks below read the untouched pixels.
    for (size_t i = 3; i < opaque.size(); i += 4) opaque[i] = 0xFF;
    EXPECT_TRUE(WriteFramePNG("particles_frame.png", opaque, kW, kH));

    for (const Placed& p : shapes) {
        SCOPED_TRACE(p.what);
        const uint32_t centre = At(pixels, p.x, p.y);
        // Only presence is tested, as a soft shape may be dim at its centre. The star's 0x00FFFF
        // needs some red and green and exactly no blue.
        for (int c = 0; c < 3; ++c) {
            if (Channel(p.colour, c))
                EXPECT_GT(Channel(centre, c), 0) << std::hex << centre;
            else
                EXPECT_EQ(Channel(centre, c), 0) << std::hex << centre;
        }
    }
    // x 52 lies in blue alone, 68 in the overlap and 86 in red alone.
    const uint32_t blue = At(pixels, 52, 150), both = At(pixels, 68, 150), red = At(pixels, 86, 150);
    // Adding gives about 200 + 200 = 400 against 200 for either square; plain covering would leave
    // the overlap no brighter than red alone.
    EXPECT_GT(Sum(both), Sum(blue));
    EXPECT_GT(Sum(both), Sum(red));
    EXPECT_GT(Channel(both, 0), 0);
    EXPECT_GT(Channel(both, 2), 0);
    const uint32_t half = At(pixels, 200, 150);
    // Half of 255 over black is about 128; the margin of 3 allows for rounding.
    EXPECT_NEAR(Channel(half, 0), 128, 3);
    EXPECT_EQ(Channel(half, 1), 0);
    EXPECT_EQ(Channel(half, 2), 0);
    // Far from every particle the room stays black.
    const int centres[][2] = {{40, 50}, {100, 50}, {160, 50}, {220, 50}, {280, 50}, {60, 150}, {76, 150}, {200, 150}};
    int checked = 0;
    for (int y = 0; y < kH; y += 10)
        for (int x = 0; x < kW; x += 10) {
            bool far = true;
            // A 32-pixel square reaches at most about 23 from its centre, so 40 leaves a clear
            // margin.
            for (const auto& c : centres) far = far && std::hypot(x - c[0], y - c[1]) >= 40;
            if (!far) continue;
            ++checked;
            EXPECT_EQ(At(pixels, x, y) & 0xFFFFFFu, 0u) << x << ", " << y;
        }
    // Guards against a distance test that skips nearly all of the 32 x 24 = 768 grid points and so
    // passes without checking anything.
    EXPECT_GT(checked, 100);
}

}  // namespace ParticleFrameGLTestLocal
}  // namespace

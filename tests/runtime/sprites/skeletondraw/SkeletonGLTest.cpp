// A skeletal sprite drawn on the headless context and read back: a region
// on the root, an additive region on a rotated bone, a mesh triangle, the
// whole skeleton turned by the draw's angle (the frame is written as PNG).
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "runtime/graphics/DrawSetup.h"
#include "runtime/graphics/Primitives.h"
#include "runtime/graphics/Texture.h"
#include "runtime/graphics/VertexBatch.h"
#include "runtime/sprites/SkeletonSprite.h"
#include "runtime/sprites/Sprite.h"
#include "tests/runtime/graphics/opengl/FramePNG.h"
#include "tests/runtime/graphics/opengl/GLTest.h"
#include "tests/support/HeadlessDrawing.h"
#include "tools/gamedata/SpriteChunk.h"

namespace {
namespace SkeletonGLTestLocal {

// As read back: red lowest.
constexpr uint32_t kBlack = 0xFF000000u;
// The lowest byte is red and the highest alpha, so 0xFF0000FF is opaque red and 0xFFFF0000 opaque
// blue.
constexpr uint32_t kRed = 0xFF0000FFu;
constexpr uint32_t kGreen = 0xFF00FF00u;
constexpr uint32_t kBlue = 0xFFFF0000u;

// The three regions tile the 32 x 32 page exactly and must match the colours SetUp paints into the
// texture.
const char kAtlas[] =
    "page p.png\nsize 32 32\n"
    "region red\nxy 0 0\nsize 16 16\n"
    "region blue\nxy 16 0\nsize 16 16\n"
    "region green\nxy 0 16\nsize 32 16\n";
// The data has y pointing up: the mesh's negative y values appear below the root once y is
// flipped. There are no animations, which the state draws below depend on.
const char kJson[] = R"({"bones": [{"name": "root"}, {"name": "arm", "parent": "root", "x": 40, "rotation": 45}],
  "slots": [{"name": "body", "bone": "root", "attachment": "red"},
            {"name": "arm", "bone": "arm", "attachment": "blue", "blend": "additive"},
            {"name": "tri", "bone": "root", "attachment": "tri"}],
  "skins": [{"name": "default", "attachments": {
      "body": {"red": {"width": 64, "height": 64}},
      "arm": {"blue": {"width": 32, "height": 16}},
      "tri": {"tri": {"type": "mesh", "path": "green", "vertices": [-60, -60, -20, -60, -60, -20],
                      "uvs": [0.1, 0.9, 0.9, 0.9, 0.1, 0.1], "triangles": [0, 1, 2], "hull": 3}}}}]})";

class SkeletonGLTest : public GLTest {
protected:
    void SetUp() override {
        GLTest::SetUp();
        // A skip in the base class only returns to this method, so it has to stop here before
        // touching a context that may not exist.
        if (IsSkipped()) return;
        HeadlessDrawing::StartDrawingLayer();
        SkeletonSprite_Init();
        g_TextureAutoLoad = true;
        HeadlessDrawing::SetViews(kWidth, kHeight);
        // Top half: red on the left, blue on the right; bottom half green.
        std::vector<uint32_t> px(32 * 32);
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x) px[size_t(y) * 32 + x] = y >= 16 ? kGreen : x < 16 ? kRed : kBlue;
        texture = GR_Texture_Create_And_Fill(32, 32, px.data(), 32 * 32 * 4, 6, 0);
        ASSERT_GE(texture, 0);
        entry.texture = int16_t(texture);
        entries[0] = &entry;
        sprite.m_ppTPE = entries;
        sprite.m_numTPE = 1;
        // The payload carries the JSON first; the sprite gets a pointer 20 bytes into it, and both
        // lengths leave out the terminating NUL.
        bytes = gamedata::SkeletonPayload(2, kJson, kAtlas, {{32, 32, 0}});
        skeletal =
            std::make_unique<CSkeletonSprite>(reinterpret_cast<char*>(bytes.data() + 20), unsigned(sizeof kJson - 1),
                                              unsigned(sizeof kAtlas - 1), 1u, &sprite);
        // Ends the setup on failure, since the next line builds a skeleton from this data.
        ASSERT_TRUE(skeletal->HasData()) << (skeletal->m_pSkeletonJson->error ? skeletal->m_pSkeletonJson->error : "");
        skeleton = spSkeleton_create(skeletal->m_pSkeletonData);
        // The skin comes first so that the slots can find their setup attachments in it.
        spSkeleton_setSkin(skeleton, skeletal->m_pSkeletonData->defaultSkin);
        spSkeleton_setSlotsToSetupPose(skeleton);
        // The flip enters the world transforms, so it must be set before they are computed.
        spBone_setYDown(1);
        spSkeleton_updateWorldTransform(skeleton);
        GR_Draw_Clear(kBlack);
    }
    void TearDown() override {
        // Without a context SetUp returned early, so there is nothing to take down.
        if (s_context) {
            // The skeleton was created from data held by the skeletal sprite, so it goes before
            // that sprite is reset.
            if (skeleton) spSkeleton_dispose(skeleton);
            skeletal.reset();
            // The sprite only borrows the member array, so the pointer is taken away before either
            // is destroyed.
            sprite.m_ppTPE = nullptr;
            g_SpinePerSlotBlendmodes = false;
            HeadlessDrawing::StopDrawingLayer();
        }
        GLTest::TearDown();
    }

    int texture = -1;
    ZVTPageEntry entry{0, 0, 32, 32, 0, 0, 32, 32, 32, 32, 0};
    ZVTPageEntry* entries[1] = {};
    CSprite sprite;
    std::vector<uint8_t> bytes;
    std::unique_ptr<CSkeletonSprite> skeletal;
    spSkeleton* skeleton = nullptr;
};

TEST_F(SkeletonGLTest, RegionsMeshesAndTheDrawAngleLandWhereTheBonesPutThem) {
    // Lets the arm's additive slot take effect; TearDown clears this global, so each test sets it
    // again.
    g_SpinePerSlotBlendmodes = true;
    skeletal->DrawSkeleton(skeleton, 300, 300, 0xFFFFFF, 1, 0);
    skeletal->DrawSkeleton(skeleton, 700, 300, 0xFFFFFF, 1, 90);
    Graphics::Flush();
    const auto pixels = Pixels();
    struct Probe {
        const char* what;
        int x, y;
        uint32_t colour;
    };
    // Points are offsets from the draw position. The body reaches 32 each way, so (26, -26) is
    // inside and 60 up is outside. The arm's bone sits 40 to the right, so (48, -8) is on the arm
    // and past the body's edge. A turn of 90 takes the screen offset (x, y) to (y, -x): the mesh
    // point (-46, 46) moves to (46, 46), which is probed at (746, 346).
    const Probe probes[] = {
        {"body", 300, 300, kRed},
        {"inside the body's corner", 326, 274, kRed},
        {"outside the body", 300, 240, kBlack},
        {"arm, up to the right beyond the body", 348, 292, kBlue},
        {"mesh, y flipped below the root", 250, 350, kGreen},
        {"above the root: no mesh", 250, 250, kBlack},
        {"turned: body", 700, 300, kRed},
        {"turned: the mesh a quarter turn on", 746, 346, kGreen},
        {"turned: nothing where the mesh was", 650, 350, kBlack},
        {"turned: the arm above the root", 697, 257, kBlue},
    };
    for (const Probe& p : probes) EXPECT_EQ(PixelAt(pixels, p.x, p.y), p.colour) << p.what;
    std::vector<uint8_t> area(560 * 200 * 4);
    // Cuts out x 200 to 759 and y 200 to 399, which contains both draws. Rows are copied one by
    // one because the frame's rows are kWidth pixels long and the picture's only 560.
    for (int y = 0; y < 200; ++y)
        std::memcpy(&area[size_t(y) * 560 * 4], &pixels[(size_t(y + 200) * kWidth + 200) * 4], 560 * 4);
    EXPECT_TRUE(WriteFramePNG("skeleton-draw.png", area, 560, 200));
}

TEST_F(SkeletonGLTest, StateDrawsPoseTheirOwnStateAndASkeletonWithoutAnimationsDrawsItsFirstFrame) {
    g_SpinePerSlotBlendmodes = true;
    // No animations: a time draw shows the setup pose, once per call.
    skeletal->DrawTime(nullptr, nullptr, 2.5f, 300, 300, 1, 1, 0, 0xFFFFFF, 1);
    // The instance-less named draw poses a state of its own for the call.
    skeletal->Draw(nullptr, nullptr, 0, 600, 300, 0.5f, 0.5f, 0, 0x00FF00, 1, nullptr, &sprite);
    Graphics::Flush();
    const auto pixels = Pixels();
    // The second draw is at half size, so its body reaches 16 and the mesh point (-46, 46) comes
    // to (-23, 23), probed at (577, 323). Tinting multiplies channels: red (255, 0, 0) by green
    // (0, 255, 0) leaves black.
    EXPECT_EQ(PixelAt(pixels, 300, 300), kRed);
    // Half size and tinted green: the red body shows black, its edge moved in.
    EXPECT_EQ(PixelAt(pixels, 600, 300), kBlack);
    EXPECT_EQ(PixelAt(pixels, 585, 350), kBlack);
    // The tinted mesh: green times green stays green, at half the distance.
    EXPECT_EQ(PixelAt(pixels, 577, 323), kGreen);
    std::vector<uint8_t> area(560 * 200 * 4);
    for (int y = 0; y < 200; ++y)
        std::memcpy(&area[size_t(y) * 560 * 4], &pixels[(size_t(y + 200) * kWidth + 200) * 4], 560 * 4);
    EXPECT_TRUE(WriteFramePNG("skeleton-state-draws.png", area, 560, 200));
}

}  // namespace SkeletonGLTestLocal
}  // namespace

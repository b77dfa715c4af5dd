// A packed game with a physics room runs headless through the real loaders
// and frame loop: a box falls onto a static floor and comes to rest there.
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "runtime/core/code/FunctionTable.h"
#include "runtime/run/loop/MainLoop.h"
#include "runtime/run/startup/GameData.h"
#include "runtime/sprites/SpriteTable.h"
#include "runtime/world/Object.h"
#include "tests/runtime/physics/PhysicsTestWorld.h"
#include "tests/support/PngHeader.h"
#include "tools/packer/Packer.h"

namespace {

// Packs this description and a small sprite into a game file, loads it, starts its room and steps
// the frame loop for a second while recording the box's height. The order matters: the file is
// packed, the code functions are finalised, the old game data is reset, and only then are the
// resolution and the data read and the room started. Bodies come from the objects' physics
// entries, and the box's density of 1 against the floor's 0 makes one fall and the other stay.
const char* kGame = R"({
  "name": "Falling",
  "gameSpeed": 60,
  "code": ["ktl_Object_test_Record_0", "ktl_Object_test_Recurse_0", "ktl_Object_test_Throw_0",
           "ktl_Object_test_RoomChange_0", "ktl_Object_test_Record2_0"],
  "sprites": [{"name": "spr_square", "frames": ["square.png"]}],
  "objects": [
    {"name": "ob_floor", "sprite": 0,
     "physics": {"shape": "box", "density": 0, "points": [[0, 0], [320, 0], [320, 16], [0, 16]]},
     "events": [{"type": 4, "number": "ob_box", "code": "ktl_Object_test_Record_0"}]},
    {"name": "ob_box", "sprite": 0,
     "physics": {"shape": "box", "density": 1, "friction": 0.5, "restitution": 0,
                 "points": [[0, 0], [16, 0], [16, 16], [0, 16]]},
     "events": [{"type": 4, "number": "ob_floor", "code": "ktl_Object_test_Record_0"}]}
  ],
  "rooms": [
    {"name": "rm_fall", "width": 320, "height": 240, "speed": 60,
     "physics": {"gravity": [0, 10], "pixelsToMetres": 0.1},
     "instances": [{"object": "ob_floor", "x": 0, "y": 200}, {"object": "ob_box", "x": 100, "y": 176}]}
  ]
})";

class PhysicsHeadless : public PhysicsTest {
protected:
    void SetUp() override {
        PhysicsTest::SetUp();
        // The process id keeps test runs at the same time from sharing, and removing, one
        // another's folder.
        m_dir = std::filesystem::temp_directory_path() / ("physics-headless-" + std::to_string(::getpid()));
        std::filesystem::create_directories(m_dir);
        const auto png = PngHeader(16, 16);
        std::ofstream(m_dir / "square.png", std::ios::binary)
            .write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
    }
    void TearDown() override {
        Run_Running = false;
        PhysicsTest::TearDown();
        Sprite_Init();  // the packed sprite
        std::filesystem::remove_all(m_dir);
    }
    std::filesystem::path m_dir;
};

TEST_F(PhysicsHeadless, ABoxFallsOntoTheFloorAndComesToRest) {
    m_file = packer::PackGameData(kGame, m_dir.string());
    FINALIZE_Code_Function();
    GameData_Reset();
    ASSERT_TRUE(GetResolution(m_file.data(), uint32_t(m_file.size())));
    ASSERT_TRUE(LoadGameData(m_file.data(), uint32_t(m_file.size())));
    Run_Start();
    ASSERT_NE(Run_Room, nullptr);
    ASSERT_NE(Run_Room->m_pPhysicsWorld, nullptr);
    CInstance* box = nullptr;
    CInstance* floor = nullptr;
    // Index 1 is ob_box, second in the object list; any other instance is taken for the floor.
    for (CInstance* i = Run_Room->m_pFirstActive; i; i = i->m_pNextActive) (i->i_objectindex == 1 ? box : floor) = i;
    ASSERT_NE(box, nullptr);
    ASSERT_NE(floor, nullptr);
    ASSERT_NE(BodyOf(box), nullptr);
    ASSERT_NE(BodyOf(floor), nullptr);
    EXPECT_EQ(BodyOf(floor)->GetType(), b2_staticBody);
    EXPECT_EQ(BodyOf(box)->GetType(), b2_dynamicBody);

    std::vector<float> ys;
    // At 60 frames a second this is one second. The box's bottom starts at 192, 8 pixels or 0.8
    // metres above the floor, which takes about 0.4 seconds at a gravity of 10, so more than half
    // the frames are left for settling.
    for (int frame = 0; frame < 60; ++frame) {
        SingleStep();
        ys.push_back(box->i_y);
    }
    EXPECT_GT(ys[5], 176);  // it fell
    // It rests on the floor's top (y 200) with its 16-pixel side, within the skins.
    EXPECT_NEAR(ys.back(), 184, 0.5);
    // Compares two frames nine apart near the end, so a box still sinking or bouncing would fail
    // even while close to 184.
    EXPECT_NEAR(ys[ys.size() - 10], ys.back(), 0.01);  // and no longer moves
    EXPECT_FLOAT_EQ(floor->i_y, 200);
    EXPECT_FALSE(Collisions().empty());  // the contact reached the events
}

}  // namespace

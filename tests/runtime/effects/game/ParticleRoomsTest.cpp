// Particle systems in a running game: destroyed or carried at a room change,
// moved by depth in the frame's deferred changes, and a damaged particle
// chunk that leaves the game running without its assets.
#include <cstring>
#include <string>

#include "runtime/core/code/FunctionTable.h"
#include "runtime/core/support/Console.h"
#include "runtime/effects/ParticleSystems.h"
#include "runtime/effects/particles/ParticleAssets.h"
#include "runtime/effects/particles/ParticleTypes.h"
#include "runtime/effects/particles/ShapeTextures.h"
#include "runtime/graphics/TextureGroups.h"
#include "runtime/layers/Layer.h"
#include "runtime/run/loop/MainLoop.h"
#include "runtime/run/startup/GameData.h"
#include "runtime/run/startup/RomDisk.h"
#include "runtime/world/Room.h"
#include "tests/runtime/run/events/EventsFixture.h"
#include "tools/gamedata/GameDataWriter.h"
#include "tools/gamedata/Gen8.h"
#include "tools/gamedata/TextureGroupChunks.h"
#include "tools/packer/Packer.h"

namespace {

// Runs packed games headless and checks the particle and layer state they leave behind. Most tests
// start a game from ThreeRooms(), request a room by writing New_Room, and look at Run_Room after
// Frame(), because the change happens inside the frame. The last two tests load their own bytes
// through m_file instead, in the order FINALIZE_Code_Function, GetResolution, LoadGameData.
// Runtime output goes to the static Console() text, which is how a refused chunk is recognised.
class ParticleRooms : public EventsTest {
protected:
    void SetUp() override {
        EventsTest::SetUp();
        // The text is a function static that outlives a test, so without clearing it a message
        // from an earlier test could satisfy a search.
        Console().clear();
        g_pOutputFunc = [](const char* text) { Console() += text; };
    }
    void TearDown() override {
        EventsTest::TearDown();
        // The hook goes after the base teardown, so whatever that prints still lands in Console().
        g_pOutputFunc = nullptr;
    }
    static std::string& Console() {
        static std::string text;
        return text;
    }
    static CLayer* Layer(const char* name) { return CLayerManager::GetLayerFromName(Run_Room, name); }
    // The id is looked up in Run_Room at the moment of the call, so after a room change the same
    // system is sought among the new room's layers.
    static CLayer* LayerOf(int32_t system) {
        return CLayerManager::GetLayerFromID(Run_Room, ParticleSystem_GetLayer(system));
    }
};

// Three rooms: the first and third have an "Effects" layer (at different
// depths), the second none.
std::string ThreeRooms() {
    // kEventsCode is spliced in directly after the opening brace and a comma follows it, so it has
    // to consist of complete JSON members without a trailing comma.
    return std::string("{") + kEventsCode + R"(, "objects": [],
        "rooms": [{"name": "rm_0", "layers": [{"name": "Effects", "depth": 50}, {"name": "la_other", "depth": 10}]},
                  {"name": "rm_1", "layers": [{"name": "la_main", "depth": 0}]},
                  {"name": "rm_2", "layers": [{"name": "Effects", "depth": 7}]}]})";
}

TEST_F(ParticleRooms, ANonPersistentSystemEndsWithItsRoomAndAPersistentOneFollowsByLayerName) {
    StartGameFrom(ThreeRooms());
    const int32_t kept = ParticleSystem_Create(Layer("Effects")->m_id, true);
    const int32_t gone = ParticleSystem_Create(Layer("la_other")->m_id, false);
    ASSERT_GE(kept, 0);
    ASSERT_GE(gone, 0);
    // This only requests the room; Current_Room and Run_Room are checked after the frame that
    // carries it out.
    New_Room = 1;
    Frame();
    ASSERT_EQ(Current_Room, 1);
    EXPECT_FALSE(ParticleSystem_Exists(gone));
    ASSERT_TRUE(ParticleSystem_Exists(kept));
    // The new room had no "Effects": one is made at the system's depth.
    CLayer* effects = Layer("Effects");
    ASSERT_NE(effects, nullptr);
    EXPECT_EQ(LayerOf(kept), effects);
    // 50 is the depth of "Effects" in rm_0; rm_1 declares no such layer that could supply another.
    EXPECT_EQ(effects->m_depth, 50);
    New_Room = 2;
    Frame();
    ASSERT_EQ(Current_Room, 2);
    // The name decides, not the depth: the system arrives with 50 from rm_1 and still joins the
    // layer at 7.
    EXPECT_EQ(LayerOf(kept), Layer("Effects"));
    EXPECT_EQ(Layer("Effects")->m_depth, 7);  // the room's own layer
}

TEST_F(ParticleRooms, APersistentSystemOnADynamicLayerComesBackAtItsDepth) {
    StartGameFrom(ThreeRooms());
    const int32_t ps = ParticleSystem_Create(-1, true);
    ParticleSystem_Depth(ps, -30);
    // No frame runs between the depth call and this request, so a single Frame() has to deliver
    // both the new room and the depth of -30.
    New_Room = 1;
    Frame();
    ASSERT_NE(LayerOf(ps), nullptr);
    EXPECT_EQ(LayerOf(ps)->m_depth, -30);
    EXPECT_TRUE(LayerOf(ps)->m_dynamic);
}

TEST_F(ParticleRooms, TheFrameCarriesOutADepthChangeQueuedTwiceOnce) {
    StartGameFrom(ThreeRooms());
    const int32_t ps = ParticleSystem_Create(Layer("la_other")->m_id, false);
    ParticleSystem_Depth(ps, 25);
    ParticleSystem_Depth(ps, 35);
    // The second call adds no entry for a system that is already waiting.
    EXPECT_EQ(g_ParticleDepthChange.size(), 1u);
    Frame();
    EXPECT_TRUE(g_ParticleDepthChange.empty());
    ASSERT_NE(LayerOf(ps), nullptr);
    // The later value wins: 35, not the 25 that was asked for first.
    EXPECT_EQ(LayerOf(ps)->m_depth, 35);
    // The layer stays at its own depth of 10; the system leaves it for another layer, so no
    // element remains here.
    EXPECT_EQ(Layer("la_other")->m_elementCount, 0);
}

// The packed game with one particle chunk appended: an empty record right
// after the offset table, or (damaged) one byte further, so that its last
// byte lies past the chunk.
std::vector<uint8_t> WithChunk(std::vector<uint8_t> file, const char* tag, bool damaged) {
    // Offset of the chunk's body in the finished file, past a four-byte tag and a four-byte
    // length. A file of 1000 bytes gets its tag at 1000, its length at 1004 and its body at 1008.
    const uint32_t chunk = uint32_t(file.size()) + 8;
    const uint32_t record = std::strcmp(tag, "PSEM") == 0 ? kPsemRecordBytes : kPsysRecordHeaderBytes;
    // The third word is an offset from the start of the file, not of the chunk. With the body at
    // 1008 the three words end at 1020, where the record begins; the damaged form says 1021, so
    // the record's end moves one byte past the chunk.
    std::vector<uint32_t> body = {1, 1, chunk + 12 + (damaged ? 1u : 0u)};
    // Sizes are counted in whole words here, so the record size must be a multiple of four for the
    // record to end exactly with the chunk.
    body.resize(body.size() + record / 4, 0);
    file.insert(file.end(), tag, tag + 4);
    const uint32_t length = uint32_t(body.size() * 4);
    file.resize(file.size() + 4 + length);
    // The length covers the body alone, not the eight bytes of tag and length before it.
    std::memcpy(&file[chunk - 4], &length, 4);
    std::memcpy(&file[chunk], body.data(), length);
    // The outer length at byte 4 counts everything after the first eight bytes, so it must grow
    // with the file or the new chunk would lie outside the form.
    const uint32_t form = uint32_t(file.size() - 8);
    std::memcpy(&file[4], &form, 4);
    return file;
}

TEST_F(ParticleRooms, ADamagedParticleChunkIsRefusedAndTheGameRunsOn) {
    const std::string json = ThreeRooms();
    for (const char* tag : {"PSEM", "PSYS"}) {
        SCOPED_TRACE(tag);
        // The intact chunk goes first: it shows that the same bytes load, so the refusal in the
        // second pass comes from the shifted offset alone.
        for (bool damaged : {false, true}) {
            Console().clear();
            m_file = WithChunk(packer::PackGameData(json), tag, damaged);
            FINALIZE_Code_Function();
            ASSERT_TRUE(GetResolution(m_file.data(), uint32_t(m_file.size())));
            ASSERT_TRUE(LoadGameData(m_file.data(), uint32_t(m_file.size())));
            const size_t made = std::strcmp(tag, "PSEM") == 0 ? g_PSEmitters.size() : CParticleSystem::instances.size();
            EXPECT_EQ(made, damaged ? 0u : 1u) << Console();
            // Comparing with the flag checks both directions: the message must appear for the
            // damaged chunk and must be absent for the intact one.
            EXPECT_EQ(Console().find(std::string(tag) + " chunk refused") != std::string::npos, damaged) << Console();
            Run_Start();
            Frame();
            EXPECT_EQ(Current_Room, 0);
            EXPECT_NE(Run_Room, nullptr);
            // Each of the four passes needs a fresh fixture. The closing SetUp also leaves one
            // standing for the teardown the test framework runs after the body.
            TearDown();
            SetUp();
        }
    }
}

TEST_F(ParticleRooms, AnEmbeddedImageNamedAfterAShapeReplacesItForEveryTypeOfTheShape) {
    RomDisk::Init(RomDisk_BuiltInArea());
    Part_CreateTextures([](int index, int32_t* size) {
        *size = RomDisk::Size(index);
        return RomDisk::Load(index);
    });
    gamedata::GameDataWriter w;
    gamedata::Gen8Header h;
    h.version = 17;
    h.gameName = "Shapes";
    h.windowWidth = 320;
    h.windowHeight = 240;
    gamedata::WriteGen8(w, h);
    gamedata::TexturePageEntry entry;
    entry.w = entry.h = 64;
    // Only the second name belongs to a shape; the loop over the other shapes below expects the
    // first to replace nothing.
    gamedata::WriteEmbi(w, {{"fx_spark_glow", entry}, {"fx_pt_shape_star_big", entry}});
    w.stringChunk();
    m_file = w.finish();
    FINALIZE_Code_Function();
    ASSERT_TRUE(GetResolution(m_file.data(), uint32_t(m_file.size())));
    ASSERT_TRUE(LoadGameData(m_file.data(), uint32_t(m_file.size())));
    const SEmbeddedImage* star = EmbeddedImage_Find("fx_pt_shape_star_big", false);
    ASSERT_NE(star, nullptr);
    const int32_t a = ParticleType_Create(), b = ParticleType_Create(), c = ParticleType_Create();
    ParticleType_Shape(a, kParticleShapeStar);
    ParticleType_Shape(b, kParticleShapeStar);
    ParticleType_Shape(c, kParticleShapeSpark);
    for (int32_t type : {a, b}) {
        // Types a and b share only their shape number, so equal answers show that the replacement
        // hangs on the shape and not on the type. An embedded image is answered as a page entry
        // with a null texture.
        const ParticleShapeImage image = Part_ShapeImage(ParticleType_Get(type)->shape);
        EXPECT_EQ(image.entry, star->pPageEntry);
        EXPECT_EQ(image.texture, nullptr);
    }
    for (int shape = 0; shape < g_ParticleImages_Count; ++shape) {
        if (shape == kParticleShapeStar) continue;
        EXPECT_EQ(g_ParticleImages[shape], nullptr) << g_ParticleShapeNames[shape];
        EXPECT_EQ(Part_ShapeImage(shape).texture, g_ParticleTextures[shape]);
        EXPECT_NE(g_ParticleTextures[shape], nullptr);
    }
    EXPECT_EQ(Part_ShapeImage(c).entry, nullptr);
    EXPECT_EQ(Part_ShapeImage(kParticleShapeStar).texture, nullptr);
    EXPECT_EQ(Part_ShapeImage(14).texture, nullptr);
    // A data file without the image gives the built-in star back.
    gamedata::GameDataWriter plain;
    gamedata::WriteGen8(plain, h);
    plain.stringChunk();
    m_file = plain.finish();
    FINALIZE_Code_Function();
    ASSERT_TRUE(GetResolution(m_file.data(), uint32_t(m_file.size())));
    ASSERT_TRUE(LoadGameData(m_file.data(), uint32_t(m_file.size())));
    // Part_CreateTextures is not called again, so the built-in textures have to outlast both
    // loads, while the star must let go of the entry from the first file.
    EXPECT_EQ(Part_ShapeImage(kParticleShapeStar).texture, g_ParticleTextures[kParticleShapeStar]);
    FINALIZE_Particle_Main();
}

}  // namespace

// Systems on the running room's layers: created on a layer or at depth 0,
// cleared back to depth 0, moved between layers and, once a step, by depth.
#include "runtime/world/RoomList.h"
#include "tests/runtime/effects/ParticleFixture.h"

namespace {

class ParticleLayers : public ParticleTest {
protected:
    void SetUp() override {
        ParticleTest::SetUp();
        MakeRunningRoom();
    }
};

TEST_F(ParticleLayers, ASystemOnALayerTakesItsDepthAndAnUnknownLayerMakesNone) {
    CLayer* layer = AddLayer(100, "la_fx");
    const int32_t ps = ParticleSystem_Create(layer->m_id, false);
    ASSERT_GE(ps, 0);
    EXPECT_EQ(LayerOf(ps), layer);
    EXPECT_EQ(RParticleSystemManager::Get(ps)->depth, 100.0f);
    EXPECT_EQ(ParticleSystem_Create(layer->m_id + 50, false), -1);
    EXPECT_EQ(ParticleSystem_Number(), 1);
    // Without a layer: a dynamic layer of depth 0.
    const int32_t free = ParticleSystem_Create(-1, true);
    ASSERT_NE(LayerOf(free), nullptr);
    EXPECT_EQ(LayerOf(free)->m_depth, 0);
    EXPECT_TRUE(LayerOf(free)->m_dynamic);
}

TEST_F(ParticleLayers, ClearingWithTheLayerResetMovesOnlyASystemOffDepthZero) {
    CLayer* deep = AddLayer(100, "la_deep");
    CLayer* zero = AddLayer(0, "la_zero");
    const int32_t a = ParticleSystem_Create(deep->m_id, false);
    const int32_t b = ParticleSystem_Create(zero->m_id, false);
    const int32_t bElement = RParticleSystemManager::Get(b)->element_id;
    ParticleSystem_Position(a, 5, 6);
    ParticleSystem_Clear(a, true);
    ASSERT_NE(LayerOf(a), nullptr);
    EXPECT_NE(LayerOf(a), deep);
    EXPECT_EQ(LayerOf(a)->m_depth, 0);
    EXPECT_EQ(deep->m_elementCount, 0);  // the old element went
    EXPECT_EQ(RParticleSystemManager::Get(a)->xdraw, 0.0f);
    ParticleSystem_Clear(b, true);
    EXPECT_EQ(LayerOf(b), zero);
    EXPECT_EQ(RParticleSystemManager::Get(b)->element_id, bElement);
}

TEST_F(ParticleLayers, TwoDepthChangesBeforeTheStepQueueTheSystemOnce) {
    const int32_t ps = ParticleSystem_Create(AddLayer(0, "la_a")->m_id, false);
    ParticleSystem_Depth(ps, 30);
    ParticleSystem_Depth(ps, 40);
    EXPECT_EQ(g_ParticleDepthChange, std::vector<int32_t>{ps});
    EXPECT_EQ(LayerOf(ps)->m_depth, 0);  // nothing moves until the step applies it
    ParticleSystem_ApplyDepthChanges();
    EXPECT_TRUE(g_ParticleDepthChange.empty());
    ASSERT_NE(LayerOf(ps), nullptr);
    EXPECT_EQ(LayerOf(ps)->m_depth, 40);
}

TEST_F(ParticleLayers, MovingToALayerOfNoRoomLeavesTheSystemWhereItWas) {
    CLayer* from = AddLayer(10, "la_from");
    CLayer* to = AddLayer(20, "la_to");
    const int32_t ps = ParticleSystem_Create(from->m_id, false);
    const int32_t element = RParticleSystemManager::Get(ps)->element_id;
    ParticleSystem_Layer(ps, 4242);
    EXPECT_EQ(LayerOf(ps), from);
    EXPECT_EQ(RParticleSystemManager::Get(ps)->element_id, element);
    ParticleSystem_Layer(ps, to->m_id);
    EXPECT_EQ(LayerOf(ps), to);
    EXPECT_EQ(RParticleSystemManager::Get(ps)->depth, 20.0f);
    EXPECT_EQ(from->m_elementCount, 0);
}

TEST_F(ParticleLayers, ALayerOfAnotherRoomLeavesTheSystemWhereItWas) {
    gamedata::RoomRecord other;
    other.name = "rm_other";
    Load({}, {other});
    ASSERT_NE(Room_Data(0), nullptr);
    CLayer* from = AddLayer(10, "la_from");
    CLayer* to = AddLayer(20, "la_to");
    const int32_t ps = ParticleSystem_Create(from->m_id, false);
    CLayerManager::m_nTargetRoom = 0;  // the layer functions work on the data room
    ParticleSystem_Layer(ps, to->m_id);
    EXPECT_EQ(LayerOf(ps), from);
    CLayerManager::m_nTargetRoom = -1;
}

// Where the transform takes a point (x, y) of the system.
std::pair<float, float> Map(int32_t ps, float x, float y) {
    const float* m = RParticleSystemManager::Get(ps)->matrix.m;
    return {x * m[0] + y * m[4] + m[12], x * m[1] + y * m[5] + m[13]};
}

TEST_F(ParticleLayers, TheTransformTurnsAboutTheOriginThenTakesTheElementsPlace) {
    const int32_t ps = ParticleSystem_Create(AddLayer(0, "la_fx")->m_id, false);
    RParticleSystem* s = RParticleSystemManager::Get(ps);
    s->xorigin = 1;
    ParticleSystem_Position(ps, 10, 0);
    ParticleSystem_Angle(ps, 90);
    auto* e = static_cast<CLayerParticleElement*>(CLayerManager::GetElementFromID(Run_Room, s->element_id));
    ASSERT_NE(e, nullptr);
    e->m_x = 100;
    e->m_y = 20;
    e->m_xscale = e->m_yscale = 2;
    ParticleSystem_UpdateMatrix(ps);
    // One pixel right of origin + position: scaled to 2, turned a quarter
    // counter-clockwise on screen (upwards), then placed at the element.
    const auto [x, y] = Map(ps, 12, 0);
    EXPECT_NEAR(x, 110, 1e-4);
    EXPECT_NEAR(y, 18, 1e-4);
    // Without its element only the system's own turn and position count.
    e->m_systemID = -1;
    CLayerManager::RemoveElement(Run_Room, s->element_id, true, false, true);
    ParticleSystem_UpdateMatrix(ps);
    const auto [bx, by] = Map(ps, 12, 0);
    EXPECT_NEAR(bx, 10, 1e-4);
    EXPECT_NEAR(by, -1, 1e-4);
}

TEST_F(ParticleLayers, DestroyingASystemTakesItsElementOffTheLayer) {
    CLayer* layer = AddLayer(10, "la_fx");
    const int32_t ps = ParticleSystem_Create(layer->m_id, false);
    ParticleSystem_Emitter_Create(ps);
    EXPECT_EQ(activeParticleEmitters, 1);
    ParticleSystem_Destroy(ps);
    EXPECT_EQ(layer->m_elementCount, 0);
    EXPECT_EQ(activeParticleEmitters, 0);
    EXPECT_FALSE(ParticleSystem_Exists(ps));
}

}  // namespace

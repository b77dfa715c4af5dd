// The table of running systems: engine ids reused lowest first, room ids in
// a table sorted by id with a last-hit cache, and a room id given twice.
#include <vector>

#include "tests/runtime/effects/ParticleFixture.h"

namespace {

using ParticleSystemTable = ParticleTest;

TEST_F(ParticleSystemTable, ScriptSystemsTakeTheLowestFreeId) {
    EXPECT_EQ(ParticleSystem_Create(-1, true), 0);
    EXPECT_EQ(ParticleSystem_Create(-1, true), 1);
    ParticleSystem_Destroy(0);
    EXPECT_FALSE(ParticleSystem_Exists(0));
    EXPECT_EQ(ParticleSystem_Number(), 2);  // slots, not systems
    EXPECT_EQ(ParticleSystem_Create(-1, true), 0);
    int32_t highest = -1, slots = 0;
    EXPECT_EQ(CountParticleSystems(&highest, &slots), 2);
    EXPECT_EQ(highest, 1);
}

TEST_F(ParticleSystemTable, RoomIdsStandInAscendingOrderAndTheTableGrows) {
    EXPECT_EQ(RParticleSystemManager::SortedCapacity(), 2u);
    for (int32_t id : {9000000, 8500000}) ASSERT_NE(RParticleSystemManager::Insert(id), nullptr);
    EXPECT_EQ(RParticleSystemManager::SortedCapacity(), 2u);
    ASSERT_NE(RParticleSystemManager::Insert(8800000), nullptr);
    EXPECT_EQ(RParticleSystemManager::SortedCapacity(), 4u);
    std::vector<int32_t> order;
    for (int32_t i = 0; i < RParticleSystemManager::Count(); ++i) order.push_back(RParticleSystemManager::At(i)->id);
    EXPECT_EQ(order, (std::vector<int32_t>{8500000, 8800000, 9000000}));
    // Removing down to a quarter of the capacity halves it.
    RParticleSystemManager::Remove(9000000);
    RParticleSystemManager::Remove(8800000);
    EXPECT_EQ(RParticleSystemManager::SortedCapacity(), 2u);
    EXPECT_TRUE(ParticleSystem_Exists(8500000));
}

TEST_F(ParticleSystemTable, ASecondLookupOfARoomIdIsServedByTheLastHit) {
    ASSERT_NE(RParticleSystemManager::Insert(PARTICLE_ID_ROOM_MIN), nullptr);
    ASSERT_NE(RParticleSystemManager::Insert(PARTICLE_ID_ROOM_MIN + 5), nullptr);
    const uint64_t before = RParticleSystemManager::LastHitCount();
    EXPECT_TRUE(ParticleSystem_Exists(8388608));
    EXPECT_EQ(RParticleSystemManager::LastHitCount(), before);
    EXPECT_TRUE(ParticleSystem_Exists(8388608));
    EXPECT_EQ(RParticleSystemManager::LastHitCount(), before + 1);
    // A removed record is never served from the cache.
    RParticleSystemManager::Remove(8388608);
    EXPECT_FALSE(ParticleSystem_Exists(8388608));
    EXPECT_FALSE(ParticleSystem_Exists(PARTICLE_ID_ROOM_MIN - 1));
    EXPECT_FALSE(ParticleSystem_Exists(-1));
}

TEST_F(ParticleSystemTable, ARoomIdAlreadyPresentIsWarnedAboutAndTheFirstSystemKept) {
    RParticleSystem* first = RParticleSystemManager::Insert(8500000);
    ASSERT_NE(first, nullptr);
    first->depth = 12;
    EXPECT_EQ(RParticleSystemManager::Insert(8500000), first);
    EXPECT_EQ(first->depth, 12.0f);
    EXPECT_EQ(RParticleSystemManager::SortedCount(), 1u);
    EXPECT_EQ(Count(Console(), "already exists"), 1u);
    // Through creation too: the system there stays as it was.
    EXPECT_EQ(ParticleSystem_Create(-1, false, 8500000), 8500000);
    EXPECT_EQ(first->depth, 12.0f);
    // An engine id is no room id.
    EXPECT_EQ(RParticleSystemManager::Insert(5), nullptr);
}

}  // namespace

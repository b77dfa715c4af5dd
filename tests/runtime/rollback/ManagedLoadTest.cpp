// Loading managed instances: which are kept, revived, destroyed, made anew
// or left alone, and what a state from another player does.
#include <cstring>
#include <string>
#include <vector>

#include "runtime/core/support/FrameClock.h"
#include "runtime/data/Buffer.h"
#include "runtime/layers/Layer.h"
#include "runtime/rollback/ManagedInstances.h"
#include "runtime/world/Event.h"
#include "runtime/world/Instance.h"
#include "runtime/world/Room.h"
#include "tests/runtime/rollback/RollbackFixture.h"

using namespace rollback_test;

namespace {

// Saves the managed instances of a room to a block, changes the room, loads the block back and
// checks the fate of each instance. A save holds the records and a separate id list; LoadBlock
// uses the list unless its second argument is false, which stands for a state from another player.
// What happens to an unlisted or marked instance depends on its death frame and the current
// rollback frame, so tests set that frame before loading. Events that ran are collected in g_runs,
// which shows whether a load triggered any.
class ManagedLoad : public RollbackTest {
protected:
    // Gives the event types run by one instance, in the order they ran.
    std::vector<int> EventsOf(int id) const {
        std::vector<int> types;
        for (const RunRecord& r : g_runs)
            if (r.self == id) types.push_back(r.type);
        return types;
    }
    // Marks an instance for removal at a frame, as a destroy in a rollback game does.
    static void MarkForRemoval(CInstance* inst, int64_t frame) {
        // The flag, the death frame and the global count belong together: a load that revives or
        // removes the instance takes the count down again, so leaving out the increment would
        // unbalance it.
        inst->m_InstFlags |= INSTANCE_MARKED;
        inst->i_deathframe = frame;
        ++CInstance::ms_provisionallyDeadCount;
    }
    std::vector<CInstance*> LiveManaged() const { return Rollback::CollectManagedInstances(); }
};

TEST_F(ManagedLoad, SaveListsLiveManagedInstancesOnly) {
    CInstance* a = Make(kManaged);
    Make(kPlain);
    CInstance* marked = Make(kManagedOther);
    MarkForRemoval(marked, 1);
    CInstance* b = Make(kManagedOther);
    const Saved saved = SaveBlock();
    // The list is a 32-bit count followed by one 32-bit id each: 4 + 2 x 4 = 12 bytes. The plain
    // instance and the marked one are not in it.
    ASSERT_EQ(saved.ids.size(), 12u);
    int32_t list[3];
    std::memcpy(list, saved.ids.data(), 12);
    EXPECT_EQ(list[0], 2);
    EXPECT_EQ(list[1], a->i_id);
    EXPECT_EQ(list[2], b->i_id);
    int32_t count = 0;
    // The record block begins with the same count as the id list.
    std::memcpy(&count, saved.bytes.data(), 4);
    EXPECT_EQ(count, 2);
}

// An instance unknown to the loaded state never existed at that frame, so it goes without a
// destroy event; only its clean-up runs. The listed instance stays and runs nothing.
TEST_F(ManagedLoad, InstanceMadeAfterTheSaveIsDestroyedWithCleanUpOnly) {
    CInstance* a = Make(kManaged);
    const Saved saved = SaveBlock();
    CInstance* later = Make(kManaged);
    ASSERT_TRUE(LoadBlock(saved));
    EXPECT_TRUE(later->m_InstFlags & INSTANCE_REMOVED);
    EXPECT_EQ(EventsOf(later->i_id), std::vector<int>{EVENT_CLEANUP});
    EXPECT_TRUE(a->IsLive());
    EXPECT_TRUE(EventsOf(a->i_id).empty());
}

TEST_F(ManagedLoad, InstanceDestroyedAfterTheSaveComesBackWithItsId) {
    SetCurrentRollbackFrame(3);
    CInstance* a = Make(kManaged, 5, 6);
    const int id = a->i_id;
    const Saved saved = SaveBlock();
    // The death frame 5 lies after the loaded frame 3, so at frame 3 the instance was still alive
    // and the mark has to be undone.
    MarkForRemoval(a, 5);
    SetCurrentRollbackFrame(3);  // loading frame 3
    ASSERT_TRUE(LoadBlock(saved));
    EXPECT_TRUE(a->IsLive());
    EXPECT_EQ(a->i_id, id);
    EXPECT_FALSE(a->m_InstFlags & INSTANCE_MARKED);
    EXPECT_EQ(CInstance::ms_provisionallyDeadCount, 0);
    EXPECT_TRUE(g_runs.empty());
}

// The same unlisted instance is loaded at two frames. At frame 2 its death frame 2 has been
// reached, so it stays marked and untouched. At frame 1 its death still lies ahead, yet the state
// does not list it, so it is removed and the count returns to 0.
TEST_F(ManagedLoad, InstanceDeadAtTheLoadedFrameIsNotDestroyedTwice) {
    CInstance* a = Make(kManaged);
    MarkForRemoval(a, 2);
    const Saved saved = SaveBlock();  // a is not in it
    SetCurrentRollbackFrame(2);
    ASSERT_TRUE(LoadBlock(saved));
    EXPECT_TRUE(a->m_InstFlags & INSTANCE_MARKED);
    EXPECT_FALSE(a->m_InstFlags & INSTANCE_REMOVED);
    EXPECT_TRUE(g_runs.empty());
    // Marked after the loaded frame, it was made after it: it goes.
    SetCurrentRollbackFrame(1);
    ASSERT_TRUE(LoadBlock(saved));
    EXPECT_TRUE(a->m_InstFlags & INSTANCE_REMOVED);
    EXPECT_EQ(CInstance::ms_provisionallyDeadCount, 0);
}

TEST_F(ManagedLoad, ListedInstanceThatIsGoneIsMadeAnew) {
    CInstance* a = Make(kManagedOther, 7, 8);
    SetVar(a, "score", Number(31));
    const int oldId = a->i_id;
    const Saved saved = SaveBlock();
    // Flag, count and sweep together remove the instance for good, so its id no longer finds
    // anything and a revival is impossible.
    a->m_InstFlags |= INSTANCE_REMOVED;
    ++CInstance::ms_markedCount;
    Run_Room->RemoveMarked(false);
    ASSERT_EQ(CInstance::Find(oldId), nullptr);
    ASSERT_TRUE(LoadBlock(saved));
    const std::vector<CInstance*> live = LiveManaged();
    ASSERT_EQ(live.size(), 1u);
    CInstance* made = live[0];
    // The replacement gets a new id, while object, position and variables come from the record.
    EXPECT_NE(made->i_id, oldId);
    EXPECT_EQ(made->i_objectindex, kManagedOther);
    EXPECT_FLOAT_EQ(made->i_x, 7);
    EXPECT_DOUBLE_EQ(REAL_RValue(Var(made, "score")), 31.0);
}

TEST_F(ManagedLoad, DeactivatedInstanceIsUntouched) {
    CInstance* asleep = Make(kManaged, 1, 1);
    asleep->SetDeactivated(true);
    // The deactivation takes effect on the room's active list here, before the save walks the
    // instances. The id list then holds nothing but its 4-byte count.
    Run_Room->UpdateActive();
    const Saved saved = SaveBlock();
    EXPECT_EQ(saved.ids.size(), 4u);
    asleep->i_x = 50;
    ASSERT_TRUE(LoadBlock(saved));
    EXPECT_FALSE(asleep->m_InstFlags & INSTANCE_REMOVED);
    EXPECT_FLOAT_EQ(asleep->i_x, 50);
    EXPECT_TRUE(g_runs.empty());
}

TEST_F(ManagedLoad, ExistingInstanceKeepsItsObject) {
    CInstance* a = Make(kManaged);
    Saved saved = SaveBlock();
    const int32_t other = kManagedOther;
    // Offset 8 lies past the 4-byte count and the first 4 bytes of the record. The record now
    // disagrees with the instance about its object.
    std::memcpy(saved.bytes.data() + 4 + 4, &other, 4);  // the record's object index
    ASSERT_TRUE(LoadBlock(saved));
    EXPECT_EQ(a->i_objectindex, kManaged);
    // Read by another player, the record's object is given.
    ASSERT_TRUE(LoadBlock(saved, false));
    const std::vector<CInstance*> live = LiveManaged();
    ASSERT_EQ(live.size(), 1u);
    EXPECT_EQ(live[0]->i_objectindex, kManagedOther);
}

TEST_F(ManagedLoad, StateFromAnotherPlayerMakesEveryInstanceAnew) {
    CInstance* a = Make(kManaged, 1, 2);
    CInstance* b = Make(kManagedOther, 3, 4);
    // b is the second instance saved, so the reference is written as position 1 and not as b's id.
    SetVar(a, "partner", InstanceRef(b->i_id));
    const Saved saved = SaveBlock();
    ASSERT_TRUE(LoadBlock(saved, false));
    EXPECT_TRUE(a->m_InstFlags & INSTANCE_REMOVED);
    EXPECT_TRUE(b->m_InstFlags & INSTANCE_REMOVED);
    const std::vector<CInstance*> live = LiveManaged();
    ASSERT_EQ(live.size(), 2u);
    // New instances appear in the order of the records: the first stands for a, the second for b.
    EXPECT_NE(live[0]->i_id, a->i_id);
    EXPECT_EQ(live[0]->i_objectindex, kManaged);
    EXPECT_FLOAT_EQ(live[1]->i_y, 4);
    // Without the list, the stored position is taken as the id itself.
    const RValue* partner = Var(live[0], "partner");
    ASSERT_EQ(KIND_OF(partner), KIND_REF);
    // The low 32 bits of a reference hold the id.
    EXPECT_EQ(int32_t(uint32_t(partner->v64)), 1);
}

TEST_F(ManagedLoad, LiveInstanceGoesBackOnItsLayer) {
    CLayer* fixed = CLayerManager::AddLayer(Run_Room, 50, false, "Players");
    CInstance* a = Make(kManaged);
    // The instance already sits on a layer when made, so it is taken off before being put on the
    // named one.
    CLayerManager::RemoveInstance(Run_Room, a);
    ASSERT_EQ(CLayerManager::AddInstanceToLayer(Run_Room, fixed, a), 1);
    const int layer = fixed->m_id;
    const Saved saved = SaveBlock();
    // Off the layer but still naming it: the load must trust the layer's own list, not the
    // instance's field, to see that it is missing.
    CLayerManager::RemoveInstance(Run_Room, a);
    a->i_layerid = layer;  // the instance still names the layer
    ASSERT_EQ(CLayerManager::GetLayerIDForInstance(Run_Room, a->i_id), -1);
    ASSERT_TRUE(LoadBlock(saved));
    EXPECT_EQ(CLayerManager::GetLayerIDForInstance(Run_Room, a->i_id), layer);
    EXPECT_EQ(a->i_layerid, layer);
    // On its layer already: nothing is added twice.
    ASSERT_TRUE(LoadBlock(saved));
    // Adding an instance to its layer again would be reported on the console with these words.
    for (const std::string& line : Console()) EXPECT_EQ(line.find("multiple times"), std::string::npos) << line;
}

// Loading writes the variables in the record and deletes none: "kept" goes from 2 back to 1, while
// "added", set after the save, stays 3.
TEST_F(ManagedLoad, VariablesTheRecordDoesNotNameSurvive) {
    CInstance* a = Make(kManaged);
    SetVar(a, "kept", Number(1));
    const Saved saved = SaveBlock();
    SetVar(a, "kept", Number(2));
    SetVar(a, "added", Number(3));
    ASSERT_TRUE(LoadBlock(saved));
    EXPECT_DOUBLE_EQ(REAL_RValue(Var(a, "kept")), 1.0);
    EXPECT_DOUBLE_EQ(REAL_RValue(Var(a, "added")), 3.0);
}

TEST_F(ManagedLoad, DiagnosticCopiesBelongToNoRoom) {
    Make(kManaged, 3, 4);
    Make(kManagedOther, 5, 6);
    const Saved saved = SaveBlock();
    IBuffer view(saved.bytes.data(), int(saved.bytes.size()));
    std::vector<CInstance*> copies;
    // Reads the records into instances outside the room, so the room's count of managed instances
    // stays at 2.
    ASSERT_TRUE(Rollback::DeserializeInstances(&view, copies));
    ASSERT_EQ(copies.size(), 2u);
    EXPECT_EQ(copies[1]->i_objectindex, kManagedOther);
    EXPECT_FLOAT_EQ(copies[1]->i_y, 6);
    EXPECT_EQ(copies[0]->m_pRoom, nullptr);
    EXPECT_EQ(LiveManaged().size(), 2u);
    // The copies belong to the caller, and no room will free them.
    for (CInstance* c : copies) delete c;
}

}  // namespace

// A local sync test of a small demo game run headless through the real
// session, listener and frame step: every frame is saved, rolled back and
// simulated again, so a game that keeps all its state in managed instances
// runs without a diff, and one that reads an unsaved counter is caught.
#include <functional>
#include <string>
#include <vector>

#include "runtime/builtins/rollback/RollbackFunctions.h"
#include "runtime/builtins/world/InstanceFunctions.h"
#include "runtime/core/code/FunctionTable.h"
#include "runtime/core/code/VariableAccess.h"
#include "runtime/core/support/Random.h"
#include "runtime/layers/Layer.h"
#include "runtime/rollback/InputDefinition.h"
#include "runtime/rollback/ManagedInstances.h"
#include "runtime/rollback/MultiplayerRuntime.h"
#include "runtime/run/loop/MainLoop.h"
#include "runtime/world/Instance.h"
#include "runtime/world/InstanceCommands.h"
#include "runtime/world/Room.h"
#include "tests/runtime/rollback/RollbackFixture.h"

using namespace rollback_test;

namespace {

// Players move by their input and drop shots that fall and vanish.
void DemoUpdate() {
    for (CInstance* inst : Rollback::CollectManagedInstances()) {
        if (inst->i_objectindex == kManaged) {
            const RValue* id = Var(inst, "player_id");
            if (!id) continue;
            const uint8_t input = Rollback::GetPlayerInput(INT32_RValue(id))->GetBuffer()[0];
            inst->i_x += float(int(input & 3) - 1);
            if (input & 0x10) {
                CInstance* shot = Run_Room->AddInstance(inst->i_x, 0, 0, kManagedOther);
                SetVar(shot, "owner", Number(INT32_RValue(id)));
                shot->m_InstFlags |= INSTANCE_CREATED;
            }
        } else if (inst->i_objectindex == kManagedOther) {
            inst->i_y += 1 + float(ZVRandom(3));
            if (inst->i_y > 20) DoDestroy(inst, true, false);  // as instance_destroy
        }
    }
}

class SyncTestDemo : public MultiplayerTest {
protected:
    void SetUp() override {
        MultiplayerTest::SetUp();
        CLayerManager::AddLayer(Run_Room, 0, false, "Instances");
    }
    void Call(const char* name, std::vector<RValue> args) {
        int id = -1;
        ASSERT_TRUE(Code_Function_Find(name, &id));
        RValue result{};
        the_functions[id].f_routine(result, nullptr, nullptr, int(args.size()), args.data());
        FREE_RValue(&result);
    }
    void StartThreePlayers() {
        Call("rollback_define_player", {Number(kManaged)});
        Call("rollback_create_game", {Number(3)});
    }
    int DiffReports() {
        int n = 0;
        for (const auto& line : Console()) n += line == "============= Diff =============\n" ? 1 : 0;
        return n;
    }
    UpdateOnlySteps m_phases;
};

TEST_F(SyncTestDemo, ThreePlayersRunSixHundredFramesWithoutADiff) {
    StartThreePlayers();
    m_phases.update = DemoUpdate;
    int most = 0;
    for (int frame = 0; frame < 600; ++frame) {
        Rollback::Multiplayer_Step(m_phases);
        most = std::max(most, int(Rollback::CollectManagedInstances().size()));
    }
    EXPECT_EQ(DiffReports(), 0);
    EXPECT_EQ(Rollback::multiplayerVars.players.size(), 3u);
    EXPECT_GE(Rollback::multiplayerVars.currentFrame, 590);
    EXPECT_GT(most, 3);  // shots were made (and destroyed again)
}

TEST_F(SyncTestDemo, UnsavedCounterShowsInADiffWithinTwoFrames) {
    StartThreePlayers();
    int unsaved = 0;
    m_phases.update = [&] {
        DemoUpdate();
        ++unsaved;  // runs again on every re-simulation, but is never saved
        for (CInstance* inst : Rollback::CollectManagedInstances())
            if (inst->i_objectindex == kManaged) inst->i_y = float(unsaved);
    };
    for (int frame = 0; frame < 3 && DiffReports() == 0; ++frame) Rollback::Multiplayer_Step(m_phases);
    EXPECT_GE(DiffReports(), 1);
    bool yReported = false;
    for (const auto& line : Console()) yReported |= line.find("diff in i_y:") != std::string::npos;
    EXPECT_TRUE(yReported);
}

}  // namespace

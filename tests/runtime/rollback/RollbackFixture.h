// Shared set-up of the rollback engine tests: three objects (two managed,
// one not) in a running room, console capture, and helpers that build
// struct and array values and save or load states.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "runtime/builtins/rollback/RollbackFunctions.h"
#include "runtime/core/code/FunctionTable.h"
#include "runtime/core/code/VariableAccess.h"
#include "runtime/core/support/Random.h"
#include "runtime/core/values/RValue.h"
#include "runtime/rollback/InputDefinition.h"
#include "runtime/rollback/MultiplayerRuntime.h"
#include "runtime/run/loop/MainLoop.h"
#include "runtime/world/InstanceCommands.h"
#include "tests/runtime/world/WorldFixture.h"
#include "tests/support/core/ErrorOf.h"

class CInstance;
class ZVObjectBase;

namespace rollback_test {

enum : int { kManaged = 0, kPlain = 1, kManagedOther = 2 };

// The program's launch parameters (after its name) for the life of the
// object: what an online game reads its relay from.
class LaunchParameters {
public:
    explicit LaunchParameters(std::vector<std::string> parameters);
    ~LaunchParameters();
    LaunchParameters(const LaunchParameters&) = delete;
    LaunchParameters& operator=(const LaunchParameters&) = delete;

private:
    std::vector<std::string> m_texts;
    std::vector<char*> m_argv;
    int m_savedArgc = 0;
    char** m_savedArgv = nullptr;
};

// A saved block (or whole state) and its instance id list.
struct Saved {
    std::vector<uint8_t> bytes;
    std::vector<uint8_t> ids;
};

RValue Number(double v);
RValue StructValue(ZVObjectBase* obj);
// An array value of numbers (a new array).
RValue ArrayOf(const std::vector<double>& values);
// A run-time instance reference, and a typed reference with another tag.
RValue InstanceRef(int id);
RValue TypedRef(uint64_t tag, int id);
// Stores v as obj's variable `name` (v is released afterwards).
void SetVar(ZVObjectBase* obj, const char* name, RValue v);
// The variable `name` of obj, or null.
const RValue* Var(ZVObjectBase* obj, const char* name);

class RollbackTest : public WorldTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // The rooms the game is loaded with (none: the tests run in a bare room).
    virtual std::vector<gamedata::RoomRecord> Rooms() const { return {}; }
    CInstance* Make(int object, float x = 0, float y = 0);
    // The managed-instance block of the room and its id list.
    Saved SaveBlock();
    // Loads a block; `withIds` hands its id list back.
    bool LoadBlock(const Saved& saved, bool withIds = true);
    // Every console line since set-up.
    std::vector<std::string>& Console() { return s_console; }

public:
    static std::vector<std::string> s_console;
};

// A rollback test with the multiplayer built-ins registered (and nothing
// else in the table) and the multiplayer variables fresh; the game state,
// the input buffers, the managed objects and the seed guard put back after.
class MultiplayerTest : public RollbackTest {
protected:
    void SetUp() override {
        RollbackTest::SetUp();
        FINALIZE_Code_Function();
        Rollback::InitMultiplayerFunctions();
        Rollback::multiplayerVars = Rollback::MultiplayerVars();
    }
    void TearDown() override {
        Rollback::reset_game_state();
        Rollback::ResetInputBuffers();
        Rollback::multiplayerVars = Rollback::MultiplayerVars();
        g_enableManagedObjects = 0;
        Runner_EndRollbackMultiplayerGame();
        g_randomSeedGuard = 0;
        FINALIZE_Code_Function();
        RollbackTest::TearDown();
    }
};

// Frame phases that run nothing but the test's update, for a game driven a
// frame at a time by the rollback loop.
class UpdateOnlySteps : public DefaultSteps {
public:
    void Begin() override {}
    void CheckLoadGame() override {}
    void HandleIO() override {}
    void Update() override { update(); }
    void Draw() override {}
    void End() override {}
    bool CheckRoomChange() override { return false; }
    std::function<void()> update;
};

}  // namespace rollback_test

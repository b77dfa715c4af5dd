// An online two-player game between two programs: this test program runs
// itself twice as the players (each a whole runtime with the real session,
// listener and frame step, started by the rollback built-ins as a game's
// scripts start it), and the test relay between them plays the room and holds
// every peer datagram back a while. With no input delay each player predicts
// the other's late inputs and rolls back when a key changed; the checksums of
// the confirmed frames that both report to the relay must agree, and the chat
// line each player sends must reach the other.
#include <arpa/inet.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "runtime/builtins/rollback/RollbackFunctions.h"
#include "runtime/builtins/world/InstanceFunctions.h"
#include "runtime/core/code/FunctionTable.h"
#include "runtime/core/code/VariableAccess.h"
#include "runtime/core/objects/ObjectBase.h"
#include "runtime/core/objects/Structs.h"
#include "runtime/core/support/Random.h"
#include "runtime/core/values/String.h"
#include "runtime/layers/Layer.h"
#include "runtime/platform/input/InputState.h"
#include "runtime/rollback/InputDefinition.h"
#include "runtime/rollback/ManagedInstances.h"
#include "runtime/rollback/MultiplayerRuntime.h"
#include "runtime/rollback/netplay/Session.h"
#include "runtime/run/loop/MainLoop.h"
#include "runtime/world/Instance.h"
#include "runtime/world/InstanceCommands.h"
#include "runtime/world/Room.h"
#include "tests/runtime/rollback/RollbackFixture.h"
#include "tests/runtime/rollback/relay/TestRelay.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/core/MadeValues.h"

using namespace rollback_test;
namespace fs = std::filesystem;

namespace {

// How the test hands a player program its part: "create" or "join", and the
// relay's address.
constexpr const char* kRoleVariable = "KESTOVA_ROLLBACK_PEER";
constexpr const char* kRelayVariable = "KESTOVA_ROLLBACK_RELAY";
constexpr const char* kPeerTest = "OnlinePeer.PlaysOneSideOfTheGame";

constexpr int kKeyFire = 32, kKeyLeft = 37, kKeyRight = 39;
// The keys change every few frames, so that predictions keep failing.
constexpr int kFramesPerKeyChange = 5;
constexpr int64_t kFrames = 240;
constexpr int64_t kChatFrame = 20;
constexpr auto kFrameTime = std::chrono::milliseconds(16);
constexpr auto kPeerTime = std::chrono::seconds(60);
// After its last frame a player still serves the network this long, so that
// its last reports and inputs get out and the other can finish.
constexpr auto kLingerTime = std::chrono::milliseconds(600);
// The relay's one-way latency for peer datagrams: several frames.
constexpr uint32_t kRelayDelayMs = 50;
constexpr double kProgramSeconds = 90;
constexpr int kShotBottom = 20;

using madevalues::Text;

std::string ChatText(int player) { return "hello from player " + std::to_string(player); }

class OnlinePeer : public MultiplayerTest {
protected:
    void SetUp() override {
        MultiplayerTest::SetUp();
        CLayerManager::AddLayer(Run_Room, 0, false, "Instances");
        m_phases.update = [this] { Update(); };
    }
    void TearDown() override {
        for (int k : {kKeyFire, kKeyLeft, kKeyRight}) _IO_KeyDown[k] = 0;
        MultiplayerTest::TearDown();
    }
    RValue Call(const char* name, std::vector<RValue> args) {
        int id = -1;
        EXPECT_TRUE(Code_Function_Find(name, &id)) << name;
        RValue result{};
        result.kind = KIND_UNDEFINED;
        if (id >= 0) the_functions[id].f_routine(result, nullptr, nullptr, int(args.size()), args.data());
        for (RValue& a : args) FREE_RValue(&a);
        return result;
    }
    void Run(const char* name, std::vector<RValue> args) {
        RValue r = Call(name, std::move(args));
        FREE_RValue(&r);
    }

    // The game: each player's object walks by its left and right keys and
    // drops a shot when fire goes down; shots fall by a random step on the
    // game's random sequence and vanish at the bottom.
    void Update() {
        for (CInstance* inst : Rollback::CollectManagedInstances()) {
            if (inst->i_objectindex == kManaged) {
                const RValue* id = Var(inst, "player_id");
                if (!id) continue;
                RValue input = Call("rollback_get_input", {Number(INT32_RValue(id))});
                auto held = [&](const char* key) {
                    const RValue* v = Var(input.pObj, key);
                    return v && REAL_RValue(v) != 0;
                };
                inst->i_x += float(int(held("right")) - int(held("left")));
                if (held("fire_pressed")) {
                    CInstance* shot = Run_Room->AddInstance(inst->i_x, 0, 0, kManagedOther);
                    SetVar(shot, "owner", Number(INT32_RValue(id)));
                    shot->m_InstFlags |= INSTANCE_CREATED;
                }
                FREE_RValue(&input);
            } else if (inst->i_objectindex == kManagedOther) {
                inst->i_y += 1 + float(ZVRandom(3));
                if (inst->i_y > kShotBottom) DoDestroy(inst, true, false);
            }
        }
    }
    // The keys this player holds in a frame.
    static void PressKeys(int player, int64_t frame) {
        const int64_t phase = (frame / kFramesPerKeyChange + player) % 4;
        _IO_KeyDown[kKeyLeft] = phase == 1;
        _IO_KeyDown[kKeyRight] = phase == 2 || phase == 3;
        _IO_KeyDown[kKeyFire] = phase == 3;
    }
    // The chat line received from the other player, or "".
    std::string ChatFrom(int player) {
        const std::string prefix = "Received chat message from player " + std::to_string(player) + " to everyone: \"";
        for (const std::string& line : Console())
            if (line.rfind(prefix, 0) == 0) return line.substr(prefix.size(), line.size() - prefix.size() - 3);
        return "";
    }

    UpdateOnlySteps m_phases;
};

// One player of the game below; it runs only as the program that test starts.
TEST_F(OnlinePeer, PlaysOneSideOfTheGame) {
    const char* role = std::getenv(kRoleVariable);
    const char* relay = std::getenv(kRelayVariable);
    if (!role || !relay) GTEST_SKIP() << "a player of OnlineRollbackGame.TwoProgramsPlayThroughTheRelay";
    const std::string creating = role;
    LaunchParameters launch({std::string("relay_address=") + relay, "relay_room=7"});
    Rollback::MultiplayerVars& vars = Rollback::multiplayerVars;

    ZVObjectBase* keys = JS_NewStandardObject();
    SetVar(keys, "fire", Number(kKeyFire));
    SetVar(keys, "left", Number(kKeyLeft));
    SetVar(keys, "right", Number(kKeyRight));
    Run("rollback_define_input", {StructValue(keys)});
    Run("rollback_define_player", {Number(kManaged)});
    Run("rollback_define_input_frame_delay", {Number(0)});
    if (creating == "create") {
        RValue no{};
        no.kind = KIND_BOOL;
        Run("rollback_create_game", {Number(2), no});
    } else {
        RValue joined = Call("rollback_join_game", {});
        ASSERT_TRUE(joined.kind == KIND_BOOL && joined.val != 0);
    }
    ASSERT_NE(Rollback::multiplayer, nullptr);

    // The frame loop of the game; after its last frame the player plays on
    // for a while (the session is served only from the frame step, where its
    // re-simulations find the game's phases and random state).
    const auto deadline = std::chrono::steady_clock::now() + kPeerTime;
    auto next = std::chrono::steady_clock::now();
    auto lingerEnd = deadline;
    bool chatted = false;
    int other = -1;
    while (std::chrono::steady_clock::now() < std::min(deadline, lingerEnd) && !vars.leaveRequested) {
        if (vars.localPlayer >= 0) PressKeys(vars.localPlayer, vars.currentFrame);
        Rollback::Multiplayer_Step(m_phases);
        other = 1 - vars.localPlayer;
        if (vars.gameRunning && !chatted && vars.currentFrame >= kChatFrame) {
            Run("rollback_chat", {Text(ChatText(vars.localPlayer).c_str())});
            chatted = true;
        }
        if (lingerEnd == deadline && vars.currentFrame >= kFrames && !ChatFrom(other).empty())
            lingerEnd = std::chrono::steady_clock::now() + kLingerTime;
        next += kFrameTime;
        std::this_thread::sleep_until(next);
    }
    ASSERT_NE(Rollback::multiplayer, nullptr);
    const Rollback::Stats& stats = Rollback::multiplayer->stats();
    std::printf("player %d: frame %lld, confirmed %d, rollback frames %d\n", vars.localPlayer,
                static_cast<long long>(vars.currentFrame), Rollback::multiplayer->get_last_confirmed_frame(),
                stats.rollback_frames);
    std::fflush(stdout);
    EXPECT_GE(vars.currentFrame, kFrames);
    EXPECT_EQ(vars.numPlayers, 2);
    EXPECT_EQ(vars.players.size(), 2u);
    EXPECT_EQ(ChatFrom(other), ChatText(other));
    // Every late key change of the other player was a rollback here.
    EXPECT_GT(stats.rollback_frames, 0);
}

TEST(OnlineRollbackGame, TwoProgramsPlayThroughTheRelay) {
    TestRelay relay;
    relay.auto_room = true;
    relay.forward_delay_ms = kRelayDelayMs;
    const std::string self = fs::read_symlink("/proc/self/exe").string();
    const std::string address = "127.0.0.1:" + std::to_string(relay.port());
    const fs::path logs = fs::temp_directory_path() / ("kestova-online-" + std::to_string(getpid()));
    fs::create_directories(logs);

    // The relay is served on its own thread while the players run; nothing
    // else touches it until that thread has ended.
    std::atomic<bool> serving{true};
    std::thread server([&] {
        while (serving) {
            relay.Pump();
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
    });
    int status[2] = {-1, -1};
    std::string output[2];
    {
        const char* roles[2] = {"create", "join"};
        std::vector<std::unique_ptr<ChildProcess>> players;
        for (int i = 0; i < 2; ++i)
            players.push_back(std::make_unique<ChildProcess>(
                self, std::vector<std::string>{std::string("--gtest_filter=") + kPeerTest},
                (logs / (std::string(roles[i]) + ".log")).string(),
                std::vector<std::string>{std::string(kRoleVariable) + "=" + roles[i],
                                         std::string(kRelayVariable) + "=" + address}));
        for (int i = 0; i < 2; ++i) {
            status[i] = players[size_t(i)]->Wait(kProgramSeconds);
            output[i] = players[size_t(i)]->Output();
        }
    }
    serving = false;
    server.join();
    fs::remove_all(logs);

    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(status[i], 0) << output[i];
        const size_t summary = output[i].find("player ");
        ASSERT_NE(summary, std::string::npos) << output[i];
        std::printf("%s", output[i].substr(summary, output[i].find('\n', summary) + 1 - summary).c_str());
    }
    // Both players reported the first frames one by one, then one in 60.
    const auto first = relay.ChecksumsOf(0), second = relay.ChecksumsOf(1);
    int compared = 0;
    for (const auto& [frame, checksum] : first) {
        const auto other = second.find(frame);
        if (other == second.end()) continue;
        ++compared;
        EXPECT_EQ(checksum, other->second) << "frame " << frame;
    }
    EXPECT_GE(compared, 12);
    EXPECT_GT(relay.forwarded, 0);
}

}  // namespace

// Cost of one frame of the peer protocol for a four-player game on loopback:
// every player sends its input to the three others and pumps its endpoint,
// at 60 frames per second of the library's clock (moved by hand, so nothing
// waits). Once plainly and once with "ggpo_network_delay", whose queues hold
// every message for a while in both directions.
// Then a whole 2-player relayed game through the test relay on loopback: each
// iteration is one round (both players' frames, with rollbacks, and the
// relay's forwarding), on the real clock.
// Last, one player's frame step in a 2-player relayed game in which the other
// player's inputs of the 8 frames before it arrive at once and every one was
// predicted wrongly: the step loads the saved state of the first wrong frame,
// simulates the frames since again (saving each; the counters say how many)
// and then runs its own frame, 8 frames simulated in all. Only that step is
// timed; bringing the players to that point is not. The toy game's state is a
// few bytes: the engine's own cost of loading and saving a room of managed
// instances is bench/rollback's FullRollback.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "runtime/rollback/netplay/RollbackPlatform.h"
#include "runtime/rollback/netplay/network/Poll.h"
#include "runtime/rollback/netplay/network/Udp.h"
#include "runtime/rollback/netplay/network/UdpProtocol.h"
#include "tests/runtime/rollback/netplay/RelayedPlayer.h"

namespace {

using namespace Rollback;

constexpr int kPlayers = 4;
constexpr uint32_t kFrameMs = 16;
constexpr int kInputSize = 2;

uint32_t g_now = 10000;

// One player: an endpoint and a protocol towards every other player.
struct BenchPlayer : Udp::Callbacks {
    Poll poll;
    Udp udp;
    std::unique_ptr<UdpProtocol> protocols[kPlayers];
    long inputs_received = 0;

    BenchPlayer() { udp.InitSocket(0, &poll, this); }
    void OnMsg(const sockaddr_in& from, const uint8_t* data, int len) override {
        for (auto& protocol : protocols) {
            if (protocol && protocol->HandlesMsg(from, data, len)) {
                protocol->OnMsg(data, len);
                return;
            }
        }
    }
    void Pump() {
        poll.Pump();
        UdpProtocol::Event event;
        for (auto& protocol : protocols)
            while (protocol && protocol->GetEvent(event)) inputs_received += event.type == UdpProtocol::Event::Input;
    }
};

struct Mesh {
    std::vector<std::unique_ptr<BenchPlayer>> players;
    int frame = 0;

    Mesh() {
        for (int i = 0; i < kPlayers; i++) players.push_back(std::make_unique<BenchPlayer>());
        for (int i = 0; i < kPlayers; i++) {
            for (int j = 0; j < kPlayers; j++) {
                if (i == j) continue;
                auto protocol = std::make_unique<UdpProtocol>();
                protocol->Init(&players[i]->udp, &players[i]->poll, j, htonl(INADDR_LOOPBACK), players[j]->udp.port(),
                               nullptr, nullptr, 0);
                players[i]->protocols[j] = std::move(protocol);
            }
        }
        for (auto& player : players)
            for (auto& protocol : player->protocols)
                if (protocol) protocol->Synchronize();
        for (int round = 0; round < 20000 && !AllRunning(); round++) Step(false);
    }
    bool AllRunning() const {
        for (const auto& player : players)
            for (const auto& protocol : player->protocols)
                if (protocol && !protocol->IsRunning()) return false;
        return true;
    }
    // One frame: inputs out (when asked), every player pumped, the clock moved.
    void Step(bool send) {
        if (send) {
            for (int i = 0; i < kPlayers; i++) {
                GameInput input = GameInput::Empty(kInputSize);
                input.generation = 0;
                input.frame = frame;
                input.bits[0] = static_cast<uint8_t>((frame / 8 + i) & 0xFF);
                for (auto& protocol : players[static_cast<size_t>(i)]->protocols)
                    if (protocol) protocol->SendInput(input);
            }
            frame++;
        }
        for (auto& player : players) player->Pump();
        g_now += kFrameMs;
    }
};

void RunFrames(benchmark::State& state, const char* delay) {
    if (delay)
        setenv("ggpo_network_delay", delay, 1);
    else
        unsetenv("ggpo_network_delay");
    RollbackPlatform::SetClockForTesting([] { return g_now; });
    {
        Mesh mesh;
        if (!mesh.AllRunning()) state.SkipWithError("the players did not synchronise");
        for (auto _ : state) mesh.Step(true);
        long received = 0;
        for (const auto& player : mesh.players) received += player->inputs_received;
        state.counters["inputs_received_per_frame"] =
            benchmark::Counter(static_cast<double>(received), benchmark::Counter::kAvgIterations);
    }
    RollbackPlatform::SetClockForTesting(nullptr);
    unsetenv("ggpo_network_delay");
}

void BM_FourPlayersFrame(benchmark::State& state) { RunFrames(state, nullptr); }
BENCHMARK(BM_FourPlayersFrame);

void BM_FourPlayersFrameWithNetworkDelay(benchmark::State& state) { RunFrames(state, "50"); }
BENCHMARK(BM_FourPlayersFrameWithNetworkDelay);

void BM_TwoPlayersRelayedRound(benchmark::State& state) {
    rollback_test::RelayedMatch match(2);
    match.Connect();
    if (!match.RunUntilRunning()) state.SkipWithError("the relayed game did not start");
    const int start = match.players[0]->frame();
    for (auto _ : state) match.Round();
    state.counters["frames_per_round"] =
        benchmark::Counter(static_cast<double>(match.players[0]->frame() - start), benchmark::Counter::kAvgIterations);
    state.counters["rollback_loads"] = static_cast<double>(match.players[0]->listener.loads);
}
BENCHMARK(BM_TwoPlayersRelayedRound);

constexpr int kRollbackFrames = 8;

// Brings the players to the point before the timed step: the other player
// catches up, the stepping player runs kRollbackFrames frames ahead on
// predictions, then the other plays those frames with new inputs, which the
// relay hands on. False when a player could not advance.
bool PrepareLateInputs(rollback_test::RelayedMatch& match) {
    rollback_test::RelayedPlayer& stepping = *match.players[0];
    rollback_test::RelayedPlayer& late = *match.players[1];
    match.relay.Pump();
    for (int guard = 0; late.frame() < stepping.frame() && guard < 4 * kRollbackFrames; guard++) late.Frame();
    match.relay.Pump();
    stepping.session.idle();
    for (int i = 0; i < kRollbackFrames; i++)
        if (!stepping.Frame()) return false;
    match.relay.Pump();
    late.input_flip ^= 0xFF;
    for (int i = 0; i < kRollbackFrames; i++)
        if (!late.Frame()) return false;
    match.relay.Pump();
    return true;
}

void BM_TwoPlayersFrameStepWithEightFrameRollback(benchmark::State& state) {
    rollback_test::RelayedMatch match(2);
    match.Connect();
    if (!match.RunUntilRunning()) state.SkipWithError("the relayed game did not start");
    // Without an input delay every input counts for the frame it was made in.
    for (auto& player : match.players) player->session.set_frame_delay(0);
    rollback_test::RelayedPlayer& stepping = *match.players[0];
    long loads = 0, resimulated = 0;
    for (auto _ : state) {
        state.PauseTiming();
        if (!PrepareLateInputs(match)) {
            state.SkipWithError("a player could not advance");
            break;
        }
        const int loadsBefore = stepping.listener.loads;
        const int advancesBefore = stepping.listener.advances;
        state.ResumeTiming();
        stepping.Frame();
        state.PauseTiming();
        loads += stepping.listener.loads - loadsBefore;
        resimulated += stepping.listener.advances - advancesBefore;
        state.ResumeTiming();
    }
    state.counters["loads_per_step"] =
        benchmark::Counter(static_cast<double>(loads), benchmark::Counter::kAvgIterations);
    state.counters["frames_resimulated_per_step"] =
        benchmark::Counter(static_cast<double>(resimulated), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_TwoPlayersFrameStepWithEightFrameRollback)->Unit(benchmark::kMicrosecond);

}  // namespace

// Cost of one frame of the peer protocol for a four-player game on loopback:
// every player sends its input to the three others and pumps its endpoint,
// at 60 frames per second of the library's clock (moved by hand, so nothing
// waits). Once plainly and once with "ggpo_network_delay", whose queues hold
// every message for a while in both directions.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "runtime/rollback/netplay/RollbackPlatform.h"
#include "runtime/rollback/netplay/network/Poll.h"
#include "runtime/rollback/netplay/network/Udp.h"
#include "runtime/rollback/netplay/network/UdpProtocol.h"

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

}  // namespace

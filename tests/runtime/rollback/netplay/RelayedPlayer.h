// Players of a relayed game for the peer-to-peer backend's tests: each is a
// toy deterministic game behind a toy listener and a Session started against
// the test relay on 127.0.0.1. A frame is driven as the engine drives one:
// idle, add the local input (changing every 7 frames), synchronise, step,
// advance; re-simulated frames synchronise, step and advance. The state after
// every frame is kept (a re-simulation overwrites it), so two players can be
// compared frame by frame. RelayedMatch plays the relay's part: it admits
// the players and answers their start-game requests.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "runtime/rollback/netplay/Session.h"
#include "runtime/rollback/netplay/backends/Peer2PeerBackend.h"
#include "tests/runtime/rollback/relay/TestRelay.h"
#include "tests/support/rollback/ToyGame.h"

namespace rollback_test {

constexpr int kRelayedInputSize = 2;
constexpr uint32_t kRelayedRelayValue = 0x5EED;
constexpr char kRelayedToken[] = "01234567-89ab-cdef-0123-456789abcdef";

// A toy listener whose "compressed" states can be padded, so that they
// travel in several parts (decompressing drops the padding again), or made
// too large to travel at all.
class RelayedListener : public ToyListener {
public:
    using ToyListener::ToyListener;
    bool compress_game_state(unsigned char* state, unsigned size, unsigned char*& out, unsigned& out_size) override;
    bool decompress_game_state(unsigned char* data, unsigned size, unsigned char*& out, unsigned& out_size) override;
    unsigned padding = 0;                   // bytes added after the state
    unsigned compressed_size_override = 0;  // 0: the state and its padding
    int decompressions = 0;
};

class RelayedPlayer {
public:
    explicit RelayedPlayer(int num_players);

    // start_relay against the relay's port.
    int Start(uint16_t relay_port, bool manual_start = false, bool use_player_prefs = false);
    Rollback::Peer2PeerBackend& backend();
    uint16_t port() { return backend().local_port(); }
    bool running() { return session.has_backend() && !backend().synchronizing(); }

    // One frame: true when the game advanced.
    bool Frame();
    int frame() const { return game.state.frame; }
    // The local player's input of a frame: both bytes change every 7 frames.
    static uint8_t InputOf(int player, int frame);

    ToyGame game;
    RelayedListener listener{game};
    Rollback::Session session;
    std::map<int, ToyState> states;  // by the frame the state is of
    int failed_reruns = 0;
    // Flips bits of every local input from now on (0: the inputs as above),
    // so that the other player's prediction fails at once.
    uint8_t input_flip = 0;

private:
    bool Body(bool rerun);
};

class RelayedMatch {
public:
    // Players of a room of room_size (the first `count` of its players).
    explicit RelayedMatch(int room_size, int count = -1);

    // Starts every player against the relay and pumps until the relay has
    // each one's request-info; then admits them (start frame -1, every bit of
    // the mask set for the players admitted).
    void Connect(bool manual_start = false);
    // One round: every player's frame, then the relay; start-game requests
    // from every admitted player are answered once with the connected mask.
    void Round();
    // Rounds until every player reached the frame (or the time runs out, by
    // the real clock); true when they did.
    bool RunUntil(int frame, uint32_t timeout_ms = 20000);
    // Rounds until every player runs.
    bool RunUntilRunning(uint32_t timeout_ms = 10000);
    // Pumps the relay and idles every player for a while of real time.
    void Settle(uint32_t ms);

    TestRelay relay;
    std::vector<std::unique_ptr<RelayedPlayer>> players;
    int room_size;
    bool answer_start = true;
    bool start_sent = false;
    uint32_t start_mask = 0;
};

// The frames at which two players' states are both known and confirmed by
// both, where their states differ; and how many were compared.
struct StateComparison {
    int compared = 0;
    std::vector<int> differing;
};
StateComparison CompareConfirmedStates(RelayedPlayer& a, RelayedPlayer& b, int from_frame = 0);

}  // namespace rollback_test

/*
 * Runs whole toy games against a test relay in one thread, by polling the sessions and the relay
 * in turn. A match is connected first, then brought to running, then played in rounds and finally
 * settled so that inputs under way can arrive. Each player feeds a predictable input to its
 * session, steps its game with the inputs the session hands back and records the resulting state
 * by frame. Those records are what the comparison at the end reads, limited to frames both
 * sessions have confirmed.
 */
#include "tests/runtime/rollback/netplay/RelayedPlayer.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>

namespace rollback_test {
namespace {

using namespace Rollback;

constexpr useconds_t kIdleSleepUs = 200;

// Taken from the steady clock and not from the library's clock, so timeouts still run out when a
// test has installed a fake clock that stands still.
uint64_t RealMs() {
    return static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count());
}

}  // namespace

// Copies the state and fills the rest with zeros, so a test can choose how large the state is on
// the wire: 100 bytes with a padding of 3500 become 3600. A nonzero override sets the size
// outright and may be smaller than the state, hence the min in the copy.
bool RelayedListener::compress_game_state(unsigned char* state, unsigned size, unsigned char*& out,
                                          unsigned& out_size) {
    out_size = compressed_size_override != 0 ? compressed_size_override : size + padding;
    out = allocate_buffer(out_size);
    std::memset(out, 0, out_size);
    std::memcpy(out, state, std::min(size, out_size));
    return true;
}

bool RelayedListener::decompress_game_state(unsigned char* data, unsigned size, unsigned char*& out,
                                            unsigned& out_size) {
    decompressions++;
    // Keeps the unsigned subtraction below from wrapping to a huge size. The attempt has already
    // been counted by then.
    if (size < padding) return false;
    out_size = size - padding;
    out = allocate_buffer(out_size);
    std::memcpy(out, data, out_size);
    return true;
}

RelayedPlayer::RelayedPlayer(int num_players) : game(num_players, kRelayedInputSize) {
    // The callback captures this, so a player must stay at its address; the match holds its
    // players through unique_ptr. It steps a frame without adding local input, unlike Frame.
    listener.on_advance = [this] {
        if (!Body(true)) failed_reruns++;
    };
}

int RelayedPlayer::Start(uint16_t relay_port, bool manual_start, bool use_player_prefs) {
    const std::string address = "127.0.0.1:" + std::to_string(relay_port);
    return session.start_relay(&listener, "toy", kRelayedInputSize, kRelayedRelayValue, address.c_str(), relay_port, 7,
                               kRelayedToken, manual_start, use_player_prefs);
}

// The cast is unchecked and holds only once Start has given the session its relay backend.
Peer2PeerBackend& RelayedPlayer::backend() { return *static_cast<Peer2PeerBackend*>(session.backend()); }

// Depends on nothing but player and frame, and changes every seven frames. Player 1 at frame 14
// gives (2 + 1) * 5 = 15; larger products wrap to a byte.
uint8_t RelayedPlayer::InputOf(int player, int frame) {
    return static_cast<uint8_t>((frame / 7 + 1) * (2 * player + 3));
}

// Plays at most one new frame. False means no frame was played, which is normal before the start
// or when the session refuses input, so callers simply try again.
bool RelayedPlayer::Frame() {
    session.idle();
    if (!running() || backend().local_player() < 0) return false;
    const int player = backend().local_player();
    const uint8_t value = static_cast<uint8_t>(InputOf(player, frame()) ^ input_flip);
    uint8_t input[kRelayedInputSize] = {value, static_cast<uint8_t>(value ^ 0x5A)};
    if (session.add_local_input(player, input, kRelayedInputSize) != kResultOk) return false;
    return Body(false);
}

bool RelayedPlayer::Body(bool) {
    uint8_t values[GAMEINPUT_MAX_BYTES] = {};
    int flags = 0;
    if (session.synchronize_input(values, sizeof values, flags) != kResultOk) return false;
    game.Step(values, flags);
    // Stored after the step, under the frame the state now belongs to. A frame played again
    // overwrites its entry, so corrected inputs replace a predicted result.
    states[game.state.frame] = game.state;
    session.advance_frame();
    return true;
}

RelayedMatch::RelayedMatch(int size, int count) : room_size(size) {
    // A negative count fills the room. A smaller count leaves seats free for players who join
    // later, while the games are still built for the full size.
    if (count < 0) count = size;
    for (int i = 0; i < count; i++) players.push_back(std::make_unique<RelayedPlayer>(size));
}

// Answers nobody until every player has asked, then gives each its index as player number. The
// mask has one bit per player, 0b11 for two.
void RelayedMatch::Connect(bool manual_start) {
    for (auto& player : players) ASSERT_EQ(player->Start(relay.port(), manual_start), kResultOk);
    const uint64_t deadline = RealMs() + 5000;
    for (;;) {
        relay.Pump();
        for (auto& player : players) player->session.idle();
        int asked = 0;
        for (auto& player : players)
            for (const auto& r : relay.ReceivedOf(UdpRelayMsg::RequestInfo))
                if (r.from_port == player->port()) {
                    asked++;
                    // The relay keeps all messages received, so a player that asked several times
                    // must count once.
                    break;
                }
        if (asked == static_cast<int>(players.size())) break;
        ASSERT_LT(RealMs(), deadline) << "the players never asked the relay for the room";
        usleep(kIdleSleepUs);
    }
    uint32_t mask = 0;
    for (size_t i = 0; i < players.size(); i++) mask |= 1u << i;
    for (size_t i = 0; i < players.size(); i++)
        relay.SendResponseInfo(players[i]->port(), static_cast<uint8_t>(room_size), static_cast<uint8_t>(i), -1, mask);
    start_mask = mask;
}

void RelayedMatch::Round() {
    for (auto& player : players) player->Frame();
    relay.Pump();
    if (!answer_start || start_sent) return;
    int asking = 0;
    for (auto& player : players)
        for (const auto& r : relay.ReceivedOf(UdpRelayMsg::StartGameRequest))
            if (r.from_port == player->port()) {
                asking++;
                break;
            }
    // The start goes out once, to all players together, after the last of them has asked.
    if (asking < static_cast<int>(players.size())) return;
    for (auto& player : players) relay.SendStartGame(player->port(), start_mask, 0);
    start_sent = true;
}

bool RelayedMatch::RunUntil(int frame, uint32_t timeout_ms) {
    const uint64_t deadline = RealMs() + timeout_ms;
    for (;;) {
        bool done = true;
        // Players may be at different frames, so the slowest one decides.
        for (auto& player : players) done = done && player->frame() >= frame;
        if (done) return true;
        if (RealMs() > deadline) return false;
        Round();
        usleep(kIdleSleepUs);
    }
}

bool RelayedMatch::RunUntilRunning(uint32_t timeout_ms) {
    const uint64_t deadline = RealMs() + timeout_ms;
    for (;;) {
        bool done = true;
        for (auto& player : players) done = done && player->running();
        if (done) return true;
        if (RealMs() > deadline) return false;
        // Only idles the sessions, so no frame is played before all players are running.
        for (auto& player : players) player->session.idle();
        relay.Pump();
        if (answer_start && !start_sent) {
            int asking = 0;
            for (auto& player : players)
                for (const auto& r : relay.ReceivedOf(UdpRelayMsg::StartGameRequest))
                    if (r.from_port == player->port()) {
                        asking++;
                        break;
                    }
            if (asking == static_cast<int>(players.size())) {
                for (auto& player : players) relay.SendStartGame(player->port(), start_mask, 0);
                start_sent = true;
            }
        }
        usleep(kIdleSleepUs);
    }
}

// Adds no new local input; it just gives delayed messages time to arrive, so the confirmed frames
// can catch up.
void RelayedMatch::Settle(uint32_t ms) {
    const uint64_t until = RealMs() + ms;
    while (RealMs() < until) {
        relay.Pump();
        for (auto& player : players) player->session.idle();
        usleep(kIdleSleepUs);
    }
}

// With confirmed frames 290 and 285 the last frame compared is 286. Frames missing on either side
// are skipped, so an empty list of differences means little unless the caller also checks how many
// were compared.
StateComparison CompareConfirmedStates(RelayedPlayer& a, RelayedPlayer& b, int from_frame) {
    StateComparison result;
    // The state of frame F+1 follows from the inputs of frame F.
    const int last = std::min(a.session.get_last_confirmed_frame(), b.session.get_last_confirmed_frame()) + 1;
    for (int frame = from_frame; frame <= last; frame++) {
        const auto in_a = a.states.find(frame);
        const auto in_b = b.states.find(frame);
        if (in_a == a.states.end() || in_b == b.states.end()) continue;
        result.compared++;
        if (!(in_a->second == in_b->second)) result.differing.push_back(frame);
    }
    return result;
}

}  // namespace rollback_test

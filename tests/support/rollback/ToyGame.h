// A toy deterministic game for the netplay library's tests, and a session
// listener over it: the game's whole state is a few integers that every input
// byte changes, so two runs agree exactly when they saw the same inputs in the
// same frames. The listener counts what the library asks of it and keeps every
// event it receives.
#pragma once

#include <cstdint>
#include <functional>
#include <set>
#include <vector>

#include "runtime/rollback/netplay/ConnectStatus.h"
#include "runtime/rollback/netplay/SessionListener.h"

namespace rollback_test {

struct ToyState {
    int32_t frame = 0;
    int32_t positions[Rollback::kMaxPlayers] = {};
    uint32_t trail = 1;  // a running hash of every input byte seen, in order
    int32_t disconnected_frames = 0;

    bool operator==(const ToyState&) const = default;
};

class ToyGame {
public:
    ToyGame(int num_players, int input_size) : num_players_(num_players), input_size_(input_size) {}

    // One frame with every player's input (input_size bytes each).
    void Step(const uint8_t* inputs, int disconnect_flags = 0);

    ToyState state;
    // A counter the game reads but the saved state leaves out: a game that is
    // not deterministic under rollback when it is switched on.
    bool use_unsaved_counter = false;
    int32_t unsaved_counter = 0;

    int num_players() const { return num_players_; }
    int input_size() const { return input_size_; }

private:
    int num_players_;
    int input_size_;
};

class ToyListener : public Rollback::SessionListener {
public:
    explicit ToyListener(ToyGame& game) : game_(game) {}
    ~ToyListener() override;

    bool save_game_state(unsigned char*& state, int& state_size, unsigned char*& aux, int& aux_size) override;
    bool compress_game_state(unsigned char* state, unsigned size, unsigned char*& out, unsigned& out_size) override;
    bool load_game_state(unsigned char* state, int state_size, unsigned char* aux, int aux_size) override;
    bool decompress_game_state(unsigned char* data, unsigned size, unsigned char*& out, unsigned& out_size) override;
    bool log_game_state(const char* filename, unsigned char* state, int size) override;
    bool log_game_state_diff(unsigned char* a, int a_size, unsigned char* b, int b_size) override;
    unsigned char* allocate_buffer(unsigned size) override;
    void free_buffer(unsigned char* buffer) override;
    bool advance_frame() override;
    bool on_event(const Rollback::Event& event) override;
    bool is_ready_to_start() override { return ready_to_start; }

    // What advance_frame runs (the test's frame: synchronise, step, advance).
    std::function<void()> on_advance;
    bool ready_to_start = true;

    int saves = 0;
    int loads = 0;
    int advances = 0;
    std::vector<int> advanced_frames;  // the game's frame as each advance_frame began
    std::vector<int> logged_states;    // sizes handed to log_game_state
    int diffs_logged = 0;
    std::vector<Rollback::Event> events;
    size_t live_buffers() const { return buffers_.size(); }

    // The events of one code, in order.
    std::vector<Rollback::Event> EventsOf(Rollback::EventCode code) const;

private:
    ToyGame& game_;
    std::set<unsigned char*> buffers_;
};

}  // namespace rollback_test

/*
 * Steps a small integer game and hands it to the rollback library through save, load and advance
 * callbacks. Saving copies the whole ToyState into a fresh buffer and loading copies it back, so
 * anything kept outside that struct survives a rollback unchanged. The listener's buffers all come
 * from allocate_buffer and are tracked in buffers_ until free_buffer takes them. advance_frame
 * does not step the game itself: it runs on_advance, where the test does so.
 */
#include "tests/support/rollback/ToyGame.h"

#include <gtest/gtest.h>

#include <cstring>

namespace rollback_test {

void ToyGame::Step(const uint8_t* inputs, int disconnect_flags) {
    for (int i = 0; i < num_players_; i++) {
        for (int b = 0; b < input_size_; b++) {
            // Inputs lie player after player: with two bytes each, player 1 starts at byte 2.
            const uint8_t value = inputs[i * input_size_ + b];
            // Read as signed, so 1 moves the player forward by one and 0xFF moves it back by one.
            state.positions[i] += static_cast<int8_t>(value);
            // The multiplication makes order count. From a trail of 1, a byte 5 from player 0
            // gives 36, and a byte 5 from player 1 then gives 1122. Unsigned arithmetic wraps on
            // overflow.
            state.trail = state.trail * 31u + value + static_cast<uint32_t>(i);
        }
        // Bit i stands for player i, whose input bytes have still been applied above.
        if (disconnect_flags & (1 << i)) state.disconnected_frames++;
    }
    if (use_unsaved_counter) {
        unsaved_counter++;
        // A load does not restore the counter, so a frame run again adds a larger number than it
        // did the first time and the trails part.
        state.trail += static_cast<uint32_t>(unsaved_counter);
    }
    state.frame++;
}

ToyListener::~ToyListener() {
    // Releases what the library has not given back; live_buffers() tells a test how many those are
    // before this runs.
    for (unsigned char* buffer : buffers_) delete[] buffer;
}

unsigned char* ToyListener::allocate_buffer(unsigned size) {
    auto* buffer = new unsigned char[size == 0 ? 1 : size];
    buffers_.insert(buffer);
    return buffer;
}

void ToyListener::free_buffer(unsigned char* buffer) {
    if (!buffer) return;
    // erase returns 1 only for a buffer still tracked here, so a second free of the same one fails
    // the test.
    EXPECT_EQ(buffers_.erase(buffer), 1u) << "a buffer freed twice or not this listener's";
    delete[] buffer;
}

bool ToyListener::save_game_state(unsigned char*& state, int& state_size, unsigned char*& aux, int& aux_size) {
    saves++;
    // The buffer passes to the caller, which gives it back through free_buffer.
    state = allocate_buffer(sizeof(ToyState));
    std::memcpy(state, &game_.state, sizeof(ToyState));
    state_size = static_cast<int>(sizeof(ToyState));
    aux = nullptr;
    aux_size = 0;
    return true;
}

bool ToyListener::compress_game_state(unsigned char* state, unsigned size, unsigned char*& out, unsigned& out_size) {
    // No real compression: the output is an equal copy in its own buffer, which is why
    // decompressing can use the same code.
    out = allocate_buffer(size);
    std::memcpy(out, state, size);
    out_size = size;
    return true;
}

bool ToyListener::load_game_state(unsigned char* state, int state_size, unsigned char*, int) {
    loads++;
    EXPECT_EQ(state_size, static_cast<int>(sizeof(ToyState)));
    // The expectation above does not stop the function, so the size is tested again to keep a
    // wrong one from being copied over the game.
    if (state_size == static_cast<int>(sizeof(ToyState))) std::memcpy(&game_.state, state, sizeof(ToyState));
    return true;
}

bool ToyListener::decompress_game_state(unsigned char* data, unsigned size, unsigned char*& out, unsigned& out_size) {
    return compress_game_state(data, size, out, out_size);
}

bool ToyListener::log_game_state(const char*, unsigned char*, int size) {
    logged_states.push_back(size);
    return true;
}

bool ToyListener::log_game_state_diff(unsigned char*, int, unsigned char*, int) {
    diffs_logged++;
    return true;
}

bool ToyListener::advance_frame() {
    advances++;
    // Taken before on_advance steps the game, so frames run again after a rollback appear twice,
    // as in 3, 4, 3, 4.
    advanced_frames.push_back(game_.state.frame);
    // Calling an empty std::function would throw, so a listener without one only counts.
    if (on_advance) on_advance();
    return true;
}

bool ToyListener::on_event(const Rollback::Event& event) {
    events.push_back(event);
    return true;
}

std::vector<Rollback::Event> ToyListener::EventsOf(Rollback::EventCode code) const {
    std::vector<Rollback::Event> found;
    for (const Rollback::Event& event : events)
        if (event.code == code) found.push_back(event);
    return found;
}

}  // namespace rollback_test

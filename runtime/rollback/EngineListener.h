// The engine's answer to the netplay library: saving, loading, compressing
// and dumping game states, handing out the buffers that hold them,
// re-simulating a frame, passing every session event on to scripts, and
// saying whether the game may start. There is one listener object for the
// whole program; it acts only on the record of the running game.
//
// Invariants: a state is u64 frame, s32 room, the managed-instance block,
// the input state and the 72-byte random state, and the aux buffer beside
// it is the instance id list; buffers handed out come from allocate_buffer
// (or save and compress) and go back through free_buffer. A state from a
// peer never inflates past kMaxDecompressedState.
#pragma once

#include <cstdint>

#include "runtime/rollback/netplay/SessionListener.h"

class CInstance;

namespace Rollback {

// The largest state a compressed state may inflate to: states come from
// peers, and the engine's own are far smaller.
constexpr int64_t kMaxDecompressedState = int64_t(64) << 20;

class KTSessionListener : public SessionListener {
public:
    bool save_game_state(unsigned char*& state, int& state_size, unsigned char*& aux, int& aux_size) override;
    bool compress_game_state(unsigned char* state, unsigned size, unsigned char*& out, unsigned& out_size) override;
    bool load_game_state(unsigned char* state, int state_size, unsigned char* aux, int aux_size) override;
    bool decompress_game_state(unsigned char* data, unsigned size, unsigned char*& out, unsigned& out_size) override;
    bool log_game_state(const char* filename, unsigned char* state, int size) override;
    bool log_game_state_diff(unsigned char* a, int a_size, unsigned char* b, int b_size) override;
    unsigned char* allocate_buffer(unsigned size) override;
    void free_buffer(unsigned char* buffer) override;
    bool advance_frame() override;
    bool on_event(const Event& event) override;
    bool is_ready_to_start() override;
};

SessionListener* multiplayerGetSessionListener();
void log_game_state_summary(unsigned char* state, int size);
void log_instance_info(CInstance* instance);

}  // namespace Rollback

// What the netplay library asks of the game: it never touches the game itself.
// The engine implements it; tests implement it over toy games. Buffers named
// here come from allocate_buffer or the listener itself and go back through
// free_buffer.
#pragma once

#include "runtime/rollback/netplay/SessionTypes.h"

namespace Rollback {

class SessionListener {
public:
    // The current game state in a new buffer, and optionally a second one of
    // auxiliary data (null and 0 when there is none).
    virtual bool save_game_state(unsigned char*& state, int& state_size, unsigned char*& aux, int& aux_size) = 0;
    // A compressed copy in a new buffer (sent to a late joiner).
    virtual bool compress_game_state(unsigned char* state, unsigned size, unsigned char*& out, unsigned& out_size) = 0;
    // Replaces the game state by a saved one.
    virtual bool load_game_state(unsigned char* state, int state_size, unsigned char* aux, int aux_size) = 0;
    virtual bool decompress_game_state(unsigned char* data, unsigned size, unsigned char*& out, unsigned& out_size) = 0;
    // A readable dump of a state, labelled by filename.
    virtual bool log_game_state(const char* filename, unsigned char* state, int size) = 0;
    virtual bool log_game_state_diff(unsigned char* a, int a_size, unsigned char* b, int b_size) = 0;
    virtual unsigned char* allocate_buffer(unsigned size) = 0;
    // Releases a buffer of this listener; null is ignored.
    virtual void free_buffer(unsigned char* buffer) = 0;
    // Runs one frame without drawing: the game synchronises its input, steps
    // and advances the session.
    virtual bool advance_frame() = 0;
    virtual bool on_event(const Event& event) = 0;
    virtual bool is_ready_to_start() = 0;
    virtual ~SessionListener() = default;
};

}  // namespace Rollback

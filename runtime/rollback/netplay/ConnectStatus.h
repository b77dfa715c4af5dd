// One player's connection status as a session keeps it and as it travels in
// input messages: a status word (bit 0 disconnected, bits 1-31 the player's
// generation) and the last frame of that player known; -1 when none.
#pragma once

#include <cstdint>

namespace Rollback {

// Players in a session, and connection statuses carried per message.
constexpr int kMaxPlayers = 4;

struct ConnectStatus {
    static constexpr uint32_t kDisconnectedBit = 1;

    uint32_t status = 0;
    int32_t last_frame = -1;

    bool disconnected() const { return (status & kDisconnectedBit) != 0; }
    // Bits 1-31, read back with an arithmetic shift.
    int32_t generation() const { return static_cast<int32_t>(status) >> 1; }
    void set_disconnected(bool value) { status = value ? (status | kDisconnectedBit) : (status & ~kDisconnectedBit); }
    void set_generation(int32_t generation) {
        status = (static_cast<uint32_t>(generation) << 1) | (status & kDisconnectedBit);
    }
};

}  // namespace Rollback

/*
 * Collects the single player's input for the current frame and hands it back: AddLocalInput merges
 * bytes into _input, SyncInput copies them out, and IncrementFrame clears them, so within a frame
 * the calls must come in that order.
 */
#include "runtime/rollback/netplay/backends/SinglePlayerBackend.h"

#include <cstring>

namespace Rollback {

SinglePlayerBackend::SinglePlayerBackend(SessionListener* listener, bool manual_start, bool use_player_prefs)
    : LocalBackend(listener, manual_start, use_player_prefs) {}

int SinglePlayerBackend::AddPlayer(Player& player, int& handle) {
    if (player.player_num != 1) return kResultPlayerOutOfRange;
    handle = 0;
    return kResultOk;
}

int SinglePlayerBackend::AddLocalInput(int, void* values, int size) {
    if (!_running) return kResultNotSynchronized;
    if (size < 0 || size > static_cast<int>(sizeof _input)) return kResultInvalidRequest;
    const auto* bytes = static_cast<const uint8_t*>(values);
    // Bits are ORed in, so several calls in one frame add up: 0x01 and then 0x04 leave 0x05.
    for (int i = 0; i < size; i++) _input[i] = static_cast<uint8_t>(_input[i] | bytes[i]);
    return kResultOk;
}

int SinglePlayerBackend::SyncInput(void* values, int size, int& disconnect_flags) {
    auto* out = static_cast<uint8_t*>(values);
    const int copied = size < static_cast<int>(sizeof _input) ? size : static_cast<int>(sizeof _input);
    if (copied > 0) std::memcpy(out, _input, static_cast<size_t>(copied));
    // A caller's buffer larger than the stored input is filled up with zeros.
    if (size > copied) std::memset(out + copied, 0, static_cast<size_t>(size - copied));
    disconnect_flags = 0;
    return kResultOk;
}

int SinglePlayerBackend::IncrementFrame() {
    _frame++;
    std::memset(_input, 0, sizeof _input);
    return kResultOk;
}

int SinglePlayerBackend::SyncOnFrame(bool) { return kResultOk; }

}  // namespace Rollback

/*
 * Serves the game's session calls without a network. StartGame and accepted preferences leave
 * flags behind that decide when DoPoll raises the running event, while chat and preferences reach
 * the listener inside the call itself.
 */
#include "runtime/rollback/netplay/backends/LocalBackend.h"

#include <cstring>

namespace Rollback {

LocalBackend::LocalBackend(SessionListener* listener, bool manual_start, bool use_player_prefs)
    : _listener(listener), _manual_start(manual_start), _use_player_prefs(use_player_prefs) {}

int LocalBackend::DoPoll() {
    if (!_running && ((!_manual_start && !_use_player_prefs) || _start_requested)) {
        // The listener runs before _running is set, so running() is still false inside this
        // callback.
        _listener->on_event(Event(kEventRunning));
        _running = true;
    }
    return kResultOk;
}

int LocalBackend::StartGame() {
    // With player preferences in use, SetPlayerPrefs has to succeed before StartGame is accepted.
    if (_use_player_prefs && !_prefs_set) return kResultInvalidRequest;
    _start_requested = true;
    return kResultOk;
}

int LocalBackend::SendChatMsg(const char* text, int to) {
    Event event(kEventChatMessage);
    event.u.chat.from = 0;
    event.u.chat.to = to;
    // strncpy writes no terminator when the text fills the limit, so the last byte is set by hand
    // below.
    if (text) std::strncpy(event.u.chat.message, text, kChatMessageBytes - 1);
    event.u.chat.message[kChatMessageBytes - 1] = '\0';
    _listener->on_event(event);
    return kResultOk;
}

int LocalBackend::SetPlayerPrefs(char* data, unsigned size) { return RaisePlayerPrefs(data, size, 0); }

int LocalBackend::RaisePlayerPrefs(const char* data, unsigned size, unsigned player) {
    if (!_use_player_prefs || _running) return kResultInvalidRequest;
    if (size > static_cast<unsigned>(kPlayerPrefsMaxBytes)) return kResultPrefsTooLarge;
    Event event(kEventPlayerPrefs);
    event.u.player_prefs.player = static_cast<int32_t>(player);
    event.u.player_prefs.size = size;
    if (data && size) std::memcpy(event.u.player_prefs.data, data, size);
    _listener->on_event(event);
    _prefs_set = true;
    return kResultOk;
}

}  // namespace Rollback

// Watching a game from a host: one connection to a player whose session took
// this one as a spectator; the confirmed inputs of all players arrive frame by
// frame into a ring of 64 and are handed to the game in order.
#pragma once

#include <cstdint>
#include <string>

#include "runtime/rollback/netplay/Backend.h"
#include "runtime/rollback/netplay/GameInput.h"
#include "runtime/rollback/netplay/SessionListener.h"
#include "runtime/rollback/netplay/network/Poll.h"
#include "runtime/rollback/netplay/network/Udp.h"
#include "runtime/rollback/netplay/network/UdpProtocol.h"

namespace Rollback {

constexpr int SPECTATOR_FRAME_BUFFER_SIZE = 64;

class SpectatorBackend : public Backend, public Udp::Callbacks {
public:
    SpectatorBackend(SessionListener* listener, const char* game_name, uint16_t local_port, int num_players,
                     int input_size, const char* host_address, uint16_t host_port);

    // kResultOk once the socket is open and the host address resolved; else
    // kResultNetworkError and the backend is not to be used.
    int Start();

    int DoPoll() override;
    int AddPlayer(Player& player, int& handle) override;
    int AddLocalInput(int player, void* values, int size) override;
    int SyncInput(void* values, int size, int& disconnect_flags) override;
    int IncrementFrame() override;
    int DisconnectPlayer(int player) override;
    int GetNetworkStats(NetworkStats& stats, int player) override;

    void OnMsg(const sockaddr_in& from, const uint8_t* data, int len) override;

    uint16_t local_port() const { return _udp.port(); }

private:
    void PollUdpProtocolEvents();
    void OnUdpProtocolEvent(const UdpProtocol::Event& event);

    SessionListener* _listener;
    Poll _poll;
    Udp _udp;
    UdpProtocol _host;
    bool _synchronizing = true;
    int _input_size;
    int _num_players;
    int _next_input_to_send = 0;
    GameInput _inputs[SPECTATOR_FRAME_BUFFER_SIZE];
    uint16_t _local_port;
    std::string _host_address;
    uint16_t _host_port;
};

}  // namespace Rollback

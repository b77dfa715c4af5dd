// A small relay server for the tests of the relay protocol and the backends
// that play through it: one UDP socket on 127.0.0.1. It answers pings with
// pongs, acknowledges reliable messages, keeps every relay message it
// receives, sends the messages a test asks for (response-info, start-game,
// connection-rejected, state requests, or any record or raw bytes), and
// forwards peer datagrams between the clients it admitted as players,
// rewriting byte 0 to the sender's player index as a relay does. Forwarding
// can drop, repeat, reorder or delay datagrams.
//
// With auto_room set it also plays a whole room by itself, for games whose
// players are separate programs: the first request-info that names a room
// size (above 0) sizes the room, and every request, before or after it, is
// admitted in order of arrival as the next player while there is room (later
// ones are refused as a full game); once every player asked to start, each
// gets start-game with the whole room; chat is passed on to its destination
// (every player, the sender too, for 0xFFFFFFFF) under the sender's number.
// A reliable message a client sent again is handled once.
#pragma once

#include <netinet/in.h>

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "runtime/rollback/netplay/network/UdpRelayMsg.h"

namespace rollback_test {

class TestRelay {
public:
    struct Received {
        uint16_t from_port;
        uint32_t time;
        Rollback::UdpRelayMsg msg;
    };

    // DropSome drops about one datagram in three, in an irregular pattern.
    enum class Fault { None, DropSome, Repeat, SwapPairs };

    TestRelay();
    ~TestRelay();
    TestRelay(const TestRelay&) = delete;
    TestRelay& operator=(const TestRelay&) = delete;

    uint16_t port() const { return port_; }
    // Takes and handles every datagram waiting.
    void Pump();

    // Sends a relay message to a client (by its port); reliable types get the
    // next message id of this relay unless one is given.
    uint32_t Send(uint16_t client, Rollback::UdpRelayMsg msg, bool keep_id = false);
    void SendRaw(uint16_t client, const void* data, int len);
    // Admits a client as player `you` of a room (the client is then a target
    // of forwarding).
    uint32_t SendResponseInfo(uint16_t client, uint8_t room_size, uint8_t you, int32_t frame, uint32_t peers);
    uint32_t SendConnectionRejected(uint16_t client, uint8_t reason, const std::string& text);
    uint32_t SendStartGame(uint16_t client, uint32_t peers, uint32_t ordering);
    uint32_t SendStateRequested(uint16_t client, int32_t frame);
    void SendMsgAck(uint16_t client, uint32_t id);
    void AddPlayer(uint16_t client, int player) { players_[player] = client; }

    // The messages received of a type (all types for 0), in order.
    std::vector<Received> ReceivedOf(uint8_t type) const;
    int CountReceived(uint8_t type) const { return static_cast<int>(ReceivedOf(type).size()); }

    // The players a room of this size holds, as a bit set.
    static uint32_t RoomMask(int room_size) { return (1u << room_size) - 1u; }
    // The checksum reports of a player of the automatic room, by frame (the
    // last report of a frame wins).
    std::map<uint32_t, uint32_t> ChecksumsOf(int player) const;

    bool auto_room = false;
    bool answer_pings = true;
    bool acknowledge = true;
    Fault fault = Fault::None;
    // Forwarded datagrams are held this long (by the library's clock) before
    // they go on: the latency of a distant relay.
    uint32_t forward_delay_ms = 0;
    std::vector<Received> received;
    int forwarded = 0;
    int peer_datagrams = 0;

private:
    void HandleRelayMsg(uint16_t from, const uint8_t* data, int len);
    void Forward(uint16_t from, uint8_t* data, int len);
    void SendTo(uint16_t port, const void* data, int len);
    void Deliver(uint16_t to, const uint8_t* data, int len);
    void ReleaseDelayed();
    void PlayRoom(uint16_t from, const Rollback::UdpRelayMsg& msg);
    void AdmitWaiting();
    int PlayerOf(uint16_t port) const;

    struct Delayed {
        uint32_t due;
        uint16_t to;
        std::vector<uint8_t> data;
    };

    int fd_ = -1;
    uint16_t port_ = 0;
    uint32_t next_id_ = 0;
    std::map<int, uint16_t> players_;  // player index -> client port
    std::vector<uint8_t> held_;        // a datagram held back by SwapPairs
    uint16_t held_to_ = 0;
    std::vector<Delayed> delayed_;  // in order of arrival
    // The automatic room.
    int room_size_ = 0;                  // 0 until a request sized it
    std::vector<uint16_t> waiting_;      // asked for a place, in order
    std::set<uint16_t> asked_to_start_;  // players' ports
    bool game_started_ = false;
    std::set<std::pair<uint16_t, uint32_t>> seen_;  // (client, message id) handled
    std::map<uint16_t, uint32_t> chat_ordering_;    // next chat number, per client
};

}  // namespace rollback_test

/*
 * Runs a relay inside the test's own thread: nothing is read, answered or forwarded until a test
 * calls Pump. Pump first sends the delayed datagrams that are due, then empties the socket,
 * sorting what it reads by the relay magic. Relay messages are recorded, answered and, in an
 * automatic room, acted on, while the rest goes through Forward to another client. Both paths
 * share the players_ map, which SendResponseInfo fills, so a client must be admitted before its
 * peer datagrams pass. Whatever goes out leaves through SendTo.
 */
#include "tests/runtime/rollback/relay/TestRelay.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "runtime/rollback/netplay/RollbackPlatform.h"
#include "runtime/rollback/netplay/network/Buffer.h"

namespace rollback_test {
namespace {

using Rollback::UdpRelayMsg;

constexpr int kDatagramBytes = 1200;
// Byte 0 of a peer datagram names the sender to its receiver; byte 4 the receiver.
constexpr int kPeerSenderByte = 0;
constexpr int kPeerReceiverByte = 4;
// Shorter peer datagrams are counted but not forwarded, which also keeps the read of byte 4 within
// the data received.
constexpr int kPeerHeaderBytes = 12;
// The reason of a connection-rejected that clients take as a full game.
constexpr uint8_t kRejectGameFull = 0;
// Chat to this destination goes to every player.
constexpr uint32_t kChatToEveryone = 0xFFFFFFFF;
// A client that asks for 8 places gets a room of 4.
constexpr int kMaxRoomSize = 4;

// Reliable messages take a number from this relay when sent, and are acknowledged and checked for
// repeats when received.
bool Reliable(uint8_t type) {
    return type != UdpRelayMsg::Ping && type != UdpRelayMsg::Pong && type != UdpRelayMsg::MsgAck;
}

}  // namespace

TestRelay::TestRelay() {
    fd_ = socket(AF_INET, SOCK_DGRAM, 0);
    EXPECT_GE(fd_, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system pick a free port, and getsockname reads it back, so several relays
    // can run at the same time.
    address.sin_port = 0;
    EXPECT_EQ(bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    socklen_t length = sizeof address;
    getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    // Pump relies on this: its loop ends when recvfrom fails on an empty socket instead of
    // waiting.
    fcntl(fd_, F_SETFL, fcntl(fd_, F_GETFL, 0) | O_NONBLOCK);
}

TestRelay::~TestRelay() {
    if (fd_ >= 0) close(fd_);
}

void TestRelay::SendTo(uint16_t port, const void* data, int len) {
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    to.sin_port = htons(port);
    EXPECT_EQ(sendto(fd_, data, static_cast<size_t>(len), 0, reinterpret_cast<sockaddr*>(&to), sizeof to), len);
}

void TestRelay::SendRaw(uint16_t client, const void* data, int len) { SendTo(client, data, len); }

uint32_t TestRelay::Send(uint16_t client, UdpRelayMsg msg, bool keep_id) {
    // The first reliable message gets id 0. Other types keep the id they carry and use up no
    // number, so acks and pongs leave no gaps in the sequence.
    if (!keep_id && Reliable(msg.type)) msg.message_id = next_id_++;
    uint8_t wire[kDatagramBytes];
    Rollback::Buffer buffer(wire, sizeof wire);
    msg.Write(buffer);
    SendTo(client, wire, static_cast<int>(buffer.position()));
    return msg.message_id;
}

uint32_t TestRelay::SendResponseInfo(uint16_t client, uint8_t room_size, uint8_t you, int32_t frame, uint32_t peers) {
    UdpRelayMsg msg(UdpRelayMsg::ResponseInfo);
    msg.u.response_info.room_size = room_size;
    msg.u.response_info.you = you;
    msg.u.response_info.frame = frame;
    msg.u.response_info.peers = peers;
    AddPlayer(client, you);
    return Send(client, msg);
}

uint32_t TestRelay::SendConnectionRejected(uint16_t client, uint8_t reason, const std::string& text) {
    UdpRelayMsg msg(UdpRelayMsg::ConnectionRejected);
    msg.u.connection_rejected.reason = reason;
    // A text longer than the field is cut to the field's size.
    std::memcpy(msg.u.connection_rejected.text, text.data(),
                std::min(text.size(), sizeof msg.u.connection_rejected.text));
    return Send(client, msg);
}

uint32_t TestRelay::SendStartGame(uint16_t client, uint32_t peers, uint32_t ordering) {
    UdpRelayMsg msg(UdpRelayMsg::StartGame);
    msg.u.start_game.peers = peers;
    msg.u.start_game.ordering = ordering;
    return Send(client, msg);
}

uint32_t TestRelay::SendStateRequested(uint16_t client, int32_t frame) {
    UdpRelayMsg msg(UdpRelayMsg::StateRequested);
    msg.u.state_requested.frame = frame;
    return Send(client, msg);
}

void TestRelay::SendMsgAck(uint16_t client, uint32_t id) {
    UdpRelayMsg msg(UdpRelayMsg::MsgAck);
    msg.u.msg_ack.message_id = id;
    Send(client, msg);
}

void TestRelay::Deliver(uint16_t to, const uint8_t* data, int len) {
    if (forward_delay_ms == 0) {
        SendTo(to, data, len);
        return;
    }
    // The bytes are copied because the caller's buffer is overwritten by the next datagram Pump
    // reads.
    delayed_.push_back({Rollback::RollbackPlatform::GetCurrentTimeMS() + forward_delay_ms, to,
                        std::vector<uint8_t>(data, data + len)});
}

void TestRelay::ReleaseDelayed() {
    const uint32_t now = Rollback::RollbackPlatform::GetCurrentTimeMS();
    size_t sent = 0;
    // The signed difference keeps working when the millisecond clock wraps: due 0xFFFFFFF6 and now
    // 10 give 20, so it is sent, while due 130 and now 100 give -30, so it waits. The loop stops
    // at the first entry not yet due, which keeps the order of arrival even if the delay was
    // shortened in between.
    while (sent < delayed_.size() && static_cast<int32_t>(now - delayed_[sent].due) >= 0) {
        SendTo(delayed_[sent].to, delayed_[sent].data.data(), static_cast<int>(delayed_[sent].data.size()));
        sent++;
    }
    delayed_.erase(delayed_.begin(), delayed_.begin() + static_cast<std::ptrdiff_t>(sent));
}

void TestRelay::Pump() {
    ReleaseDelayed();
    uint8_t data[kDatagramBytes];
    for (;;) {
        sockaddr_in from{};
        socklen_t length = sizeof from;
        const ssize_t got = recvfrom(fd_, data, sizeof data, 0, reinterpret_cast<sockaddr*>(&from), &length);
        if (got < 0) break;
        const uint16_t from_port = ntohs(from.sin_port);
        if (UdpRelayMsg::HasMagic(data, static_cast<int>(got)))
            HandleRelayMsg(from_port, data, static_cast<int>(got));
        else
            Forward(from_port, data, static_cast<int>(got));
    }
}

void TestRelay::HandleRelayMsg(uint16_t from, const uint8_t* data, int len) {
    UdpRelayMsg msg;
    Rollback::Buffer buffer(const_cast<uint8_t*>(data), static_cast<uint32_t>(len));
    msg.Read(buffer);
    // Recorded before any check for repeats, so a message sent twice counts twice in ReceivedOf
    // and CountReceived.
    received.push_back({from, Rollback::RollbackPlatform::GetCurrentTimeMS(), msg});
    if (msg.type == UdpRelayMsg::Ping && answer_pings) {
        UdpRelayMsg pong(UdpRelayMsg::Pong);
        pong.u.ping.time = msg.u.ping.time;
        Send(from, pong);
    } else if (Reliable(msg.type) && acknowledge) {
        // Repeats are acknowledged too, since a client may be sending again because the first ack
        // was lost.
        SendMsgAck(from, msg.message_id);
    }
    // The port is part of the key because two clients may use the same message id. The insert
    // comes last in the condition, so nothing is marked as handled while auto_room is off.
    if (auto_room && Reliable(msg.type) && seen_.insert({from, msg.message_id}).second) PlayRoom(from, msg);
}

int TestRelay::PlayerOf(uint16_t port) const {
    for (const auto& [player, client] : players_)
        if (client == port) return player;
    return -1;
}

void TestRelay::AdmitWaiting() {
    if (room_size_ == 0) return;
    for (const uint16_t client : waiting_) {
        // Read anew for each client, as SendResponseInfo adds to players_. With a room of 2 and
        // three waiting, next is 0, 1 and then 2, so the third is refused.
        const int next = static_cast<int>(players_.size());
        if (next < room_size_)
            SendResponseInfo(client, static_cast<uint8_t>(room_size_), static_cast<uint8_t>(next), -1,
                             RoomMask(room_size_));
        else
            SendConnectionRejected(client, kRejectGameFull, "The room is full.");
    }
    waiting_.clear();
}

void TestRelay::PlayRoom(uint16_t from, const UdpRelayMsg& msg) {
    switch (msg.type) {
        case UdpRelayMsg::RequestInfo: {
            if (PlayerOf(from) >= 0) return;
            if (std::find(waiting_.begin(), waiting_.end(), from) == waiting_.end()) waiting_.push_back(from);
            const int64_t asked = msg.u.request_info.relay_request_value;
            // Only the first positive request sets the size. Until then clients stay in waiting_,
            // and AdmitWaiting does nothing.
            if (room_size_ == 0 && asked > 0) room_size_ = static_cast<int>(std::min<int64_t>(asked, kMaxRoomSize));
            AdmitWaiting();
            return;
        }
        case UdpRelayMsg::StartGameRequest: {
            if (PlayerOf(from) < 0 || game_started_) return;
            // A set of ports, so a player who asks twice counts once. As only players get here,
            // reaching room_size_ also means that the room is full.
            asked_to_start_.insert(from);
            if (static_cast<int>(asked_to_start_.size()) < room_size_) return;
            game_started_ = true;
            // Start-game shares its numbering with player preferences, which
            // this room never passes on: the first of that sequence.
            for (const auto& [player, client] : players_) SendStartGame(client, RoomMask(room_size_), 0);
            return;
        }
        case UdpRelayMsg::ChatMsg: {
            const int sender = PlayerOf(from);
            if (sender < 0) return;
            UdpRelayMsg chat(UdpRelayMsg::ChatMsg);
            chat.u.chat = msg.u.chat;
            // The sender's number comes from its port, whatever source the client wrote into the
            // record.
            chat.u.chat.source = static_cast<uint32_t>(sender);
            for (const auto& [player, client] : players_) {
                if (msg.u.chat.destination != kChatToEveryone &&
                    msg.u.chat.destination != static_cast<uint32_t>(player))
                    continue;
                // Numbered per receiver, so a private message leaves no gap for the others. After
                // chat to everyone, to player 1 and to everyone again, player 0 has seen 0, 1 and
                // player 1 has seen 0, 1, 2.
                chat.u.chat.ordering = chat_ordering_[client]++;
                Send(client, chat);
            }
            return;
        }
        default:
            return;
    }
}

std::map<uint32_t, uint32_t> TestRelay::ChecksumsOf(int player) const {
    std::map<uint32_t, uint32_t> found;
    const auto client = players_.find(player);
    if (client == players_.end()) return found;
    for (const Received& r : received)
        if (r.from_port == client->second && r.msg.type == UdpRelayMsg::ChecksumReport)
            found[r.msg.u.checksum_report.frame] = r.msg.u.checksum_report.checksum;
    return found;
}

void TestRelay::Forward(uint16_t from, uint8_t* data, int len) {
    // Counted before any check, so datagrams that go no further are included. DropSome uses this
    // count as its input.
    peer_datagrams++;
    if (len < kPeerHeaderBytes) return;
    int sender = -1;
    for (const auto& [player, port] : players_)
        if (port == from) sender = player;
    const auto target = players_.find(data[kPeerReceiverByte]);
    if (sender < 0 || target == players_.end()) return;
    data[kPeerSenderByte] = static_cast<uint8_t>(sender);
    // The choice depends only on the count, so a run with the same traffic order drops the same
    // datagrams. The product wraps at 32 bits and its upper half is taken modulo 3: count 1 gives
    // 40503, remainder 0, dropped; count 2 gives 15470, remainder 2, passed on.
    if (fault == Fault::DropSome && (static_cast<uint32_t>(peer_datagrams) * 2654435761u >> 16) % 3 == 0) return;
    // The first of a pair is kept and the second overtakes it, so 1, 2, 3, 4 go out as 2, 1, 4, 3.
    // The two may have different receivers, hence held_to_. A last one without a partner stays
    // held.
    if (fault == Fault::SwapPairs && held_.empty()) {
        held_.assign(data, data + len);
        held_to_ = target->second;
        return;
    }
    Deliver(target->second, data, len);
    forwarded++;
    if (fault == Fault::Repeat) {
        Deliver(target->second, data, len);
        forwarded++;
    }
    // A datagram held at this point is the earlier one of the pair, because storing one returns
    // above.
    if (fault == Fault::SwapPairs && !held_.empty()) {
        Deliver(held_to_, held_.data(), static_cast<int>(held_.size()));
        forwarded++;
        held_.clear();
    }
}

std::vector<TestRelay::Received> TestRelay::ReceivedOf(uint8_t type) const {
    std::vector<Received> found;
    for (const Received& r : received)
        if (type == 0 || r.msg.type == type) found.push_back(r);
    return found;
}

}  // namespace rollback_test

// A relay message: what a client and the relay server exchange. Every
// datagram starts with a 16-byte header (the magic word "zelvanor", the
// header bytes 01 08 00, the type and the message id) followed by the payload
// of its type, little-endian, field by field. Write and Read skip any field
// that does not fit between the cursor and the end (a byte array is taken
// whole or not at all), so a short datagram leaves the fields past its end as
// they were; the receiving endpoint clears the record first. Preference bytes
// are limited to 800 and state bytes to 1000, whatever the length fields say.
#pragma once

#include <cstdint>

#include "runtime/rollback/netplay/AddressParsing.h"
#include "runtime/rollback/netplay/network/Buffer.h"

namespace Rollback {

constexpr char kRelayMagic[8] = {'z', 'e', 'l', 'v', 'a', 'n', 'o', 'r'};
constexpr uint8_t kRelayHeaderBytes[3] = {0x01, 0x08, 0x00};
constexpr int kRelayTextBytes = 256;
constexpr int kRelayChatBytes = 128;
constexpr int kRelayPrefsBytes = 800;
constexpr int kMaxGameStateSliceSize = 1000;
constexpr int kMaxSlices = 256;
// Every relay message is counted as this many bytes in the statistics.
constexpr int kRelayMsgStatsBytes = 1032;
// The player a client names itself as in chat and preferences.
constexpr uint32_t kRelaySelf = 0xFFFFFFFF;

struct UdpRelayMsg {
    enum Type : uint8_t {
        RequestInfo = 1,
        ConnectionRejected = 2,
        ResponseInfo = 3,
        Ping = 4,
        Pong = 5,
        MsgAck = 6,
        StartGameRequest = 7,
        StartGame = 8,
        EndGame = 9,
        ChecksumReport = 10,
        ChatMsg = 11,
        PlayerPrefs = 12,
        DropPlayer = 13,
        PlayerDropped = 14,
        JoinPlayer = 15,
        FrameReport = 16,
        StateRequested = 17,
        StateResponse = 18,
    };

    static constexpr int kHeaderSize = 16;

    char magic[8] = {'z', 'e', 'l', 'v', 'a', 'n', 'o', 'r'};
    uint8_t header_bytes[3] = {0x01, 0x08, 0x00};
    uint8_t type = 0;
    uint32_t message_id = 0;

    union Payload {
        struct {
            uint32_t relay_value;
            int64_t relay_request_value;
            uint8_t player_token[kPlayerTokenBytes];
            uint8_t use_player_prefs;
            uint32_t rtt;  // average round trip in whole milliseconds
        } request_info;
        struct {
            uint8_t reason;
            char text[kRelayTextBytes];
        } connection_rejected;
        struct {
            uint8_t room_size;
            uint8_t you;
            int32_t frame;
            uint32_t peers;
        } response_info;
        struct {
            uint64_t time;
        } ping;  // ping and pong
        struct {
            uint32_t message_id;
        } msg_ack;
        struct {
            uint32_t peers;
            uint32_t ordering;
        } start_game;  // start-game-request and start-game
        struct {
            char text[kRelayTextBytes];
        } end_game;
        struct {
            uint32_t frame;
            uint32_t checksum;
        } checksum_report;
        struct {
            uint32_t source;
            uint32_t destination;
            uint32_t ordering;
            char text[kRelayChatBytes];
        } chat;
        struct {
            uint32_t player;
            uint32_t ordering;
            uint32_t length;
            uint8_t data[kRelayPrefsBytes];
        } player_prefs;
        struct {
            uint32_t value;  // drop-player, player-dropped: a player; frame-report: a frame
        } player;
        struct {
            int32_t frame;  // below 0: the last confirmed frame
        } state_requested;
        struct {
            uint8_t player;
            int32_t frame;
        } join_player;
        struct {
            uint8_t is_compressed;
            uint8_t part_count;
            uint8_t part_index;
            uint32_t length;
            int32_t frame;
            int32_t generation;
            uint8_t data[kMaxGameStateSliceSize];
        } state_response;
    } u{};

    // Data bytes Read took for player-prefs or state-response (0 when the
    // datagram did not hold them all); not on the wire.
    uint32_t data_read = 0;

    UdpRelayMsg() = default;
    explicit UdpRelayMsg(Type message_type) : type(message_type) {}

    // Appends the message at the buffer's position.
    void Write(Buffer& buffer) const;
    // Fills the record from the buffer's position.
    void Read(Buffer& buffer);

    // Whether a datagram starts with the relay magic word.
    static bool HasMagic(const uint8_t* data, int length);
};

}  // namespace Rollback

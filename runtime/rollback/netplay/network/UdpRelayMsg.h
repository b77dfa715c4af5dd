// A relay message: the 16-byte header every datagram between a client and the
// relay server starts with (the magic word "zelvanor", three header bytes, the
// type and the message id), as held in memory and on the wire.
#pragma once

#include <cstdint>

#include "runtime/rollback/netplay/network/Buffer.h"

namespace Rollback {

constexpr char kRelayMagic[8] = {'z', 'e', 'l', 'v', 'a', 'n', 'o', 'r'};
constexpr uint8_t kRelayHeaderBytes[3] = {0x01, 0x08, 0x00};

struct UdpRelayMsg {
    static constexpr int kHeaderSize = 16;

    char magic[8] = {'z', 'e', 'l', 'v', 'a', 'n', 'o', 'r'};
    uint8_t header_bytes[3] = {0x01, 0x08, 0x00};
    uint8_t type = 0;
    uint32_t message_id = 0;

    // Appends the message at the buffer's position.
    void Write(Buffer& buffer) const;
    // Fills the record from the buffer's position; fields that lie beyond the
    // end of the datagram are not read.
    void Read(Buffer& buffer);

    // Whether a datagram starts with the relay magic word.
    static bool HasMagic(const uint8_t* data, int length);
};

}  // namespace Rollback

// Constants of the framed packet protocol and of its handshake. Clients and
// servers of every build use the same values.
#pragma once

#include <cstdint>

inline constexpr uint32_t kPacketMagic = 0xDEADC0DE;
inline constexpr int kPacketHeaderSize = 12;
// Debugger link packets: the size word counts the whole packet.
inline constexpr uint32_t kDebuggerPacketMagic = 0xBE11C0DE;
inline constexpr int kDebuggerHeaderSize = 44;

// The server's identification: 17 characters and a zero byte.
inline constexpr int kIdentificationSize = 18;
inline constexpr char kIdentificationText[kIdentificationSize] = "KESTOVA NETLINK 1";
static_assert(sizeof(kIdentificationText) == kIdentificationSize);

// The client's login: two words, the size 16, four reserved bytes.
inline constexpr uint32_t kLoginWord1 = 0x4B534C31;
inline constexpr uint32_t kLoginWord2 = 0x0A1E5EED;
inline constexpr int kLoginSize = 16;
// The server's reply: two words and the size 12.
inline constexpr uint32_t kReplyWord1 = 0x4B535231;
inline constexpr uint32_t kReplyWord2 = 0x600DF00D;
inline constexpr int kReplySize = 12;
// Sent instead of the identification by a server with no room: no zero byte.
inline constexpr char kRefusalText[] = "KT:BYE";
inline constexpr int kRefusalSize = 6;

inline void PutLE32(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
    p[2] = static_cast<uint8_t>(v >> 16);
    p[3] = static_cast<uint8_t>(v >> 24);
}
inline uint32_t GetLE32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}
// The 16-byte login and 12-byte reply packets.
void BuildLoginPacket(uint8_t out[kLoginSize]);
void BuildReplyPacket(uint8_t out[kReplySize]);

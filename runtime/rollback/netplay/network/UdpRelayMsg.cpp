#include "runtime/rollback/netplay/network/UdpRelayMsg.h"

#include <cstring>

namespace Rollback {

bool UdpRelayMsg::HasMagic(const uint8_t* data, int length) {
    return length >= static_cast<int>(sizeof kRelayMagic) && std::memcmp(data, kRelayMagic, sizeof kRelayMagic) == 0;
}

void UdpRelayMsg::Write(Buffer& buffer) const {
    buffer.WriteByteArray(magic, sizeof magic);
    buffer.WriteByteArray(header_bytes, sizeof header_bytes);
    buffer.Write(type);
    buffer.Write(message_id);
}

void UdpRelayMsg::Read(Buffer& buffer) {
    buffer.ReadByteArray(magic, sizeof magic);
    buffer.ReadByteArray(header_bytes, sizeof header_bytes);
    buffer.Read(type);
    buffer.Read(message_id);
}

}  // namespace Rollback

// One run of the netplay readers over an arbitrary datagram: peer messages
// and relay messages are read, written back and read again to the same
// bytes, and the inputs an input message carries are decoded against a
// previous input as a peer does.
#include "tools/fuzz/netplay/FuzzNetplay.h"

#include <cstring>
#include <vector>

#include "runtime/rollback/netplay/BitVector.h"
#include "runtime/rollback/netplay/GameInput.h"
#include "runtime/rollback/netplay/GameInputCompressor.h"
#include "runtime/rollback/netplay/network/Buffer.h"
#include "runtime/rollback/netplay/network/UdpMsg.h"
#include "runtime/rollback/netplay/network/UdpRelayMsg.h"

namespace {

using Rollback::UdpMsg;
using Rollback::UdpRelayMsg;

// Room for any message either side writes.
constexpr int kWriteRoom = 4096;

std::vector<uint8_t> Written(const UdpMsg& msg) {
    std::vector<uint8_t> out(kWriteRoom);
    const int n = msg.Write(out.data(), int(out.size()));
    if (n < 0 || n > int(out.size())) __builtin_trap();
    out.resize(size_t(n));
    return out;
}

std::vector<uint8_t> Written(const UdpRelayMsg& msg) {
    std::vector<uint8_t> out(kWriteRoom);
    Rollback::Buffer buffer(out.data(), uint32_t(out.size()));
    msg.Write(buffer);
    out.resize(buffer.position());
    return out;
}

// Decodes the inputs as a receiving peer does, until the bits run out or a
// frame is refused; sizes outside a game's are refused before any bit is read.
void DecodeInputs(const UdpMsg::InputPayload& in) {
    if (in.input_size < 1 || in.input_size > Rollback::GAMEINPUT_MAX_BYTES * Rollback::GAMEINPUT_MAX_PLAYERS) return;
    Rollback::GameInput last = Rollback::GameInput::Empty(in.input_size);
    Rollback::BitVectorReader reader(in.bits, in.num_bits);
    for (int frame = 0; !reader.AtEnd(); ++frame) {
        if (!Rollback::GameInputCompressor::DecodeGameInput(last, reader, (frame & 1) == 0)) break;
        if (last.size != in.input_size) __builtin_trap();
    }
}

int PeerMessage(const uint8_t* data, int length) {
    UdpMsg msg;
    if (!msg.Read(data, length)) return 0;
    if (msg.hdr.type == UdpMsg::Input) DecodeInputs(msg.u.input);
    // A type without a layout is read as its header and ignored by the
    // receiver; only peers' own messages are ever written.
    if (msg.hdr.type == UdpMsg::Invalid || msg.hdr.type > UdpMsg::InputAck) return 1;
    const std::vector<uint8_t> once = Written(msg);
    UdpMsg again;
    if (!again.Read(once.data(), int(once.size()))) __builtin_trap();
    if (Written(again) != once) __builtin_trap();
    return 1;
}

int RelayMessage(const uint8_t* data, int length) {
    if (!UdpRelayMsg::HasMagic(data, length)) return 0;
    std::vector<uint8_t> bytes(data, data + length);
    Rollback::Buffer buffer(bytes.data(), uint32_t(bytes.size()));
    UdpRelayMsg msg;
    msg.Read(buffer);
    if (buffer.position() > uint32_t(length)) __builtin_trap();
    const std::vector<uint8_t> once = Written(msg);
    std::vector<uint8_t> copy = once;
    Rollback::Buffer again(copy.data(), uint32_t(copy.size()));
    UdpRelayMsg read;
    read.Read(again);
    if (Written(read) != once) __builtin_trap();
    return 1;
}

}  // namespace

int FuzzNetplayOnce(const uint8_t* data, size_t size) {
    if (size < 1 || size - 1 > size_t(Rollback::kMaxDatagramBytes)) return 0;
    const bool relay = (data[0] & 1) != 0;
    // The datagram in a block of its own size, so a read past its end is seen.
    const std::vector<uint8_t> datagram(data + 1, data + size);
    return relay ? RelayMessage(datagram.data(), int(datagram.size()))
                 : PeerMessage(datagram.data(), int(datagram.size()));
}

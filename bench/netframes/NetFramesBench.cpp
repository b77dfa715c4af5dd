// Cutting received bytes into messages: framed packets and WebSocket frames
// of 1 KiB and 64 KiB, arriving in reads cut at random points; and the
// encoding of masked client frames.
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <vector>

#include "runtime/platform/net/NetProtocol.h"
#include "runtime/platform/net/Socket.h"
#include "runtime/platform/net/WebSocketFrames.h"

namespace {

constexpr size_t kStreamBytes = 4 << 20;

// The stream's bytes and the read sizes that cut it (mean 8 KiB).
struct Stream {
    std::vector<uint8_t> bytes;
    std::vector<size_t> cuts;
    size_t messages = 0;
};

template <typename AppendFn>
Stream MakeStream(size_t packetSize, AppendFn append) {
    Stream s;
    std::vector<uint8_t> payload(packetSize);
    for (size_t i = 0; i < packetSize; ++i) payload[i] = static_cast<uint8_t>(i * 13);
    while (s.bytes.size() < kStreamBytes) {
        append(s.bytes, payload);
        ++s.messages;
    }
    std::mt19937 random(7);
    std::uniform_int_distribution<size_t> cut(1, 16384);
    for (size_t at = 0; at < s.bytes.size();) {
        size_t n = std::min(cut(random), s.bytes.size() - at);
        s.cuts.push_back(n);
        at += n;
    }
    return s;
}

void AppendPacket(std::vector<uint8_t>& out, const std::vector<uint8_t>& payload) {
    size_t at = out.size();
    out.resize(at + 12 + payload.size());
    PutLE32(&out[at], kPacketMagic);
    PutLE32(&out[at + 4], kPacketHeaderSize);
    PutLE32(&out[at + 8], static_cast<uint32_t>(payload.size()));
    std::memcpy(&out[at + 12], payload.data(), payload.size());
}

void AppendMaskedFrame(std::vector<uint8_t>& out, const std::vector<uint8_t>& payload) {
    int size = WebSocketUtil::EncodedSize(static_cast<int>(payload.size()), true);
    size_t at = out.size();
    out.resize(at + static_cast<size_t>(size));
    WebSocketUtil::EncodeWSPacket(&out[at], &size, payload.data(), static_cast<int>(payload.size()), true, false);
}

// Each iteration feeds the stream to a fresh socket of the kind in its cuts,
// every cut copied into the read buffer first (unmasking happens in place:
// every pass decodes a fresh copy), and counts the messages `unpack` takes
// out; losing any is an error.
template <typename Prepare, typename Unpack>
void UnpackInCuts(benchmark::State& state, const Stream& stream, eSocketType kind, Prepare prepare, Unpack unpack) {
    std::vector<uint8_t> read(16384);
    for (auto _ : state) {
        zvSocket socket(kind, kServerMaxMessageSize);
        prepare(socket);
        size_t at = 0, got = 0;
        for (size_t n : stream.cuts) {
            std::memcpy(read.data(), &stream.bytes[at], n);
            at += n;
            uint8_t* cursor = read.data();
            uint8_t* end = read.data() + n;
            while (unpack(socket, &cursor, &end)) ++got;
        }
        if (got != stream.messages) state.SkipWithError("messages lost");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * stream.bytes.size()));
}

void BM_UnpackKTS(benchmark::State& state) {
    const Stream stream = MakeStream(static_cast<size_t>(state.range(0)), AppendPacket);
    UnpackInCuts(
        state, stream, eSocketType_tcp, [](zvSocket&) {},
        [](zvSocket& socket, uint8_t** cursor, uint8_t** end) {
            uint8_t* message = nullptr;
            int length = 0;
            return socket.UnpackKTS(cursor, end, &message, &length);
        });
}
BENCHMARK(BM_UnpackKTS)->Arg(1024)->Arg(65536);

void BM_UnpackWS(benchmark::State& state) {
    const Stream stream = MakeStream(static_cast<size_t>(state.range(0)), AppendMaskedFrame);
    int owner = 0;
    UnpackInCuts(
        state, stream, eSocketType_ws,
        [&owner](zvSocket& socket) {
            socket.m_pOwningServer = reinterpret_cast<zvServer*>(&owner);
            socket.m_state = eSocketState_Connected;
        },
        [](zvSocket& socket, uint8_t** cursor, uint8_t** end) {
            uint8_t* message = nullptr;
            int length = 0;
            bool text = false;
            return socket.UnpackWS(cursor, end, &message, &length, &text);
        });
}
BENCHMARK(BM_UnpackWS)->Arg(1024)->Arg(65536);

void BM_EncodeMasked(benchmark::State& state) {
    const int length = static_cast<int>(state.range(0));
    std::vector<uint8_t> payload(static_cast<size_t>(length), 0x5A);
    std::vector<uint8_t> frame(static_cast<size_t>(WebSocketUtil::EncodedSize(length, true)));
    for (auto _ : state) {
        int size = static_cast<int>(frame.size());
        WebSocketUtil::EncodeWSPacket(frame.data(), &size, payload.data(), length, true, false);
        benchmark::DoNotOptimize(frame.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * length);
}
BENCHMARK(BM_EncodeMasked)->Arg(1024)->Arg(65536);

}  // namespace

/*
 * Runs the same bytes through four decoding paths in turn and adds up the messages they hand out.
 * Cut turns the input into a list of reads, which the stream socket, the server-side WebSocket
 * connection and the scripted client stream each take as their own copy. The datagram socket gets
 * the bytes uncut. The total depends only on the input, because the cutting is seeded by its first
 * byte.
 */
#include "tools/fuzz/netframes/FuzzNetFrames.h"

#include <string>
#include <vector>

#include "runtime/core/support/Digest.h"
#include "runtime/core/values/TextEncodings.h"
#include "runtime/platform/net/Socket.h"
#include "runtime/platform/net/WebSocketClient.h"

namespace {

using Reads = std::vector<std::vector<uint8_t>>;

// Cuts the bytes into reads of 1 to 32 bytes from a seed, or one read for seed 0.
Reads Cut(uint8_t seed, const uint8_t* data, size_t size) {
    Reads reads;
    size_t at = 0;
    // A linear congruential step picks each length from the high bits of the state. Seed 1 gives
    // 1103527590, whose upper half is 16838, and 16838 % 32 + 1 makes a first read of 7 bytes, or
    // fewer if less is left.
    uint32_t state = seed;
    while (at < size) {
        size_t n = size - at;
        if (seed != 0) {
            state = state * 1103515245u + 12345u;
            n = std::min<size_t>(n, 1 + (state >> 16) % 32);
        }
        reads.emplace_back(data + at, data + at + n);
        at += n;
    }
    return reads;
}

// Takes the reads by value because the decoder is given writable pointers; the caller's set stays
// as it was cut.
int UnpackStream(zvSocket& socket, Reads reads) {
    int messages = 0;
    for (auto& read : reads) {
        uint8_t* cursor = read.data();
        uint8_t* end = read.data() + read.size();
        uint8_t* message = nullptr;
        int length = 0;
        while (socket.UnpackKTS(&cursor, &end, &message, &length)) ++messages;
    }
    return messages;
}

// A stream that accepts the upgrade request with the right answer, then
// yields the reads.
class ScriptedStream : public RawWebSocketClient::Stream {
public:
    explicit ScriptedStream(Reads reads) : m_reads(std::move(reads)) {}
    int ProcessConnection() override { return 1; }
    bool ReadWaiting() override { return m_next < m_reads.size(); }
    // Hands out bytes of one read per call and never joins two. A 10-byte read asked for 4 bytes
    // at a time comes out as 4, 4 and 2, and only then does m_next move on.
    int Read(uint8_t* buffer, int size) override {
        if (m_next >= m_reads.size()) return 0;
        std::vector<uint8_t>& read = m_reads[m_next];
        int n = std::min<int>(size, static_cast<int>(read.size()));
        std::copy(read.begin(), read.begin() + n, buffer);
        read.erase(read.begin(), read.begin() + n);
        if (read.empty()) ++m_next;
        return n;
    }
    int Write(const uint8_t* data, int size) override {
        std::string text(reinterpret_cast<const char*>(data), static_cast<size_t>(size));
        size_t at = text.find("Sec-WebSocket-Key: ");
        if (at != std::string::npos && !m_answered) {
            // Skips the 19 characters of the header name, colon and space; the key runs to the end
            // of that line.
            at += 19;
            std::string key = text.substr(at, text.find("\r\n", at) - at) + "258EAFA5-E914-47DA-95CA-C5AB0DC85B11";
            SHA1Context ctx;
            SHA1Reset(&ctx);
            SHA1Input(&ctx, key.data(), static_cast<unsigned>(key.size()));
            SHA1Result(&ctx);
            uint8_t digest[20];
            for (int i = 0; i < 20; ++i)
                digest[i] = static_cast<uint8_t>(ctx.Intermediate_Hash[i / 4] >> (24 - 8 * (i % 4)));
            // 20 digest bytes encode to 28 characters, so the text and its terminator fit in 32.
            char accept[32];
            base64_encode(digest, 20, accept, sizeof(accept));
            std::string answer =
                std::string("HTTP/1.1 101 Switching Protocols\r\nSec-WebSocket-Accept: ") + accept + "\r\n\r\n";
            // Goes in at m_next, ahead of the unread input, so the client meets the upgrade answer
            // before any frame bytes.
            m_reads.insert(m_reads.begin() + static_cast<long>(m_next),
                           std::vector<uint8_t>(answer.begin(), answer.end()));
            m_answered = true;
        }
        return size;
    }

private:
    Reads m_reads;
    size_t m_next = 0;
    bool m_answered = false;
};

}  // namespace

int FuzzNetFramesOnce(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const Reads reads = Cut(data[0], data + 1, size - 1);
    int messages = 0;

    zvSocket stream(eSocketType_tcp, 4096);
    messages += UnpackStream(stream, reads);
    std::vector<uint8_t> whole(data + 1, data + size);
    zvSocket datagram(eSocketType_udp, 4096);
    messages += UnpackStream(datagram, {whole});

    // A connection accepted by a WebSocket server; pongs go nowhere.
    zvSocket connection(eSocketType_ws, 4096);
    // Only the address of this int is used, to make the owner non-null; there is no server object
    // behind it to call.
    int owner = 0;
    connection.m_pOwningServer = reinterpret_cast<zvServer*>(&owner);
    connection.m_state = eSocketState_Connected;
    for (auto read : reads) {
        uint8_t* cursor = read.data();
        uint8_t* end = read.data() + read.size();
        uint8_t* message = nullptr;
        int length = 0;
        bool text = false;
        while (connection.UnpackWS(&cursor, &end, &message, &length, &text)) {
            ++messages;
            // The payload is unpacked again as framed packets, so one frame holding two packets
            // adds three to the count.
            uint8_t* c = message;
            uint8_t* e = message + length;
            uint8_t* packet = nullptr;
            int packetLength = 0;
            while (connection.UnpackKTS(&c, &e, &packet, &packetLength)) ++messages;
        }
    }

    RawWebSocketClient client(1, WebSocketURL("ws://fuzz/", false), new ScriptedStream(reads), nullptr);
    client.SetMaxMessageSize(4096);
    if (client.ProcessConnection() == 1) {
        uint8_t* message = nullptr;
        int length = 0;
        bool text = false;
        while (client.ReceiveMessage(&message, &length, &text)) ++messages;
    }
    return messages;
}

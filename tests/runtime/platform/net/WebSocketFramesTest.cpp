// WebSocket frames: the encoder's length forms, and both decoders on
// fragments, control frames, oversized and damaged input.
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <iterator>

#include "runtime/platform/net/NetProtocol.h"
#include "runtime/platform/net/Socket.h"
#include "runtime/platform/net/WebSocketClient.h"
#include "runtime/platform/net/WebSocketFrames.h"
#include "tests/runtime/platform/net/NetTestSupport.h"
#include "tools/fuzz/netframes/FuzzNetFrames.h"

namespace {

using Bytes = std::vector<uint8_t>;

// One unpacked message. Equality covers the text flag as well as the bytes, so a binary payload
// reported as text fails a comparison even when its bytes match.
struct Message {
    std::string bytes;
    bool text;
    bool operator==(const Message& o) const { return bytes == o.bytes && text == o.text; }
};

// A connection accepted by a WebSocket server (state 2) over one end of a
// socket pair; the test holds the other end.
class ServerConnection {
public:
    // The owner pointer is just the address of fds, not a real server, so nothing these tests
    // reach may use it as one.
    explicit ServerConnection(int32_t maxSize) : socket(eSocketType_ws, maxSize) {
        socketpair(AF_UNIX, SOCK_STREAM, 0, fds);
        socket.m_descriptor = fds[0];
        // The expected console lines name this id ("socket 11", "Socket(11)"); change them
        // together.
        socket.m_socketId = 11;
        socket.m_pOwningServer = reinterpret_cast<zvServer*>(&fds);
        socket.m_state = eSocketState_Connected;
    }
    // Closes only the test's end; fds[0] was handed to the socket.
    ~ServerConnection() { ::close(fds[1]); }
    // Gives one inner list per read, empty when that read completes no message, so a case also
    // pins down which read a message arrives with. The socket lives across reads and calls, which
    // lets a frame begin in one read and end in a later one.
    std::vector<std::vector<Message>> Feed(std::vector<Bytes> reads) {
        std::vector<std::vector<Message>> out;
        for (Bytes& read : reads) {
            out.emplace_back();
            uint8_t* cursor = read.data();
            uint8_t* end = read.data() + read.size();
            uint8_t* message = nullptr;
            int length = 0;
            bool text = false;
            // One read may hold several frames, so it is drained until the call returns false.
            // Each message becomes a string before the next call gets to reuse the pointer and
            // length.
            while (socket.UnpackWS(&cursor, &end, &message, &length, &text))
                out.back().push_back({Text(message, length), text});
        }
        return out;
    }
    zvSocket socket;
    int fds[2] = {-1, -1};
};

}  // namespace

TEST(WebSocketEncode, LengthForms) {
    // header is the size without a mask key. The lengths sit on both sides of each switch of form:
    // 125 is the last to fit in byte 1, 126 to 65535 take two more bytes, and 65536 is the first
    // to take eight.
    struct Case {
        int length;
        int header;
        uint8_t byte1;
    };
    for (const Case& c :
         {Case{0, 2, 0}, Case{125, 2, 125}, Case{126, 4, 126}, Case{65535, 4, 126}, Case{65536, 10, 127}}) {
        for (bool mask : {false, true}) {
            std::string payload(static_cast<size_t>(c.length), 'p');
            int size = 0;
            // With no buffer the call fails but still reports the size needed, which the second
            // call then gets as its buffer.
            EXPECT_FALSE(WebSocketUtil::EncodeWSPacket(nullptr, &size, reinterpret_cast<const uint8_t*>(payload.data()),
                                                       c.length, mask, false));
            // A mask key adds four bytes: 126 masked bytes need 4 + 4 + 126 = 134.
            const int header = c.header + (mask ? 4 : 0);
            ASSERT_EQ(size, c.length + header) << c.length << " mask " << mask;
            Bytes frame(static_cast<size_t>(size));
            ASSERT_TRUE(WebSocketUtil::EncodeWSPacket(
                frame.data(), &size, reinterpret_cast<const uint8_t*>(payload.data()), c.length, mask, true));
            EXPECT_EQ(frame[0], 0x81);
            // The top bit of byte 1 marks a masked frame, so length 126 reads 0x7E plain and 0xFE
            // masked.
            EXPECT_EQ(frame[1], c.byte1 | (mask ? 0x80 : 0));
            WSFrameHeader h;
            ASSERT_EQ(ReadWSFrameHeader(frame.data(), frame.size(), &h), header);
            EXPECT_EQ(h.length, static_cast<uint64_t>(c.length));
            uint8_t* body = frame.data() + header;
            if (mask) UnmaskWSPayload(body, h.length, h.key);
            EXPECT_EQ(Text(body, c.length), payload);
        }
    }
}

TEST(WebSocketEncode, ClientMasksDifferFromFrameToFrame) {
    // Ten bytes hold the frame exactly: 2 of header, 4 of key, 4 of payload. The key is therefore
    // bytes 2 to 5, the range compared below.
    Bytes a(10), b(10);
    int size = 10;
    WebSocketUtil::EncodeWSPacket(a.data(), &size, reinterpret_cast<const uint8_t*>("abcd"), 4, true, false);
    WebSocketUtil::EncodeWSPacket(b.data(), &size, reinterpret_cast<const uint8_t*>("abcd"), 4, true, false);
    EXPECT_NE(Bytes(a.begin() + 2, a.begin() + 6), Bytes(b.begin() + 2, b.begin() + 6));
}

TEST(WebSocketServerDecode, FramesIntoMessages) {
    // messages needs one entry per read, even an empty one. line is a part of the console output
    // that must appear; null means the output is not checked, not that it must be empty.
    struct Case {
        const char* name;
        int32_t maxSize;
        std::vector<Bytes> reads;
        std::vector<std::vector<Message>> messages;
        const char* line;
    };
    // Each fragment is 2 + 4 + 2 = 8 bytes, 24 in all. Cutting after byte 5 splits the first mask
    // key, and the last cut holds back a single payload byte. Continuations carry opcode 0, so the
    // text flag has to come from the first fragment.
    const Bytes text3 = Join({Frame(false, 1, "ab", true), Frame(false, 0, "cd", true), Frame(true, 0, "ef", true)});
    // 46 bytes as a frame; the cut at 20 leaves 14 payload bytes in the first read and 26 to be
    // skipped in the second.
    const Bytes big = Frame(true, 2, std::string(40, 'B'), true);
    // Some expected numbers are derived. With a limit of 5, "abcd" fits and "efgh" brings the
    // total to 8, the size warned about; "ij" is dropped with them. The close status 03 E9 is 3 *
    // 256 + 233 = 1001. The unknown opcode's length 18 is what the read held, 8 + 10 bytes for
    // both frames, not the payload's 2. The largest allowed length is reported as 2147483647, the
    // most an int holds.
    const Case cases[] = {
        {"text in three fragments", 64, {text3}, {{{"abcdef", true}}}, nullptr},
        {"fragments over reads",
         64,
         {Bytes(text3.begin(), text3.begin() + 5), Bytes(text3.begin() + 5, text3.end() - 1),
          Bytes(text3.end() - 1, text3.end())},
         {{}, {}, {{"abcdef", true}}},
         nullptr},
        {"binary then text in one read",
         64,
         {Join({Frame(true, 2, "bin", true), Frame(true, 1, "txt", true)})},
         {{{"bin", false}, {"txt", true}}},
         nullptr},
        {"unmasked frames", 64, {Frame(true, 2, "plain", false)}, {{{"plain", false}}}, nullptr},
        {"oversized frame over two reads, then the next",
         16,
         {Bytes(big.begin(), big.begin() + 20), Join({Bytes(big.begin() + 20, big.end()), Frame(true, 1, "ok", true)})},
         {{}, {{"ok", true}}},
         "WARNING: Discarding 40 byte message on socket 11 - use network_set_config() to increase message size "
         "limit\n"},
        {"oversized whole frame, then the next",
         16,
         {Join({big, Frame(true, 1, "ok", true)})},
         {{{"ok", true}}},
         "WARNING: Discarding 40 byte message on socket 11"},
        {"fragments growing past the maximum",
         5,
         {Join({Frame(false, 1, "abcd", true), Frame(false, 0, "efgh", true), Frame(true, 0, "ij", true),
                Frame(true, 1, "next", true)})},
         {{{"next", true}}},
         "WARNING: Discarding 8 byte message on socket 11"},
        {"close with a status",
         64,
         {Join({Frame(true, 8, "\x03\xe9", true), Frame(true, 1, "late", true)})},
         {{}},
         "Socket(11): Connection closed, error code 1001.\n"},
        {"close without a status", 64, {Frame(true, 8, "", true)}, {{}}, "Socket(11): Connection closed, no error.\n"},
        {"unknown opcode",
         64,
         {Join({Frame(true, 5, "??", true), Frame(true, 1, "lost", true)})},
         {{}},
         "Socket(11): Unknown WebSocket opcode 5 (header is 0x85, length is 18)\n"},
        {"64-bit length with its top bit set, then a frame, then a read",
         64,
         {Join({Bytes{0x82, 0xFF, 0x80, 0, 0, 0, 0, 0, 0, 1, 1, 2, 3, 4, 9, 9}, Frame(true, 1, "lost", true)}),
          Frame(true, 1, "gone", true)},
         {{}, {}},
         "Socket(11): Malformed WebSocket frame (header is 0x82), closing the connection\n"},
        // 2^64 - 14: with its header the frame's size wrapped to nothing, so
        // the reader skipped no bytes and met the same frame again for ever.
        {"64-bit length that wraps with its header",
         64,
         {Bytes{0x82, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xF2, 1, 2, 3, 4, 9, 9}},
         {{}},
         "Socket(11): Malformed WebSocket frame (header is 0x82), closing the connection\n"},
        {"the largest 64-bit length a frame may have",
         64,
         {Join({Bytes{0x82, 0xFF, 0x7F, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 1, 2, 3, 4}, Bytes(20, 7)})},
         {{}},
         "WARNING: Discarding 2147483647 byte"},
    };
    for (const Case& c : cases) {
        // Fresh for each case, so no output or half-read frame carries over. The capture comes
        // first and so outlives the connection.
        ConsoleCapture capture;
        ServerConnection connection(c.maxSize);
        EXPECT_EQ(connection.Feed(c.reads), c.messages) << c.name;
        if (c.line) {
            EXPECT_TRUE(capture.Contains(c.line)) << c.name << ": " << capture.Text();
        }
        // Only a frame no peer may send lets the connection go.
        const bool malformed = c.line && std::strstr(c.line, "Malformed") != nullptr;
        // Close and unknown-opcode cases expect false too, although the frames after them yield no
        // message.
        EXPECT_EQ(connection.socket.m_dropPending, malformed) << c.name;
    }
}

// The input fuzz_netframes found (its first byte cuts the rest into reads):
// the decoders of every socket kind end on it (the server's WebSocket reader
// met one frame again for ever), and both WebSocket ends close on its frame
// of an impossible length.
TEST(WebSocketServerDecode, FuzzInputWithAWrappingLengthEnds) {
    ConsoleCapture quiet;
    std::ifstream in(std::string(KESTOVA_NETFRAMES_CORPUS) + "/ws_frame_length_wraps", std::ios::binary);
    const Bytes input((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A corpus file that can't be opened reads as empty, and stops here instead of fuzzing
    // nothing.
    ASSERT_EQ(input.size(), 768u);
    // Returning at all is part of the check: a decoder stuck on the frame would hang the test
    // here.
    FuzzNetFramesOnce(input.data(), input.size());
    EXPECT_TRUE(quiet.Contains("Socket(0): Malformed WebSocket frame (header is 0xff), closing the connection\n"));
    EXPECT_TRUE(quiet.Contains("WebSocket connection closed, malformed frame (header is 0xff).\n"));
}

TEST(WebSocketServerDecode, PingBetweenFramesGetsItsPong) {
    ServerConnection connection(64);
    auto got = connection.Feed(
        {Join({Frame(true, 1, "one", true), Frame(true, 9, "are you there", true), Frame(true, 2, "two", true)})});
    ASSERT_EQ(got.size(), 1u);
    // The ping adds no message of its own and does not disturb its neighbours.
    EXPECT_EQ(got[0], (std::vector<Message>{{"one", true}, {"two", false}}));
    uint8_t pong[2];
    ASSERT_TRUE(ReadExactly(connection.fds[1], pong, 2, 1000));
    // Final bit 0x80 plus opcode 10, a pong.
    EXPECT_EQ(pong[0], 0x8A);
    EXPECT_EQ(pong[1], 0x00);
}

TEST(WebSocketServerDecode, UpgradeRequestIsOneMessage) {
    ServerConnection connection(64);
    // Overrides the connected state set by the constructor: in this state the bytes are expected
    // back unchanged, not parsed as frames.
    connection.socket.m_state = eSocketState_Upgrade;
    std::string request = "GET / HTTP/1.1\r\nHost: x\r\n\r\n";
    auto got = connection.Feed({Bytes(request.begin(), request.end())});
    ASSERT_EQ(got[0].size(), 1u);
    EXPECT_EQ(got[0][0].bytes, request);
}

TEST(WebSocketServerSend, FramesAreUnmaskedAndWhole) {
    ServerConnection connection(64);
    std::string payload(300, 'q');
    // The result counts the caller's 300 bytes, not the 316 that reach the wire.
    EXPECT_EQ(connection.socket.SendWSPacket(payload.data(), 300, true, false), 300);
    // 4 bytes of WebSocket header, 12 of packet header, then the payload.
    Bytes frame(4 + 12 + 300);
    ASSERT_TRUE(ReadExactly(connection.fds[1], frame.data(), frame.size(), 1000));
    EXPECT_EQ(frame[0], 0x82);
    EXPECT_EQ(frame[1], 126);
    // The WebSocket length is big-endian and covers the packet header too: 12 + 300 = 312, or 01
    // 38. The packet header's own fields below are little-endian, and its size field at 12 counts
    // the payload alone.
    EXPECT_EQ(frame[2] << 8 | frame[3], 312);
    EXPECT_EQ(GetLE32(&frame[4]), kPacketMagic);
    EXPECT_EQ(GetLE32(&frame[12]), 300u);
    EXPECT_EQ(Text(frame.data() + 16, 300), payload);

    // This socket is given no descriptor and no connected state, so sending must report failure.
    zvSocket lone(eSocketType_ws, 64);
    EXPECT_EQ(lone.SendWSPacket("x", 1, false, false), -1);
}

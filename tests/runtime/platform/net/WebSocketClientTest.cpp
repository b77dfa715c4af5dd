// The WebSocket client: its upgrade request and the answers it accepts or
// refuses, its frame decoder, and whole connections over TCP and TLS to
// loopback peers.
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <thread>

#include "runtime/core/support/Timing.h"
#include "runtime/platform/http/HttpRequest.h"
#include "runtime/platform/net/NetProtocol.h"
#include "runtime/platform/net/NetworkManager.h"
#include "runtime/platform/net/Socket.h"
#include "runtime/platform/net/WebSocketClient.h"
#include "runtime/platform/net/WebSocketFrames.h"
#include "tests/runtime/platform/net/NetTestSupport.h"

namespace {

using Bytes = std::vector<uint8_t>;

std::string Str(const Bytes& b) { return std::string(b.begin(), b.end()); }

// The accept header's name is in lower case and two spaces follow its colon, so each handshake
// completed with this answer also needs the client to ignore the case of names and to trim values.
std::string Answer101(const std::string& accept) {
    return "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nsec-websocket-accept:  " +
           accept + "\r\n\r\n";
}

// A client over a plain stream on one end of a socket pair; the test plays
// the server on the other end.
class PairClient {
public:
    // The client end is installed by hand, without a connect. The id 3 is no slot in the pool; it
    // only has to match the "Socket(3)" and "socket 3" that the console checks look for.
    PairClient(const char* url, const char* protocol) : socket(eSocketType_ws, kClientMaxMessageSize) {
        socketpair(AF_UNIX, SOCK_STREAM, 0, fds);
        socket.m_descriptor = fds[0];
        socket.m_socketId = 3;
        client = std::make_unique<RawWebSocketClient>(3, WebSocketURL(url, false),
                                                      new RawWebSocketClientPlaintextStream(&socket), protocol);
    }
    ~PairClient() {
        // The client goes first, because its stream was built on a pointer to `socket`, which is
        // destroyed only after this body. Only the peer end is closed here, since fds[0] was
        // handed to the socket.
        client.reset();
        ::close(fds[1]);
    }
    // Runs the opening handshake with a right answer followed by `extra`.
    void Open(const std::string& extra = "") {
        // ProcessConnection yields 0 while the handshake is under way, 1 once it is complete and 2
        // when it has failed. The first call sends the request, so it must come before the peer
        // reads.
        ASSERT_EQ(client->ProcessConnection(), 0);
        request = ReadHeaderBlock(fds[1]);
        // The accept value has to be computed from the key in this very request. `extra` travels
        // in the same write, so the client may read it together with the answer.
        std::string answer = Answer101(AcceptOfRequest(request)) + extra;
        WriteAll(fds[1], answer.data(), answer.size());
        ASSERT_EQ(client->ProcessConnection(), 1);
    }
    void Send(const Bytes& bytes) { WriteAll(fds[1], bytes.data(), bytes.size()); }
    // Takes messages until the client has none ready. Each is copied into a string before the next
    // call, so the result does not depend on the buffer behind `data`. The bool is true for text.
    std::vector<std::pair<std::string, bool>> Receive() {
        std::vector<std::pair<std::string, bool>> out;
        uint8_t* data = nullptr;
        int length = 0;
        bool text = false;
        while (client->ReceiveMessage(&data, &length, &text)) out.emplace_back(Text(data, length), text);
        return out;
    }
    zvSocket socket;
    int fds[2] = {-1, -1};
    std::unique_ptr<RawWebSocketClient> client;
    // The request as the peer received it, filled by Open and empty until then.
    std::string request;
};

}  // namespace

TEST(WebSocketClientHandshake, RequestCarriesTheTargetAndProtocol) {
    PairClient pair("ws://h:8080/x", "chat");
    pair.Open();
    for (const char* line :
         {"GET /x HTTP/1.1\r\n", "Host: h:8080\r\n", "User-Agent: Kestova\r\n", "Upgrade: websocket\r\n",
          "Connection: Upgrade\r\n", "Sec-WebSocket-Version: 13\r\n", "Sec-WebSocket-Protocol: chat\r\n"})
        EXPECT_NE(pair.request.find(line), std::string::npos) << line << " in " << pair.request;
    // Looking only at position 0 proves that the request line comes first, not merely somewhere in
    // the block.
    EXPECT_EQ(pair.request.rfind("GET /x HTTP/1.1\r\n", 0), 0u);

    // An IPv6 host keeps its brackets in Host, and no port is added when the URL names none. The
    // null protocol must leave its header out altogether.
    PairClient bare("ws://[::1]/", nullptr);
    bare.Open();
    EXPECT_NE(bare.request.find("Host: [::1]\r\n"), std::string::npos) << bare.request;
    EXPECT_EQ(bare.request.find("Sec-WebSocket-Protocol"), std::string::npos);
    // Every connection draws a fresh key.
    EXPECT_NE(AcceptOfRequest(pair.request), AcceptOfRequest(bare.request));
}

// The client may read past the blank line of the answer. Those bytes are already the first frame,
// and the decoder would be out of step if they were thrown away.
TEST(WebSocketClientHandshake, FrameBytesBehindTheAnswerAreKept) {
    PairClient pair("ws://h/", nullptr);
    pair.Open(Str(Frame(true, 2, "early", false)));
    auto got = pair.Receive();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].first, "early");
    EXPECT_FALSE(got[0].second);
}

TEST(WebSocketClientHandshake, RefusedAnswers) {
    struct Case {
        const char* name;
        std::vector<std::string> parts;  // written one per call
        // One expected ProcessConnection result for each entry of `parts`, so the two lists must
        // be equally long.
        std::vector<int> results;
        std::vector<const char*> lines;
    };
    // In the 404 case Content-Length is 12: "no such" brings 7 bytes, so the first call still
    // waits (0), and " page" brings the other 5, so the second fails (2) and prints the body
    // whole. The CRLF after it lies beyond the length and is not part of the printed line.
    const Case cases[] = {
        {"404 with a body in two parts",
         {"HTTP/1.1 404 Not Found\r\nContent-Length :  12\r\n\r\nno such", " page\r\n"},
         {0, 2},
         {"Socket(3): HTTP/1.1 404 Not Found\n", "Socket(3): no such page\n"}},
        {"101 with a wrong accept",
         {"HTTP/1.1 101 Switching Protocols\r\nSec-WebSocket-Accept: AAAA\r\n\r\n"},
         {2},
         {"Socket(3): HTTP/1.1 101 Switching Protocols\n", "Sec-WebSocket-Accept does not match the key"}},
        {"101 without an accept",
         {"HTTP/1.1 101 Switching Protocols\r\n\r\n"},
         {2},
         {"Sec-WebSocket-Accept does not match the key"}},
    };
    for (const Case& c : cases) {
        ConsoleCapture capture;
        PairClient pair("ws://h/", nullptr);
        ASSERT_EQ(pair.client->ProcessConnection(), 0);
        // Takes the request off the peer end. It is not needed, for none of these answers carries
        // a matching accept value.
        ReadHeaderBlock(pair.fds[1]);
        for (size_t i = 0; i < c.parts.size(); ++i) {
            WriteAll(pair.fds[1], c.parts[i].data(), c.parts[i].size());
            EXPECT_EQ(pair.client->ProcessConnection(), c.results[i]) << c.name << " call " << i;
        }
        for (const char* line : c.lines) EXPECT_TRUE(capture.Contains(line)) << c.name << ": " << capture.Text();
    }
}

TEST(WebSocketClientHandshake, PeerThatHangsUpFailsTheConnection) {
    PairClient pair("ws://h/", nullptr);
    ASSERT_EQ(pair.client->ProcessConnection(), 0);
    std::string partial = "HTTP/1.1 101 Switching";
    WriteAll(pair.fds[1], partial.data(), partial.size());
    // Half a status line is no failure in itself. Only the end of the stream, which the shutdown
    // of the peer's sending side brings, turns waiting into failing.
    EXPECT_EQ(pair.client->ProcessConnection(), 0);
    ::shutdown(pair.fds[1], SHUT_WR);
    EXPECT_EQ(pair.client->ProcessConnection(), 2);
}

TEST(WebSocketClientDecode, FragmentsControlFramesAndLimits) {
    ConsoleCapture capture;
    PairClient pair("ws://h/", nullptr);
    pair.Open();
    pair.client->SetMaxMessageSize(16);
    // In order: a text message in three fragments with a ping between the first two, a message one
    // byte over the limit of 16, an unknown opcode, and a good message. The ping must not disturb
    // the fragments, and neither of the two bad frames may stop the decoder from reaching "after".
    pair.Send(Join({Frame(false, 1, "ab", false), Frame(true, 9, "ping", false), Frame(false, 0, "cd", false),
                    Frame(true, 0, "ef", false), Frame(true, 2, std::string(17, 'X'), false), Frame(true, 7, "", false),
                    Frame(true, 2, "after", false)}));
    auto got = pair.Receive();
    ASSERT_EQ(got.size(), 2u);
    // The type comes from the first fragment, since the continuation frames carry opcode 0.
    EXPECT_EQ(got[0], (std::pair<std::string, bool>{"abcdef", true}));
    EXPECT_EQ(got[1], (std::pair<std::string, bool>{"after", false}));
    EXPECT_TRUE(capture.Contains("WARNING: Discarding 17 byte message on socket 3")) << capture.Text();
    EXPECT_TRUE(capture.Contains("Unknown WebSocket opcode 7 (header is 0x87, length is 0)\n")) << capture.Text();
    // A masked frame without payload takes 6 bytes: 2 of header and 4 of mask key. 0x8A is the
    // final bit plus opcode 10, and 0x80 is the mask bit with length 0.
    uint8_t pong[6];
    ASSERT_TRUE(ReadExactly(pair.fds[1], pong, 6, 1000));
    EXPECT_EQ(pong[0], 0x8A);
    EXPECT_EQ(pong[1], 0x80);

    // A close frame without a payload has no status code, hence the "no error" wording.
    pair.Send(Frame(true, 8, "", false));
    EXPECT_TRUE(pair.Receive().empty());
    EXPECT_TRUE(pair.client->ConnectionClosed());
    EXPECT_TRUE(capture.Contains("WebSocket connection closed, no error.\n"));
    // Nothing more is read once closed.
    pair.Send(Frame(true, 1, "ignored", false));
    EXPECT_TRUE(pair.Receive().empty());
}

TEST(WebSocketClientDecode, CloseWithStatusAndEndOfStream) {
    ConsoleCapture capture;
    PairClient pair("ws://h/", nullptr);
    pair.Open();
    // The payload is the status code, high byte first: 3 * 256 + 232 = 1000.
    pair.Send(Frame(true, 8, "\x03\xe8", false));
    EXPECT_TRUE(pair.Receive().empty());
    EXPECT_TRUE(capture.Contains("WebSocket connection closed, error code 1000.\n"));

    PairClient gone("ws://h/", nullptr);
    gone.Open();
    ::shutdown(gone.fds[1], SHUT_WR);
    EXPECT_TRUE(gone.Receive().empty());
    // A stream that ends without a close frame leaves the client closed just the same.
    EXPECT_TRUE(gone.client->ConnectionClosed());
}

// A 64-bit length with its top bit set is no frame: receiving ends as a
// close frame ends it. Lengths near 2^64 made the decoder meet the same
// frame again for ever (its size with the header wrapped to nothing).
TEST(WebSocketClientDecode, ImpossibleLengthClosesTheConnection) {
    // 0x80 sets the top bit without bringing the length near 2^64, while 0xFF makes the length
    // 2^64 - 10. Only the latter wraps to 0 when the 10 header bytes are added, so the two take
    // the refusal by different sums.
    for (const uint8_t top : {uint8_t(0x80), uint8_t(0xFF)}) {
        ConsoleCapture capture;
        PairClient pair("ws://h/", nullptr);
        pair.Open();
        // 0x7F is length code 127 without the mask bit, as a server sends it. The good frame
        // behind must not come through.
        pair.Send(Join({Bytes{0x82, 0x7F, top, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xF6}, Frame(true, 1, "x", false)}));
        EXPECT_TRUE(pair.Receive().empty()) << int(top);
        EXPECT_TRUE(pair.client->ConnectionClosed()) << int(top);
        EXPECT_TRUE(capture.Contains("WebSocket connection closed, malformed frame (header is 0x82).\n"))
            << capture.Text();
    }
}

// The client exists, but Open was not called. Receiving must then refuse with a warning and not
// take handshake bytes for frames.
TEST(WebSocketClientDecode, BeforeTheHandshakeNothingIsReceived) {
    ConsoleCapture capture;
    PairClient pair("ws://h/", nullptr);
    uint8_t* data = nullptr;
    int length = 0;
    bool text = false;
    EXPECT_FALSE(pair.client->ReceiveMessage(&data, &length, &text));
    EXPECT_TRUE(capture.Contains("WARNING: RawWebSocketClient::ReceiveMessage() called before handshake completed\n"));
}

TEST(WebSocketClientSend, MessagesAreMaskedFrames) {
    PairClient pair("ws://h/", nullptr);
    pair.Open();
    // 70000 is above 65535, so the frame needs the 8-byte length, and the masked header takes its
    // full 2 + 8 + 4 = 14 bytes.
    std::string payload(70000, 'm');
    // A changing pattern instead of equal bytes, so that a piece sent twice, lost or unmasked at
    // the wrong offset shows in the comparison.
    for (size_t i = 0; i < payload.size(); ++i) payload[i] = static_cast<char>(i * 7);
    // The peer has to read while the client is sending, because a message of this size may not fit
    // into the socket's buffers.
    std::thread reader([&]() {
        Bytes header(14);
        ASSERT_TRUE(ReadExactly(pair.fds[1], header.data(), 14));
        WSFrameHeader h;
        ASSERT_EQ(ReadWSFrameHeader(header.data(), 14, &h), 14);
        EXPECT_TRUE(h.masked);
        EXPECT_EQ(header[0], 0x81);
        Bytes body(h.length);
        ASSERT_TRUE(ReadExactly(pair.fds[1], body.data(), body.size()));
        UnmaskWSPayload(body.data(), body.size(), h.key);
        EXPECT_EQ(Str(body), payload);
    });
    EXPECT_TRUE(pair.client->SendWSPacket(reinterpret_cast<const uint8_t*>(payload.data()), 70000, true));
    // What the stream did not take goes out with the next receive.
    int64_t start = Timing_Time();
    while (Timing_Time() - start < 3000000) {
        pair.Receive();
        usleep(1000);
        // The peer never sends, so Peek gives no sign that the message is out. The loop therefore
        // goes on for at least 200000 ticks, and each Receive in it can push out more of what is
        // left.
        if (pair.socket.Peek() == 0 && start + 200000 < Timing_Time()) break;
    }
    reader.join();
}

namespace {

// Runs connections through ConnectWrap on pool slots with events going to the queue, where
// PairClient drives the client object directly.
class WebSocketConnect : public ::testing::Test {
protected:
    void SetUp() override {
        g_network_connect_timeout = 5000;
        // With background connecting off, ConnectWrap's return value is the outcome itself.
        // Setting it here also undoes what a test that ended early may have left on.
        g_network_async_connect = false;
        DrainNetworkEvents();
        // The test authority is trusted only for the length of a test; TearDown takes it back.
        RawWebSocketClientSSLStream::SetExtraTrustFile(KESTOVA_NET_CERTS "ca.pem");
    }
    void TearDown() override {
        for (int i = 0; i < kSocketSlotCount; ++i) FreeSocket(i);
        g_network_connect_timeout = 50000;
        RawWebSocketClientSSLStream::SetExtraTrustFile(nullptr);
        DrainNetworkEvents();
    }
    std::vector<NetEvent> ReadUntilEvent(zvSocket* s) {
        int64_t start = Timing_Time();
        // g_pHttpHead is non-null as soon as an event is queued. On a timeout the result is simply
        // empty, so callers check the count before they index it.
        while (Timing_Time() - start < 5000000 && !g_pHttpHead) {
            s->ReadAndProcessDataStream(nullptr);
            usleep(2000);
        }
        return DrainNetworkEvents();
    }
};

// Reads one frame (its payload unmasked) with `read`, which reads exactly n bytes.
template <typename ReadFn>
bool ReadFrame(ReadFn read, Bytes* payload, int* opcode) {
    // Room for the longest header, although the key is read into its own array.
    uint8_t head[14];
    if (!read(head, 2)) return false;
    *opcode = head[0] & 0x0F;
    size_t at = 2;
    uint64_t length = head[1] & 0x7F;
    // Length codes up to 125 are the length itself. 126 means that two more bytes hold it, high
    // byte first, so 01 00 is 256; 127 means that eight do.
    if (length == 126) {
        if (!read(head + 2, 2)) return false;
        length = static_cast<uint64_t>(head[2]) << 8 | head[3];
        at = 4;
    } else if (length == 127) {
        if (!read(head + 2, 8)) return false;
        length = 0;
        for (int i = 0; i < 8; ++i) length = length << 8 | head[2 + i];
        at = 10;
    }
    uint8_t key[4] = {};
    // The key is present only when the mask bit is set, so frames of either direction can be read;
    // an unmasked payload stays as it came.
    if (head[1] & 0x80) {
        if (!read(key, 4)) return false;
    }
    (void)at;
    payload->resize(length);
    if (length > 0 && !read(payload->data(), length)) return false;
    if (head[1] & 0x80) UnmaskWSPayload(payload->data(), payload->size(), key);
    return true;
}

// Ten spare bytes are enough for the longest unmasked header (2 + 8). `size` goes in as the
// capacity and comes back as the length written, to which the buffer is then cut. Opcode 1 gives a
// text frame and any other value a binary one.
Bytes ServerFrame(int opcode, const Bytes& payload) {
    Bytes out(payload.size() + 10);
    int size = static_cast<int>(out.size());
    WebSocketUtil::EncodeWSPacket(out.data(), &size, payload.data(), static_cast<int>(payload.size()), false,
                                  opcode == 1);
    out.resize(static_cast<size_t>(size));
    return out;
}

}  // namespace

TEST_F(WebSocketConnect, FramedConnectionOverPlainWebSocket) {
    Listener listener;
    std::atomic<bool> loginOk{false};
    // The peer needs a thread of its own, because ConnectWrap does not return until the upgrade
    // and the login have been answered.
    std::thread server([&]() {
        int fd = listener.Accept();
        if (fd < 0) return;
        std::string request = ReadHeaderBlock(fd);
        std::string answer = Answer101(AcceptOfRequest(request));
        WriteAll(fd, answer.data(), answer.size());
        auto read = [fd](void* p, size_t n) { return ReadExactly(fd, p, n); };
        Bytes identification(kIdentificationText, kIdentificationText + kIdentificationSize);
        Bytes frame = ServerFrame(2, identification);
        WriteAll(fd, frame.data(), frame.size());
        Bytes login;
        int opcode = 0;
        if (ReadFrame(read, &login, &opcode) && login.size() == kLoginSize && GetLE32(login.data()) == kLoginWord1) {
            // Set before the reply is written, so it is already true by the time the reply lets
            // ConnectWrap return, and the check there needs no wait.
            loginOk = true;
            Bytes reply(kReplySize);
            BuildReplyPacket(reply.data());
            frame = ServerFrame(2, reply);
            WriteAll(fd, frame.data(), frame.size());
            // One framed packet as a text message.
            frame = ServerFrame(1, Framed("hello there"));
            WriteAll(fd, frame.data(), frame.size());
            Bytes echo;
            // Waiting for the client's last message keeps the connection open until the client has
            // read its data and sent "bye".
            ReadFrame(read, &echo, &opcode);
        }
        ::close(fd);
    });
    zvSocket* s = NewSlotSocket(eSocketType_ws);
    std::string url = "ws://127.0.0.1:" + std::to_string(listener.Port()) + "/game";
    ASSERT_EQ(s->ConnectWrap(url.c_str(), 0, true), 0);
    EXPECT_TRUE(loginOk);
    auto events = ReadUntilEvent(s);
    ASSERT_EQ(events.size(), 1u);
    // Two layers are removed: the WebSocket frame and the packet header that Framed put in front
    // of the text.
    EXPECT_EQ(Str(events[0].data), "hello there");
    EXPECT_EQ(events[0].values["message_type"], "2");
    // The result counts the 3 bytes of the caller's data, not the longer frame that carries them.
    EXPECT_EQ(s->SendWSPacket("bye", 3, true, false), 3);
    server.join();
}

namespace {

// A TLS WebSocket peer presenting `name`.pem: it answers the upgrade and
// echoes one message back unmasked.
std::thread TlsEchoServer(Listener& listener, const std::string& name) {
    // The listener is captured by reference, so a test must join the thread before its Listener
    // goes out of scope. The name is copied, since the argument may be a temporary.
    return std::thread([&listener, name]() {
        SSL_CTX* ctx = SSL_CTX_new(TLS_server_method());
        SSL_CTX_use_certificate_chain_file(ctx, (std::string(KESTOVA_NET_CERTS) + name + ".pem").c_str());
        SSL_CTX_use_PrivateKey_file(ctx, (std::string(KESTOVA_NET_CERTS) + name + ".key").c_str(), SSL_FILETYPE_PEM);
        int fd = listener.Accept();
        if (fd >= 0) {
            // Limits each receive to 5 s, so that a client that falls silent cannot keep the test
            // hanging in join.
            timeval limit{5, 0};
            setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof(limit));
            SSL* ssl = SSL_new(ctx);
            SSL_set_fd(ssl, fd);
            auto read = [ssl](void* p, size_t n) {
                size_t got = 0;
                // One SSL_read returns data from a single TLS record at most, which is far less
                // than the large message, so the read has to be repeated until n bytes are there.
                while (got < n) {
                    int r = SSL_read(ssl, static_cast<uint8_t*>(p) + got, static_cast<int>(n - got));
                    if (r <= 0) return false;
                    got += static_cast<size_t>(r);
                }
                return true;
            };
            // When the client rejects the certificate this fails, and the thread goes straight to
            // its cleanup; the certificate tests depend on that to be able to join.
            if (SSL_accept(ssl) == 1) {
                std::string request;
                // The request is read byte by byte, so that nothing of a frame that may follow the
                // blank line is swallowed.
                char c;
                while (request.find("\r\n\r\n") == std::string::npos && read(&c, 1)) request += c;
                std::string answer = Answer101(AcceptOfRequest(request));
                SSL_write(ssl, answer.data(), static_cast<int>(answer.size()));
                Bytes payload;
                int opcode = 0;
                if (ReadFrame(read, &payload, &opcode)) {
                    Bytes frame = ServerFrame(opcode, payload);
                    SSL_write(ssl, frame.data(), static_cast<int>(frame.size()));
                }
                SSL_shutdown(ssl);
            }
            SSL_free(ssl);
            ::close(fd);
        }
        SSL_CTX_free(ctx);
    });
}

}  // namespace

TEST_F(WebSocketConnect, SecureEchoReturnsALargeBinaryMessage) {
    Listener listener;
    std::thread server = TlsEchoServer(listener, "localhost");
    zvSocket* s = NewSlotSocket(eSocketType_wss);
    // This peer only echoes. It sends no identification and answers no login, so the socket must
    // be raw for the connect to complete.
    s->m_raw = true;
    std::string url = "wss://localhost:" + std::to_string(listener.Port()) + "/";
    ASSERT_EQ(s->ConnectWrap(url.c_str(), 0, false), 0);
    // Large enough to need the 8-byte frame length and to spread over several TLS records in each
    // direction.
    Bytes payload(70000);
    for (size_t i = 0; i < payload.size(); ++i) payload[i] = static_cast<uint8_t>(i * 31 + 7);
    EXPECT_EQ(s->SendWSPacket(payload.data(), 70000, false, false), 70000);
    auto events = ReadUntilEvent(s);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].values["message_type"], "1");
    EXPECT_EQ(events[0].values["size"], "70000");
    // Compared through EXPECT_TRUE, so that a mismatch does not print both buffers.
    EXPECT_TRUE(events[0].data == payload);
    server.join();
}

TEST_F(WebSocketConnect, CertificatesThatMustNotBeTrusted) {
    // The peer and the URL are those of the secure echo test and only the certificate differs, so
    // it is the certificate that makes the connect fail.
    for (const char* name : {"untrusted", "othername"}) {
        ConsoleCapture capture;
        Listener listener;
        std::thread server = TlsEchoServer(listener, name);
        zvSocket* s = NewSlotSocket(eSocketType_wss);
        std::string url = "wss://localhost:" + std::to_string(listener.Port()) + "/";
        EXPECT_EQ(s->ConnectWrap(url.c_str(), 0, false), -1) << name;
        char expected[64];
        // Sockets from earlier rounds stay in their slots until TearDown, so the id changes from
        // round to round and the expected line has to be built from it.
        std::snprintf(expected, sizeof(expected), "Socket(%d): SSL handshake failed.\n", s->m_socketId);
        EXPECT_TRUE(capture.Contains(expected)) << name << ": " << capture.Text();
        server.join();
    }
}

TEST_F(WebSocketConnect, BadTargetsFailClearly) {
    ConsoleCapture capture;
    zvSocket* s = NewSlotSocket(eSocketType_ws);
    EXPECT_EQ(s->ConnectWrap("http://h/", 0, false), -1);
    EXPECT_TRUE(capture.Contains("Unable to parse WebSocket URL 'http://h/'\n"));
    zvSocket* secure = NewSlotSocket(eSocketType_wss);
    EXPECT_EQ(secure->ConnectWrap("ws://127.0.0.1/", ClosedPort(), false), -1);
    EXPECT_TRUE(capture.Contains(
        "Socket type is eSocketType_wss, but URL (ws://127.0.0.1/) is insecure - upgrading to wss://\n"));
}

TEST_F(WebSocketConnect, BackgroundWebSocketConnectRaisesItsOutcome) {
    struct Case {
        const char* name;
        bool accept;
        const char* succeeded;
    };
    for (const Case& c : {Case{"upgraded", true, "1"}, Case{"refused", false, "0"}}) {
        ConsoleCapture capture;
        Listener listener;
        std::thread server([&]() {
            int fd = listener.Accept();
            if (fd < 0) return;
            std::string request = ReadHeaderBlock(fd);
            std::string answer = c.accept ? Answer101(AcceptOfRequest(request))
                                          : "HTTP/1.1 403 Forbidden\r\nContent-Length: 4\r\n\r\nnope";
            WriteAll(fd, answer.data(), answer.size());
            char byte;
            // Holds the connection open for up to a second after the answer, so that the client
            // can deal with the answer before it sees a hang-up.
            ReadExactly(fd, &byte, 1, 1000);
            ::close(fd);
        });
        g_network_async_connect = true;
        zvSocket* s = NewSlotSocket(eSocketType_ws);
        std::string url = "ws://127.0.0.1:" + std::to_string(listener.Port()) + "/";
        // Here 0 only means that the connect has begun; it is the result in the refused case too.
        // The outcome comes later as an event, while ProcessWrap is being stepped.
        ASSERT_EQ(s->ConnectWrap(url.c_str(), 0, false), 0) << c.name;
        int64_t start = Timing_Time();
        while (Timing_Time() - start < 5000000 && !g_pHttpHead) {
            s->ProcessWrap();
            usleep(2000);
        }
        auto events = DrainNetworkEvents();
        ASSERT_EQ(events.size(), 1u) << c.name;
        EXPECT_EQ(events[0].values["type"], "4");
        // Success and refusal raise the same event type, 4; only "succeeded" tells them apart.
        EXPECT_EQ(events[0].values["succeeded"], c.succeeded) << c.name;
        if (!c.accept) {
            EXPECT_TRUE(capture.Contains("HTTP/1.1 403 Forbidden\n")) << capture.Text();
            EXPECT_TRUE(capture.Contains(": nope\n")) << capture.Text();
        }
        // Freed before the join, so that the client's end is gone and the peer does not have to
        // sit out its wait for a byte.
        FreeSocket(s->m_socketId);
        server.join();
        g_network_async_connect = false;
    }
}

/*
 * Implements the client side of WebSocket: URL parsing, the HTTP upgrade, frame decoding, and the
 * plain and TLS streams beneath. RawWebSocketClient talks only to a Stream, so the same handshake
 * and framing code serves both transports. ProcessConnection must be called repeatedly until it
 * returns nonzero; after a 1, ReceiveMessage and SendWSPacket carry messages. Received bytes
 * collect in m_receive and are consumed from its front, while unsent bytes wait in m_send. TLS
 * streams share one counted SSL_CTX and move ciphertext between the socket and OpenSSL through a
 * BIO pair.
 */
#include "runtime/platform/net/WebSocketClient.h"

#include <arpa/inet.h>
#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string_view>

#include "runtime/core/support/Console.h"
#include "runtime/core/support/Digest.h"
#include "runtime/core/support/Timing.h"
#include "runtime/core/values/TextEncodings.h"
#include "runtime/platform/net/NetworkManager.h"
#include "runtime/platform/net/Socket.h"
#include "runtime/platform/net/WebSocketFrames.h"

const char* const WebSocketClient::DEFAULT_USER_AGENT = "Kestova";
SSL_CTX* RawWebSocketClientSSLStream::m_ssl_ctx = nullptr;
// Number of live TLS streams. The shared context is freed when the last of them is destroyed and
// is created again by the next one.
int RawWebSocketClientSSLStream::m_ssl_count = 0;

namespace {

// Remembered separately from the context, so that a context created later, or created again after
// a release, loads it too.
std::string s_extraTrustFile;

// Fixed by the WebSocket protocol: both ends hash this exact text, so any change makes every
// handshake fail.
constexpr const char* kAcceptGuid = "258EAFA5-E914-47DA-95CA-C5AB0DC85B11";
constexpr size_t kReadChunk = 65536;

// The value of the header `name` (case-insensitive, white space around the
// colon and the value trimmed) in a header block, or false.
bool HeaderValue(const std::string& block, const char* name, std::string* value) {
    // Starting at the first line break skips the status line. If a header occurs more than once,
    // the first one wins.
    size_t at = block.find("\r\n");
    size_t nameLength = std::strlen(name);
    while (at != std::string::npos && at + 2 < block.size()) {
        size_t start = at + 2;
        size_t lineEnd = block.find("\r\n", start);
        // The caller cuts the block off before the empty line, so the last header has no line
        // break of its own.
        if (lineEnd == std::string::npos) lineEnd = block.size();
        std::string line = block.substr(start, lineEnd - start);
        size_t colon = line.find(':');
        if (colon != std::string::npos) {
            size_t nameEnd = colon;
            while (nameEnd > 0 && (line[nameEnd - 1] == ' ' || line[nameEnd - 1] == '\t')) --nameEnd;
            // The lengths are compared first, so a longer header that merely begins with the
            // wanted name does not match.
            if (nameEnd == nameLength && strncasecmp(line.c_str(), name, nameLength) == 0) {
                size_t v = colon + 1;
                while (v < line.size() && (line[v] == ' ' || line[v] == '\t')) ++v;
                size_t e = line.size();
                while (e > v && (line[e - 1] == ' ' || line[e - 1] == '\t')) --e;
                *value = line.substr(v, e - v);
                return true;
            }
        }
        at = lineEnd;
    }
    return false;
}

int PrintSSLError(const char* text, size_t length, void*) {
    while (length > 0 && (text[length - 1] == '\n' || text[length - 1] == '\r')) --length;
    dbg_csol.Output("%.*s\n", static_cast<int>(length), text);
    // A positive result tells OpenSSL to go on with the next queued error.
    return 1;
}

bool IsAddressLiteral(const std::string& host) {
    uint8_t scratch[16];
    return inet_pton(AF_INET, host.c_str(), scratch) == 1 || inet_pton(AF_INET6, host.c_str(), scratch) == 1;
}

}  // namespace

// Computes the Sec-WebSocket-Accept value a server must return for a key: the base64 form of the
// SHA-1 digest of key and GUID. ProcessConnection compares it with the server's answer.
std::string WebSocket_AcceptFor(const std::string& key) {
    std::string text = key + kAcceptGuid;
    SHA1Context ctx;
    SHA1Reset(&ctx);
    SHA1Input(&ctx, text.data(), static_cast<unsigned>(text.size()));
    SHA1Result(&ctx);
    uint8_t digest[20];
    // The digest is defined as big-endian words, so each word is written out high byte first
    // whatever the byte order of the machine.
    for (int i = 0; i < 5; ++i) {
        uint32_t w = ctx.Intermediate_Hash[i];
        digest[i * 4] = static_cast<uint8_t>(w >> 24);
        digest[i * 4 + 1] = static_cast<uint8_t>(w >> 16);
        digest[i * 4 + 2] = static_cast<uint8_t>(w >> 8);
        digest[i * 4 + 3] = static_cast<uint8_t>(w);
    }
    // Twenty bytes encode to 28 characters, which leaves room for the terminator.
    char out[32];
    base64_encode(digest, 20, out, sizeof(out));
    return out;
}

// ---- URL -------------------------------------------------------------------

WebSocketURL::WebSocketURL(const char* text, bool secureDefault) {
    const std::string s = text ? text : "";
    // Throws, so parsing never continues past a call to it. A null or empty text also ends here,
    // through the empty host.
    auto invalid = [&s]() { throw std::runtime_error("Invalid WebSocket URL '" + s + "'"); };
    size_t pos = 0;
    size_t separator = s.find("://");
    if (separator != std::string::npos) {
        std::string scheme = s.substr(0, separator);
        if (scheme == "ws")
            secure = 0;
        else if (scheme == "wss")
            secure = 1;
        else
            invalid();
        // Skips the colon's slashes however many there are. Without a scheme, parsing starts at
        // the first character and secureDefault decides.
        pos = separator + 1;
        while (pos < s.size() && s[pos] == '/') ++pos;
    } else {
        secure = secureDefault ? 1 : 0;
    }
    // An IPv6 address contains colons itself, so only brackets can separate it from the port. The
    // host is stored without them: "[::1]:8080" gives host "::1" and port 8080.
    size_t close = pos < s.size() && s[pos] == '[' ? s.find(']', pos) : std::string::npos;
    if (close != std::string::npos) {
        host = s.substr(pos + 1, close - pos - 1);
        ipv6Literal = true;
        pos = close + 1;
    } else {
        size_t e = s.find_first_of(":/", pos);
        if (e == std::string::npos) e = s.size();
        host = s.substr(pos, e - pos);
        pos = e;
    }
    if (host.empty()) invalid();
    if (pos < s.size() && s[pos] == ':') {
        ++pos;
        size_t digits = pos;
        uint32_t value = 0;
        while (digits < s.size() && s[digits] >= '0' && s[digits] <= '9') {
            value = value * 10 + static_cast<uint32_t>(s[digits] - '0');
            // Testing after each digit keeps value at or below 65535 before the next
            // multiplication, so a long run of digits cannot overflow it.
            if (value > 65535) invalid();
            ++digits;
        }
        if (digits == pos) invalid();
        port = static_cast<uint16_t>(value);
        pos = digits;
    } else {
        port = secure ? 443 : 80;
    }
    if (pos == s.size()) {
        path = "/";
    } else {
        if (s[pos] != '/') invalid();
        path = s.substr(pos);
    }
}

std::string WebSocketURL::to_string() const {
    std::string out = secure != 0 ? "wss://" : "ws://";
    out += ipv6Literal ? "[" + host + "]" : host;
    bool defaultPort = (secure == 0 && port == 80) || (secure == 1 && port == 443) || (secure != 0 && secure != 1);
    if (!defaultPort) out += ":" + std::to_string(port);
    return out + path;
}

// ---- Client ----------------------------------------------------------------

RawWebSocketClient::RawWebSocketClient(int socketId, const WebSocketURL& url, Stream* stream, const char* protocol)
    : m_socketId(socketId),
      m_secure(url.secure),
      m_host(url.host),
      m_ipv6Literal(url.ipv6Literal),
      m_port(url.port),
      m_path(url.path),
      m_stream(stream),
      m_protocol(protocol) {}

// The client owns the stream it was given.
RawWebSocketClient::~RawWebSocketClient() { delete m_stream; }

// Returns space for `count` more bytes behind the unread ones, after moving those to the front.
// The caller adds what it really read to m_receiveCount. Both the move and the resize invalidate
// pointers obtained from HeldBytes earlier.
uint8_t* RawWebSocketClient::ReceiveRoom(size_t count) {
    if (m_receiveStart > 0) {
        std::memmove(m_receive.data(), m_receive.data() + m_receiveStart, Held());
        m_receiveCount -= m_receiveStart;
        m_receiveStart = 0;
    }
    if (m_receive.size() < m_receiveCount + count) m_receive.resize(m_receiveCount + count);
    return m_receive.data() + m_receiveCount;
}

void RawWebSocketClient::Drop(size_t count) {
    // Consuming only advances the start, clamped to what is held, so pointers into the buffer stay
    // valid. Once everything is consumed both offsets return to zero, which saves ReceiveRoom a
    // move.
    m_receiveStart += std::min(count, Held());
    if (m_receiveStart == m_receiveCount) m_receiveStart = m_receiveCount = 0;
}

// Sends as much of the queue as the stream takes and keeps the rest in order. A write that fails
// or would block leaves the whole queue for the next call. True means that nothing is left.
bool RawWebSocketClient::FlushSend() {
    if (m_send.empty()) return true;
    int n = m_stream->Write(m_send.data(), static_cast<int>(m_send.size()));
    if (n > 0) m_send.erase(m_send.begin(), m_send.begin() + n);
    return m_send.empty();
}

// Advances the connection by one step without waiting: first the stream's own handshake, then the
// upgrade request, then the answer. Returns 0 while in progress, 1 when open and 2 on failure;
// m_streamReady and m_requestSent remember the stage between calls.
int RawWebSocketClient::ProcessConnection() {
    if (!m_streamReady) {
        int r = m_stream->ProcessConnection();
        if (r != 1) return r;
        m_streamReady = true;
    }
    if (!m_requestSent) {
        // The key is a random nonce, as the protocol requires.
        uint8_t nonce[16];
        WebSocket_RandomBytes(nonce, sizeof(nonce));
        char key[32];
        base64_encode(nonce, sizeof(nonce), key, sizeof(key));
        m_key = key;
        std::string host = m_ipv6Literal ? "[" + m_host + "]" : m_host;
        std::string request = "GET " + m_path + " HTTP/1.1\r\n";
        // The port is left out only when it is 80, so a wss connection on 443 names it explicitly.
        request += m_port == 80 ? "Host: " + host + "\r\n" : "Host: " + host + ":" + std::to_string(m_port) + "\r\n";
        request += std::string("User-Agent: ") + DEFAULT_USER_AGENT + "\r\n";
        request += "Upgrade: websocket\r\nConnection: Upgrade\r\n";
        request += "Sec-WebSocket-Key: " + m_key + "\r\n";
        request += "Sec-WebSocket-Version: 13\r\n";
        if (m_protocol) request += std::string("Sec-WebSocket-Protocol: ") + m_protocol + "\r\n";
        request += "\r\n";
        m_request = request;
        int n = m_stream->Write(reinterpret_cast<const uint8_t*>(request.data()), static_cast<int>(request.size()));
        // The request does not go through the send queue, so a write that takes only part of it
        // ends the attempt.
        if (n != static_cast<int>(request.size())) return 2;
        m_requestSent = true;
    }
    if (!m_stream->ReadWaiting()) return 0;
    uint8_t* room = ReceiveRoom(kReadChunk);
    int n = m_stream->Read(room, static_cast<int>(kReadChunk));
    bool readSomething = n > 0;
    if (readSomething) m_receiveCount += static_cast<size_t>(n);

    // Taken after the read, because ReceiveRoom may have moved the buffer.
    const char* held = reinterpret_cast<const char*>(HeldBytes());
    std::string_view answer(held, Held());
    size_t headerEnd = answer.find("\r\n\r\n");
    if (headerEnd == std::string_view::npos) {
        // An answer whose header never ends cannot take memory without bound.
        if (static_cast<int64_t>(Held()) > m_maxMessageSize) {
            dbg_csol.Output("Socket(%d): WebSocket handshake failed (answer too long).\n", m_socketId);
            return 2;
        }
        // Data was reported as waiting, so a read that brought none means the stream has ended or
        // failed, and the header will never be completed.
        return readSomething ? 0 : 2;
    }
    std::string block(held, headerEnd);
    std::string statusLine = block.substr(0, block.find("\r\n"));
    if (Held() >= 12 && answer.substr(0, 12) == "HTTP/1.1 101") {
        std::string accept;
        // A matching value shows that the answer was made for this request's key, and not by a
        // cache or a server that does not speak WebSocket.
        if (!HeaderValue(block, "Sec-WebSocket-Accept", &accept) || accept != WebSocket_AcceptFor(m_key)) {
            dbg_csol.Output("Socket(%d): %s\n", m_socketId, statusLine.c_str());
            dbg_csol.Output("Socket(%d): WebSocket handshake failed (Sec-WebSocket-Accept does not match the key).\n",
                            m_socketId);
            return 2;
        }
        // What follows the empty line is the start of the frame stream.
        Drop(headerEnd + 4);
        m_open = true;
        return 1;
    }
    // Any other status is a refusal. Its body is gathered first, so that the server's explanation
    // can be logged in full.
    std::string lengthText;
    size_t bodyHeld = Held() - (headerEnd + 4);
    if (HeaderValue(block, "Content-Length", &lengthText) && !lengthText.empty() &&
        std::all_of(lengthText.begin(), lengthText.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        unsigned long long wanted = std::strtoull(lengthText.c_str(), nullptr, 10);
        // Stops waiting when the body is complete, the size limit is passed or the stream brings
        // nothing more. A Content-Length too large for the type saturates in strtoull, so the size
        // limit is what ends that wait.
        if (bodyHeld < wanted && static_cast<int64_t>(Held()) <= m_maxMessageSize) return readSomething ? 0 : 2;
    }
    dbg_csol.Output("Socket(%d): %s\n", m_socketId, statusLine.c_str());
    std::string body(held + headerEnd + 4, bodyHeld);
    size_t start = 0;
    // Logged line by line, with the carriage return of each line removed.
    while (start < body.size()) {
        size_t e = body.find('\n', start);
        if (e == std::string::npos) e = body.size();
        std::string line = body.substr(start, e - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        dbg_csol.Output("Socket(%d): %s\n", m_socketId, line.c_str());
        start = e + 1;
    }
    return 2;
}

// Blocks the calling thread while polling ProcessConnection. A negative ms waits without limit. A
// result of 0 means the time ran out with the connection still in progress; since the clock is
// only checked after a step, at least one step is made.
int RawWebSocketClient::BlockUntilConnectionCompletes(int ms) {
    int64_t start = Timing_Time();
    for (;;) {
        int r = ProcessConnection();
        if (r != 0) return r;
        Timing_Sleep(50000, false);
        if (ms >= 0 && (Timing_Time() - start) / 1000 >= ms) return 0;
    }
}

// Encodes the frame at the end of the send queue, behind bytes of earlier frames that are still
// unsent, so that frames never interleave. True means queued, not sent: the remainder goes out
// with later calls of this method or ReceiveMessage.
bool RawWebSocketClient::SendWSPacket(const uint8_t* data, int length, bool text) {
    size_t at = m_send.size();
    int size = WebSocketUtil::EncodedSize(length, true);
    m_send.resize(at + static_cast<size_t>(size));
    WebSocketUtil::EncodeWSPacket(m_send.data() + at, &size, data, length, true, text);
    FlushSend();
    return true;
}

// Hands over at most one message per call; callers repeat until it returns false. *data points
// into m_message and holds only until the next call.
bool RawWebSocketClient::ReceiveMessage(uint8_t** data, int* length, bool* text) {
    if (!m_open) {
        dbg_csol.Output("WARNING: RawWebSocketClient::ReceiveMessage() called before handshake completed\n");
        return false;
    }
    // The delivered message is cleared here and not on delivery, since the caller was still
    // reading it.
    if (m_messageDelivered) {
        m_message.clear();
        m_messageDelivered = false;
    }
    // Polling for messages also pushes out frames that an earlier send could not finish.
    FlushSend();
    if (m_closed) return false;
    for (;;) {
        // Frames already held come before a new read, because one read can bring several messages.
        if (UnpackMessage(data, length, text)) return true;
        if (m_closed) return false;
        if (!m_stream->ReadWaiting()) return false;
        uint8_t* room = ReceiveRoom(kReadChunk);
        int n = m_stream->Read(room, static_cast<int>(kReadChunk));
        // The stream reported something to read, so getting nothing is taken as the end of the
        // connection.
        if (n <= 0) {
            m_closed = true;
            return false;
        }
        m_receiveCount += static_cast<size_t>(n);
    }
}

// Consumes frames until one completes a message. Fragments build up in m_message across calls, and
// control frames between them leave it alone. False means that more bytes are needed or that
// m_closed was set.
bool RawWebSocketClient::UnpackMessage(uint8_t** data, int* length, bool* text) {
    while (Held() > 0) {
        // The rest of an oversized frame is thrown away as it arrives, before anything is read as
        // a header again.
        if (m_skip > 0) {
            size_t skip = static_cast<size_t>(std::min<uint64_t>(m_skip, Held()));
            Drop(skip);
            m_skip -= skip;
            continue;
        }
        WSFrameHeader h;
        const int header = ReadWSFrameHeader(HeldBytes(), Held(), &h);
        // The header itself is still incomplete; its bytes stay held for the next read.
        if (header == 0) return false;
        if (header == kWSFrameMalformed) {
            // Nothing after it can be read as frames: receiving ends as a
            // close frame ends it.
            dbg_csol.Output("WebSocket connection closed, malformed frame (header is 0x%x).\n", HeldBytes()[0]);
            m_closed = true;
            Drop(Held());
            return false;
        }
        const bool dataFrame = h.opcode == 0 || h.opcode == 1 || h.opcode == 2;
        // The socket's limit holds for what a server sends too.
        if (h.length > static_cast<uint64_t>(m_maxMessageSize)) {
            dbg_csol.Output(
                "WARNING: Discarding %d byte message on socket %d - use network_set_config() to increase message "
                "size limit\n",
                h.length > 0x7FFFFFFFu ? 0x7FFFFFFF : static_cast<int>(h.length), m_socketId);
            // The frame may be only partly here. With a limit of 67108864, a frame of 70000000
            // bytes with a 10-byte header and 65536 bytes held drops those and leaves m_skip at
            // 69934474.
            uint64_t total = h.length + static_cast<uint64_t>(h.headerSize);
            size_t held = Held();
            if (total <= held) {
                Drop(static_cast<size_t>(total));
            } else {
                m_skip = total - held;
                Drop(held);
            }
            // The message it belonged to is lost, so its later continuation frames must be
            // discarded up to the final one. An oversized control frame leaves a message in
            // progress untouched.
            if (dataFrame) {
                m_message.clear();
                m_discarding = !h.fin;
            }
            continue;
        }
        // Nothing is consumed until the whole payload is here. The unmasking below works in place,
        // so it must run exactly once per frame.
        if (Held() - static_cast<size_t>(h.headerSize) < h.length) return false;
        uint8_t* payload = HeldBytes() + h.headerSize;
        size_t payloadLength = static_cast<size_t>(h.length);
        if (h.masked) UnmaskWSPayload(payload, payloadLength, h.key);
        uint8_t byte0 = HeldBytes()[0];
        bool complete = false;
        switch (h.opcode) {
            case 1:
            case 2:
                // A new data frame starts a message and replaces whatever an unfinished one had
                // gathered. The type is kept because continuation frames do not carry it.
                m_textMessage = h.opcode == 1;
                m_message.assign(payload, payload + payloadLength);
                m_discarding = false;
                complete = h.fin;
                break;
            case 0:
                if (m_discarding) {
                    if (h.fin) m_discarding = false;
                } else if (static_cast<int64_t>(m_message.size() + payloadLength) > m_maxMessageSize) {
                    dbg_csol.Output(
                        "WARNING: Discarding %d byte message on socket %d - use network_set_config() to increase "
                        "message size limit\n",
                        static_cast<int>(std::min<uint64_t>(m_message.size() + payloadLength, 0x7FFFFFFF)), m_socketId);
                    m_message.clear();
                    // If the offending fragment was the final one there is nothing left to
                    // discard.
                    m_discarding = !h.fin;
                } else {
                    m_message.insert(m_message.end(), payload, payload + payloadLength);
                    complete = h.fin;
                }
                break;
            case 8:
                // The close code is optional: when present it is the first two payload bytes, high
                // byte first, so 03 E8 is 1000.
                if (payloadLength < 2)
                    dbg_csol.Output("WebSocket connection closed, no error.\n");
                else
                    dbg_csol.Output("WebSocket connection closed, error code %d.\n", payload[0] << 8 | payload[1]);
                m_closed = true;
                Drop(static_cast<size_t>(h.headerSize) + payloadLength);
                return false;
            case 9: {
                uint8_t pong[6] = {static_cast<uint8_t>((byte0 & 0x80) | 0x0A), 0x80, 0, 0, 0, 0};
                WebSocket_RandomBytes(pong + 2, 4);
                m_stream->Write(pong, sizeof(pong));
                break;
            }
            case 10:
                break;
            default:
                dbg_csol.Output("Unknown WebSocket opcode %d (header is 0x%x, length is %d)\n", h.opcode, byte0,
                                static_cast<int>(payloadLength));
                break;
        }
        // The payload was copied into m_message, so the frame can be released before the message
        // is handed over.
        Drop(static_cast<size_t>(h.headerSize) + payloadLength);
        if (complete) {
            *data = m_message.data();
            *length = static_cast<int>(m_message.size());
            *text = m_textMessage;
            m_messageDelivered = true;
            return true;
        }
    }
    return false;
}

// ---- Plain stream ----------------------------------------------------------

int RawWebSocketClientPlaintextStream::Read(uint8_t* buffer, int size) { return m_socket->Read(buffer, size, 0); }

// Readable includes the end of the stream, so that a peer that went away is
// noticed (its read returns nothing) instead of waited on.
bool RawWebSocketClientPlaintextStream::ReadWaiting() {
    if (m_socket->m_descriptor < 0) return false;
    pollfd p{m_socket->m_descriptor, POLLIN, 0};
    // The zero timeout makes this a pure query that never blocks.
    return ::poll(&p, 1, 0) > 0 && (p.revents & (POLLIN | POLLHUP | POLLERR)) != 0;
}

int RawWebSocketClientPlaintextStream::Write(const uint8_t* data, int size) { return m_socket->Write(data, size); }

// ---- TLS stream ------------------------------------------------------------

void RawWebSocketClientSSLStream::SetExtraTrustFile(const char* path) {
    // A null path only forgets the stored file; certificates already loaded into a live context
    // stay there.
    s_extraTrustFile = path ? path : "";
    if (m_ssl_ctx && path) SSL_CTX_load_verify_locations(m_ssl_ctx, path, nullptr);
}

// Creates the shared context on first use; later calls find it and return at once.
bool RawWebSocketClientSSLStream::createSSLContext() {
    if (m_ssl_ctx) return true;
    m_ssl_ctx = SSL_CTX_new(TLS_client_method());
    if (!m_ssl_ctx) {
        dbg_csol.Output("Unable to create SSL_CTX.\n");
        ERR_print_errors_cb(PrintSSLError, nullptr);
        return false;
    }
    SSL_CTX_set_min_proto_version(m_ssl_ctx, TLS1_2_VERSION);
    SSL_CTX_set_default_verify_paths(m_ssl_ctx);
    if (!s_extraTrustFile.empty()) SSL_CTX_load_verify_locations(m_ssl_ctx, s_extraTrustFile.c_str(), nullptr);
    return true;
}

void RawWebSocketClientSSLStream::releaseSSLContext() {
    if (m_ssl_count > 0) --m_ssl_count;
    if (m_ssl_count == 0 && m_ssl_ctx) {
        SSL_CTX_free(m_ssl_ctx);
        m_ssl_ctx = nullptr;
    }
}

RawWebSocketClientSSLStream::RawWebSocketClientSSLStream(zvSocket* socket, const char* host, bool ipLiteral)
    : m_socket(socket), m_host(host ? host : ""), m_ipLiteral(ipLiteral || IsAddressLiteral(m_host)) {
    // A failure is not reported here: InitiateConnection finds no context and returns 2. The
    // stream is counted either way, so that the destructor's release balances it.
    createSSLContext();
    ++m_ssl_count;
    m_counted = true;
}

RawWebSocketClientSSLStream::~RawWebSocketClientSSLStream() {
    // The connection is freed before this stream's hold on the context is given up.
    FreeConnection();
    if (m_counted) releaseSSLContext();
}

// Releases everything one connection holds and resets the pointers, so it can run after a partly
// finished setup and again from the destructor. The network end of the pair belongs to this class;
// the internal end belongs to the SSL object once SSL_set_bio has taken it.
void RawWebSocketClientSSLStream::FreeConnection() {
    std::free(m_incoming);
    std::free(m_outgoing);
    m_incoming = m_outgoing = nullptr;
    m_incomingUsed = m_outgoingUsed = 0;
    if (m_networkBio) BIO_free(m_networkBio);
    m_networkBio = nullptr;
    if (m_ssl) {
        SSL_free(m_ssl);  // frees the connection's end of the pair
    } else if (m_internalBio) {
        BIO_free(m_internalBio);
    }
    m_ssl = nullptr;
    m_internalBio = nullptr;
}

void RawWebSocketClientSSLStream::LogSSLErrors() { ERR_print_errors_cb(PrintSSLError, nullptr); }

// Prepares the SSL object, its peer checks and the buffers without any network traffic. Returns 0
// so that the handshake starts on the next call, or 2 on failure.
int RawWebSocketClientSSLStream::InitiateConnection() {
    const int id = m_socket->m_socketId;
    if (!m_ssl_ctx) return 2;
    m_ssl = SSL_new(m_ssl_ctx);
    if (!m_ssl) {
        dbg_csol.Output("Socket(%d): Unable to create SSL instance.\n", id);
        LogSSLErrors();
        return 2;
    }
    // Server names go in SNI; an address is checked as an address.
    if (!m_ipLiteral && SSL_set_tlsext_host_name(m_ssl, m_host.c_str()) != 1) {
        dbg_csol.Output("Socket(%d): Unable to set SSL connection hostname.\n", id);
        FreeConnection();
        return 2;
    }
    // With this mode a client handshake fails when the certificate chain does not verify. The
    // parameters below add that the certificate must name the host or address connected to.
    SSL_set_verify(m_ssl, SSL_VERIFY_PEER, nullptr);
    X509_VERIFY_PARAM* param = SSL_get0_param(m_ssl);
    X509_VERIFY_PARAM_set_hostflags(param, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
    int ok = m_ipLiteral ? X509_VERIFY_PARAM_set1_ip_asc(param, m_host.c_str())
                         : X509_VERIFY_PARAM_set1_host(param, m_host.c_str(), 0);
    if (ok != 1) {
        dbg_csol.Output("Socket(%d): Unable to set X509 host for cerificate verification.\n", id);
        FreeConnection();
        return 2;
    }
    // Two linked buffers: OpenSSL reads and writes the internal end, while FlushSSLReads and
    // FlushSSLWrites move ciphertext between the network end and the socket. OpenSSL thus never
    // touches the descriptor.
    if (BIO_new_bio_pair(&m_internalBio, kBufferSize, &m_networkBio, kBufferSize) != 1) {
        dbg_csol.Output("Socket(%d): Unable to create BIO pair for SSL connection.\n", id);
        m_internalBio = m_networkBio = nullptr;
        FreeConnection();
        return 2;
    }
    SSL_set_bio(m_ssl, m_internalBio, m_internalBio);
    // Writes may be taken in part: the client keeps the rest queued.
    SSL_set_mode(m_ssl, SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
    m_incoming = static_cast<uint8_t*>(std::malloc(kBufferSize));
    m_outgoing = static_cast<uint8_t*>(std::malloc(kBufferSize));
    if (!m_incoming || !m_outgoing) {
        FreeConnection();
        return 2;
    }
    return 0;
}

// The first call only sets up; each later one makes a single SSL_connect attempt. Returns 0 while
// in progress, 1 when the handshake is done and 2 on failure.
int RawWebSocketClientSSLStream::ProcessConnection() {
    const int id = m_socket->m_socketId;
    if (!m_started) {
        m_started = true;
        m_handshakeStart = Timing_Time();
        return InitiateConnection();
    }
    // Setup failed on an earlier call, so the failure is repeated.
    if (!m_ssl) return 2;
    int64_t now = Timing_Time();
    // The clock counts microseconds, so the division makes the elapsed time milliseconds before it
    // is compared with the timeout.
    if ((now - m_handshakeStart) / 1000 > g_network_connect_timeout) {
        dbg_csol.Output("Socket(%d): SSL handshake expired (start=%lld, now=%lld).\n", id,
                        static_cast<long long>(m_handshakeStart), static_cast<long long>(now));
        return 2;
    }
    // Received bytes must be in the pair before SSL_connect can make progress, and what it
    // produces must be flushed afterwards, or both sides would wait for each other.
    FlushSSLReads();
    // SSL_get_error also looks at the thread's error queue, so a stale entry from another call
    // could turn a mere wait into a failure.
    ERR_clear_error();
    int r = SSL_connect(m_ssl);
    if (r == 1) {
        // The last handshake bytes may still sit in the pair, and the server needs them to finish
        // its side.
        FlushSSLWrites();
        if (SSL_get_verify_result(m_ssl) != X509_V_OK) {
            dbg_csol.Output("Socket(%d): SSL handshake failed.\n", id);
            return 2;
        }
        return 1;
    }
    int error = SSL_get_error(m_ssl, r);
    if (r < 0 && (error == SSL_ERROR_WANT_READ || error == SSL_ERROR_WANT_WRITE)) {
        FlushSSLWrites();
        // OpenSSL wants more bytes, but the socket has ended and none are left over, so waiting
        // longer cannot help.
        if (m_socketEnded && m_incomingUsed == 0 && error == SSL_ERROR_WANT_READ) {
            dbg_csol.Output("Socket(%d): SSL handshake failed.\n", id);
            return 2;
        }
        return 0;
    }
    dbg_csol.Output("Socket(%d): SSL handshake failed.\n", id);
    LogSSLErrors();
    return 2;
}

// Moves ciphertext from the socket through m_incoming into the pair until neither step makes
// progress. The pair has limited room, so what does not fit stays in m_incoming: of 5000 bytes
// with 3000 accepted, 2000 move to the front for the next round.
void RawWebSocketClientSSLStream::FlushSSLReads() {
    if (!m_networkBio) return;
    bool moved = true;
    while (moved) {
        moved = false;
        if (m_incomingUsed > 0) {
            int n = BIO_write(m_networkBio, m_incoming, m_incomingUsed);
            if (n > 0) {
                std::memmove(m_incoming, m_incoming + n, static_cast<size_t>(m_incomingUsed - n));
                m_incomingUsed -= n;
                moved = true;
            }
        }
        if (m_incomingUsed < kBufferSize && !m_socketEnded && m_socket->m_descriptor >= 0) {
            int n = m_socket->Read(m_incoming + m_incomingUsed, kBufferSize - m_incomingUsed, MSG_DONTWAIT);
            if (n > 0) {
                m_incomingUsed += n;
                moved = true;
            } else if (n == 0) {
                m_socketEnded = true;
            }
        }
    }
}

// The reverse path, from the pair through m_outgoing to the socket. Sending comes first in each
// round to make room for more; bytes the socket refuses wait in m_outgoing for a later flush.
void RawWebSocketClientSSLStream::FlushSSLWrites() {
    if (!m_networkBio) return;
    bool moved = true;
    while (moved) {
        moved = false;
        if (m_outgoingUsed > 0 && m_socket->m_descriptor >= 0) {
            int n = m_socket->Write(m_outgoing, m_outgoingUsed);
            if (n > 0) {
                std::memmove(m_outgoing, m_outgoing + n, static_cast<size_t>(m_outgoingUsed - n));
                m_outgoingUsed -= n;
                moved = true;
            }
        }
        if (m_outgoingUsed < kBufferSize) {
            int n = BIO_read(m_networkBio, m_outgoing + m_outgoingUsed, kBufferSize - m_outgoingUsed);
            if (n > 0) {
                m_outgoingUsed += n;
                moved = true;
            }
        }
    }
}

int RawWebSocketClientSSLStream::Read(uint8_t* buffer, int size) {
    if (!m_ssl) {
        dbg_csol.Output("RawWebSocketClientSSLStream::Read() called with null m_ssl - connection not ready?\n");
        return -1;
    }
    FlushSSLReads();
    ERR_clear_error();
    int r = SSL_read(m_ssl, buffer, size);
    // Reading can make TLS produce bytes of its own, such as alerts or key update replies, which
    // have to be sent as well.
    FlushSSLWrites();
    return r;
}

// Reports whether Read would yield something, including an end or an error. Readable bytes on the
// socket are not enough to tell, since they may be part of a record or hold no application data,
// so the records are really decoded.
bool RawWebSocketClientSSLStream::ReadWaiting() {
    if (!m_ssl) return false;
    FlushSSLReads();
    if (SSL_pending(m_ssl) > 0) return true;
    ERR_clear_error();
    char scratch[4];
    // Peeking decodes the next record without consuming it, so the following Read still gets these
    // bytes.
    int r = SSL_peek(m_ssl, scratch, sizeof(scratch));
    FlushSSLWrites();
    if (r > 0 || SSL_pending(m_ssl) > 0) return true;
    int error = SSL_get_error(m_ssl, r);
    if (error == SSL_ERROR_WANT_READ || error == SSL_ERROR_WANT_WRITE)
        // Nothing decoded yet; once the socket has ended, the read reports it.
        return m_socketEnded && m_incomingUsed == 0;
    // A close or a failure: the read reports it.
    return true;
}

int RawWebSocketClientSSLStream::Write(const uint8_t* data, int size) {
    if (!m_ssl) return -1;
    // Clears ciphertext left from earlier writes out of the pair first, so that SSL_write has
    // room.
    FlushSSLWrites();
    ERR_clear_error();
    int r = SSL_write(m_ssl, data, size);
    if (r > 0) FlushSSLWrites();
    // May be less than size, or not positive when nothing was taken; FlushSend then keeps the
    // remainder queued and offers it again.
    return r;
}

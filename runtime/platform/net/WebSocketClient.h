// WebSocket client connections: the parsed target URL, the client that runs
// the opening handshake and exchanges frames, and the byte streams it runs
// over (the socket itself, or TLS through a memory BIO pair pumped to and from
// the socket).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class zvSocket;
typedef struct ssl_st SSL;
typedef struct ssl_ctx_st SSL_CTX;
typedef struct bio_st BIO;

struct WebSocketURL {
    // Parses; throws std::runtime_error("Invalid WebSocket URL '" + text + "'")
    // when the text is not a WebSocket URL. Without a scheme, `secureDefault`
    // decides.
    WebSocketURL(const char* text, bool secureDefault);
    std::string to_string() const;

    int32_t secure = 0;
    std::string host;
    bool ipv6Literal = false;
    uint16_t port = 0;
    std::string path;
};

class WebSocketClient {
public:
    virtual ~WebSocketClient() = default;
    // 0 in progress, 1 open, 2 failed.
    virtual int ProcessConnection() = 0;
    virtual int BlockUntilConnectionCompletes(int ms) = 0;
    virtual bool SendWSPacket(const uint8_t* data, int length, bool text) = 0;
    virtual bool ReceiveMessage(uint8_t** data, int* length, bool* text) = 0;
    virtual bool ConnectionClosed() = 0;

    static const char* const DEFAULT_USER_AGENT;
};

class RawWebSocketClient : public WebSocketClient {
public:
    class Stream {
    public:
        virtual ~Stream() = default;
        // 0 in progress, 1 connected, 2 failed.
        virtual int ProcessConnection() = 0;
        virtual int Read(uint8_t* buffer, int size) = 0;
        virtual bool ReadWaiting() = 0;
        virtual int Write(const uint8_t* data, int size) = 0;
    };

    RawWebSocketClient(int socketId, const WebSocketURL& url, Stream* stream, const char* protocol);
    ~RawWebSocketClient() override;
    RawWebSocketClient(const RawWebSocketClient&) = delete;
    RawWebSocketClient& operator=(const RawWebSocketClient&) = delete;

    int ProcessConnection() override;
    int BlockUntilConnectionCompletes(int ms) override;
    bool SendWSPacket(const uint8_t* data, int length, bool text) override;
    bool ReceiveMessage(uint8_t** data, int* length, bool* text) override;
    bool ConnectionClosed() override { return m_closed; }
    bool UnpackMessage(uint8_t** data, int* length, bool* text);

    // Frames longer than this are discarded (the owning socket's limit).
    void SetMaxMessageSize(int64_t size) { m_maxMessageSize = size; }
    // The upgrade request as written (tests).
    const std::string& Request() const { return m_request; }

private:
    bool FlushSend();
    // Room for `count` more bytes behind the valid receive bytes.
    uint8_t* ReceiveRoom(size_t count);
    size_t Held() const { return m_receiveCount - m_receiveStart; }
    uint8_t* HeldBytes() { return m_receive.data() + m_receiveStart; }
    void Drop(size_t count);
    int FailAnswer(const char* headerEnd);

    int32_t m_socketId;
    int32_t m_secure;
    std::string m_host;
    bool m_ipv6Literal;
    uint16_t m_port;
    std::string m_path;
    Stream* m_stream;
    bool m_streamReady = false;
    bool m_requestSent = false;
    bool m_open = false;
    bool m_closed = false;
    const char* m_protocol;
    std::vector<uint8_t> m_receive;
    size_t m_receiveStart = 0;
    size_t m_receiveCount = 0;
    std::vector<uint8_t> m_message;
    bool m_textMessage = false;
    bool m_messageDelivered = false;
    std::vector<uint8_t> m_send;
    int64_t m_maxMessageSize = 0x7FFFFFFF;
    uint64_t m_skip = 0;
    bool m_discarding = false;
    std::string m_key;
    std::string m_request;
};

class RawWebSocketClientPlaintextStream : public RawWebSocketClient::Stream {
public:
    explicit RawWebSocketClientPlaintextStream(zvSocket* socket) : m_socket(socket) {}
    int ProcessConnection() override { return 1; }
    int Read(uint8_t* buffer, int size) override;
    bool ReadWaiting() override;
    int Write(const uint8_t* data, int size) override;

private:
    zvSocket* m_socket;
};

class RawWebSocketClientSSLStream : public RawWebSocketClient::Stream {
public:
    RawWebSocketClientSSLStream(zvSocket* socket, const char* host, bool ipLiteral);
    ~RawWebSocketClientSSLStream() override;
    RawWebSocketClientSSLStream(const RawWebSocketClientSSLStream&) = delete;
    RawWebSocketClientSSLStream& operator=(const RawWebSocketClientSSLStream&) = delete;

    int ProcessConnection() override;
    int Read(uint8_t* buffer, int size) override;
    bool ReadWaiting() override;
    int Write(const uint8_t* data, int size) override;

    // A file of extra trusted certificates (PEM) for contexts made from now
    // on, beside the system's (tests use their own authority); null: none.
    static void SetExtraTrustFile(const char* path);
    static bool createSSLContext();
    static bool initSSLContext() { return createSSLContext(); }
    static void releaseSSLContext();
    static SSL_CTX* m_ssl_ctx;
    static int m_ssl_count;

private:
    int InitiateConnection();
    void FlushSSLReads();
    void FlushSSLWrites();
    void LogSSLErrors();
    void FreeConnection();

    static constexpr int kBufferSize = 65536;
    zvSocket* m_socket;
    std::string m_host;
    bool m_ipLiteral;
    SSL* m_ssl = nullptr;
    BIO* m_internalBio = nullptr;
    BIO* m_networkBio = nullptr;
    uint8_t* m_incoming = nullptr;
    int m_incomingUsed = 0;
    uint8_t* m_outgoing = nullptr;
    int m_outgoingUsed = 0;
    int64_t m_handshakeStart = 0;
    bool m_started = false;
    bool m_socketEnded = false;
    bool m_counted = false;
};

// The Sec-WebSocket-Accept value that answers an upgrade key.
std::string WebSocket_AcceptFor(const std::string& key);

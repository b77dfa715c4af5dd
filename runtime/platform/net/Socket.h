// zvSocket: one non-blocking socket of the IPv6 family in dual-stack mode
// (IPv4 peers appear as IPv4-mapped addresses) behind every network endpoint:
// resolving, blocking and background connects, the framed handshake,
// WebSocket client connections, datagrams, broadcast and link-local
// multicast, and the reading of received bytes into networking events.
// CFD_Sets is the poll set that servers use.
#pragma once

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <cstdint>
#include <set>

class zvServer;
class IBuffer;
class TConsole;
struct WebSocketURL;
class RawWebSocketClient;

enum eSocketType : int32_t {
    eSocketType_tcp = 0,
    eSocketType_udp = 1,
    eSocketType_bluetooth = 2,
    eSocketType_ws = 6,
    eSocketType_wss = 7,
};

// Client sockets, servers' sockets and accepted connections, the wallpaper link.
inline constexpr int32_t kClientMaxMessageSize = 67108864;
inline constexpr int32_t kServerMaxMessageSize = 4194304;
// The longest WebSocket upgrade request a server gathers before refusing it.
inline constexpr int32_t kUpgradeRequestLimit = 16384;

// Bytes kept between reads: the unread rest of a stream, and the rest of a
// discarded oversized packet or frame still to be skipped.
struct zvSocketAcc {
    uint8_t* block = nullptr;
    int32_t used = 0;
    int32_t capacity = 0;
    int64_t skip = 0;
    void Free();
    // Moves `count` bytes (which may lie in the block) to its start, growing it.
    void Keep(const uint8_t* bytes, int64_t count);
    // Appends bytes behind the used ones, growing the block.
    void Append(const uint8_t* bytes, int64_t count);
};

// Connection states of an accepted connection (and 0 for new sockets).
enum : int32_t {
    eSocketState_New = 0,
    eSocketState_Login = 1,
    eSocketState_Connected = 2,
    eSocketState_Closed = 3,
    eSocketState_Upgrade = 4,
};

class zvSocket {
public:
    zvSocket(eSocketType kind, int32_t maxMessageSize);
    zvSocket(int descriptor, eSocketType kind, int32_t maxMessageSize, bool allocate);
    ~zvSocket();
    zvSocket(const zvSocket&) = delete;
    zvSocket& operator=(const zvSocket&) = delete;

    void InitSocket(eSocketType kind, int32_t maxMessageSize);
    void AllocateBuffer(int size);
    void CommonDestructor();
    int Init() { return 0; }
    void Quit() {}
    void ShutDown() {}
    void DumpError() {}

    // Operating-system socket.
    int CreateSocket();
    int Bind(const sockaddr* address, socklen_t length);
    int Listen(int backlog);
    int Accept();
    int Read(void* buffer, int size, int flags);
    int Write(const void* data, int length);
    int ReadFrom(void* buffer, int size, int flags, char** addressText, int* port);
    int Peek();
    void Close();
    int SetTimeout(int readMs, int writeMs);
    int AvoidTimeWait();
    void ResolveIP();

    // Addresses. Resolve's result is malloc'd (the caller frees it).
    static sockaddr_in6* Resolve(const char* host);
    static char* ResolveToString(const char* host);
    static bool SockaddrGetIP(const sockaddr* address, char* buffer, size_t size);

    // Connecting: 0 success, negative failure (Connect may return the
    // resolver's positive code).
    int Connect(const char* host, int port);
    int ConnectWrap(const char* hostOrUrl, int port, bool handshake);
    int ProcessBackgroundConnect();
    void ProcessWrap();
    void StartWSConnection();
    void CloseWSConnection();

    // Sending.
    int SendTo(const char* host, int port, const void* data, int length);
    int SendUDPPacket(const char* host, int port, const void* data, int length, bool framed);
    int SendPacket(const void* data, int length);
    int SendWSPacket(const void* data, int length, bool framed, bool text);
    int Broadcast(int port, const void* data, int length);

    // Receiving.
    int ReadAndProcessDataStream(zvServer* server);
    int ReadDataStream(int limit);
    void ProcessUDP();
    void SendDataToEvent(int length, const uint8_t* data, int messageType);
    void HandleMessage(zvServer* server, uint8_t* data, int length, int messageType);

    // Framed packets: the next message between *cursor and *end (true), or
    // false when none can be taken now.
    bool UnpackKTS(uint8_t** cursor, uint8_t** end, uint8_t** message, int* length);
    // The client half of the framed handshake: 2 done, 1 in progress, 0 failed.
    int ProcessKTSHandshake();
    int ProcessKTSHandshakeData1();
    int ProcessKTSHandshakeData2();
    int ReadKTSHandshakeData(void* destination, int size);
    // WebSocket frames arriving on a connection accepted by a WebSocket server.
    // While it waits for its upgrade request the bytes are gathered up to the
    // request's empty line, which is given as one message; bytes behind it are
    // the first frames.
    bool UnpackWS(uint8_t** cursor, uint8_t** end, uint8_t** message, int* length, bool* text);
    bool GatherUpgradeRequest(uint8_t** cursor, uint8_t** end, uint8_t** message, int* length, bool* text);

    // Multicast, sub-protocol, network state.
    static int Startup();
    static std::set<uint32_t> ProbeMulticastScopes();
    static bool CheckMulticastScopes();
    static const std::set<uint32_t>& GetMulticastScopes();
    void UpdateMulticastGroups(const std::set<uint32_t>& wanted);
    void SetMulticast(bool on);
    void SetWSProtocol(const char* text);
    static int GetNetworkConnectionState();
    static int RequestNetworkConnection(bool attempt);
    static int RequestNetworkConnectionSync();
    static void CheckNetworkConnectionState() {}

    bool IsStreamKind() const { return m_kind == 0 || m_kind == 3 || m_kind == 6 || m_kind == 7; }

    int m_descriptor = -1;
    eSocketType m_kind = eSocketType_tcp;
    // Added to every send: Linux has no per-socket "no SIGPIPE" option.
    int32_t m_ioFlags = 0;
    socklen_t m_addressLength = 128;
    sockaddr_storage m_peerAddress{};
    int32_t m_state = eSocketState_New;
    bool m_debugger = false;
    bool m_connecting = false;
    bool m_wsConnecting = false;
    bool m_handshakeWanted = false;
    bool m_handshakeWanted2 = false;
    bool m_handshakePending = false;
    bool m_reliable = false;
    bool m_raw = false;
    bool m_multicast = false;
    uint8_t m_broadcastState = 0;
    int32_t m_handshakeStep = 0;
    int64_t m_stepStart = 0;
    int64_t m_connectStart = 0;
    IBuffer* m_pDebuggerBuffer = nullptr;
    uint8_t* m_pReceiveBuffer = nullptr;
    int32_t m_receiveSize = 0;
    uint8_t* m_pSendBuffer = nullptr;
    int32_t m_sendSize = 0;
    uint8_t* m_pEventBuffer = nullptr;
    int32_t m_eventSize = 0;
    zvSocketAcc m_packetAcc;
    zvSocketAcc m_frameAcc;
    int32_t m_socketId = 0;
    char m_addressText[64] = {};
    int32_t m_port = 0;
    int32_t m_otherPort = 0;
    int32_t m_readTimeout = 120;
    int32_t m_writeTimeout = 120;
    char* m_pWSProtocol = nullptr;
    int32_t m_maxMessageSize = 0;
    WebSocketURL* m_pWSURL = nullptr;
    RawWebSocketClient* m_pWSClient = nullptr;
    zvServer* m_pOwningServer = nullptr;
    uint8_t* m_pWSMessage = nullptr;
    int32_t m_wsMessageCapacity = 0;
    int32_t m_wsMessageLength = 0;
    bool m_textMessage = false;
    // A fragmented message grew past the maximum message size: its remaining
    // fragments are skipped up to the final one.
    bool m_wsDiscarding = false;
    // Its server refused it (login or upgrade) while its bytes were being
    // read: released once the read is over, and nothing more is delivered.
    bool m_dropPending = false;
    std::set<uint32_t> m_joinedScopes;

    static std::set<uint32_t> multicast_scopes;
    static int64_t next_multicast_refresh;
    static int32_t m_LastError;

private:
    // Grows the send buffer to at least `size` bytes.
    void EnsureSendBuffer(int size);
    int SendDatagram(const sockaddr_in6* to, const void* data, int length);
    int JoinOrLeave(uint32_t scope, bool join);
};

// Writes a hex dump: rows of 16 bytes, "%08x :: ", " %02x" per byte, a tab,
// " %c" per byte ("." for anything but letters and digits), a newline.
void debug_display_buffer(TConsole* console, const uint8_t* data, int length);

// A poll set of at most 1024 sockets.
class CFD_Sets {
public:
    static constexpr int kMaxEntries = 1024;
    bool add(zvSocket* socket, bool read, bool write, bool except);
    bool remove(zvSocket* socket);
    int poll(int timeoutMs);
    bool FDIsSet_by_index(int index, int set) const;
    bool FDIsSet_by_zvSocket(zvSocket* socket, int set) const;
    int count() const { return m_count; }
    zvSocket* GetzvSocket(int index) const;
    int find_idx_by_zvSocket(zvSocket* socket) const;

private:
    pollfd m_entries[kMaxEntries] = {};
    zvSocket* m_sockets[kMaxEntries] = {};
    int32_t m_count = 0;
};

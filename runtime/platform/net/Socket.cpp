/*
 * Wraps one operating-system socket: opening, connecting, sending, reading, and turning the bytes
 * read into network events. A client connects through ConnectWrap, either waiting there or leaving
 * the work to ProcessWrap, which passes from the TCP connect to the WebSocket opening and the
 * framed handshake and reports the outcome by event. Received bytes go from the socket into
 * m_pReceiveBuffer, are cut into messages by UnpackWS and UnpackKTS, and reach HandleMessage,
 * which gives them to the owning server or to SendDataToEvent. The sockets are dual-stack IPv6, so
 * an IPv4 address is used in its mapped form for connecting and sending, and printed in dotted
 * form by SockaddrGetIP. The multicast interfaces and the last resolver error are shared by all
 * sockets. CFD_Sets is the poll set that a server keeps of its sockets.
 */
#include "runtime/platform/net/Socket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netdb.h>
#include <netinet/tcp.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <exception>

#include "runtime/core/support/Assert.h"
#include "runtime/core/support/Console.h"
#include "runtime/core/support/Timing.h"
#include "runtime/data/Buffer.h"
#include "runtime/platform/net/NetProtocol.h"
#include "runtime/platform/net/NetworkManager.h"
#include "runtime/platform/net/Reliable.h"
#include "runtime/platform/net/WebSocketClient.h"

// Indices of the interfaces that can multicast over IPv6, filled by Startup and refreshed by
// CheckMulticastScopes.
std::set<uint32_t> zvSocket::multicast_scopes;
// In seconds of std::time; the initial 0 lets the first check probe at once.
int64_t zvSocket::next_multicast_refresh = 0;
// The code of the last failed Resolve. It is shared, and setting up any new socket clears it.
int32_t zvSocket::m_LastError = 0;

namespace {

// The IPv6 all-nodes group on a link.
in6_addr AllNodes() {
    in6_addr a{};
    inet_pton(AF_INET6, "ff02::1", &a);
    return a;
}

// The IPv4-mapped form of an IPv4 address (network byte order).
void MapIPv4(const in_addr& v4, in6_addr* out) {
    std::memset(out, 0, sizeof(*out));
    out->s6_addr[10] = 0xFF;
    out->s6_addr[11] = 0xFF;
    std::memcpy(&out->s6_addr[12], &v4, 4);
}

// The clock counts microseconds: a difference of 2500000 gives 2500.
int64_t ElapsedMs(int64_t since) { return (Timing_Time() - since) / 1000; }

// Grows a malloc'd block to at least `size` bytes (contents kept).
bool Grow(uint8_t*& block, int32_t& capacity, int64_t size) {
    if (size <= capacity) return true;
    // The capacity is a 32-bit signed number, so larger requests are refused. On any failure the
    // block and its capacity stay as they were and remain usable.
    if (size > 0x7FFFFFFF) return false;
    auto* grown = static_cast<uint8_t*>(std::realloc(block, static_cast<size_t>(size)));
    if (!grown) return false;
    block = grown;
    capacity = static_cast<int32_t>(size);
    return true;
}

}  // namespace

// Resets every field, the skip count included, so the accumulator can be used again.
void zvSocketAcc::Free() {
    std::free(block);
    *this = zvSocketAcc{};
}

// Makes the given bytes the whole content. They may lie inside the block itself, which is how the
// unread tail of a buffer is kept.
void zvSocketAcc::Keep(const uint8_t* bytes, int64_t count) {
    // Empties the content but keeps the memory for later use.
    if (count <= 0) {
        used = 0;
        return;
    }
    if (bytes >= block && bytes < block + capacity) {
        // Already inside the block: move down (never grows).
        KESTOVA_ASSERT(bytes + count <= block + capacity);
        // Source and target may overlap: keeping the last 30 of 100 bytes moves them from offset
        // 70 to 0 and leaves 30 used.
        std::memmove(block, bytes, static_cast<size_t>(count));
    } else {
        if (!Grow(block, capacity, count)) {
            // When memory runs out the old content is given up too, rather than left to be read as
            // the new one.
            used = 0;
            return;
        }
        std::memcpy(block, bytes, static_cast<size_t>(count));
    }
    used = static_cast<int32_t>(count);
}

// The bytes must not lie inside the block: growing may move it, and the copy comes after that. If
// growing fails, the content stays as it was and the new bytes are not taken.
void zvSocketAcc::Append(const uint8_t* bytes, int64_t count) {
    if (count <= 0) return;
    if (!Grow(block, capacity, used + count)) return;
    std::memcpy(block + used, bytes, static_cast<size_t>(count));
    used += static_cast<int32_t>(count);
}

// ---- Construction and life -------------------------------------------------

zvSocket::zvSocket(eSocketType kind, int32_t maxMessageSize) { InitSocket(kind, maxMessageSize); }

// Takes over an open descriptor, which the destructor closes. Without `allocate` the caller has to
// provide the buffer, since ReadAndProcessDataStream reads nothing when there is none.
zvSocket::zvSocket(int descriptor, eSocketType kind, int32_t maxMessageSize, bool allocate) {
    InitSocket(kind, maxMessageSize);
    // Has to follow InitSocket, which sets the descriptor to -1.
    m_descriptor = descriptor;
    if (allocate) AllocateBuffer(4096);
}

// Sets the plain fields and the owner, but none of the buffer pointers.
void zvSocket::InitSocket(eSocketType kind, int32_t maxMessageSize) {
    m_descriptor = -1;
    m_kind = kind;
    // A send to a peer that has gone then fails with EPIPE instead of raising SIGPIPE.
    m_ioFlags = MSG_NOSIGNAL;
    m_addressLength = 128;
    m_state = eSocketState_New;
    m_debugger = m_connecting = m_wsConnecting = false;
    m_handshakeWanted = m_handshakeWanted2 = m_handshakePending = false;
    m_reliable = m_raw = m_multicast = false;
    m_broadcastState = 0;
    m_handshakeStep = 0;
    m_stepStart = m_connectStart = 0;
    m_socketId = 0;
    m_addressText[0] = 0;
    m_port = m_otherPort = 0;
    // Milliseconds; SetTimeout splits them into seconds and microseconds.
    m_readTimeout = m_writeTimeout = 120;
    m_maxMessageSize = maxMessageSize;
    m_pOwningServer = nullptr;
    m_textMessage = m_wsDiscarding = false;
    m_LastError = 0;
}

// The earlier contents are not kept. A failed allocation leaves size 0, so size and pointer always
// agree.
void zvSocket::AllocateBuffer(int size) {
    std::free(m_pReceiveBuffer);
    m_pReceiveBuffer = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(size)));
    m_receiveSize = m_pReceiveBuffer ? size : 0;
}

// Sets each pointer to null and its size to 0, so running it again frees nothing twice. The
// descriptor and the send buffer are left alone.
void zvSocket::CommonDestructor() {
    delete m_pWSClient;
    m_pWSClient = nullptr;
    std::free(m_pReceiveBuffer);
    m_pReceiveBuffer = nullptr;
    m_receiveSize = 0;
    std::free(m_pEventBuffer);
    m_pEventBuffer = nullptr;
    m_eventSize = 0;
    std::free(m_pWSMessage);
    m_pWSMessage = nullptr;
    m_wsMessageCapacity = m_wsMessageLength = 0;
    std::free(m_pWSProtocol);
    m_pWSProtocol = nullptr;
}

zvSocket::~zvSocket() {
    // The WebSocket client goes while the descriptor is still open, because its stream was built
    // on this socket.
    CommonDestructor();
    std::free(m_pSendBuffer);
    delete m_pWSURL;
    delete m_pDebuggerBuffer;
    m_packetAcc.Free();
    m_frameAcc.Free();
    if (m_descriptor >= 0) Close();
}

// ---- Operating-system socket -----------------------------------------------

int zvSocket::CreateSocket() {
    if (m_kind != eSocketType_tcp && m_kind != eSocketType_udp && m_kind != eSocketType_ws && m_kind != eSocketType_wss)
        return -1;
    // An open descriptor is kept and only gets its options set again.
    if (m_descriptor < 0) {
        bool datagram = m_kind == eSocketType_udp;
        // IPv6 whatever the target; IPv4 peers are reached through mapped addresses.
        m_descriptor = ::socket(AF_INET6, datagram ? SOCK_DGRAM : SOCK_STREAM, datagram ? IPPROTO_UDP : 0);
        if (m_descriptor < 0) {
            dbg_csol.Output("Error: Can't create socket\n");
            return -1;
        }
    }
    int r = 0;
    if (m_kind != eSocketType_udp) {
        int one = 1;
        // Small packets go out at once instead of being gathered by the Nagle algorithm.
        r = setsockopt(m_descriptor, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
        if (r != 0) return r;
        // No "no SIGPIPE" option here: every send carries MSG_NOSIGNAL.
        linger l{m_debugger ? 1 : 0, 0};
        // For a debugger socket this is linger on with zero seconds, so closing resets the
        // connection and leaves no TIME_WAIT behind. For the others linger is off, the usual
        // close.
        r = setsockopt(m_descriptor, SOL_SOCKET, SO_LINGER, &l, sizeof(l));
        if (r != 0) return r;
    }
    // Dual stack whatever the system's default (net.ipv6.bindv6only).
    int zero = 0;
    // Has to be set before the socket is bound; afterwards the system refuses it.
    r = setsockopt(m_descriptor, IPPROTO_IPV6, IPV6_V6ONLY, &zero, sizeof(zero));
    if (r != 0) return r;
    int on = 1;
    // From here on connect returns before it is done and a read with nothing waiting fails, which
    // is why the callers look with Peek or poll first. A failure here is only printed.
    if (ioctl(m_descriptor, FIONBIO, &on) != 0) dbg_csol.Output("Error: Can't put socket into ASYNC mode\n");
    return SetTimeout(m_readTimeout, m_writeTimeout);
}

int zvSocket::Bind(const sockaddr* address, socklen_t length) {
    int r = ::bind(m_descriptor, address, length);
    if (r != 0) {
        int port = 0;
        if (address->sa_family == AF_INET6)
            port = ntohs(reinterpret_cast<const sockaddr_in6*>(address)->sin6_port);
        else if (address->sa_family == AF_INET)
            port = ntohs(reinterpret_cast<const sockaddr_in*>(address)->sin_port);
        dbg_csol.Output("Error: Socket %d Can't bind port %d -- %d\n", m_descriptor, port, errno);
    }
    return r;
}

int zvSocket::Listen(int backlog) {
    int r = ::listen(m_descriptor, backlog);
    if (r != 0) dbg_csol.Output("Error: Can't listen to socket\n");
    return r;
}

int zvSocket::Accept() {
    // accept reads this as the room available and overwrites it with the length used, so it has to
    // be set before each call.
    m_addressLength = sizeof(m_peerAddress);
    int fd = ::accept(m_descriptor, reinterpret_cast<sockaddr*>(&m_peerAddress), &m_addressLength);
    if (fd < 0) dbg_csol.Output("Socket(%d): connection from client failed: %s\n", m_descriptor, strerror(errno));
    return fd;
}

int zvSocket::Read(void* buffer, int size, int flags) {
    return static_cast<int>(::recv(m_descriptor, buffer, static_cast<size_t>(size), flags));
}

int zvSocket::Write(const void* data, int length) {
    // The bytes the system took: on a non-blocking socket that can be fewer than `length`, or -1
    // when its buffer is full.
    return static_cast<int>(::send(m_descriptor, data, static_cast<size_t>(length), m_ioFlags));
}

int zvSocket::ReadFrom(void* buffer, int size, int flags, char** addressText, int* port) {
    // One sender-address text shared by all sockets, valid until the next read.
    static char s_sender[256];
    sockaddr_storage from{};
    socklen_t fromLength = sizeof(from);
    int n = static_cast<int>(::recvfrom(m_descriptor, buffer, static_cast<size_t>(size), flags,
                                        reinterpret_cast<sockaddr*>(&from), &fromLength));
    // When the read fails, the caller's address and port stay as they were.
    if (n >= 0) {
        SockaddrGetIP(reinterpret_cast<sockaddr*>(&from), s_sender, sizeof(s_sender));
        if (addressText) *addressText = s_sender;
        int p = 0;
        if (from.ss_family == AF_INET6)
            p = ntohs(reinterpret_cast<sockaddr_in6*>(&from)->sin6_port);
        else if (from.ss_family == AF_INET)
            p = ntohs(reinterpret_cast<sockaddr_in*>(&from)->sin_port);
        if (port) *port = p;
    }
    return n;
}

// For a stream this is all that is queued, for a datagram socket the size of the next datagram. A
// closed socket and a failed query also give 0, so 0 alone does not prove that the peer has gone.
int zvSocket::Peek() {
    int waiting = 0;
    if (m_descriptor < 0 || ioctl(m_descriptor, FIONREAD, &waiting) != 0) return 0;
    return waiting;
}

void zvSocket::Close() {
    if (m_descriptor >= 0) {
        ::shutdown(m_descriptor, SHUT_RDWR);
        ::close(m_descriptor);
    }
    // Marks the socket closed, so a second Close does nothing and Connect knows to open a new one.
    m_descriptor = -1;
}

int zvSocket::SetTimeout(int readMs, int writeMs) {
    m_readTimeout = readMs;
    m_writeTimeout = writeMs;
    // The values are kept even without a descriptor; CreateSocket applies them once there is one.
    if (m_descriptor < 0) return 0;
    // 1500 ms becomes 1 second and 500000 microseconds.
    timeval r{readMs / 1000, static_cast<suseconds_t>((readMs % 1000) * 1000)};
    int result = setsockopt(m_descriptor, SOL_SOCKET, SO_RCVTIMEO, &r, sizeof(r));
    if (result != 0) return result;
    timeval w{writeMs / 1000, static_cast<suseconds_t>((writeMs % 1000) * 1000)};
    return setsockopt(m_descriptor, SOL_SOCKET, SO_SNDTIMEO, &w, sizeof(w));
}

int zvSocket::AvoidTimeWait() {
    linger l{0, 0};
    return setsockopt(m_descriptor, SOL_SOCKET, SO_LINGER, &l, sizeof(l));
}

void zvSocket::ResolveIP() {
    sockaddr_storage peer{};
    socklen_t length = sizeof(peer);
    // If the peer is no longer known, the address text and port keep their earlier values.
    if (getpeername(m_descriptor, reinterpret_cast<sockaddr*>(&peer), &length) != 0) return;
    SockaddrGetIP(reinterpret_cast<sockaddr*>(&peer), m_addressText, sizeof(m_addressText));
    if (peer.ss_family == AF_INET6)
        m_otherPort = ntohs(reinterpret_cast<sockaddr_in6*>(&peer)->sin6_port);
    else if (peer.ss_family == AF_INET)
        m_otherPort = ntohs(reinterpret_cast<sockaddr_in*>(&peer)->sin_port);
}

// ---- Addresses -------------------------------------------------------------

sockaddr_in6* zvSocket::Resolve(const char* host) {
    if (!host) host = "";
    // The reserved name of the local machine is its IPv4 loopback.
    const char* name = strcasecmp(host, "localhost") == 0 ? "127.0.0.1" : host;
    addrinfo hints{};
    hints.ai_flags = AI_ADDRCONFIG;
    hints.ai_family = AF_UNSPEC;
    addrinfo* results = nullptr;
    int rc = getaddrinfo(name, nullptr, &hints, &results);
    if (rc == EAI_NONAME || rc == EAI_ADDRFAMILY) {
        // A machine with loopback alone has no "configured" address family:
        // a numeric address still names itself.
        addrinfo numeric{};
        numeric.ai_flags = AI_NUMERICHOST;
        numeric.ai_family = AF_UNSPEC;
        // The code is cleared only when the numeric attempt succeeds, so otherwise the first error
        // is the one reported.
        if (getaddrinfo(name, nullptr, &numeric, &results) == 0) rc = 0;
    }
    if (rc != 0) {
        dbg_csol.Output("getaddrinfo(%s) - failed with error %d (%s)\n", name, rc, gai_strerror(rc));
        // Connect hands this code on, and ConnectWrap turns a positive one into -1.
        m_LastError = rc;
        return nullptr;
    }
    // Belongs to the caller, who releases it with std::free. The port stays 0 until the caller
    // fills it in.
    auto* out = static_cast<sockaddr_in6*>(std::calloc(1, sizeof(sockaddr_in6)));
    out->sin6_family = AF_INET6;
    const addrinfo* v6 = nullptr;
    const addrinfo* v4 = nullptr;
    for (const addrinfo* a = results; a; a = a->ai_next) {
        // Takes the first address of each family. An IPv6 address is preferred below, and the
        // first IPv4 one serves when there is none.
        if (a->ai_family == AF_INET6 && !v6) v6 = a;
        if (a->ai_family == AF_INET && !v4) v4 = a;
    }
    if (v6) {
        // Copying the whole structure keeps the scope id, which a link-local address needs.
        std::memcpy(out, v6->ai_addr, sizeof(sockaddr_in6));
        out->sin6_port = 0;
    } else if (v4) {
        MapIPv4(reinterpret_cast<const sockaddr_in*>(v4->ai_addr)->sin_addr, &out->sin6_addr);
    } else {
        freeaddrinfo(results);
        std::free(out);
        dbg_csol.Output("getaddrinfo(%s) - failed with error %d (%s)\n", name, EAI_FAMILY, gai_strerror(EAI_FAMILY));
        m_LastError = EAI_FAMILY;
        return nullptr;
    }
    freeaddrinfo(results);
    return out;
}

char* zvSocket::ResolveToString(const char* host) {
    sockaddr_in6* address = Resolve(host);
    if (!address) return nullptr;
    // The caller frees the text. The longest result is 45 characters of address, a percent sign
    // and 10 digits of scope, 57 bytes with the null, so 64 are enough.
    auto* text = static_cast<char*>(std::calloc(1, 64));
    SockaddrGetIP(reinterpret_cast<sockaddr*>(address), text, 64);
    std::free(address);
    return text;
}

bool zvSocket::SockaddrGetIP(const sockaddr* address, char* buffer, size_t size) {
    if (size == 0) return false;
    // Emptied first, so the failing returns leave an empty text rather than an old or partial one.
    buffer[0] = 0;
    if (!address) return false;
    if (address->sa_family == AF_INET) {
        if (!inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(address)->sin_addr, buffer,
                       static_cast<socklen_t>(size))) {
            buffer[0] = 0;
            return false;
        }
        return true;
    }
    if (address->sa_family != AF_INET6) return false;
    const auto* a6 = reinterpret_cast<const sockaddr_in6*>(address);
    // Undoes MapIPv4, so an IPv4 peer looks the same whichever family the system reported.
    if (IN6_IS_ADDR_V4MAPPED(&a6->sin6_addr)) {
        in_addr v4{};
        std::memcpy(&v4, &a6->sin6_addr.s6_addr[12], 4);
        if (!inet_ntop(AF_INET, &v4, buffer, static_cast<socklen_t>(size))) {
            buffer[0] = 0;
            return false;
        }
        return true;
    }
    if (!inet_ntop(AF_INET6, &a6->sin6_addr, buffer, static_cast<socklen_t>(size))) {
        buffer[0] = 0;
        return false;
    }
    // A link-local address means something only together with its interface: fe80::1 on interface
    // 2 becomes "fe80::1%2". The text is cut off if the buffer is too short.
    if (IN6_IS_ADDR_LINKLOCAL(&a6->sin6_addr)) {
        size_t used = std::strlen(buffer);
        std::snprintf(buffer + used, size - used, "%%%u", a6->sin6_scope_id);
    }
    return true;
}

// ---- Connecting ------------------------------------------------------------

int zvSocket::Connect(const char* host, int port) {
    KESTOVA_ASSERT(!m_connecting);
    m_port = port;
    sockaddr_in6* address = Resolve(host);
    if (!address) return m_LastError;
    address->sin6_port = htons(static_cast<uint16_t>(port));
    inet_ntop(AF_INET6, &address->sin6_addr, m_addressText, sizeof(m_addressText));
    dbg_csol.Output("Client address is %s\n", m_addressText);

    if (m_descriptor < 0) {
        // A new connection: what an earlier one left unread (a packet cut
        // short, the rest of a discarded one) would be taken for its first
        // bytes, and the earlier WebSocket client would stand in its way.
        m_packetAcc.used = m_frameAcc.used = 0;
        m_packetAcc.skip = m_frameAcc.skip = 0;
        if (!m_wsConnecting) CloseWSConnection();
        CreateSocket();
    }
    if (m_descriptor < 0) {
        std::free(address);
        return -1;
    }
    // Remembers the mode the socket had, which a successful synchronous connect puts back. On a
    // socket from CreateSocket that mode is already non-blocking.
    int flags = fcntl(m_descriptor, F_GETFL, 0);
    fcntl(m_descriptor, F_SETFL, flags | O_NONBLOCK);

    int r = ::connect(m_descriptor, reinterpret_cast<sockaddr*>(address), sizeof(sockaddr_in6));
    std::free(address);
    // EINPROGRESS is the normal answer of a non-blocking connect, not a failure.
    if (r != 0 && errno != EINPROGRESS) {
        dbg_csol.Output("Socket(%d): Connection to %s failed: %s\n", m_socketId, host, strerror(errno));
        Close();
        return -1;
    }
    // Here 0 means "started", not "connected": ProcessWrap finishes the attempt and reports it by
    // event.
    if (g_network_async_connect) {
        m_connecting = true;
        m_connectStart = Timing_Time();
        return 0;
    }
    pollfd p{m_descriptor, POLLOUT, 0};
    int rc;
    do {
        // A signal only interrupts the wait; it starts again with the full timeout.
        rc = ::poll(&p, 1, g_network_connect_timeout);
    } while (rc < 0 && errno == EINTR);
    if (rc == 0) {
        dbg_csol.Output("Socket timeout connecting\n");
        Close();
        // The results tell the endings apart: -5 for a timeout, -6 for a failed poll, -1 for a
        // connection that was refused or could not be opened.
        return -5;
    }
    if (rc < 0) {
        dbg_csol.Output("Socket error selecting %d\n", errno);
        Close();
        return -6;
    }
    int error = 0;
    socklen_t length = sizeof(error);
    // A socket also becomes writable when its connect has failed, so only SO_ERROR tells which of
    // the two happened.
    getsockopt(m_descriptor, SOL_SOCKET, SO_ERROR, &error, &length);
    if (error != 0) {
        dbg_csol.Output("Socket(%d): Connection to %s failed: %s\n", m_socketId, host, strerror(error));
        Close();
        return -1;
    }
    fcntl(m_descriptor, F_SETFL, flags);
    return 0;
}

int zvSocket::ConnectWrap(const char* hostOrUrl, int port, bool handshake) {
    const char* host = hostOrUrl;
    if (m_kind == eSocketType_ws || m_kind == eSocketType_wss) {
        WebSocketURL* url = nullptr;
        // The URL's constructor reports a malformed text by throwing; here that becomes a plain
        // -1.
        try {
            url = new WebSocketURL(hostOrUrl, m_kind == eSocketType_wss);
        } catch (const std::exception&) {
            dbg_csol.Output("Unable to parse WebSocket URL '%s'\n", hostOrUrl ? hostOrUrl : "");
            return -1;
        }
        if (m_kind == eSocketType_wss && !url->secure) {
            dbg_csol.Output("Socket type is eSocketType_wss, but URL (%s) is insecure - upgrading to wss://\n",
                            hostOrUrl);
            url->secure = 1;
            // Port 80 belongs to the insecure scheme and becomes 443, while 8080 stays. A port
            // argument other than 0 replaces either one below.
            if (url->port == 80) url->port = 443;
        }
        if (port != 0) url->port = static_cast<uint16_t>(port);
        delete m_pWSURL;
        m_pWSURL = url;
        // Points into m_pWSURL, so that object must stay in place while the host is in use here.
        host = url->host.c_str();
        port = url->port;
    }
    m_handshakeWanted = m_handshakeWanted2 = handshake;
    m_connectStart = Timing_Time();

    int r = Connect(host, port);
    if (r != 0) {
        dbg_csol.Output("Socket ConnectWrap failed error:%d\n", r);
        // Resolver codes may be positive; callers get a negative number for every failure.
        return r < 0 ? r : -1;
    }
    if (g_network_async_connect) {
        dbg_csol.Output("ConnectWrap with g_network_async_connect setting handshake state to %d %d\n",
                        handshake ? 1 : 0, m_socketId);
        return 0;
    }
    if (m_kind == eSocketType_ws || m_kind == eSocketType_wss) {
        StartWSConnection();
        dbg_csol.Output("Socket(%d): Waiting for synchronous connection to %s to complete...\n", m_socketId, host);
        int outcome = 0;
        // 0 means still going on, 1 connected, anything else failed. Each round waits briefly and
        // then calls PollServersOnly, so that work is not held up for the whole timeout.
        while (outcome == 0) {
            // Counted from before the TCP connect, so both phases share one timeout.
            if (ElapsedMs(m_connectStart) > g_network_connect_timeout) break;
            outcome = m_pWSClient->BlockUntilConnectionCompletes(50);
            PollServersOnly();
        }
        // Reached with outcome 0 after a timeout, which counts as a failure too.
        if (outcome != 1) {
            CloseWSConnection();
            Close();
            return -1;
        }
        m_wsConnecting = false;
    }
    if (m_handshakeWanted) {
        m_handshakeStep = 0;
        // ProcessKTSHandshake is called until it gives 2 (done) or 0 (failed); any other result
        // means it needs more bytes.
        for (;;) {
            int h = ProcessKTSHandshake();
            if (h == 2) break;
            if (h == 0) {
                CloseWSConnection();
                Close();
                return -1;
            }
            PollServersOnly();
            // Nothing to do until bytes arrive: wait for them rather than spin.
            if (m_descriptor >= 0) {
                pollfd p{m_descriptor, POLLIN, 0};
                ::poll(&p, 1, 10);
            }
        }
    }
    dbg_csol.Output("Socket(%d): Synchronous connection completed\n", m_descriptor);
    return 0;
}

// Looks without waiting: 0 while the connect is going on, 1 when it succeeded, -1 when it failed.
// An interrupted poll counts as still going on.
int zvSocket::ProcessBackgroundConnect() {
    pollfd p{m_descriptor, POLLOUT, 0};
    int rc = ::poll(&p, 1, 0);
    if (rc == 0) return 0;
    if (rc < 0) return errno == EINTR ? 0 : -1;
    int error = 0;
    socklen_t length = sizeof(error);
    getsockopt(m_descriptor, SOL_SOCKET, SO_ERROR, &error, &length);
    if (error != 0) {
        dbg_csol.Output("Socket(%d): Connection failed: %s\n", m_socketId, strerror(error));
        return -1;
    }
    return 1;
}

void zvSocket::ProcessWrap() {
    // The three blocks are stages in order: TCP connect, WebSocket opening, framed handshake. Each
    // ends by setting the flag of the next one or by raising the event, so a single call can pass
    // through several stages and an attempt reports its outcome once.
    if (m_connecting) {
        int r = ProcessBackgroundConnect();
        if (r == 0) {
            if (ElapsedMs(m_connectStart) > g_network_connect_timeout) {
                dbg_csol.Output("Socket(%d): Socket connection timed out (start=%lld, now=%lld)\n", m_socketId,
                                static_cast<long long>(m_connectStart), static_cast<long long>(Timing_Time()));
                m_connecting = false;
                Close();
                ThrowNonBlockingConnectSocketNetworkEvent(m_socketId, false);
            }
        } else if (r < 0) {
            m_connecting = false;
            Close();
            ThrowNonBlockingConnectSocketNetworkEvent(m_socketId, false);
        } else {
            // Cleared before StartWSConnection, which asserts that no connect is running.
            m_connecting = false;
            if (m_kind == eSocketType_ws || m_kind == eSocketType_wss) {
                StartWSConnection();
            } else if (m_handshakeWanted) {
                m_handshakeStep = 0;
                m_handshakePending = true;
            } else {
                ThrowNonBlockingConnectSocketNetworkEvent(m_socketId, true);
            }
        }
    }
    if (m_wsConnecting) {
        // A client that has disappeared counts as failed, as any result other than 0 and 1 does.
        int r = m_pWSClient ? m_pWSClient->ProcessConnection() : 2;
        if (r == 0) {
            // The start time is still that of the TCP connect: with a timeout of 5000 ms, a
            // connect that took 3000 leaves 2000 for the opening.
            if (ElapsedMs(m_connectStart) > g_network_connect_timeout) {
                dbg_csol.Output("Socket(%d): WebSocket connection timed out (start=%lld, now=%lld)\n", m_socketId,
                                static_cast<long long>(m_connectStart), static_cast<long long>(Timing_Time()));
                CloseWSConnection();
                ThrowNonBlockingConnectSocketNetworkEvent(m_socketId, false);
            }
        } else if (r != 1) {
            CloseWSConnection();
            ThrowNonBlockingConnectSocketNetworkEvent(m_socketId, false);
        } else {
            m_wsConnecting = false;
            if (m_handshakeWanted) {
                m_handshakeStep = 0;
                m_handshakePending = true;
            } else {
                ThrowNonBlockingConnectSocketNetworkEvent(m_socketId, true);
            }
        }
    }
    if (m_handshakePending) {
        int r = ProcessKTSHandshake();
        if (r == 2) {
            m_handshakePending = false;
            ThrowNonBlockingConnectSocketNetworkEvent(m_socketId, true);
        } else if (r == 0) {
            // Deleted before Close, since the client's stream works on this socket.
            delete m_pWSClient;
            m_pWSClient = nullptr;
            Close();
            m_handshakePending = false;
            ThrowNonBlockingConnectSocketNetworkEvent(m_socketId, false);
        }
    }
}

void zvSocket::StartWSConnection() {
    KESTOVA_ASSERT(!m_connecting && !m_wsConnecting && !m_pWSClient && m_pWSURL);
    // Handed over to the client object below; nothing here deletes it.
    RawWebSocketClient::Stream* stream = nullptr;
    if (m_pWSURL->secure)
        stream = new RawWebSocketClientSSLStream(this, m_pWSURL->host.c_str(), m_pWSURL->ipv6Literal);
    else
        stream = new RawWebSocketClientPlaintextStream(this);
    m_pWSClient = new RawWebSocketClient(m_socketId, *m_pWSURL, stream, m_pWSProtocol);
    m_pWSClient->SetMaxMessageSize(m_maxMessageSize);
    m_wsConnecting = true;
}

// Leaves the descriptor open; a caller that is giving up the connection calls Close as well.
void zvSocket::CloseWSConnection() {
    delete m_pWSClient;
    m_pWSClient = nullptr;
    m_wsConnecting = false;
}

// ---- Sending ---------------------------------------------------------------

void zvSocket::EnsureSendBuffer(int size) { Grow(m_pSendBuffer, m_sendSize, size); }

// 0 when the whole datagram went out, -2 when the system refused it, -3 when only part was taken.
// The callers print errno for -2 alone.
int zvSocket::SendDatagram(const sockaddr_in6* to, const void* data, int length) {
    ssize_t n = ::sendto(m_descriptor, data, static_cast<size_t>(length), m_ioFlags,
                         reinterpret_cast<const sockaddr*>(to), sizeof(*to));
    if (n < 0) return -2;
    return n < length ? -3 : 0;
}

int zvSocket::SendTo(const char* host, int port, const void* data, int length) {
    sockaddr_in6* address = Resolve(host);
    // An unresolvable destination is a failure, not the resolver's (positive) code.
    if (!address) return -1;
    address->sin6_port = htons(static_cast<uint16_t>(port));
    // A sending socket may never have been opened; the first send does it.
    if (m_descriptor < 0) CreateSocket();
    int r = SendDatagram(address, data, length);
    std::free(address);
    if (r == -2) dbg_csol.Output("Error sending UDP packet: %s\n", strerror(errno));
    return r;
}

int zvSocket::SendUDPPacket(const char* host, int port, const void* data, int length, bool framed) {
    // The result counts the header too, so a framed packet returns more than `length`.
    int size = length + (framed ? kPacketHeaderSize : 0);
    EnsureSendBuffer(size);
    // EnsureSendBuffer reports nothing; a failed growth shows only in the size.
    if (m_sendSize < size) return -2;
    uint8_t* out = m_pSendBuffer;
    if (framed) {
        // Three little-endian words: the magic, the header's own size and the payload's length.
        // The server's ProcessDataPacket tests the same three before it strips them.
        PutLE32(out, kPacketMagic);
        PutLE32(out + 4, kPacketHeaderSize);
        PutLE32(out + 8, static_cast<uint32_t>(length));
        out += kPacketHeaderSize;
    }
    if (length > 0) std::memcpy(out, data, static_cast<size_t>(length));
    int r = SendTo(host, port, m_pSendBuffer, size);
    return r < 0 ? r : size;
}

int zvSocket::Broadcast(int port, const void* data, int length) {
    int result = 0;
    if (m_descriptor < 0) CreateSocket();
    bool send = true;
    // The permission is asked for once per socket. If it is refused, only the broadcast is
    // skipped, and multicast below still goes ahead.
    if (m_broadcastState == 0) {
        int on = 1;
        if (setsockopt(m_descriptor, SOL_SOCKET, SO_BROADCAST, &on, sizeof(on)) != 0) {
            dbg_csol.Output("Error setting SO_BROADCAST option: %s\n", strerror(errno));
            result = -1;
            send = false;
        } else {
            m_broadcastState = 1;
        }
    }
    if (send) {
        sockaddr_in6 to{};
        to.sin6_family = AF_INET6;
        to.sin6_port = htons(static_cast<uint16_t>(port));
        in_addr all{};
        all.s_addr = INADDR_BROADCAST;
        MapIPv4(all, &to.sin6_addr);
        int r = SendDatagram(&to, data, length);
        if (r == -2)
            dbg_csol.Output("Error sending broadcast message to 255.255.255.255:%d: %s\n", port, strerror(errno));
        // A later success does not clear an earlier failure; of several failures the last is
        // returned.
        if (r != 0) result = r;
    }
    if (m_multicast) {
        for (uint32_t scope : multicast_scopes) {
            sockaddr_in6 to{};
            to.sin6_family = AF_INET6;
            to.sin6_port = htons(static_cast<uint16_t>(port));
            to.sin6_addr = AllNodes();
            // The group address is the same on every link, so the scope id is what selects the
            // interface.
            to.sin6_scope_id = scope;
            int r = SendDatagram(&to, data, length);
            if (r == -2)
                dbg_csol.Output("Error sending multicast message to [FF02::1%%%u]:%d: %s\n", scope, port,
                                strerror(errno));
            if (r != 0) result = r;
        }
    }
    return result;
}

// ---- Receiving -------------------------------------------------------------

int zvSocket::ReadAndProcessDataStream(zvServer* server) {
    if ((m_kind == eSocketType_ws || m_kind == eSocketType_wss) && !m_pOwningServer) {
        // The opening handshake is still reading the stream itself while m_wsConnecting is set.
        if (!m_pWSClient || m_wsConnecting) return 0;
        bool first = false;
        uint8_t* data = nullptr;
        int length = 0;
        bool text = false;
        while (m_pWSClient->ReceiveMessage(&data, &length, &text)) {
            first = true;
            uint8_t* cursor = data;
            uint8_t* end = data + length;
            uint8_t* message = nullptr;
            int messageLength = 0;
            bool any = false;
            // One WebSocket message can hold several packets, and each is delivered separately.
            // The type passed on is 2 for text and 1 for binary.
            while (UnpackKTS(&cursor, &end, &message, &messageLength)) {
                any = true;
                HandleMessage(server, message, messageLength, text ? 2 : 1);
            }
            if (!any) dbg_csol.Output("Got a WebSocket message, but UnpackKTS() didn't like it, dropping!\n");
            // A handler may have closed the WebSocket client, and the loop condition must not use
            // it then.
            if (!m_pWSClient) break;
        }
        return first ? 1 : 0;
    }
    int firstWaiting = Peek();
    // ProcessTCP calls this only for a socket reported as readable, so it takes a 0 from here as
    // the client having gone.
    if (firstWaiting <= 0 || !m_pReceiveBuffer) return 0;
    int total = 0;
    for (;;) {
        int waiting = Peek();
        if (waiting <= 0) break;
        if (total + waiting > m_receiveSize) {
            // Room for what is waiting and 16384 bytes more: with a 4096-byte buffer and 5000
            // bytes waiting it becomes 21384, so a busy stream does not grow it at every read.
            if (!Grow(m_pReceiveBuffer, m_receiveSize, static_cast<int64_t>(total) + waiting + 16384)) break;
        }
        int n = Read(m_pReceiveBuffer + total, waiting, 0);
        if (n <= 0) break;
        total += n;
        // A read that returns exactly the amount first seen ends the loop; bytes that came in
        // meanwhile wait for the next call.
        if (n == firstWaiting) break;
    }
    if (total <= 0) return 0;
    uint8_t* cursor = m_pReceiveBuffer;
    uint8_t* end = m_pReceiveBuffer + total;
    uint8_t* message = nullptr;
    int length = 0;
    if (m_kind == eSocketType_ws && m_pOwningServer) {
        bool text = false;
        // Two layers on the server side: UnpackWS removes the WebSocket frames, then UnpackKTS
        // cuts the packets out of each message. On plain TCP there is only the second one, and the
        // message type is -1.
        while (UnpackWS(&cursor, &end, &message, &length, &text)) {
            uint8_t* c = message;
            uint8_t* e = message + length;
            uint8_t* packet = nullptr;
            int packetLength = 0;
            while (UnpackKTS(&c, &e, &packet, &packetLength)) HandleMessage(server, packet, packetLength, text ? 2 : 1);
        }
    } else {
        while (UnpackKTS(&cursor, &end, &message, &length)) HandleMessage(server, message, length, -1);
    }
    return 1;
}

// Reads into the receive buffer without cutting or delivering anything. `limit` bounds a single
// read, not the total: with 250 bytes waiting and a limit of 100 it reads 100, 100 and 50 and
// returns 250.
int zvSocket::ReadDataStream(int limit) {
    int total = 0;
    while (total < m_receiveSize) {
        int waiting = Peek();
        if (waiting <= 0) break;
        int chunk = std::min(std::min(waiting, limit), m_receiveSize - total);
        int n = Read(m_pReceiveBuffer + total, chunk, 0);
        if (n <= 0) break;
        total += n;
    }
    return total;
}

void zvSocket::ProcessUDP() {
    if (m_descriptor < 0) return;
    for (;;) {
        int waiting = Peek();
        if (waiting <= 0) {
            // An empty datagram reads as nothing waiting; take it off the queue.
            char probe;
            pollfd p{m_descriptor, POLLIN, 0};
            if (::poll(&p, 1, 0) <= 0 || !(p.revents & POLLIN)) break;
            if (::recv(m_descriptor, &probe, 0, MSG_DONTWAIT) < 0) break;
            continue;
        }
        // Grown by 32 KiB, and at least to the datagram's size: a datagram
        // read into a smaller buffer would be cut short.
        if (waiting > m_receiveSize)
            Grow(m_pReceiveBuffer, m_receiveSize,
                 std::max<int64_t>(static_cast<int64_t>(m_receiveSize) + 32768, waiting));
        if (!m_pReceiveBuffer) break;
        char* sender = nullptr;
        int senderPort = 0;
        int n = ReadFrom(m_pReceiveBuffer, m_receiveSize, 0, &sender, &senderPort);
        if (n < 0) break;
        std::snprintf(m_addressText, sizeof(m_addressText), "%s", sender ? sender : "");
        // The sender's port, which together with the address identifies the peer to
        // RelyFilterIncomingPacket.
        m_port = senderPort;
        uint8_t* cursor = m_pReceiveBuffer;
        uint8_t* end = m_pReceiveBuffer + n;
        if (m_reliable) {
            // Checked, acknowledged and stripped of its header; repeats,
            // acknowledgements and damaged datagrams deliver nothing.
            const int at = RelyFilterIncomingPacket(m_socketId, m_pReceiveBuffer, n, m_addressText, m_port);
            if (at < 0) continue;
            // Only the start moves: a reliable datagram of 40 bytes with its 12-byte header leaves
            // 28 for UnpackKTS.
            cursor += at;
        }
        uint8_t* message = nullptr;
        int length = 0;
        // One packet per datagram, unlike the loops for streams.
        if (UnpackKTS(&cursor, &end, &message, &length))
            SendDataToEvent(length, message, -1);
        else
            dbg_csol.Output("Got a UDP packet, but UnpackKTS() didn't like it, dropping!\n");
    }
}

void zvSocket::SendDataToEvent(int length, const uint8_t* data, int messageType) {
    if (Network_DebugOutput()) {
        dbg_csol.Output("RCV : ");
        debug_display_buffer(&dbg_csol, data, length);
    }
    if (length > 0 && data) {
        // Without memory the message is dropped and no event is raised.
        if (!Grow(m_pEventBuffer, m_eventSize, length)) return;
        std::memcpy(m_pEventBuffer, data, static_cast<size_t>(length));
    }
    // The bytes get a buffer of their own, because the receive buffer is overwritten by the next
    // read. An empty message still raises an event, with an empty buffer.
    int index = CreateBuffer(length, eBuffer_Format_Fixed, 1);
    IBuffer* buffer = GetIBuffer(index);
    if (!buffer) return;
    if (length > 0 && data) std::memcpy(buffer->Data(), m_pEventBuffer, static_cast<size_t>(length));
    // Copying through Data() does not move the used size, so it is set by hand.
    buffer->m_UsedSize = length;
    ThrowNetworkEvent(m_socketId, index, length, messageType);
}

// A server first checks login, upgrade and state; a client socket has none of these and raises the
// data event directly.
void zvSocket::HandleMessage(zvServer* server, uint8_t* data, int length, int messageType) {
    if (server)
        Server_ProcessDataPacket(server, this, data, length, messageType);
    else
        SendDataToEvent(length, data, messageType);
}

// ---- Multicast and network state -------------------------------------------

int zvSocket::Startup() {
    // Writes to a peer that has gone must fail, not end the process (the TLS
    // path writes through memory, but belt and braces).
    std::signal(SIGPIPE, SIG_IGN);
    // Does not set the refresh time, so the first CheckMulticastScopes probes again.
    multicast_scopes = ProbeMulticastScopes();
    return 0;
}

// The system lists an interface once for each of its addresses; the set keeps one index for each.
// An index of 0 means the interface vanished after it was listed.
std::set<uint32_t> zvSocket::ProbeMulticastScopes() {
    std::set<uint32_t> scopes;
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) {
        dbg_csol.Output("getifaddrs: %s\n", strerror(errno));
        return scopes;
    }
    for (ifaddrs* i = list; i; i = i->ifa_next) {
        if (!i->ifa_addr || i->ifa_addr->sa_family != AF_INET6 || !(i->ifa_flags & IFF_MULTICAST)) continue;
        unsigned index = if_nametoindex(i->ifa_name);
        if (index != 0) scopes.insert(index);
    }
    freeifaddrs(list);
    return scopes;
}

// True means that the interfaces were probed, not that they changed. Calls within 5 seconds of the
// last probe return false.
bool zvSocket::CheckMulticastScopes() {
    int64_t now = static_cast<int64_t>(std::time(nullptr));
    if (now < next_multicast_refresh) return false;
    multicast_scopes = ProbeMulticastScopes();
    next_multicast_refresh = now + 5;
    return true;
}

const std::set<uint32_t>& zvSocket::GetMulticastScopes() { return multicast_scopes; }

int zvSocket::JoinOrLeave(uint32_t scope, bool join) {
    ipv6_mreq request{};
    request.ipv6mr_multiaddr = AllNodes();
    request.ipv6mr_interface = scope;
    return setsockopt(m_descriptor, IPPROTO_IPV6, join ? IPV6_JOIN_GROUP : IPV6_LEAVE_GROUP, &request, sizeof(request));
}

// Brings the memberships in line with `wanted` and leaves common ones alone: joined {2, 3} and
// wanted {3, 4} leaves 2 and joins 4.
void zvSocket::UpdateMulticastGroups(const std::set<uint32_t>& wanted) {
    for (auto it = m_joinedScopes.begin(); it != m_joinedScopes.end();) {
        if (wanted.count(*it)) {
            ++it;
            continue;
        }
        if (JoinOrLeave(*it, false) != 0)
            dbg_csol.Output("[Socket %d] Failed to leave multicast group FF02::1%%%u: %s\n", m_socketId, *it,
                            strerror(errno));
        // Forgotten even when leaving failed, as it does for an interface that no longer exists;
        // erase returns the next element, so the loop goes on from there.
        it = m_joinedScopes.erase(it);
    }
    for (uint32_t scope : wanted) {
        if (m_joinedScopes.count(scope)) continue;
        // A failed join is not recorded, so the next update tries it again.
        if (JoinOrLeave(scope, true) != 0)
            dbg_csol.Output("[Socket %d] Failed to join multicast group FF02::1%%%u: %s\n", m_socketId, scope,
                            strerror(errno));
        else
            m_joinedScopes.insert(scope);
    }
}

void zvSocket::SetMulticast(bool on) {
    // Kept for every kind, but the groups are joined on UDP sockets only. Broadcast reads this
    // flag to decide whether to send to the multicast scopes.
    m_multicast = on;
    if (m_kind != eSocketType_udp) return;
    // Switching off asks for an empty set, which leaves every group that was joined.
    UpdateMulticastGroups(on ? multicast_scopes : std::set<uint32_t>{});
}

void zvSocket::SetWSProtocol(const char* text) {
    std::free(m_pWSProtocol);
    // A private copy, freed by CommonDestructor. StartWSConnection reads it, so it has to be set
    // before connecting.
    m_pWSProtocol = text ? strdup(text) : nullptr;
}

// 2 when some interface other than loopback is up and has an IPv4 or IPv6 address, otherwise 0. It
// says nothing about whether a remote host can be reached.
int zvSocket::GetNetworkConnectionState() {
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return 0;
    bool up = false;
    for (ifaddrs* i = list; i && !up; i = i->ifa_next) {
        if (!i->ifa_addr || (i->ifa_flags & IFF_LOOPBACK) || !(i->ifa_flags & IFF_UP)) continue;
        up = i->ifa_addr->sa_family == AF_INET || i->ifa_addr->sa_family == AF_INET6;
    }
    freeifaddrs(list);
    return up ? 2 : 0;
}

// Neither request brings up a connection; both report the present state.
int zvSocket::RequestNetworkConnection(bool) { return GetNetworkConnectionState(); }
int zvSocket::RequestNetworkConnectionSync() { return GetNetworkConnectionState(); }

void debug_display_buffer(TConsole* console, const uint8_t* data, int length) {
    if (!console || !data) return;
    for (int row = 0; row < length; row += 16) {
        // A full row takes 12 characters of offset, 48 of hexadecimal, a tab, 32 of text and a
        // newline, 94 in all, so the 128 bytes suffice.
        char line[16 * 6 + 32];
        int at = std::snprintf(line, sizeof(line), "%08x :: ", row);
        int n = std::min(16, length - row);
        for (int i = 0; i < n; ++i) at += std::snprintf(line + at, sizeof(line) - at, " %02x", data[row + i]);
        at += std::snprintf(line + at, sizeof(line) - at, "\t");
        for (int i = 0; i < n; ++i) {
            // From an unsigned byte, so the value stays within 0 to 255, the range that isalnum
            // accepts.
            int c = data[row + i];
            at += std::snprintf(line + at, sizeof(line) - at, " %c", std::isalnum(c) ? c : '.');
        }
        std::snprintf(line + at, sizeof(line) - at, "\n");
        console->Output("%s", line);
    }
}

// ---- CFD_Sets --------------------------------------------------------------

bool CFD_Sets::add(zvSocket* socket, bool read, bool write, bool except) {
    // A socket may be in the set once only, since lookups stop at the first match.
    KESTOVA_ASSERT(find_idx_by_zvSocket(socket) < 0);
    if (m_count >= kMaxEntries) return false;
    short events = 0;
    if (read) events |= POLLIN;
    if (write) events |= POLLOUT;
    if (except) events |= POLLPRI;
    // The descriptor is copied, so a socket that is closed and opened again has to be removed and
    // added anew.
    m_entries[m_count] = pollfd{socket->m_descriptor, events, 0};
    m_sockets[m_count] = socket;
    ++m_count;
    return true;
}

bool CFD_Sets::remove(zvSocket* socket) {
    int i = find_idx_by_zvSocket(socket);
    if (i < 0) return false;
    --m_count;
    // The last entry fills the gap together with its poll result, so the order changes and a
    // caller looping by index has to look at this index again. Removing the last entry just copies
    // it onto itself.
    m_entries[i] = m_entries[m_count];
    m_sockets[i] = m_sockets[m_count];
    m_sockets[m_count] = nullptr;
    return true;
}

int CFD_Sets::poll(int timeoutMs) { return ::poll(m_entries, static_cast<nfds_t>(m_count), timeoutMs); }

// `set` chooses what to ask for: 0 readable, 1 writable, 2 exceptional; other values give false.
// The answer is that of the last poll.
bool CFD_Sets::FDIsSet_by_index(int index, int set) const {
    KESTOVA_ASSERT(index >= 0 && index < m_count);
    if (index < 0 || index >= m_count) return false;
    short returned = m_entries[index].revents;
    switch (set) {
        case 0:
            // poll reports hang-ups and errors without being asked. Counting them as readable lets
            // the owner read the broken connection and find that it has gone.
            return (returned & (POLLIN | POLLHUP | POLLERR)) != 0;
        case 1:
            return (returned & POLLOUT) != 0;
        case 2:
            return (returned & POLLPRI) != 0;
        default:
            return false;
    }
}

bool CFD_Sets::FDIsSet_by_zvSocket(zvSocket* socket, int set) const {
    int i = find_idx_by_zvSocket(socket);
    // A socket that is not in the set counts as not ready.
    return i >= 0 && FDIsSet_by_index(i, set);
}

zvSocket* CFD_Sets::GetzvSocket(int index) const {
    KESTOVA_ASSERT(index >= 0 && index < m_count);
    // Repeats the asserted range, so a bad index gives null even where the assertion does not stop
    // the program.
    return index >= 0 && index < m_count ? m_sockets[index] : nullptr;
}

int CFD_Sets::find_idx_by_zvSocket(zvSocket* socket) const {
    for (int i = 0; i < m_count; ++i)
        if (m_sockets[i] == socket) return i;
    return -1;
}

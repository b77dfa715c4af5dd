/*
 * Keeps a background TCP connection to a host program and moves length-prefixed text over it.
 * Process drives the work: it sends the ping when one is due, which also makes a missing socket,
 * then drains the socket into m_received and cuts whole messages out of it for g_handler.
 * DropSocket returns the link to its disconnected state and empties m_received along with the
 * socket. The manager, handler and clock are plain globals without locking, so all calls belong on
 * one thread.
 */
#include "runtime/platform/net/WallpaperLink.h"

#include <cerrno>
#include <cstddef>
#include <cstring>

#include "runtime/core/support/Console.h"
#include "runtime/core/support/Timing.h"
#include "runtime/platform/net/NetworkManager.h"
#include "runtime/platform/net/Socket.h"

namespace Wallpaper {

namespace {

constexpr int32_t kMaxStreamMessage = 2147483647;
constexpr char kPing[] = "{\"type\": \"ping\"}";
constexpr int kLengthBytes = 4;

NetworkManager* g_manager = nullptr;
MessageHandler g_handler = nullptr;
Clock g_clock = Timing_Time;
bool g_socketsStarted = false;

uint32_t ReadLength(const uint8_t* p) {
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

}  // namespace

// Half a message left from the old connection would be misread as the start of the next one's
// stream, so the gathered bytes go with the socket.
void NetworkManager::DropSocket() {
    if (!m_socket) return;
    m_socket->Close();
    delete m_socket;
    m_socket = nullptr;
    m_received.clear();
}

void NetworkManager::InitSocket() {
    if (m_socket) return;
    auto* socket = new zvSocket(eSocketType_tcp, kMaxStreamMessage);
    if (!g_socketsStarted) {
        zvSocket::Startup();
        g_socketsStarted = true;
    }
    const int init = socket->Init();
    if (init < 0) {
        dbg_csol.Output("Error initializing socket. Error code: %i!\n", init);
        delete socket;
        return;
    }
    socket->AllocateBuffer(m_bufferSize);
    socket->CreateSocket();
    dbg_csol.Output("Connecting to %s:%i...\n", m_host.c_str(), m_port);
    // The flag is global, so it is raised for this one Connect and its earlier value is put back
    // before the result is examined; the failure return below therefore leaves it restored too.
    const bool wasAsync = g_network_async_connect;
    g_network_async_connect = true;
    const int r = socket->Connect(m_host.c_str(), m_port);
    g_network_async_connect = wasAsync;
    if (r < 0) {
        dbg_csol.Output("Error connecting socket to %s:%i. Error code: %i, errno: %i!\n", m_host.c_str(), m_port, r,
                        errno);
        socket->Close();
        delete socket;
        return;
    }
    // Stored only once Connect has not failed. The returns above leave m_socket null, which is
    // what makes the next due ping try again.
    m_socket = socket;
    m_received.clear();
}

int NetworkManager::Send(const void* bytes, int n) {
    if (!m_socket) return -1;
    // The send buffer holds the length and the message; a longer one is
    // refused rather than written past the buffer.
    if (n < 0 || int64_t(n) + kLengthBytes > int64_t(m_bufferSize) + 1) {
        dbg_csol.Output("Wallpaper message of %i bytes is too long to send\n", n);
        return -1;
    }
    std::vector<uint8_t> packet(size_t(n) + kLengthBytes);
    const uint32_t length = uint32_t(n);
    // Low byte first: n = 300 (0x12C) goes out as 2C 01 00 00, the order ReadLength expects.
    for (int i = 0; i < kLengthBytes; ++i) packet[size_t(i)] = uint8_t(length >> (8 * i));
    if (n > 0) std::memcpy(packet.data() + kLengthBytes, bytes, size_t(n));
    const int r = m_socket->Write(packet.data(), int(packet.size()));
    if (r < 0) dbg_csol.Output("Error sending packet. Error code: %i!\n", r);
    return r;
}

void NetworkManager::SendPing() {
    const int64_t now = g_clock();
    if (now - m_lastPing < m_pingInterval) return;
    // Recorded before the connection attempt, so a host that is not running is tried once per
    // interval and not on every call.
    m_lastPing = now;
    InitSocket();
    if (!m_socket) return;
    if (Send(kPing, int(sizeof kPing - 1)) < 0) DropSocket();
}

void NetworkManager::Process() {
    SendPing();
    if (!m_socket || m_socket->Peek() <= 0) return;
    std::vector<uint8_t> chunk(static_cast<size_t>(m_bufferSize));
    for (;;) {
        std::memset(chunk.data(), 0, chunk.size());
        const int n = m_socket->Read(chunk.data(), int(chunk.size()), 0);
        if (n <= 0) break;
        dbg_csol.Output("NetworkManager::Process, read %i bytes.\n", n);
        m_received.insert(m_received.end(), chunk.begin(), chunk.begin() + n);
        while (m_received.size() >= size_t(kLengthBytes)) {
            const uint32_t length = ReadLength(m_received.data());
            // Tested before waiting for the body; otherwise m_received would keep growing toward
            // whatever length was announced.
            if (length > kWallpaperMaxMessage) {
                dbg_csol.Output("Wallpaper host announced a message of %u bytes; dropping the connection\n", length);
                DropSocket();
                return;
            }
            // The loop condition guarantees four bytes, so the subtraction cannot wrap. With 10
            // bytes held and a length of 8, 6 < 8 leaves the message for a later read.
            if (m_received.size() - kLengthBytes < length) break;
            std::string text(reinterpret_cast<const char*>(m_received.data() + kLengthBytes), length);
            // Taken out before it is handled: a handler that raises an error
            // must not see the same message again next frame.
            m_received.erase(m_received.begin(), m_received.begin() + kLengthBytes + std::ptrdiff_t(length));
            dbg_csol.Output("NetworkManager::Process, processing message of %i bytes: %.*s.\n", int(length),
                            int(length), text.c_str());
            HandleMessage(text);
            // A handler may have dropped the link.
            if (!m_socket) return;
        }
    }
}

void NetworkManager::HandleMessage(const std::string& text) {
    if (g_handler) g_handler(text);
}

void InitNetworkManager() {
    if (g_manager) return;
    g_manager = new NetworkManager();
    g_manager->InitSocket();
}

NetworkManager* GetNetworkManager() { return g_manager; }

void FreeNetworkManager() {
    if (!g_manager) return;
    // Deleting the manager does not release its socket, so the socket has to be dropped first.
    g_manager->DropSocket();
    delete g_manager;
    g_manager = nullptr;
}

void SetMessageHandler(MessageHandler handler) { g_handler = handler; }

void SetClock(Clock clock) { g_clock = clock ? clock : Timing_Time; }

}  // namespace Wallpaper

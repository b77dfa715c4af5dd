// The live-wallpaper host link: one TCP connection to a host program on this
// machine, carrying JSON messages framed by a 4-byte little-endian length,
// serviced once a frame on the main thread. The link only moves messages:
// what a received message means is decided by the handler the wallpaper
// built-ins install.
//
// Invariants: at most one manager exists; the socket is null while dropped
// and is made again at the next ping; a received message is handed over only
// when all its bytes have arrived (they may span frames); a length above
// kWallpaperMaxMessage drops the connection instead of reserving it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class zvSocket;

namespace Wallpaper {

constexpr int32_t kWallpaperPort = 38183;
constexpr int32_t kWallpaperBufferSize = 65536;
constexpr int64_t kWallpaperPingInterval = 10000000;  // microseconds
// The largest message a host may announce.
constexpr uint32_t kWallpaperMaxMessage = 16u << 20;

class NetworkManager {
public:
    // Connects in the background when there is no socket.
    void InitSocket();
    // Writes the length and the bytes in one call; the socket's result, or -1
    // without a socket or for a message longer than the send buffer holds.
    int Send(const void* bytes, int n);
    // Every ping interval: reconnects a dropped socket and pings the host.
    void SendPing();
    // Pings, then reads what waits and hands over every whole message.
    void Process();
    // Hands a message's text to the installed handler.
    void HandleMessage(const std::string& text);
    // Closes and frees the socket; the next ping reconnects.
    void DropSocket();

    zvSocket* m_socket = nullptr;
    int32_t m_bufferSize = kWallpaperBufferSize;
    int64_t m_lastPing = 0;
    std::string m_host = "localhost";
    int32_t m_port = kWallpaperPort;
    int64_t m_pingInterval = kWallpaperPingInterval;
    // Bytes of a message still arriving, kept across frames.
    std::vector<uint8_t> m_received;
};

// Makes the one manager and connects; a second call does nothing.
void InitNetworkManager();
NetworkManager* GetNetworkManager();
// Closes and frees the manager (shut-down and tests).
void FreeNetworkManager();

// Receives each whole message (installed by the wallpaper built-ins).
using MessageHandler = void (*)(const std::string& text);
void SetMessageHandler(MessageHandler handler);
// The clock of the pings, in microseconds (the runtime clock unless replaced).
using Clock = int64_t (*)();
void SetClock(Clock clock);

}  // namespace Wallpaper

// One non-blocking IPv4 UDP socket bound to a local port (0: the system
// chooses). It is bound without address reuse, so no other process can bind
// the same port and read the session's datagrams. A socket that could not be
// created or bound keeps the descriptor -1; its sends and receives fail and
// are logged.
#pragma once

#include <netinet/in.h>

#include <cstdint>

namespace Rollback {

// Creates, configures and binds the socket; the descriptor or -1 (logged).
int CreateSocket(uint16_t port);
// The system error number, which is then cleared.
int GetSocketError();

class UdpSocket {
public:
    explicit UdpSocket(uint16_t port);
    virtual ~UdpSocket();
    UdpSocket(const UdpSocket&) = delete;
    UdpSocket& operator=(const UdpSocket&) = delete;

    // One sendto; errors are logged, never retried or reported.
    virtual void Send(const void* data, int len, int flags, const sockaddr* to, int tolen);
    // One recvfrom of at most size bytes: the length, or -1 (nothing to read,
    // or an error, which is logged unless it is only "would block").
    virtual int Receive(void* buffer, sockaddr_in& from, int size);

    int fd() const { return fd_; }
    // The bound port in host byte order; 0 without a socket.
    uint16_t port() const { return port_; }

private:
    int fd_;
    uint16_t port_ = 0;
};

}  // namespace Rollback

/*
 * Opens a non-blocking IPv4 datagram socket, binds it to a port on every local interface, and
 * sends and receives single datagrams through it. The constructor leaves the set-up to
 * CreateSocket and keeps the descriptor, or -1 when a step failed; the destructor closes it.
 * Failures go to the log: Send reports nothing to its caller, while Receive returns the same -1
 * for an error and for an empty socket.
 */
#include "runtime/rollback/netplay/network/UdpSocket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "runtime/rollback/netplay/Log.h"

namespace Rollback {
namespace {

// The dotted form of an address, for the log.
struct DottedAddress {
    // The text stays "?" if inet_ntop fails, so the log still gets a terminated string.
    char text[INET_ADDRSTRLEN] = "?";
    explicit DottedAddress(const in_addr& address) { inet_ntop(AF_INET, &address, text, sizeof text); }
};

}  // namespace

int GetSocketError() {
    // Must run straight after the failed call, since a later library call, logging included, may
    // change errno.
    const int error = errno;
    errno = 0;
    return error;
}

int CreateSocket(uint16_t port) {
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    if (fd < 0) {
        Log("UDP could not bind to port %d.\n", port);
        return -1;
    }
    linger no_linger{};
    setsockopt(fd, SOL_SOCKET, SO_LINGER, &no_linger, sizeof no_linger);
    const int flags = fcntl(fd, F_GETFL, 0);
    // Adds non-blocking mode to the flags already set; without it Receive would stall the caller
    // until a datagram came.
    fcntl(fd, F_SETFL, flags | O_NONBLOCK);

    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    address.sin_port = htons(port);
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        close(fd);
        Log("UDP could not bind to port %d.\n", port);
        return -1;
    }
    sockaddr_in bound{};
    socklen_t length = sizeof bound;
    // For port 0 the system picks the number, so it has to be read back from the socket.
    if (getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &length) != 0) {
        close(fd);
        Log("UDP failed to get sockname\n");
        return -1;
    }
    Log("UDP bound to port %d.\n", ntohs(bound.sin_port));
    return fd;
}

UdpSocket::UdpSocket(uint16_t port) : fd_(CreateSocket(port)) {
    if (fd_ < 0) return;
    sockaddr_in bound{};
    socklen_t length = sizeof bound;
    if (getsockname(fd_, reinterpret_cast<sockaddr*>(&bound), &length) == 0) port_ = ntohs(bound.sin_port);
}

UdpSocket::~UdpSocket() {
    if (fd_ != -1) close(fd_);
}

void UdpSocket::Send(const void* data, int len, int flags, const sockaddr* to, int tolen) {
    const ssize_t result =
        sendto(fd_, data, static_cast<size_t>(len), flags | MSG_NOSIGNAL, to, static_cast<socklen_t>(tolen));
    if (result == -1) {
        const int error = GetSocketError();
        Log("unknown error in sendto (erro: %d  wsaerr: %d).\n", -1, error);
    }
    const auto* destination = reinterpret_cast<const sockaddr_in*>(to);
    const DottedAddress dotted(destination->sin_addr);
    Log("sent packet length %d to %s:%d (ret:%d).\n", len, dotted.text, ntohs(destination->sin_port),
        static_cast<int>(result));
}

int UdpSocket::Receive(void* buffer, sockaddr_in& from, int size) {
    socklen_t length = sizeof from;
    const ssize_t result =
        recvfrom(fd_, buffer, static_cast<size_t>(size), 0, reinterpret_cast<sockaddr*>(&from), &length);
    if (result < 0) {
        const int error = GetSocketError();
        if (error != EAGAIN && error != EWOULDBLOCK) Log("recvfrom WSAGetLastError returned %d (%x).\n", error, error);
        return -1;
    }
    const DottedAddress dotted(from.sin_addr);
    Log("recvfrom returned (len:%d  from:%s:%d).\n", static_cast<int>(result), dotted.text, ntohs(from.sin_port));
    // A result of 0 is an empty datagram, not an error. A datagram longer than size is cut to size
    // and its remainder is lost.
    return static_cast<int>(result);
}

}  // namespace Rollback

/*
 * Speaks to a server over a plain TCP socket and checks it from outside through /proc. A
 * connection hands out replies one at a time, and bytes read past one reply wait in pending_,
 * which the reading methods look at before the socket. The queries about the server's end don't
 * read the stream: they find both ends of the connection in the kernel's socket table, which works
 * because client and server share one machine.
 */
#include "tests/server/RawClient.h"

#include "tests/server/ServerProcess.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <optional>
#include <sstream>
#include <thread>

namespace tovarin::testing {
namespace {

// A socket's row in /proc/net/tcp: its state and the bytes in its queues.
struct TcpRow {
  int state = 0;
  unsigned long sendQueue = 0;
  unsigned long receiveQueue = 0;
};
constexpr int kEstablished = 1;

// An IPv4 end as the table prints it: the address's four bytes as one
// number in the machine's order, and the port, both in hex.
std::string tableEnd(const sockaddr_in& end) {
  char text[16];
  std::snprintf(text, sizeof text, "%08X:%04X", static_cast<unsigned>(end.sin_addr.s_addr),
                static_cast<unsigned>(ntohs(end.sin_port)));
  return text;
}

// Finds the row as seen from `local`, so swapping the arguments gives the other end of the same
// connection. Empty when the table has no such row.
std::optional<TcpRow> tcpRow(const sockaddr_in& local, const sockaddr_in& remote) {
  const std::string wantLocal = tableEnd(local);
  const std::string wantRemote = tableEnd(remote);
  std::ifstream table("/proc/net/tcp");
  std::string line;
  std::getline(table, line);  // the column names
  while (std::getline(table, line)) {
    std::istringstream fields(line);
    std::string slot, localEnd, remoteEnd, state, queues;
    fields >> slot >> localEnd >> remoteEnd >> state >> queues;
    if (localEnd != wantLocal || remoteEnd != wantRemote) continue;
    TcpRow row;
    row.state = std::stoi(state, nullptr, 16);
    // The queues column is send:receive in hex: "00000010:00000000" means 16 bytes to send and
    // none to read.
    const auto colon = queues.find(':');
    row.sendQueue = std::stoul(queues.substr(0, colon), nullptr, 16);
    row.receiveQueue = std::stoul(queues.substr(colon + 1), nullptr, 16);
    return row;
  }
  return std::nullopt;
}

bool ends(int fd, sockaddr_in& local, sockaddr_in& remote) {
  socklen_t size = sizeof local;
  if (::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &size) != 0) return false;
  // getsockname has written the length it used into size, so it is set again for the second call.
  size = sizeof remote;
  return ::getpeername(fd, reinterpret_cast<sockaddr*>(&remote), &size) == 0;
}

// The name must include its colon, so that it matches a whole field name. stol skips the blanks
// before the number and stops at the unit after it; -1 means that the process or the field was not
// found.
long statusField(int pid, const std::string& name) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind(name, 0) == 0) return std::stol(line.substr(name.size()));
  }
  return -1;
}

}  // namespace

RawConnection::RawConnection(int port, const std::string& from) {
  fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd_ < 0) return;
  sockaddr_in local{};
  local.sin_family = AF_INET;
  ::inet_pton(AF_INET, from.c_str(), &local.sin_addr);
  sockaddr_in server{};
  server.sin_family = AF_INET;
  server.sin_port = htons(static_cast<std::uint16_t>(port));
  ::inet_pton(AF_INET, "127.0.0.1", &server.sin_addr);
  int one = 1;
  ::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  // Binding before connecting is what fixes the source address; the port stays 0, so the kernel
  // picks a free one.
  if (::bind(fd_, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 ||
      ::connect(fd_, reinterpret_cast<sockaddr*>(&server), sizeof server) != 0) {
    ::close(fd_);
    // Marks the connection as failed for connected() and keeps the destructor from closing the
    // descriptor again.
    fd_ = -1;
  }
}

RawConnection::~RawConnection() {
  if (fd_ >= 0) ::close(fd_);
}

RawConnection::RawConnection(RawConnection&& other) noexcept
    : fd_(other.fd_), pending_(std::move(other.pending_)) {
  // The moved-from object must give up the descriptor, or its destructor would close the socket
  // under the new owner.
  other.fd_ = -1;
}

bool RawConnection::send(std::string_view bytes) {
  while (!bytes.empty()) {
    // The kernel may take only part of the bytes, hence the loop. MSG_NOSIGNAL turns a write to a
    // closed connection into an error instead of a SIGPIPE that would end the test process.
    const ssize_t n = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n <= 0) {
      if (n < 0 && errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

std::string RawConnection::readReply(std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  std::string data = std::move(pending_);
  pending_.clear();
  for (;;) {
    // Parsing comes before waiting, so a reply already whole in pending_ is returned without
    // touching the socket. The search starts afresh after every read, since a head may arrive in
    // pieces.
    const auto headEnd = data.find("\r\n\r\n");
    if (headEnd != std::string::npos) {
      std::size_t length = 0;
      const std::string head = data.substr(0, headEnd);
      auto at = head.find("Content-Length: ");
      if (at == std::string::npos) at = head.find("content-length: ");
      // Both spellings of the header name are 16 characters long with the colon and blank. Without
      // the header the body counts as empty.
      if (at != std::string::npos) length = std::stoul(head.substr(at + 16));
      // A "100 Continue" interim reply has no body.
      if (statusOf(data) == 100) length = 0;
      if (data.size() >= headEnd + 4 + length) {
        // With the blank line at 50 and a length of 10, the reply is 64 bytes; if 70 have arrived,
        // the last 6 are kept for the next call.
        pending_ = data.substr(headEnd + 4 + length);
        return data.substr(0, headEnd + 4 + length);
      }
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        end - std::chrono::steady_clock::now());
    if (left.count() <= 0) return data;
    pollfd p{fd_, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) return data;
    char buffer[16384];
    const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
    if (n <= 0) {
      // A receive error counts as the end too, not only an orderly close.
      ended_ = true;
      return data;
    }
    data.append(buffer, static_cast<std::size_t>(n));
  }
}

int RawConnection::peekStatus(std::chrono::milliseconds limit) {
  // Bytes left over from an earlier read come before anything still in the socket.
  if (!pending_.empty()) return statusOf(pending_);
  const auto end = std::chrono::steady_clock::now() + limit;
  char head[16];
  for (;;) {
    const ssize_t n = ::recv(fd_, head, sizeof head, MSG_PEEK | MSG_DONTWAIT);
    // A peek leaves the bytes in place, so each round sees the same start again. Fewer than 16
    // bytes, or none yet, means another look after a short sleep until the time is up.
    if (n == static_cast<ssize_t>(sizeof head)) return statusOf(std::string(head, sizeof head));
    if (n == 0) return 0;
    if (std::chrono::steady_clock::now() >= end) return 0;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

std::size_t RawConnection::unread() const {
  sockaddr_in local{}, remote{};
  if (!ends(fd_, local, remote)) return SIZE_MAX;
  // Sent bytes wait either in this end's send queue or in the server's receive queue, so both rows
  // are needed for the sum.
  const auto mine = tcpRow(local, remote);
  const auto theirs = tcpRow(remote, local);
  if (!mine || !theirs) return SIZE_MAX;
  return mine->sendQueue + theirs->receiveQueue;
}

bool RawConnection::closedByServer() const {
  sockaddr_in local{}, remote{};
  if (!ends(fd_, local, remote)) return true;
  const auto theirs = tcpRow(remote, local);
  // Once the server closes, its row leaves the established state or vanishes, and either counts as
  // closed.
  return !theirs || theirs->state != kEstablished;
}

bool waitUntil(const std::function<bool()>& state, std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  // The state is asked before the clock, so it is checked at least once even with a limit of zero.
  while (!state()) {
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

bool RawConnection::readable(std::chrono::milliseconds limit) {
  // poll sees only the socket, so bytes already taken into pending_ must be checked first.
  if (!pending_.empty()) return true;
  pollfd p{fd_, POLLIN, 0};
  return ::poll(&p, 1, static_cast<int>(limit.count())) > 0;
}

int statusOf(const std::string& reply) {
  // In "HTTP/1.1 408" the status starts at index 9 and ends at 11, so 12 characters are the least
  // that hold it.
  if (reply.rfind("HTTP/1.", 0) != 0 || reply.size() < 12) return 0;
  return std::atoi(reply.c_str() + 9);
}

std::string bodyOf(const std::string& reply) {
  const auto headEnd = reply.find("\r\n\r\n");
  return headEnd == std::string::npos ? std::string() : reply.substr(headEnd + 4);
}

std::string rawPost(const std::string& path, const std::string& body) {
  return "POST " + path +
         " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/x-www-form-urlencoded\r\n"
         "Content-Length: " +
         std::to_string(body.size()) + "\r\n\r\n" + body;
}

long raiseOpenFileLimit() {
  rlimit limit{};
  ::getrlimit(RLIMIT_NOFILE, &limit);
  // A process may raise its soft limit up to the hard one without privileges. The limit is then
  // read back, so the result is the one in force even if the change was refused.
  limit.rlim_cur = limit.rlim_max;
  ::setrlimit(RLIMIT_NOFILE, &limit);
  ::getrlimit(RLIMIT_NOFILE, &limit);
  return static_cast<long>(limit.rlim_cur);
}

long peakResidentKiB(int pid) { return statusField(pid, "VmHWM:"); }

long ownResidentKiB(int pid) { return statusField(pid, "RssAnon:"); }

}  // namespace tovarin::testing

// Test helper: a raw HTTP connection to the server on loopback, from a chosen
// loopback source address (127.0.0.2 and up are distinct clients to the
// server), for requests that no well-behaved HTTP client would send.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace tovarin::testing {

class RawConnection {
 public:
  // Connects to 127.0.0.1:port from `from`; connected() says whether it did.
  explicit RawConnection(int port, const std::string& from = "127.0.0.1");
  ~RawConnection();
  RawConnection(RawConnection&& other) noexcept;
  RawConnection(const RawConnection&) = delete;
  RawConnection& operator=(const RawConnection&) = delete;

  bool connected() const { return fd_ >= 0; }
  // False when the bytes could not all be written (e.g. the server closed).
  bool send(std::string_view bytes);
  // The next whole reply (head and Content-Length body), or what arrived
  // before the server closed or the time ran out (a limit only a server
  // that never answers reaches).
  std::string readReply(std::chrono::milliseconds limit = std::chrono::seconds(60));
  // Whether bytes (or the end) arrive within the time, without reading them.
  bool readable(std::chrono::milliseconds limit);
  // Whether a read met the end of the connection (the server closed it).
  bool ended() const { return ended_; }
  // The status of the reply that has begun to arrive, read without taking
  // its bytes (the reply stays unread); 0 when none came within the time.
  int peekStatus(std::chrono::milliseconds limit = std::chrono::seconds(60));

  // From the kernel's table of TCP sockets (this machine's loopback): the
  // bytes sent on this connection that the server has not read yet (in this
  // end's send queue or the server's receive queue); SIZE_MAX when unknown.
  std::size_t unread() const;
  // Whether the server's end is closed: closed by the server, even while
  // bytes it had sent still wait in the buffers.
  bool closedByServer() const;

 private:
  int fd_ = -1;
  bool ended_ = false;
  std::string pending_;  // bytes read past the last reply
};

// Polls `state` every few milliseconds until it holds; false when it did
// not within `limit`, a bound only a broken server reaches.
bool waitUntil(const std::function<bool()>& state,
               std::chrono::milliseconds limit = std::chrono::seconds(120));

// The status of a raw reply ("HTTP/1.1 408 ..."), or 0.
int statusOf(const std::string& reply);
// The body of a raw reply.
std::string bodyOf(const std::string& reply);

// A POST with a form body, as the client sends it.
std::string rawPost(const std::string& path, const std::string& body);

// Raises this process's limit on open files to the hard limit; the new limit.
long raiseOpenFileLimit();

// The server's resident-memory peak so far (VmHWM), in KiB, from /proc.
long peakResidentKiB(int pid);
// The server's own resident memory now (RssAnon: the file pages of its
// store's memory map are the system's cache, shared and dropped as needed),
// in KiB, from /proc.
long ownResidentKiB(int pid);

}  // namespace tovarin::testing

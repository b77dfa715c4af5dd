// Test helper: a raw HTTP connection to the server on loopback, from a chosen
// loopback source address (127.0.0.2 and up are distinct clients to the
// server), for requests that no well-behaved HTTP client would send.
#pragma once

#include <chrono>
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
  // before the server closed or the time ran out.
  std::string readReply(std::chrono::milliseconds limit = std::chrono::seconds(10));
  // Whether bytes (or the end) arrive within the time, without reading them.
  bool readable(std::chrono::milliseconds limit);

 private:
  int fd_ = -1;
  std::string pending_;  // bytes read past the last reply
};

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

}  // namespace tovarin::testing

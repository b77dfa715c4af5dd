// The HTTP/1.1 front of the service, asynchronous (Boost.Beast over
// Boost.Asio, C++20 coroutines): idle and slow connections cost no thread.
// A few I/O threads only move bytes; handlers run on the store threads and
// password hashes on the hashing threads. Every request is held to deadlines
// and size limits, and connections to caps, each answered with a status and a
// short text. Routes the protocol's POST and GET paths to the Service and
// writes a masked access log.
#pragma once

#include "server/Config.h"
#include "server/Service.h"

#include <memory>

namespace tovarin::server {

class HttpServer {
 public:
  HttpServer(Service& service, const ServerConfig& config);
  ~HttpServer();

  // Binds the listening socket (port 0 takes a free one); returns the port,
  // or -1 when it cannot listen.
  int bind();
  // Serves until stop(); returns false when the server could not run.
  bool run();
  // Safe from any thread: stops accepting, ends the I/O threads and lets
  // handlers already running on store threads finish.
  void stop();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace tovarin::server

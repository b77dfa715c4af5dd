// The HTTP/1.1 front of the service (cpp-httplib, keep-alive): routes the
// protocol's POST and GET paths to the Service and writes a masked access log.
#pragma once

#include "server/Config.h"
#include "server/Service.h"

#include <atomic>
#include <memory>
#include <string>

namespace httplib {
class Server;
struct Request;
}  // namespace httplib

namespace tovarin::server {

class HttpServer {
 public:
  HttpServer(Service& service, const ServerConfig& config);
  ~HttpServer();

  // Binds the listening socket (port 0 takes a free one); returns the port.
  int bind();
  // Serves until stop(); returns false when the server could not run.
  bool run();
  void stop();

 private:
  // The client's address: the peer's, or, when the peer is one of the
  // trusted reverse proxies, the address it passes in X-Real-IP.
  std::string clientAddress(const httplib::Request& req) const;

  Service& service_;
  ServerConfig config_;
  std::size_t maxBody_ = 0;
  int listenSocket_ = -1;
  std::atomic<std::size_t> bodyBytesInFlight_{0};
  std::unique_ptr<httplib::Server> http_;
};

}  // namespace tovarin::server

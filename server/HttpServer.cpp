#include "server/HttpServer.h"

#include <cctype>

#include "server/Log.h"

#include <httplib.h>
#include <sys/socket.h>

namespace tovarin::server {
namespace {

constexpr std::string_view kAccountsPrefix = "/php/hidden/accounts/";
constexpr std::size_t kBodyBudget = std::size_t(1) << 30;  // 1 GiB of request bodies at once

void send(httplib::Response& res, Reply reply) {
  res.status = reply.status;
  res.set_content(std::move(reply.body), reply.contentType.c_str());
}

}  // namespace

HttpServer::HttpServer(Service& service, const ServerConfig& config)
    : service_(service), config_(config), http_(std::make_unique<httplib::Server>()) {
  httplib::Server& http = *http_;
  const int threads = config.threads;
  http.new_task_queue = [threads] {
    return new httplib::ThreadPool(static_cast<std::size_t>(threads));
  };
  // Replies go out as header and body writes: without this, Nagle and delayed
  // acknowledgements add tens of milliseconds to every keep-alive request.
  http.set_tcp_nodelay(true);
  // SO_REUSEADDR only: with the library's default SO_REUSEPORT a second server
  // would silently share the port instead of failing to start.
  http.set_socket_options([this](int sock) {
    int yes = 1;
    ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    listenSocket_ = sock;
  });
  http.set_keep_alive_max_count(100000);
  http.set_keep_alive_timeout(10);
  http.set_read_timeout(30, 0);
  http.set_write_timeout(30, 0);
  // Escaped texts grow; the unescaped size is checked against max_file_bytes.
  maxBody_ = config.maxFileBytes * 4 + (1u << 20);
  http.set_payload_max_length(maxBody_);

  // The request line carries "/php/....php?" with an empty query: the path alone routes.
  // Bodies are read through a content reader: the library's own reading of
  // form bodies stops at a few kilobytes, far below an account file.
  http.Post(R"(/php/[a-z_]+\.php|/public_calendars\.php)",
            [this](const httplib::Request& req, httplib::Response& res,
                   const httplib::ContentReader& reader) {
              // Bodies being read by all workers together stay under a memory budget.
              struct Budget {
                std::atomic<std::size_t>& used;
                std::size_t mine = 0;
                ~Budget() { used -= mine; }
              } budget{bodyBytesInFlight_};
              std::string body;
              bool overBudget = false;
              const bool whole = reader([&](const char* data, std::size_t length) {
                budget.mine += length;
                if (budget.used.fetch_add(length) + length > kBodyBudget) {
                  overBudget = true;
                  return false;
                }
                body.append(data, length);
                return body.size() <= maxBody_;
              });
              if (!whole) {
                res.status = overBudget ? 503 : 413;
                res.set_content(overBudget ? "ERROR:BUSY" : "ERROR:TOO LARGE",
                                "text/plain; charset=utf-8");
                return;
              }
              send(res, service_.post(req.path, body, clientAddress(req)));
            });
  // The path is percent-decoded already ("%23" arrives as "#").
  http.Get(
      R"(/php/hidden/accounts/.*)", [this](const httplib::Request& req, httplib::Response& res) {
        send(res, service_.getAccountFile(std::string_view(req.path).substr(kAccountsPrefix.size()),
                                          clientAddress(req)));
      });
  // Ready-made calendars: the client asks for "/php//calendars/" + file.
  http.Get(R"(/php/+calendars/(.*))", [this](const httplib::Request& req, httplib::Response& res) {
    send(res, service_.getCatalogueFile(req.matches[1].str()));
  });
  http.Get(R"(/public_calendars/(.*))",
           [this](const httplib::Request& req, httplib::Response& res) {
             send(res, service_.getPublicCalendar(req.matches[1].str()));
           });
  http.Get("/reset", [this](const httplib::Request& req, httplib::Response& res) {
    send(res, service_.resetForm(req.get_param_value("token")));
  });
  http.Post("/reset", [this](const httplib::Request& req, httplib::Response& res) {
    send(res, service_.resetSubmit(req.get_param_value("token"), req.get_param_value("password"),
                                   req.get_param_value("repeat"), clientAddress(req)));
  });
  http.set_exception_handler(
      [](const httplib::Request& req, httplib::Response& res, std::exception_ptr ep) {
        std::string what = "unknown error";
        try {
          std::rethrow_exception(ep);
        } catch (const std::exception& e) {
          what = e.what();
        } catch (...) {
        }
        logLine("error on " + req.method + " " + maskCredentials(req.path) + ": " + what);
        res.status = 500;
        res.set_content("ERROR:SERVER", "text/plain; charset=utf-8");
      });
  if (config.accessLog) {
    // Paths are masked: GET paths carry the account's password in "(...)".
    http.set_logger([this](const httplib::Request& req, const httplib::Response& res) {
      logLine(clientAddress(req) + " " + req.method + " " + maskCredentials(req.path) + " " +
              std::to_string(res.status) + " " + std::to_string(res.body.size()));
    });
  }
}

HttpServer::~HttpServer() = default;

std::string HttpServer::clientAddress(const httplib::Request& req) const {
  for (const std::string& proxy : config_.trustedProxies) {
    if (proxy != req.remote_addr) continue;
    const std::string real = req.get_header_value("X-Real-IP");
    // An address only: letters (IPv6 hex), digits, "." and ":".
    if (real.empty() || real.size() > 45) break;
    bool plain = true;
    for (const char c : real)
      plain = plain && (std::isxdigit(static_cast<unsigned char>(c)) || c == '.' || c == ':');
    if (plain) return real;
    break;
  }
  return req.remote_addr;
}

int HttpServer::bind() {
  const int port = config_.port == 0
                       ? http_->bind_to_any_port(config_.host)
                       : (http_->bind_to_port(config_.host, config_.port) ? config_.port : -1);
  // The library listens with a backlog of 5, too short for a burst of clients
  // connecting at once (their connections would wait for SYN retries); a
  // second listen() on the bound socket raises it.
  if (port >= 0 && listenSocket_ >= 0) ::listen(listenSocket_, 1024);
  return port;
}

bool HttpServer::run() { return http_->listen_after_bind(); }

void HttpServer::stop() { http_->stop(); }

}  // namespace tovarin::server

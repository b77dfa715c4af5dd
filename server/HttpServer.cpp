#include "server/HttpServer.h"

#include "server/BodyBudget.h"
#include "server/HashQueue.h"
#include "server/Log.h"
#include "server/MemoryTrim.h"
#include "server/ReplyBudget.h"
#include "server/TransferCodings.h"

#include <sys/resource.h>
#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/http/span_body.hpp>

#include <atomic>
#include <cctype>
#include <chrono>
#include <mutex>
#include <optional>
#include <set>
#include <thread>
#include <unordered_map>
#include <vector>

namespace tovarin::server {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;
using asio::awaitable;
using asio::use_awaitable;
using Clock = std::chrono::steady_clock;
using Request = http::request<http::string_body>;

constexpr std::string_view kAccountsPrefix = "/php/hidden/accounts/";
constexpr std::string_view kPublicPrefix = "/public_calendars/";
constexpr std::size_t kBodyBudget = std::size_t(1) << 30;  // 1 GiB of request bodies at once
// Kept for small bodies (sign-ins and the like: 1,024 of the largest at once)
// that uploads may not take.
constexpr std::size_t kSmallBodyReserve = std::size_t(64) << 20;
// One client address's bodies: an eighth of the budget, or one largest body.
constexpr std::size_t kAddressShareDivisor = 8;
// A body's share of the budget grows in steps of this many bytes.
constexpr std::size_t kBudgetGranule = 64 * 1024;
constexpr std::size_t kResetBodyLimit = 16 * 1024;
// 1 GiB of replies not yet sent at once, a copy that replies share counted once.
constexpr std::size_t kReplyBudget = std::size_t(1) << 30;
// One client address's replies: an eighth of the budget, or one largest file.
constexpr std::size_t kReplyAddressShareDivisor = 8;
// Replies this small are never counted (sign-ins, lists, refusals).
constexpr std::size_t kSmallReply = 64 * 1024;
constexpr int kMaxRuns = 8;  // handler runs per request: each stop is for one hash or delay
// A credential check waits at most this long in all for room beside the
// checks in flight from its address (each waits for one hash and its delay):
// past it, the service is too busy for it.
constexpr auto kLongestWaitForRoom = std::chrono::seconds(30);
// A file GET's first run (on an I/O thread with SQLite) reads files up to
// this size, and an upload's run reads, merges and stores files up to it; a
// larger one, and an account file's rewrite, take milliseconds or more and
// go to the threads for large files.
constexpr std::size_t kSmallFile = 64 * 1024;
constexpr auto kRefusalDeadline = std::chrono::seconds(1);
constexpr auto kLingerTime = std::chrono::seconds(2);

// The progress a transfer (a request body, a reply) must make: at least
// `minimum` bytes in every `interval`, each interval starting when the one
// before was met. A transfer that stops is dropped one interval later,
// however much it moved before: its deadline never grows with what it moved.
class Pace {
 public:
  Pace(Clock::duration interval, std::size_t minimum, Clock::time_point now)
      : interval_(interval), minimum_(minimum), deadline_(now + interval) {}

  Clock::time_point deadline() const { return deadline_; }

  void moved(std::size_t bytes, Clock::time_point now) {
    sinceMet_ += bytes;
    if (sinceMet_ < minimum_) return;
    sinceMet_ = 0;
    deadline_ = now + interval_;
  }

 private:
  Clock::duration interval_;
  std::size_t minimum_;
  Clock::time_point deadline_;
  std::size_t sinceMet_ = 0;
};

// A connection and its deadline. When the deadline passes, the operation in
// progress is cancelled (not the socket closed), so a timeout can still be
// answered with a status.
//
// Deadlines move at every step of every request, nearly always later. The
// timer is not re-armed for that: it stays armed for the earliest deadline
// set since it last woke, and on waking re-arms itself for the current
// deadline when that is still ahead. Only a deadline earlier than the armed
// time re-arms it at once. So a kept-alive connection costs a timer
// operation every few seconds, not three per request.
struct Connection {
  explicit Connection(tcp::socket s) : socket(std::move(s)), timer(socket.get_executor()) {}
  tcp::socket socket;
  asio::steady_timer timer;
  Clock::time_point deadline{};
  Clock::time_point armedFor{};
  bool armed = false;
  unsigned generation = 0;  // tells a superseded wait from the current one
  bool expired = false;
};

void armDeadline(const std::shared_ptr<Connection>& connection, Clock::time_point at) {
  connection->armed = true;
  connection->armedFor = at;
  const unsigned generation = ++connection->generation;
  connection->timer.expires_at(at);  // a wait still pending ends as superseded
  connection->timer.async_wait(
      [weak = std::weak_ptr<Connection>(connection), generation](boost::system::error_code ec) {
        const auto c = weak.lock();
        if (!c || c->generation != generation) return;
        c->armed = false;
        if (ec) return;  // cancelled: the connection is closing
        if (Clock::now() < c->deadline) {
          armDeadline(c, c->deadline);
          return;
        }
        c->expired = true;
        c->socket.cancel(ec);
      });
}

void setDeadline(const std::shared_ptr<Connection>& connection, Clock::time_point at) {
  connection->expired = false;
  connection->deadline = at;
  if (connection->armed && connection->armedFor <= at) return;
  armDeadline(connection, at);
}

bool timedOut(const Connection& connection, const boost::system::error_code& ec) {
  return connection.expired && ec == asio::error::operation_aborted;
}

Reply statusReply(int status, std::string body) {
  Reply reply = text(std::move(body));
  reply.status = status;
  return reply;
}

// Runs fn on a pool's thread and resumes the awaiting coroutine on its own
// executor with the result (or the exception fn threw).
template <typename Result, typename Fn>
awaitable<Result> runOn(asio::thread_pool& pool, std::atomic<int>& queued, Fn fn) {
  auto initiation = [&pool, &queued](auto handler, Fn job) {
    auto work = asio::make_work_guard(asio::get_associated_executor(handler));
    ++queued;
    asio::post(pool, [handler = std::move(handler), work = std::move(work), job = std::move(job),
                      &queued]() mutable {
      --queued;
      std::exception_ptr error;
      Result result{};
      try {
        result = job();
      } catch (...) {
        error = std::current_exception();
      }
      auto executor = work.get_executor();
      asio::post(executor, [handler = std::move(handler), error, result = std::move(result),
                            work = std::move(work)]() mutable {
        std::move(handler)(error, std::move(result));
      });
    });
  };
  return asio::async_initiate<decltype(use_awaitable), void(std::exception_ptr, Result)>(
      initiation, use_awaitable, std::move(fn));
}

// Runs a hash on the hash queue, in its fair order for the client's
// address, and resumes the awaiting coroutine on its own executor (with the
// exception the hash threw).
awaitable<void> runHash(HashQueue& hashes, std::atomic<int>& queued, const std::string& address,
                        std::function<bool()> hash) {
  auto initiation = [&hashes, &queued, &address](auto handler, std::function<bool()> job) {
    auto work = asio::make_work_guard(asio::get_associated_executor(handler));
    using Handler = decltype(handler);
    using Work = decltype(work);
    // The queue keeps copyable jobs; the handler and its guard move once.
    struct Waiting {
      Handler handler;
      Work work;
    };
    auto waiting = std::make_shared<Waiting>(Waiting{std::move(handler), std::move(work)});
    ++queued;
    hashes.submit(address, [waiting, job = std::move(job), &queued] {
      --queued;
      std::exception_ptr error;
      bool failed = false;
      try {
        failed = job();
      } catch (...) {
        error = std::current_exception();
      }
      auto executor = waiting->work.get_executor();
      asio::post(executor, [waiting, error]() mutable {
        auto work = std::move(waiting->work);
        std::move(waiting->handler)(error);
      });
      return failed;
    });
  };
  return asio::async_initiate<decltype(use_awaitable), void(std::exception_ptr)>(
      initiation, use_awaitable, std::move(hash));
}

}  // namespace

struct HttpServer::Impl {
  Impl(Service& s, const ServerConfig& c)
      : service(s),
        config(c),
        storePool(static_cast<std::size_t>(storeThreads(c))),
        largeFilePool(static_cast<std::size_t>(largeFileThreads(c))),
        hashQueue(c.hashParallel ? c.hashParallel : static_cast<unsigned>(usableCores()),
                  std::chrono::seconds(c.failWindowSeconds)),
        bodyBudget(budgetLimits(s)),
        replyBudget(replyLimits(c)),
        readsInline(s.store().readsAreLocal()) {
    for (int i = 0; i < ioThreads(config); ++i) {
      contexts.push_back(std::make_unique<asio::io_context>(1));
      guards.push_back(std::make_unique<Guard>(contexts.back()->get_executor()));
    }
    trusted.insert(config.trustedProxies.begin(), config.trustedProxies.end());
    raiseDescriptorLimit();
  }

  static BodyBudget::Limits budgetLimits(const Service& service) {
    BodyBudget::Limits limits;
    limits.total = kBodyBudget;
    limits.smallReserve = kSmallBodyReserve;
    limits.smallBody = service.bodyLimit("/php/login.php");
    const std::size_t largest = std::max(service.bodyLimit("/php/sync.php"), kResetBodyLimit);
    limits.perAddress = std::min(std::max(kBodyBudget / kAddressShareDivisor, largest),
                                 kBodyBudget - kSmallBodyReserve);
    return limits;
  }

  static ReplyBudget::Limits replyLimits(const ServerConfig& config) {
    ReplyBudget::Limits limits;
    limits.total = kReplyBudget;
    limits.smallReply = kSmallReply;
    limits.perAddress = std::min(
        std::max(kReplyBudget / kReplyAddressShareDivisor, config.maxFileBytes), kReplyBudget);
    return limits;
  }

  // Each connection is a descriptor: take what the system allows, and hold
  // fewer connections when that is not enough for the cap.
  void raiseDescriptorLimit() {
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return;
    if (limit.rlim_cur < limit.rlim_max) {
      limit.rlim_cur = limit.rlim_max;
      ::setrlimit(RLIMIT_NOFILE, &limit);
      ::getrlimit(RLIMIT_NOFILE, &limit);
    }
    const long long spare = 64 + storeThreads(config) * 2;
    const long long usable = static_cast<long long>(limit.rlim_cur) - spare;
    if (limit.rlim_cur != RLIM_INFINITY && usable < config.maxConnections) {
      config.maxConnections = static_cast<int>(std::max(16LL, usable));
      config.maxConnectionsPerAddress =
          std::min(config.maxConnectionsPerAddress, config.maxConnections);
      logLine("max_connections lowered to " + std::to_string(config.maxConnections) +
              " by the limit on open files");
    }
  }

  // The client's address: the peer's, or, when the peer is one of the
  // trusted reverse proxies, the address it passes in X-Real-IP.
  std::string clientAddress(const Request& req, const std::string& peer) const {
    if (!trusted.count(peer)) return peer;
    const auto field = req.find("X-Real-IP");
    if (field == req.end()) return peer;
    const std::string_view real = field->value();
    // An address only: letters (IPv6 hex), digits, "." and ":".
    if (real.empty() || real.size() > 45) return peer;
    for (const char c : real) {
      if (!(std::isxdigit(static_cast<unsigned char>(c)) || c == '.' || c == ':')) return peer;
    }
    return std::string(real);
  }

  static std::string peerAddress(const tcp::socket& socket) {
    boost::system::error_code ec;
    const auto endpoint = socket.remote_endpoint(ec);
    if (ec) return "unknown";
    auto address = endpoint.address();
    if (address.is_v6() && address.to_v6().is_v4_mapped())
      address = asio::ip::make_address_v4(asio::ip::v4_mapped, address.to_v6());
    return address.to_string();
  }

  // Counts a new connection in, or says it is over a cap.
  bool admit(const std::string& peer) {
    std::lock_guard lock(connectionsMutex);
    if (connections >= config.maxConnections) return false;
    if (!trusted.count(peer)) {
      int& mine = perAddress[peer];
      if (mine >= config.maxConnectionsPerAddress) {
        if (mine == 0) perAddress.erase(peer);
        return false;
      }
      ++mine;
    }
    ++connections;
    return true;
  }

  void release(const std::string& peer) {
    std::lock_guard lock(connectionsMutex);
    --connections;
    const auto it = perAddress.find(peer);
    if (it != perAddress.end() && --it->second <= 0) perAddress.erase(it);
  }

  awaitable<void> acceptLoop() {
    for (;;) {
      asio::io_context& home = *contexts[nextContext++ % contexts.size()];
      tcp::socket socket(home);
      boost::system::error_code ec;
      co_await acceptor->async_accept(socket, asio::redirect_error(use_awaitable, ec));
      if (stopping) co_return;
      if (ec) {
        if (ec == asio::error::operation_aborted) co_return;
        // Out of descriptors, most likely: wait a little instead of spinning.
        asio::steady_timer pause(co_await asio::this_coro::executor, std::chrono::milliseconds(50));
        co_await pause.async_wait(asio::redirect_error(use_awaitable, ec));
        continue;
      }
      std::string peer = peerAddress(socket);
      if (admit(peer)) {
        asio::co_spawn(home, session(std::move(socket), std::move(peer)), asio::detached);
      } else {
        asio::co_spawn(home, refuse(std::move(socket)), asio::detached);
      }
    }
  }

  // Over a cap: a short 503 and the connection closed, never queued.
  static awaitable<void> refuse(tcp::socket socket) {
    static constexpr std::string_view kBusy =
        "HTTP/1.1 503 Service Unavailable\r\nContent-Type: text/plain; charset=utf-8\r\n"
        "Content-Length: 10\r\nConnection: close\r\n\r\nERROR:BUSY";
    beast::tcp_stream stream(std::move(socket));
    stream.expires_after(kRefusalDeadline);
    boost::system::error_code ec;
    co_await asio::async_write(stream, asio::buffer(kBusy.data(), kBusy.size()),
                               asio::redirect_error(use_awaitable, ec));
    stream.socket().shutdown(tcp::socket::shutdown_send, ec);
    stream.socket().close(ec);
  }

  // The pace a body or a reply must keep: bodyMinRate * bodyTimeoutSeconds
  // bytes in every bodyTimeoutSeconds.
  Pace pace() const {
    const auto interval = std::chrono::seconds(config.bodyTimeoutSeconds);
    const std::size_t minimum = static_cast<std::size_t>(config.bodyMinRate) *
                                static_cast<std::size_t>(config.bodyTimeoutSeconds);
    return Pace(interval, minimum, Clock::now());
  }

  // Built from a local, never with a co_await inside its braces: GCC 12 then
  // destroys the awaited value too early.
  struct Answer {
    Reply reply;
    bool close = false;  // the connection cannot go on (limits, unread body)
  };

  awaitable<void> session(tcp::socket socket, std::string peer) {
    struct Admission {
      Impl& impl;
      std::string peer;
      ~Admission() { impl.release(peer); }
    } admission{*this, peer};
    boost::system::error_code ec;
    socket.set_option(tcp::no_delay(true), ec);
    const auto connection = std::make_shared<Connection>(std::move(socket));
    beast::flat_buffer buffer;
    for (;;) {
      // Wait for a request's first byte, holding no buffer while idle.
      if (buffer.size() == 0) {
        buffer.shrink_to_fit();
        char first[1024];
        setDeadline(connection, Clock::now() + std::chrono::seconds(config.keepAliveSeconds));
        const std::size_t n = co_await connection->socket.async_read_some(
            asio::buffer(first), asio::redirect_error(use_awaitable, ec));
        if (ec || stopping) break;  // idle too long, closed or reset: nothing to answer
        buffer.commit(asio::buffer_copy(buffer.prepare(n), asio::buffer(first, n)));
      }
      const Next next = co_await serveOne(connection, buffer, peer);
      if (next == Next::Linger) co_await drain(connection);
      if (next != Next::Keep || stopping) break;
    }
    connection->timer.cancel();
    connection->socket.shutdown(tcp::socket::shutdown_send, ec);
    connection->socket.close(ec);
  }

  // After refusing a request whose body was not read: the client may still be
  // sending it, and closing with unread bytes would reset the connection
  // before it reads the answer. Its bytes are read and dropped for a short,
  // fixed time.
  awaitable<void> drain(const std::shared_ptr<Connection>& connection) {
    boost::system::error_code ec;
    connection->socket.shutdown(tcp::socket::shutdown_send, ec);
    setDeadline(connection, Clock::now() + kLingerTime);
    std::vector<char> sink(16 * 1024);
    while (!ec) {
      co_await connection->socket.async_read_some(asio::buffer(sink),
                                                  asio::redirect_error(use_awaitable, ec));
    }
  }

  enum class Next { Keep, Close, Linger };

  // Reads, answers and logs one request; says what becomes of the connection.
  awaitable<Next> serveOne(const std::shared_ptr<Connection>& connection,
                           beast::flat_buffer& buffer, const std::string& peer) {
    boost::system::error_code ec;
    http::request_parser<http::string_body> parser;
    parser.header_limit(static_cast<std::uint32_t>(config.maxHeadBytes));
    parser.body_limit(boost::none);  // checked against the path's limit once the head is in
    setDeadline(connection, Clock::now() + std::chrono::seconds(config.headTimeoutSeconds));
    co_await http::async_read_header(connection->socket, buffer, parser,
                                     asio::redirect_error(use_awaitable, ec));
    Answer answer;
    std::string method = "-";
    std::string path = "-";
    if (timedOut(*connection, ec)) {
      answer = {statusReply(408, "ERROR:TIMEOUT"), true};
    } else if (ec == http::error::header_limit) {
      answer = {statusReply(431, "ERROR:HEAD TOO LARGE"), true};
    } else if (ec == http::error::end_of_stream || ec == asio::error::eof ||
               ec == asio::error::connection_reset || ec == asio::error::operation_aborted) {
      co_return Next::Close;
    } else if (ec) {
      answer = {statusReply(400, "ERROR:BAD REQUEST"), true};
    } else {
      Request& req = parser.get();
      method = std::string(req.method_string());
      const std::string_view target = req.target();
      const std::size_t question = target.find('?');
      path = percentDecode(target.substr(0, question), false);
      const std::string_view query =
          question == std::string_view::npos ? std::string_view{} : target.substr(question + 1);
      Answer handled = co_await handle(connection, buffer, parser, path, query, peer);
      answer = std::move(handled);
    }

    const Request& req = parser.get();
    const std::string client = clientAddress(req, peer);
    // The body is held from here until its last byte is sent: it counts
    // against the replies' budget until then, or is refused past it.
    ReplyBudget::Hold held(replyBudget);
    if (method != "HEAD") {
      const std::string& body =
          answer.reply.sharedBody ? *answer.reply.sharedBody : answer.reply.body;
      if (!held.take(client, answer.reply.sharedBody.get(), body.size())) {
        logLine("refused a reply of " + std::to_string(body.size()) + " bytes to " + client +
                ": replies not yet sent hold " + std::to_string(replyBudget.inFlight()) +
                " bytes, " + std::to_string(replyBudget.inFlightFrom(client)) + " of them for " +
                client);
        answer.reply = statusReply(503, "ERROR:BUSY");
      }
    }
    const bool keep = !answer.close && !ec && req.keep_alive();
    // The body is sent from where it lies (the answer's own string or the
    // bytes it shares), both alive in this frame until the write is done.
    const std::string& bytes =
        answer.reply.sharedBody ? *answer.reply.sharedBody : answer.reply.body;
    http::response<http::span_body<const char>> res{static_cast<http::status>(answer.reply.status),
                                                    ec ? 11u : req.version()};
    res.set(http::field::content_type, answer.reply.contentType);
    const std::size_t size = bytes.size();
    res.body() = {bytes.data(), size};
    res.keep_alive(keep);
    res.prepare_payload();
    if (method == "HEAD") res.body() = {};
    // Sent under the body's pace: a reader that stops reading is dropped
    // within one interval, and the reply's bytes with it.
    boost::system::error_code writeError;
    http::response_serializer<http::span_body<const char>> serializer(res);
    Pace progress = pace();
    while (!serializer.is_done()) {
      setDeadline(connection, progress.deadline());
      const std::size_t n = co_await http::async_write_some(
          connection->socket, serializer, asio::redirect_error(use_awaitable, writeError));
      if (writeError) break;
      progress.moved(n, Clock::now());
    }
    // Given back before the reply lets go of its copy, so that the copy's
    // address is never counted for another's.
    held.release();
    const int status = answer.reply.status;
    if (config.accessLog) {
      // Paths are masked: GET paths carry the account's password in "(...)".
      std::string line = client;
      const std::string masked = maskCredentials(path);
      line.reserve(line.size() + method.size() + masked.size() + 24);
      line.append(" ").append(method).append(" ").append(masked).append(" ");
      line.append(std::to_string(status)).append(" ").append(std::to_string(size));
      logLine(line);
    }
    // The reply's bytes are let go of here (the request's body went with the
    // handler), and a large transfer's memory given back to the system.
    answer.reply = Reply{};
    trim.transferEnded(std::max(size, parser.content_length().value_or(0)));
    if (keep && !writeError) co_return Next::Keep;
    // A timed-out client gets no more time.
    co_return writeError || status == 408 ? Next::Close : Next::Linger;
  }

  awaitable<Answer> handle(const std::shared_ptr<Connection>& connection,
                           beast::flat_buffer& buffer,
                           http::request_parser<http::string_body>& parser, const std::string& path,
                           std::string_view query, const std::string& peer) {
    Request& req = parser.get();
    // Counted once the head is in: the head's size is bounded, its lines are not.
    if (std::distance(req.begin(), req.end()) > config.maxHeaderLines) {
      co_return Answer{statusReply(431, "ERROR:TOO MANY HEADER LINES"), true};
    }
    // A body framed by codings the service cannot undo is never read: its
    // length cannot be told, or its bytes are not the form they encode.
    std::string codings;
    bool coded = false;
    const auto lines = req.equal_range(http::field::transfer_encoding);
    for (auto line = lines.first; line != lines.second; ++line) {
      if (coded) codings += ',';
      codings.append(line->value());
      coded = true;
    }
    switch (judgeTransferCodings(coded, codings, req.version() < 11)) {
      case TransferCodings::Malformed:
        co_return Answer{statusReply(400, "ERROR:BAD REQUEST"), true};
      case TransferCodings::NotImplemented:
        co_return Answer{statusReply(501, "ERROR:NOT IMPLEMENTED"), true};
      case TransferCodings::None:
      case TransferCodings::Chunked:
        break;
    }
    const bool hasBody = parser.chunked() || parser.content_length().value_or(0) > 0;
    RequestContext context;
    context.remote = clientAddress(req, peer);

    if (req.method() == http::verb::get || req.method() == http::verb::head) {
      if (hasBody) co_return Answer{statusReply(400, "ERROR:BAD REQUEST"), true};
      std::function<Outcome()> work;
      // Files, of any size up to max_file_bytes: a client whose replies (or
      // everyone's) fill the budget already gets no more started.
      const bool file = path.rfind(kAccountsPrefix, 0) == 0 || path.rfind(kPublicPrefix, 0) == 0 ||
                        cataloguePath(path).has_value();
      if (file && !replyBudget.roomFor(context.remote)) {
        co_return Answer{statusReply(503, "ERROR:BUSY")};
      }
      if (path.rfind(kAccountsPrefix, 0) == 0) {
        const std::string rest = path.substr(kAccountsPrefix.size());
        context.largestFile = kSmallFile;
        work = [this, rest, &context] { return service.getAccountFile(rest, context); };
        if (readsInline) {
          Reply reply = co_await runToReply(std::move(work), context, true);
          co_return Answer{std::move(reply)};
        }
      } else if (const auto catalogued = cataloguePath(path)) {
        work = [this, name = std::string(*catalogued)] {
          return Outcome(service.getCatalogueFile(name));
        };
      } else if (path.rfind(kPublicPrefix, 0) == 0) {
        work = [this, name = path.substr(kPublicPrefix.size()), &context] {
          return Outcome(service.getPublicCalendar(name, context.remote));
        };
      } else if (path == "/reset") {
        co_return Answer{service.resetForm(formValue(query, "token"))};
      } else {
        co_return Answer{statusReply(404, "ERROR:NOT FOUND")};
      }
      Reply reply = co_await runToReply(std::move(work), context);
      co_return Answer{std::move(reply)};
    }
    if (req.method() != http::verb::post) {
      co_return Answer{statusReply(405, "ERROR:METHOD"), hasBody};
    }

    std::size_t limit = 0;
    if (path == "/reset") {
      limit = kResetBodyLimit;
    } else if (service.routes(path)) {
      limit = service.bodyLimit(path);
    } else {
      co_return Answer{statusReply(404, "ERROR:NOT FOUND"), hasBody};
    }
    // The declared size is refused before a byte of the body is read.
    if (parser.content_length() && *parser.content_length() > limit) {
      co_return Answer{statusReply(413, "ERROR:TOO LARGE"), true};
    }
    if (queued.load() >= config.maxPendingRequests) {
      co_return Answer{statusReply(503, "ERROR:BUSY"), true};
    }
    // Bodies being read stay under a memory budget, taken as their bytes
    // arrive (a declared size costs nothing until it is sent), per client
    // address as well as in all. A small body asks for what it declares at
    // once, so it is refused or served whole.
    BodyBudget::Hold budget(bodyBudget, context.remote, limit);
    const std::size_t declared = parser.content_length().value_or(0);
    if (!budget.cover(limit <= kBudgetGranule ? declared : std::min(declared, kBudgetGranule),
                      kBudgetGranule)) {
      co_return Answer{statusReply(503, "ERROR:BUSY"), true};
    }

    parser.body_limit(limit);
    boost::system::error_code ec;
    if (hasBody && beast::iequals(req[http::field::expect], "100-continue")) {
      http::response<http::empty_body> proceed{http::status::continue_, req.version()};
      setDeadline(connection, Clock::now() + std::chrono::seconds(config.bodyTimeoutSeconds));
      co_await http::async_write(connection->socket, proceed,
                                 asio::redirect_error(use_awaitable, ec));
      if (ec) co_return Answer{statusReply(408, "ERROR:TIMEOUT"), true};
    }
    // The body must keep making progress: a sender that stops is dropped
    // within one interval, and its share of the budget goes with it.
    Pace progress = pace();
    while (!parser.is_done()) {
      setDeadline(connection, progress.deadline());
      const std::size_t n = co_await http::async_read_some(connection->socket, buffer, parser,
                                                           asio::redirect_error(use_awaitable, ec));
      progress.moved(n, Clock::now());
      if (timedOut(*connection, ec)) co_return Answer{statusReply(408, "ERROR:TIMEOUT"), true};
      if (ec == http::error::body_limit)
        co_return Answer{statusReply(413, "ERROR:TOO LARGE"), true};
      if (ec) co_return Answer{statusReply(400, "ERROR:BAD REQUEST"), true};
      if (!budget.cover(req.body().size(), kBudgetGranule))
        co_return Answer{statusReply(503, "ERROR:BUSY"), true};
    }

    std::string body = std::move(req.body());
    if (path == "/reset") {
      const std::string token = formValue(body, "token");
      const std::string password = formValue(body, "password");
      const std::string repeat = formValue(body, "repeat");
      std::function<Outcome()> work = [this, token, password, repeat, &context] {
        return service.resetSubmit(token, password, repeat, context);
      };
      Reply reply = co_await runToReply(std::move(work), context);
      co_return Answer{std::move(reply)};
    }
    // An upload of a large file (or into one) goes on to the threads for those.
    context.largestFile = kSmallFile;
    std::function<Outcome()> work = [this, &path, &body, &context] {
      return service.post(path, body, context);
    };
    Reply reply = co_await runToReply(std::move(work), context);
    co_return Answer{std::move(reply)};
  }

  // Runs a handler on a store thread, serving what it waits for (a delay on
  // this connection's timer, a hash on a hashing thread) between its runs;
  // once it asks for a large file, its runs go to the threads for those.
  awaitable<Reply> runToReply(std::function<Outcome()> work, RequestContext& context,
                              bool firstRunHere = false) {
    if (queued.load() >= config.maxPendingRequests) co_return statusReply(503, "ERROR:BUSY");
    try {
      Outcome outcome;
      if (firstRunHere) {
        outcome = work();
      } else {
        outcome = co_await runOn<Outcome>(storePool, queued, work);
      }
      bool large = false;
      // From its first wait for a check, the request weighs in its
      // address's turn for hashing (see HashQueue).
      HashQueue::Ticket waiting;
      bool tracked = false;
      // Waits for room for a credential check are not runs of their own
      // kind: they are bounded by their time together.
      std::chrono::milliseconds waitedForRoom{0};
      for (int run = 1; std::holds_alternative<Pending>(outcome); ++run) {
        const Pending pending = std::get<Pending>(outcome);
        if (pending.kind == Pending::Kind::Room) {
          --run;
          waitedForRoom += pending.delay;
          if (waitedForRoom > kLongestWaitForRoom) co_return statusReply(503, "ERROR:BUSY");
        }
        if (run == kMaxRuns) throw std::runtime_error("a request kept waiting");
        if (pending.kind != Pending::Kind::LargeFile && pending.kind != Pending::Kind::Room &&
            !tracked) {
          waiting = hashQueue.track(context.remote);
          tracked = true;
        }
        if (pending.kind == Pending::Kind::LargeFile) {
          large = true;
          service.complete(pending, context);
        } else if (pending.kind == Pending::Kind::Delay || pending.kind == Pending::Kind::Room) {
          asio::steady_timer timer(co_await asio::this_coro::executor, pending.delay);
          boost::system::error_code ec;
          co_await timer.async_wait(asio::redirect_error(use_awaitable, ec));
          service.complete(pending, context);
        } else {
          std::function<bool()> hash = [this, &pending, &context] {
            return service.complete(pending, context);
          };
          co_await runHash(hashQueue, queued, context.remote, std::move(hash));
        }
        outcome = co_await runOn<Outcome>(large ? largeFilePool : storePool, queued, work);
      }
      co_return std::get<Reply>(std::move(outcome));
    } catch (const std::exception& e) {
      logLine(std::string("error on a request: ") + e.what());
    }
    co_return statusReply(500, "ERROR:SERVER");
  }

  using Guard = asio::executor_work_guard<asio::io_context::executor_type>;

  Service& service;
  ServerConfig config;
  asio::thread_pool storePool;
  asio::thread_pool largeFilePool;
  HashQueue hashQueue;
  std::vector<std::unique_ptr<asio::io_context>> contexts;
  std::vector<std::unique_ptr<Guard>> guards;
  std::optional<tcp::acceptor> acceptor;
  std::set<std::string> trusted;
  std::atomic<std::size_t> nextContext{0};
  std::atomic<int> queued{0};  // jobs waiting for a store or hashing thread
  BodyBudget bodyBudget;
  ReplyBudget replyBudget;
  MemoryTrim trim;
  const bool readsInline;  // account-file GETs read a local store on the I/O thread
  std::atomic<bool> stopping{false};
  std::mutex connectionsMutex;
  int connections = 0;
  std::unordered_map<std::string, int> perAddress;
};

HttpServer::HttpServer(Service& service, const ServerConfig& config)
    : impl_(std::make_unique<Impl>(service, config)) {}

HttpServer::~HttpServer() {
  stop();
  // Handlers still running on store and hashing threads finish first: they
  // write to the store and refer to their requests' coroutine frames, which
  // go away with the I/O contexts.
  impl_->storePool.join();
  impl_->largeFilePool.join();
  impl_->hashQueue.join();
  impl_->acceptor.reset();
  // A guard refers to its context's executor: the guards go before the
  // contexts they keep busy.
  impl_->guards.clear();
  impl_->contexts.clear();
}

int HttpServer::bind() {
  Impl& impl = *impl_;
  boost::system::error_code ec;
  auto address = asio::ip::make_address(impl.config.host, ec);
  if (ec) {
    tcp::resolver resolver(*impl.contexts[0]);
    const auto results = resolver.resolve(impl.config.host, "", ec);
    if (ec || results.empty()) {
      logLine("cannot resolve " + impl.config.host);
      return -1;
    }
    address = results.begin()->endpoint().address();
  }
  const tcp::endpoint endpoint(address, static_cast<unsigned short>(impl.config.port));
  tcp::acceptor acceptor(*impl.contexts[0]);
  // SO_REUSEADDR only: with SO_REUSEPORT a second server would silently share
  // the port instead of failing to start.
  if (acceptor.open(endpoint.protocol(), ec) ||
      acceptor.set_option(tcp::acceptor::reuse_address(true), ec) || acceptor.bind(endpoint, ec) ||
      acceptor.listen(4096, ec)) {
    logLine("cannot listen on " + impl.config.host + ":" + std::to_string(impl.config.port) + ": " +
            ec.message());
    return -1;
  }
  const int port = acceptor.local_endpoint().port();
  impl.acceptor.emplace(std::move(acceptor));
  return port;
}

bool HttpServer::run() {
  Impl& impl = *impl_;
  if (!impl.acceptor) return false;
  asio::co_spawn(*impl.contexts[0], impl.acceptLoop(), asio::detached);
  std::vector<std::thread> threads;
  for (std::size_t i = 1; i < impl.contexts.size(); ++i) {
    threads.emplace_back([&impl, i] { impl.contexts[i]->run(); });
  }
  impl.contexts[0]->run();
  for (auto& thread : threads) thread.join();
  return true;
}

void HttpServer::stop() {
  Impl& impl = *impl_;
  if (impl.stopping.exchange(true)) return;
  for (auto& context : impl.contexts) context->stop();
}

}  // namespace tovarin::server

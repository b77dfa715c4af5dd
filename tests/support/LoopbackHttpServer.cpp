// The loopback test server.
#include "tests/support/LoopbackHttpServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <cstring>

namespace {

// The time limit holds for each read, not for the whole request. The body limit is 64 * 1048576 =
// 67108864 bytes.
constexpr int kReadLimitMs = 10000;
constexpr size_t kHeadLimit = 65536;
constexpr size_t kBodyLimit = size_t(64) << 20;

// Reads until `done` holds or the time limit passes.
bool ReadMore(int fd, std::string& into) {
    // One wait and one recv per call, so callers loop. A timeout, an error and a peer that closed
    // all give false.
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, kReadLimitMs) <= 0) return false;
    char buffer[65536];
    const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
    if (n <= 0) return false;
    into.append(buffer, size_t(n));
    return true;
}

}  // namespace

bool LoopbackConnection::Send(const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        // send may take only part of the bytes, hence the loop. MSG_NOSIGNAL turns a closed peer
        // into an error return, where SIGPIPE would end the test program.
        const ssize_t n = send(m_fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (n <= 0) return false;
        done += size_t(n);
    }
    return true;
}

bool LoopbackConnection::Reply(int status, const std::string& body, const std::string& extraHeaders) {
    // Each line in extraHeaders must end with its own "\r\n", since the blank line that closes the
    // head follows directly.
    return Send("HTTP/1.1 " + std::to_string(status) + " X\r\nContent-Length: " + std::to_string(body.size()) +
                "\r\nConnection: close\r\n" + extraHeaders + "\r\n" + body);
}

// Sleeps in steps of 10 ms so that a stop is noticed soon; 25 ms becomes three steps, 30 ms.
void LoopbackConnection::Wait(int ms) {
    for (int waited = 0; waited < ms && !m_stopping.load(); waited += 10)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

LoopbackHttpServer::LoopbackHttpServer(Handler handler, int maxConnections)
    : m_handler(std::move(handler)), m_maxConnections(maxConnections) {
    m_listen = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system choose, and getsockname below reads the choice back. The acceptor
    // starts last, when the socket and port are ready.
    a.sin_port = 0;
    if (m_listen < 0 || bind(m_listen, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(m_listen, 128) != 0)
        std::abort();
    socklen_t len = sizeof a;
    getsockname(m_listen, reinterpret_cast<sockaddr*>(&a), &len);
    m_port = ntohs(a.sin_port);
    m_acceptor = std::thread([this] { Accept(); });
}

LoopbackHttpServer::~LoopbackHttpServer() {
    m_stopping = true;
    shutdown(m_listen, SHUT_RDWR);
    // Once the acceptor is joined no worker can be added, so the swap below takes them all.
    m_acceptor.join();
    close(m_listen);
    std::vector<std::thread> workers;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        workers.swap(m_workers);
    }
    // Joined without the lock, because a worker still in Serve needs m_mutex to record its
    // request. A handler that never returns would block here.
    for (std::thread& t : workers) t.join();
}

std::string LoopbackHttpServer::Url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(m_port) + path;
}

std::vector<LoopbackRequest> LoopbackHttpServer::Requests() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_requests;
}

// Runs on the acceptor thread. The 100 ms poll bounds how long a stop can go unseen.
void LoopbackHttpServer::Accept() {
    int accepted = 0;
    while (!m_stopping.load()) {
        pollfd p{m_listen, POLLIN, 0};
        if (poll(&p, 1, 100) <= 0) continue;
        const int fd = accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;
        // Counts connections over the server's whole life, not those open now; later ones are
        // closed unanswered.
        if (++accepted > m_maxConnections) {
            close(fd);
            continue;
        }
        std::lock_guard<std::mutex> lock(m_mutex);
        m_workers.emplace_back([this, fd] { Serve(fd); });
    }
}

// Runs on a worker thread per connection, so the handler can be running several times at once and
// must guard what it shares.
void LoopbackHttpServer::Serve(int fd) {
    std::string data;
    size_t headEnd;
    while ((headEnd = data.find("\r\n\r\n")) == std::string::npos) {
        if (data.size() > kHeadLimit || !ReadMore(fd, data)) {
            close(fd);
            return;
        }
    }
    LoopbackRequest r;
    const std::string head = data.substr(0, headEnd);
    size_t lineEnd = head.find("\r\n");
    const std::string requestLine = head.substr(0, lineEnd);
    const size_t sp1 = requestLine.find(' ');
    // For "POST /a HTTP/1.1" the spaces are at 4 and 7, so the target is the 2 characters from 5,
    // "/a".
    const size_t sp2 = requestLine.find(' ', sp1 + 1);
    r.method = requestLine.substr(0, sp1);
    r.target = requestLine.substr(sp1 + 1, sp2 - sp1 - 1);
    // A request without headers has no line end in its head and skips the loop. The last header
    // has none after it, so it runs to the end of the head.
    while (lineEnd != std::string::npos && lineEnd < head.size()) {
        const size_t start = lineEnd + 2;
        lineEnd = head.find("\r\n", start);
        const std::string line = head.substr(start, lineEnd == std::string::npos ? std::string::npos : lineEnd - start);
        r.headerLines.push_back(line);
        const size_t colon = line.find(':');
        if (colon == std::string::npos) continue;
        std::string name = line.substr(0, colon);
        std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return char(std::tolower(c)); });
        size_t v = colon + 1;
        while (v < line.size() && line[v] == ' ') ++v;
        // A repeated name keeps its last value here, while headerLines keeps each line.
        r.headers[name] = line.substr(v);
    }
    // Reads don't stop at the head's end, so data may already hold part of the body.
    r.body = data.substr(headEnd + 4);
    const auto cl = r.headers.find("content-length");
    const size_t want =
        cl == r.headers.end() ? 0 : std::min(size_t(std::strtoull(cl->second.c_str(), nullptr, 10)), kBodyLimit);
    while (r.body.size() < want)
        if (!ReadMore(fd, r.body)) break;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Recorded before the handler runs, so a test that has its reply finds the request in
        // Requests(). A body cut short by a failed read is recorded and handled too.
        m_requests.push_back(r);
    }
    LoopbackConnection c(fd, m_stopping);
    m_handler(r, c);
    shutdown(fd, SHUT_WR);
    close(fd);
}

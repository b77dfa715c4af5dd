// A small HTTP/1.1 server for tests and benchmarks on 127.0.0.1, on a port the
// system picks. Each connection carries one request, answered by the handler
// on its own thread; connections and their lifetime are bounded.
#pragma once

#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct LoopbackRequest {
    std::string method;
    std::string target;
    std::map<std::string, std::string> headers;  // names in lower case
    std::vector<std::string> headerLines;        // as received
    std::string body;
};

class LoopbackConnection {
public:
    LoopbackConnection(int fd, const std::atomic<bool>& stopping) : m_fd(fd), m_stopping(stopping) {}
    // Sends bytes as they stand; false once the peer is gone.
    bool Send(const std::string& bytes);
    // A whole reply with "Content-Length" and "Connection: close".
    bool Reply(int status, const std::string& body, const std::string& extraHeaders = "");
    // Waits (a silent server) until `ms` passed or the server stops.
    void Wait(int ms);

private:
    int m_fd;
    const std::atomic<bool>& m_stopping;
};

class LoopbackHttpServer {
public:
    using Handler = std::function<void(const LoopbackRequest&, LoopbackConnection&)>;
    explicit LoopbackHttpServer(Handler handler, int maxConnections = 256);
    ~LoopbackHttpServer();
    LoopbackHttpServer(const LoopbackHttpServer&) = delete;
    LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

    int Port() const { return m_port; }
    std::string Url(const std::string& path) const;
    std::vector<LoopbackRequest> Requests();

private:
    void Accept();
    void Serve(int fd);

    Handler m_handler;
    int m_maxConnections;
    int m_listen = -1;
    int m_port = 0;
    std::atomic<bool> m_stopping{false};
    std::thread m_acceptor;
    std::mutex m_mutex;
    std::vector<std::thread> m_workers;
    std::vector<LoopbackRequest> m_requests;
};

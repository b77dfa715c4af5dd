// The platform's HTTP client: libcurl's multi interface on one worker thread,
// which opens libcurl itself when it starts (a machine without it fails each
// request with the reason).
// Requests start from the main thread; progress and completion come back to
// the main thread through HttpClient_DispatchCompletions, never on the worker.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

using HttpHeaderList = std::vector<std::pair<std::string, std::string>>;

// What a finished (or failed) request reports.
struct HttpClientReply {
    uint64_t handle = 0;
    int32_t tag = 0;
    int32_t status = 0;           // the final response's status code, 0 when none came
    std::string finalUrl;         // after redirects
    HttpHeaderList headers;       // of the final response only
    std::vector<uint8_t> body;    // empty for a request written to a file
    int64_t expectedLength = -1;  // the announced length, -1 when unknown
    std::string errorDescription;
};

class HttpClientDelegate {
public:
    virtual ~HttpClientDelegate() = default;
    // New body bytes arrived (requests that asked for progress only).
    virtual void RequestDidReceiveBytes(uint64_t handle, int32_t tag, int64_t bytes, int64_t expectedLength) = 0;
    // The transfer completed, whatever the status code.
    virtual void RequestFinished(const HttpClientReply& reply) = 0;
    // The transfer failed: no connection, time-out, refused scheme, too large...
    virtual void RequestFailed(const HttpClientReply& reply) = 0;
};

struct HttpClientRequest {
    std::string url;
    std::string method;  // empty: GET
    HttpHeaderList headers;
    bool hasBody = false;
    std::string body;
    // Inactivity limit: no connection, or no byte moving, for this long fails.
    int timeoutSeconds = 60;
    int32_t tag = 0;
    bool reportProgress = false;
    // Non-empty: the body goes to this file instead of memory; it replaces the
    // file only when the transfer completed with a 2xx status.
    std::string destinationPath;
    HttpClientDelegate* delegate = nullptr;
};

// Starts a request; returns its handle (never 0).
uint64_t HttpClient_Start(HttpClientRequest request);
// While set, every request is handed to `interceptor` (main thread) with the
// handle it gets, and none goes to the network: a test run records requests
// and answers them itself. Null restores the network.
using HttpClientInterceptor = void (*)(const HttpClientRequest& request, uint64_t handle);
void HttpClient_SetInterceptor(HttpClientInterceptor interceptor);
// Stops a request: its delegate hears nothing more of it.
void HttpClient_Cancel(uint64_t handle);
// Main thread: hands finished work to the delegates; returns the callbacks made.
int HttpClient_DispatchCompletions();
// Requests started and not yet dispatched as finished or failed.
int HttpClient_Pending();
// Blocks until every request started so far has finished, failed or been
// cancelled (its completion may still wait for the dispatch), or until the
// limit has passed; true when none is left on its way. For a program about
// to end that wants what it just sent to arrive.
bool HttpClient_WaitUntilFinished(std::chrono::milliseconds limit);
// The largest body kept (default 1 GiB); a larger reply fails the request.
void HttpClient_SetMaxBodyBytes(int64_t bytes);
// Stops the worker (pending requests are dropped).
void HttpClient_Shutdown();
// True when `method` can stand in a request line (an HTTP token).
bool HttpClient_IsValidMethod(const std::string& method);

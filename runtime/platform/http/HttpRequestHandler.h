// The HTTP front end: the runtime's GET, POST and general requests become
// requests of the platform HTTP client, whose progress and replies are written
// into the request records (delivered later as Other event 62).
#pragma once

#include <cstdint>

#include "runtime/platform/http/HttpClient.h"
#include "runtime/platform/http/HttpRequest.h"

namespace LoadSave {

// Each creates the record (a 128 KiB block, at the head of the list) and
// starts the request; returns the record's id.
int32_t HTTP_Get(const char* url, HttpProcessFn process, HttpCleanupFn cleanup, void* userData, int32_t timeoutMs);
int32_t HTTP_Post(const char* url, const char* body, HttpProcessFn process, HttpCleanupFn cleanup, void* userData,
                  int32_t timeoutMs);
// `headers` is a header block or null; `bodyLength` -1 measures `body` as a text.
int32_t HTTP_Request(const char* url, const char* method, const char* headers, const uint8_t* body,
                     HttpProcessFn process, HttpCleanupFn cleanup, void* userData, int32_t timeoutMs,
                     int64_t bodyLength);

}  // namespace LoadSave

class HTTPRequestHandler : public HttpClientDelegate {
public:
    static HTTPRequestHandler* getInstance();

    void httpGet(const char* url, int32_t id, int32_t timeoutMs);
    void httpPost(const char* url, const char* body, int32_t id, int32_t timeoutMs);
    void httpRequest(const char* url, const char* method, const char* headers, const uint8_t* body, int64_t bodyLength,
                     int32_t id, int32_t timeoutMs);

    void RequestDidReceiveBytes(uint64_t handle, int32_t tag, int64_t bytes, int64_t expectedLength) override;
    void RequestFinished(const HttpClientReply& reply) override;
    void RequestFailed(const HttpClientReply& reply) override;

    // Writes a completion into every listed record with this id.
    static void StoreHTTPReply(const uint8_t* body, bool success, int32_t status, const char* headerBlock, int32_t id,
                               int32_t bodyLength, const char* finalUrl);
};

// The time-out in whole seconds: milliseconds rounded up.
int32_t HTTP_TimeoutSeconds(int32_t timeoutMs);
// The header block of a reply: "Name: value\r\n" per header.
std::string HTTP_HeaderBlock(const HttpHeaderList& headers);

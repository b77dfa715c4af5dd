// The HTTP front end over the platform HTTP client.
#include "runtime/platform/http/HttpRequestHandler.h"

#include <strings.h>

#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

#include "runtime/core/support/Console.h"
#include "runtime/core/values/String.h"
#include "runtime/platform/http/HttpOutages.h"

namespace {

// Saturates instead of wrapping: a length of 3221225472 becomes 2147483647, where a plain cast
// would turn it negative. Small values such as -1 for an unknown length pass unchanged.
int32_t Clamp32(int64_t v) {
    if (v > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
    if (v < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
    return int32_t(v);
}

// The record's id travels as the tag, which is how progress and replies find their record again. A
// null URL becomes an empty one, since a std::string must not be assigned from null.
HttpClientRequest BaseRequest(const char* url, int32_t id, int32_t timeoutMs) {
    HttpClientRequest r;
    r.url = url ? url : "";
    r.tag = id;
    r.timeoutSeconds = HTTP_TimeoutSeconds(timeoutMs);
    r.delegate = HTTPRequestHandler::getInstance();
    return r;
}

}  // namespace

// 1500 ms gives 2 s; zero and negative values give 1 s. The sum is made in 64 bits because adding
// 999 to a value near the 32-bit maximum would overflow.
int32_t HTTP_TimeoutSeconds(int32_t timeoutMs) {
    const int64_t s = (int64_t(timeoutMs) + 999) / 1000;
    return s < 1 ? 1 : Clamp32(s);
}

// The ": " and "\r\n" written here are what SetResponseHeaders splits on, so the two must change
// together.
std::string HTTP_HeaderBlock(const HttpHeaderList& headers) {
    std::string block;
    for (const auto& [name, value] : headers) block += name + ": " + value + "\r\n";
    return block;
}

namespace LoadSave {

// The record is listed before the request starts, so even the earliest reply finds it. Its id is
// copied out first, and nothing here reads the record after the start.
int32_t HTTP_Get(const char* url, HttpProcessFn process, HttpCleanupFn cleanup, void* userData, int32_t timeoutMs) {
    auto* record = new HTTP_REQ_CONTEXT(url, HTTP_REQUEST_BLOCK_SIZE, process, cleanup, userData, false);
    const int32_t id = record->m_id;
    HTTPRequestHandler::getInstance()->httpGet(url, id, timeoutMs);
    return id;
}

int32_t HTTP_Post(const char* url, const char* body, HttpProcessFn process, HttpCleanupFn cleanup, void* userData,
                  int32_t timeoutMs) {
    auto* record = new HTTP_REQ_CONTEXT(url, HTTP_REQUEST_BLOCK_SIZE, process, cleanup, userData, false);
    const int32_t id = record->m_id;
    HTTPRequestHandler::getInstance()->httpPost(url, body, id, timeoutMs);
    return id;
}

int32_t HTTP_Request(const char* url, const char* method, const char* headers, const uint8_t* body,
                     HttpProcessFn process, HttpCleanupFn cleanup, void* userData, int32_t timeoutMs,
                     int64_t bodyLength) {
    auto* record = new HTTP_REQ_CONTEXT(url, HTTP_REQUEST_BLOCK_SIZE, process, cleanup, userData, false);
    const int32_t id = record->m_id;
    // Measuring stops at the first zero byte, so a binary body needs its real length passed in.
    // Without a body the length is ignored further down.
    if (body && bodyLength < 0) bodyLength = int64_t(std::strlen(reinterpret_cast<const char*>(body)));
    HTTPRequestHandler::getInstance()->httpRequest(url, method, headers, body, bodyLength, id, timeoutMs);
    return id;
}

}  // namespace LoadSave

// Created on first use and never deleted, so the delegate pointer held by running requests stays
// valid until the process ends.
HTTPRequestHandler* HTTPRequestHandler::getInstance() {
    static auto* instance = new HTTPRequestHandler();
    return instance;
}

// Only this path asks for progress; records of the other two requests go from new to done without
// the receiving state, and their count is set when the reply is stored.
void HTTPRequestHandler::httpGet(const char* url, int32_t id, int32_t timeoutMs) {
    HttpClientRequest r = BaseRequest(url, id, timeoutMs);
    r.reportProgress = true;
    HttpClient_Start(std::move(r));
}

// A null body is still sent as a body, one of zero length.
void HTTPRequestHandler::httpPost(const char* url, const char* body, int32_t id, int32_t timeoutMs) {
    HttpClientRequest r = BaseRequest(url, id, timeoutMs);
    r.method = "POST";
    r.hasBody = true;
    r.body = body ? body : "";
    r.headers.emplace_back("Content-Type", "application/x-www-form-urlencoded");
    HttpClient_Start(std::move(r));
}

void HTTPRequestHandler::httpRequest(const char* url, const char* method, const char* headers, const uint8_t* body,
                                     int64_t bodyLength, int32_t id, int32_t timeoutMs) {
    HttpClientRequest r = BaseRequest(url, id, timeoutMs);
    r.method = method ? method : "";
    if (r.method.empty()) r.method = "GET";
    if (body) {
        r.hasBody = true;
        r.body.assign(reinterpret_cast<const char*>(body), size_t(bodyLength > 0 ? bodyLength : 0));
    }
    // Parts that are not exactly "name: value" (none, or a second ": " in the
    // value) are not sent.
    const std::string block = headers ? headers : "";
    // Walks the block one "\r\n" part at a time. The last part needs no line end: `end` then
    // becomes the block's size and `start` moves past it, which ends the loop. An empty block
    // yields one empty part, skipped for want of a separator.
    size_t start = 0;
    while (start <= block.size()) {
        size_t end = block.find("\r\n", start);
        if (end == std::string::npos) end = block.size();
        const std::string part = block.substr(start, end - start);
        start = end + 2;
        const size_t sep = part.find(": ");
        if (sep == std::string::npos || part.find(": ", sep + 2) != std::string::npos) continue;
        const std::string name = part.substr(0, sep);
        // The client sets the length from the body it really sends.
        if (strcasecmp(name.c_str(), "Content-Length") == 0) continue;
        r.headers.emplace_back(name, part.substr(sep + 2));
    }
    HttpClient_Start(std::move(r));
}

// `bytes` counts only what is new, so it is added to the total: 3000 already received and 1460
// more make 4460. A tag without a listed record is ignored.
void HTTPRequestHandler::RequestDidReceiveBytes(uint64_t, int32_t tag, int64_t bytes, int64_t expectedLength) {
    HTTP_AutoMutex lock;
    HTTP_REQ_CONTEXT* record = Http_FindRecord(tag);
    if (!record) return;
    record->m_state.store(HTTP_STATE_RECEIVING);
    record->m_contentLength = Clamp32(expectedLength);
    record->m_received = Clamp32(int64_t(record->m_received) + bytes);
}

// Success here means that the transfer completed, so a 404 is stored with the success flag set and
// its status beside it. The outage note uses the URL after redirects, hence the server that really
// answered.
void HTTPRequestHandler::RequestFinished(const HttpClientReply& reply) {
    const std::string back = HTTP_NoteAnswer(reply.finalUrl);
    if (!back.empty()) dbg_csol.Output("%s", back.c_str());
    const std::string headers = HTTP_HeaderBlock(reply.headers);
    StoreHTTPReply(reply.body.data(), true, reply.status, headers.c_str(), reply.tag,
                   Clamp32(int64_t(reply.body.size())), reply.finalUrl.c_str());
}

void HTTPRequestHandler::RequestFailed(const HttpClientReply& reply) {
    // The description and the server's origin only: URLs, headers and
    // bodies may carry credentials.
    const std::string line = HTTP_NoteFailure(reply.finalUrl, reply.errorDescription);
    if (!line.empty()) dbg_csol.Output("%s", line.c_str());
    int32_t status = reply.status;
    // A transfer can break after a 200 status line has arrived. Storing 500 keeps a reader that
    // looks only at the status from taking the partial reply for a good one.
    if (status == 200) {
        dbg_csol.Output("http request failed yet has success response code\n");
        status = 500;
    }
    const std::string headers = HTTP_HeaderBlock(reply.headers);
    const std::string& text = reply.errorDescription;
    // The description takes the place of the body, and its terminating zero is counted: "timeout"
    // is stored as 8 bytes. The length is thus at least 1, so the progress count is always
    // replaced.
    StoreHTTPReply(reinterpret_cast<const uint8_t*>(text.c_str()), false, status, headers.c_str(), reply.tag,
                   int32_t(text.size() + 1), reply.finalUrl.c_str());
}

// Holds the list lock from the lookup to the final state, so the record cannot be unlisted through
// Http_Unlisted in between. Http_FindRecord locks again, which works because the mutex is
// recursive. If the record is gone, the reply is dropped.
void HTTPRequestHandler::StoreHTTPReply(const uint8_t* body, bool success, int32_t status, const char* headerBlock,
                                        int32_t id, int32_t bodyLength, const char* finalUrl) {
    HTTP_AutoMutex lock;
    if (HTTP_REQ_CONTEXT* r = Http_FindRecord(id)) {
        r->m_success = success ? 1 : 0;
        r->m_httpStatus = status;
        r->SetResponseHeaders(headerBlock);
        if (finalUrl) {
            // The record owns its URL text, so the requested URL is freed before a copy of the
            // final one replaces it.
            ZVStrFree(r->m_pURL);
            r->m_pURL = ZVStrDup(finalUrl);
        }
        // A reply without body bytes keeps the count its progress reported.
        if (body && bodyLength > 0) {
            // One spare byte for the terminating zero of the text form. The
            // block is not cleared first: every byte of it is written now.
            if (r->m_capacity < bodyLength + 1) {
                // The old bytes are not needed, so the block is replaced rather than resized.
                // `m_capacity` leaves out the spare byte: a 100-byte body allocates 101 and
                // records 100, and a second reply of 100 bytes allocates anew.
                std::free(r->m_pData);
                r->m_pData = static_cast<uint8_t*>(std::malloc(size_t(bodyLength) + 1));
            }
            std::memcpy(r->m_pData, body, size_t(bodyLength));
            r->m_pData[bodyLength] = 0;
            r->m_capacity = bodyLength;
            r->m_received = bodyLength;
            r->m_terminated = true;
        }
        // Complete last: the record is whole when the walk sees state 7.
        r->m_state.store(HTTP_STATE_DONE);
    }
}

// The HTTP built-ins and the maps of their HTTP events.
#include "runtime/builtins/platform/HttpFunctions.h"

#include <strings.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "runtime/core/code/BuiltinVariableValues.h"
#include "runtime/core/support/Console.h"
#include "runtime/core/values/ArgumentConverters.h"
#include "runtime/core/values/RValue.h"
#include "runtime/core/values/RefKind.h"
#include "runtime/core/values/String.h"
#include "runtime/data/Buffer.h"
#include "runtime/data/SaveAreaResolver.h"
#include "runtime/data/containers/DsMap.h"
#include "runtime/platform/http/HttpRequestHandler.h"

// F_HttpSetConnectTimeout keeps this between 1 and 600000. Every request built-in here passes it
// on when it starts a request.
int32_t g_httpConnectTimeout = 60000;

namespace {

// The user data of a reply that lands in a buffer: the slot and the buffer
// that was in it when the request started.
struct BufferTarget {
    // The slot is looked up again when the reply arrives, because the buffer may be freed in the
    // meantime and its slot given to another one.
    int index;
    // Kept for comparison with what the slot holds later. It may point at a freed buffer, so don't
    // dereference it before GetIBuffer has returned the same pointer.
    IBuffer* buffer;
};

// The argument's text, or null when it holds none.
const char* TextOf(RValue* args, int argc, int i) {
    // Other kinds are not converted: a number passed as the URL gives null here, and IsHttpUrl
    // then refuses it.
    if (i >= argc || KIND_OF(&args[i]) != KIND_STRING) return nullptr;
    return RValueStringText(&args[i]);
}

// A value's text form, as string() prints it.
std::string ValueText(const RValue* v) {
    // Strings are copied directly, with a null text becoming "". Other kinds are formatted by
    // ValueTextBuffer.
    if (KIND_OF(v) == KIND_STRING) {
        const char* t = RValueStringText(v);
        return t ? t : "";
    }
    ValueTextBuffer text;
    text.Append(v);
    return text.Text();
}

bool IsHttpUrl(const char* url) {
    return url && (std::strncmp(url, "http://", 7) == 0 || std::strncmp(url, "https://", 8) == 0);
}

// The entries shared by the three reply maps. A record without a URL gets "", so the key is always
// present.
void AddCommon(CDS_Map* map, HTTP_REQ_CONTEXT* record) {
    map->AddNumber("id", record->m_id);
    map->AddString("url", record->m_pURL ? record->m_pURL : "");
}

// A request dropped before its reply was handled (the game ended first) still
// owns its user data; a handled one gave it up (its callback cleared it).
void FreeTargetPath(HTTP_REQ_CONTEXT* record) {
    // The path was made with strdup in F_HttpGetFile, so it is released with free and not delete.
    // Clearing the pointer keeps it from being released twice.
    std::free(record->m_pUserData);
    record->m_pUserData = nullptr;
}

void FreeBufferTarget(HTTP_REQ_CONTEXT* record) {
    auto* t = static_cast<BufferTarget*>(record->m_pUserData);
    // The buffer, when it is still the one the request started with, is no
    // longer held by the request.
    if (t) {
        // If the slot now holds another buffer, or none, its count must stay untouched, because
        // the hold was taken on the old buffer. The test for a count above zero keeps it from
        // going negative.
        IBuffer* buffer = GetIBuffer(t->index);
        if (buffer && buffer == t->buffer && buffer->m_RefCount > 0) --buffer->m_RefCount;
    }
    delete t;
    record->m_pUserData = nullptr;
}

}  // namespace

// Turns a finished request into a new map and hands its index back through mapIndex. It serves
// http_get, http_post_string and the http_request forms whose reply does not go into a buffer.
int HttpRequestCallback(HTTP_REQ_CONTEXT* record, void*, int* mapIndex) {
    // The text ends at the first zero byte.
    std::string copy;
    // A reply without data reports an empty result.
    const char* text = "";
    if (record->m_pData && record->m_terminated) {
        text = reinterpret_cast<const char*>(record->m_pData);
    } else if (record->m_pData) {
        // Without a terminator the data must not be read past m_received, so the scan is bounded
        // and the copy supplies the missing zero. Five received bytes "ab", zero, "cd" give "ab".
        // The copy is declared outside the branch because text points into it until the map is
        // filled.
        const auto* data = reinterpret_cast<const char*>(record->m_pData);
        copy.assign(data, strnlen(data, size_t(record->m_received)));
        text = copy.c_str();
    }
    const int index = CreateDsMap();
    CDS_Map* map = GetDsMap(index);
    AddCommon(map, record);
    map->AddString("result", text);
    map->AddNumber("http_status", record->m_httpStatus);
    map->AddNumber("response_headers", record->m_responseHeaders);
    map->AddNumber("status", record->m_success ? 0 : -1);
    *mapIndex = index;
    return 62;
}

// Writes the reply to the path that F_HttpGetFile prepared. The callback owns that path and
// releases it at the end.
int HttpGetFileCallback(HTTP_REQ_CONTEXT* record, void* path, int* mapIndex) {
    auto* full = static_cast<char*>(path);
    // A failed request leaves the target as it was; a reply replaces it whole.
    bool written = false;
    if (record->m_success && full)
        written = SaveArea_WriteWhole(full, record->m_pData, record->m_pData ? size_t(record->m_received) : 0);
    const int index = CreateDsMap();
    CDS_Map* map = GetDsMap(index);
    AddCommon(map, record);
    map->AddString("result", full ? full : "");
    map->AddNumber("http_status", record->m_httpStatus);
    map->AddNumber("response_headers", record->m_responseHeaders);
    // Here the status tells whether the file was written, so a successful request whose write
    // fails still reports -1.
    map->AddNumber("status", written ? 0 : -1);
    *mapIndex = index;
    // The path was needed for the map above, so it is freed last. Clearing m_pUserData then stops
    // FreeTargetPath from freeing it again.
    std::free(full);
    record->m_pUserData = nullptr;
    return 62;
}

// Writes the reply at the buffer's current position and reports the position reached. If the
// buffer is gone, the result is 0 but the event map is still made.
int HttpBufferRequestCallback(HTTP_REQ_CONTEXT* record, void* target, int* mapIndex) {
    auto* t = static_cast<BufferTarget*>(target);
    IBuffer* buffer = t ? GetIBuffer(t->index) : nullptr;
    if (t && buffer != t->buffer) buffer = nullptr;  // freed while the reply was on its way
    int position = 0;
    if (buffer) {
        const int n = record->m_pData ? record->m_received : 0;
        // A nonzero return means the write was refused. With a size of 100 and a position of 40, a
        // refused reply of 80 bytes is tried again with the 60 that fit.
        if (n > 0 && buffer->WriteBytes(record->m_pData, n) != 0) {
            // A fixed buffer takes what fits.
            const int room = buffer->Size() - buffer->Position();
            if (room > 0) buffer->WriteBytes(record->m_pData, room);
        }
        position = buffer->Position();
        if (buffer->m_RefCount <= 0) dbg_csol.Output("Decrementing buffer ref count to less than zero\n");
        // Gives back the hold F_HttpRequest took when the request started. User data is cleared
        // below, so FreeBufferTarget cannot give it back a second time.
        --buffer->m_RefCount;
    }
    const int index = CreateDsMap();
    CDS_Map* map = GetDsMap(index);
    AddCommon(map, record);
    map->AddNumber("result", position);
    map->AddNumber("http_status", record->m_httpStatus);
    map->AddNumber("response_headers", record->m_responseHeaders);
    // This entry and the next carry the same number, the count of bytes received.
    map->AddNumber("contentLength", record->m_received);
    map->AddNumber("sizeDownloaded", record->m_received);
    map->AddNumber("status", record->m_success ? 0 : -1);
    *mapIndex = index;
    delete t;
    record->m_pUserData = nullptr;
    return 62;
}

void F_HttpGet(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    // Set before the checks so that an early return reports -1. The other request built-ins here
    // do the same.
    builtin::SetNumber(&result, -1);
    const char* url = TextOf(args, argc, 0);
    if (!IsHttpUrl(url)) return;
    builtin::SetNumber(&result, LoadSave::HTTP_Get(url, HttpRequestCallback, nullptr, nullptr, g_httpConnectTimeout));
}

void F_HttpPostString(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    builtin::SetNumber(&result, -1);
    const char* url = TextOf(args, argc, 0);
    if (!IsHttpUrl(url)) return;
    // A body that is missing or not a string is sent as an empty one.
    const char* body = TextOf(args, argc, 1);
    builtin::SetNumber(&result, LoadSave::HTTP_Post(url, body ? body : "", HttpRequestCallback, nullptr, nullptr,
                                                    g_httpConnectTimeout));
}

void F_HttpGetFile(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    builtin::SetNumber(&result, -1);
    const char* url = TextOf(args, argc, 0);
    if (!IsHttpUrl(url)) return;
    const char* name = TextOf(args, argc, 1);
    std::string full;
    if (!SaveArea_Resolve(name, full)) {
        dbg_csol.Output("http_get_file: %s is not a file name inside the save area\n", name ? name : "");
        return;
    }
    const size_t slash = full.find_last_of('/');
    // Folders are made before the request starts, so a failure is reported at once and nothing is
    // downloaded. For a path ending in "a/b/c.txt" this makes everything up to "a/b".
    if (slash != std::string::npos && !SaveArea_MakeFolders(full.substr(0, slash))) {
        dbg_csol.Output("http_get_file: unable to create the folders of %s\n", full.c_str());
        return;
    }
    // The reply arrives after this function has returned, so the path needs its own heap copy.
    // HttpGetFileCallback frees it, or FreeTargetPath if the reply is not handled.
    char* path = strdup(full.c_str());
    builtin::SetNumber(&result,
                       LoadSave::HTTP_Get(url, HttpGetFileCallback, FreeTargetPath, path, g_httpConnectTimeout));
}

// The fourth argument picks the mode: a string is the body, a buffer with content is sent as the
// body, and an empty buffer receives the reply.
void F_HttpRequest(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    builtin::SetNumber(&result, -1);
    if (argc < 4) return;
    const char* url = TextOf(args, argc, 0);
    const char* method = TextOf(args, argc, 1);
    const int32_t headerMap = ZVGetRef(args, 2, REFTAG_DS_MAP, static_cast<bool (*)(int32_t)>(nullptr), true, true);
    const char* textBody = TextOf(args, argc, 3);
    IBuffer* buffer = nullptr;
    int32_t bufferIndex = -1;
    // A negative length means that none is known yet.
    int64_t length = -1;
    if (!textBody) {
        bufferIndex = ZVGetRef(args, 3, reftag::kBuffer, static_cast<bool (*)(int32_t)>(nullptr), true, true);
        buffer = GetIBuffer(bufferIndex);
        if (buffer && buffer->UsedSize() > 0) length = buffer->UsedSize();
    }
    // "Content-Length" in the map only shortens a buffer body; the header
    // itself is set by the client from the bytes really sent. Keys and values
    // go out in the text form any value prints in ("5", "1.50").
    std::string headers;
    // The first pass settles the length before the second writes any header, so the result does
    // not depend on where the key sits in the map.
    if (CDS_Map* map = GetDsMap(headerMap)) {
        for (int i = 0; i < map->Size(); ++i) {
            const RValue* key = map->KeyAt(i);
            if (KIND_OF(key) != KIND_STRING || strcasecmp(RValueStringText(key), "Content-Length") != 0) continue;
            const long long v = std::strtoll(ValueText(map->ValueAt(i)).c_str(), nullptr, 10);
            // With 100 used bytes in the buffer, a value of 40 gives 40 and a value of 500 leaves
            // 100. Without a buffer length the value is taken as it is.
            length = length < 0 ? v : (v < length ? v : length);
        }
        for (int i = 0; i < map->Size(); ++i) {
            const std::string ks = ValueText(map->KeyAt(i));
            const std::string vs = ks == "Content-Length" ? std::to_string(length) : ValueText(map->ValueAt(i));
            headers += ks + ": " + vs + "\r\n";
        }
    }
    if (!IsHttpUrl(url)) return;
    if (!method) method = "GET";
    int32_t id = -1;
    if (textBody) {
        id = LoadSave::HTTP_Request(url, method, headers.c_str(), reinterpret_cast<const uint8_t*>(textBody),
                                    HttpRequestCallback, nullptr, nullptr, g_httpConnectTimeout, -1);
    } else if (buffer && buffer->UsedSize() > 0) {
        // The length is held to the used bytes once more, and a negative one sends them all.
        const int64_t send =
            length < 0 ? buffer->UsedSize() : (length < buffer->UsedSize() ? length : buffer->UsedSize());
        id = LoadSave::HTTP_Request(url, method, headers.c_str(), buffer->Data(), HttpRequestCallback, nullptr, nullptr,
                                    g_httpConnectTimeout, send);
    } else if (!buffer) {
        // With neither text nor buffer the request goes out without a body, and length is -1
        // unless the map named one.
        id = LoadSave::HTTP_Request(url, method, headers.c_str(), nullptr, HttpRequestCallback, nullptr, nullptr,
                                    g_httpConnectTimeout, length);
    } else {
        // The hold is taken before the request starts, so the callback or FreeBufferTarget has a
        // count to give back.
        ++buffer->m_RefCount;
        auto* target = new BufferTarget{bufferIndex, buffer};
        id = LoadSave::HTTP_Request(url, method, headers.c_str(), nullptr, HttpBufferRequestCallback, FreeBufferTarget,
                                    target, g_httpConnectTimeout, -1);
    }
    builtin::SetNumber(&result, id);
}

void F_HttpGetRequestCrossOrigin(RValue& result, CInstance*, CInstance*, int, RValue*) {
    builtin::SetString(&result, "");
}

// Accepts the call and does nothing; the matching getter returns an empty string whatever was set.
void F_HttpSetRequestCrossOrigin(RValue&, CInstance*, CInstance*, int, RValue*) {}

void F_HttpGetConnectTimeout(RValue& result, CInstance*, CInstance*, int, RValue*) {
    FREE_RValue(&result);
    // The result is filled in by hand to make it an int32. Clearing v64 first leaves no stale
    // upper half beside v32.
    result.kind = KIND_INT32;
    result.flags = 0;
    result.v64 = 0;
    result.v32 = g_httpConnectTimeout;
}

void F_HttpSetConnectTimeout(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    if (argc < 1) return;
    int32_t ms = ZVGetInt32(args, 0);
    if (ms > 600000) ms = 600000;
    // Zero and negative values become 1, so 0 and -5 both give 1 while 900000 was already cut to
    // 600000 above.
    if (ms < 2) ms = 1;
    g_httpConnectTimeout = ms;
}

void InitHttpFunctions() {
    Function_Add("http_get", F_HttpGet, 1, false);
    Function_Add("http_get_file", F_HttpGetFile, 2, false);
    Function_Add("http_post_string", F_HttpPostString, 2, false);
    Function_Add("http_request", F_HttpRequest, 4, false);
    Function_Add("http_get_request_crossorigin", F_HttpGetRequestCrossOrigin, 0, false);
    Function_Add("http_set_request_crossorigin", F_HttpSetRequestCrossOrigin, 1, false);
    Function_Add("http_get_connect_timeout", F_HttpGetConnectTimeout, 0, false);
    Function_Add("http_set_connect_timeout", F_HttpSetConnectTimeout, 1, false);
}

#include "runtime/builtins/platform/ExtensionEntries.h"

#include "runtime/builtins/platform/HttpFunctions.h"
#include "runtime/builtins/sprites/SpriteInfoFunctions.h"
#include "runtime/platform/http/HttpRequestHandler.h"
#include "runtime/platform/native/RunnerInterface.h"

namespace {

// The answer to a request without a URL (or method): no record is made.
constexpr int32_t kNoRequest = -1;

template <typename F>
void* Entry(F f) {
    return reinterpret_cast<void*>(f);
}

}  // namespace

int32_t ExtHTTP_Get(const char* url, HttpProcessFn process, HttpCleanupFn cleanup, void* userData) {
    if (!url) return kNoRequest;
    return LoadSave::HTTP_Get(url, process, cleanup, userData, g_httpConnectTimeout);
}

int32_t ExtHTTP_Post(const char* url, const char* body, HttpProcessFn process, HttpCleanupFn cleanup, void* userData) {
    if (!url) return kNoRequest;
    return LoadSave::HTTP_Post(url, body ? body : "", process, cleanup, userData, g_httpConnectTimeout);
}

int32_t ExtHTTP_Request(const char* url, const char* method, const char* headers, const void* body,
                        HttpProcessFn process, HttpCleanupFn cleanup, void* userData, int bodyLength) {
    if (!url || !method) return kNoRequest;
    return LoadSave::HTTP_Request(url, method, headers, static_cast<const uint8_t*>(body), process, cleanup, userData,
                                  g_httpConnectTimeout, bodyLength < 0 ? -1 : int64_t(bodyLength));
}

void ExtensionEntries_Link() {
    Extension_SetRunnerEntry(kRunnerSlotHttpGet, Entry(ExtHTTP_Get));
    Extension_SetRunnerEntry(kRunnerSlotHttpPost, Entry(ExtHTTP_Post));
    Extension_SetRunnerEntry(kRunnerSlotHttpRequest, Entry(ExtHTTP_Request));
    Extension_SetRunnerEntry(kRunnerSlotArrayGetLength, Entry(ArrayGetLength));
}

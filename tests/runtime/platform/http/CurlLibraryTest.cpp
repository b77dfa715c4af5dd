// libcurl is opened by the HTTP client's worker, not with the program.
#include "runtime/platform/http/CurlLibrary.h"

#include <gtest/gtest.h>
#include <link.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "runtime/platform/http/HttpClient.h"

namespace {

// Checks that the first HTTP request is what maps libcurl into the process, and that the table of
// its functions is filled completely. CurlLoaded asks the dynamic loader what is mapped;
// FirstRequestOpensTheLibrary compares its answer before and after a request and tells by exit
// code which step failed. That needs a fresh process, as earlier use would leave the library
// mapped.
bool CurlLoaded() {
    bool found = false;
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* data) {
            if (info->dlpi_name && std::strstr(info->dlpi_name, "libcurl.so")) *static_cast<bool*>(data) = true;
            return 0;
        },
        &found);
    return found;
}

struct Outcome : HttpClientDelegate {
    bool failed = false, finished = false;
    std::string error;
    void RequestDidReceiveBytes(uint64_t, int32_t, int64_t, int64_t) override {}
    void RequestFinished(const HttpClientReply&) override { finished = true; }
    void RequestFailed(const HttpClientReply& reply) override {
        failed = true;
        error = reply.errorDescription;
    }
};

// In a fresh process: nothing maps libcurl until the first request starts the
// worker, whose request then goes through the library (a refused connection
// reported in its words).
void FirstRequestOpensTheLibrary() {
    if (CurlLoaded()) std::exit(2);
    Outcome outcome;
    HttpClientRequest request;
    request.url = "http://127.0.0.1:9/";
    request.timeoutSeconds = 5;
    request.delegate = &outcome;
    HttpClient_Start(request);
    // These 20 seconds outlast the request's own limit of 5, so a slow failure is still seen.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!outcome.failed && !outcome.finished && std::chrono::steady_clock::now() < deadline) {
        HttpClient_DispatchCompletions();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    HttpClient_Shutdown();
    if (!outcome.failed) std::exit(3);
    if (outcome.error.find("HTTP library") != std::string::npos) std::exit(4);
    std::exit(CurlLoaded() ? 0 : 5);
}

TEST(CurlLibrary, EveryEntryIsFound) {
    std::string whyNot;
    const CurlLibrary* curl = Curl_Library(&whyNot);
    ASSERT_NE(curl, nullptr) << whyNot;
    EXPECT_EQ(Curl_Library(), curl);
    // Reads the struct as an array of pointers, which holds only while it has no other kind of
    // member.
    const auto* entries = reinterpret_cast<void* const*>(curl);
    for (size_t i = 0; i < sizeof(CurlLibrary) / sizeof(void*); ++i) EXPECT_NE(entries[i], nullptr) << i;
    EXPECT_STREQ(curl->easyStrerror(CURLE_OK), "No error");
}

TEST(CurlLibraryDeathTest, TheProgramMapsItOnlyOnceTheFirstRequestStarts) {
    // This style runs the test program anew for the child instead of only forking, so nothing
    // mapped by the parent carries over.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(FirstRequestOpensTheLibrary(), testing::ExitedWithCode(0), "");
}

}  // namespace

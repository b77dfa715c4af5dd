// The HTTP client over libcurl's multi interface, on one worker thread
// (which also opens libcurl, see CurlLibrary.h).
#include "runtime/platform/http/HttpClient.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <unordered_set>

#include "runtime/core/support/Console.h"
#include "runtime/platform/Platform.h"
#include "runtime/platform/http/CurlLibrary.h"

namespace {

// The worker's longest poll while transfers run, and while none does: a
// new request wakes the poll either way, so the idle bound only keeps a
// worker nobody woke from sleeping for ever.
constexpr int kBusyPollMs = 1000;
constexpr int kIdlePollMs = 10 * 60 * 1000;

struct Transfer {
    uint64_t handle = 0;
    HttpClientRequest request;
    CURL* easy = nullptr;
    curl_slist* headerList = nullptr;
    HttpHeaderList headers;
    std::vector<uint8_t> body;
    int64_t bodyBytes = 0;
    int64_t progressBytes = 0;  // received since the last progress report
    int fd = -1;                // the temporary file of a request written to a file
    std::string tempPath;
    int64_t maxBody = 0;
    bool tooLarge = false;
    bool writeFailed = false;

    ~Transfer() {
        if (headerList) Curl_Library()->slistFreeAll(headerList);
        if (fd >= 0) close(fd);
        if (!tempPath.empty()) unlink(tempPath.c_str());
    }
};

enum class EventKind { Bytes, Finished, Failed };

struct Event {
    EventKind kind;
    uint64_t handle;
    HttpClientDelegate* delegate;
    int32_t tag;
    int64_t bytes;
    int64_t expected;
    std::unique_ptr<HttpClientReply> reply;
};

class Worker {
public:
    // The library's set-up (its TLS library's among it) runs on the worker,
    // so the first request of a run does not wait for it.
    Worker() {
        m_thread = std::thread([this] { Run(); });
    }

    void Stop() {
        {
            std::lock_guard<std::mutex> lock(m_inboxMutex);
            m_stop = true;
        }
        Wake();
        if (m_thread.joinable()) m_thread.join();
        if (CURLM* multi = m_multi.exchange(nullptr)) m_curl->multiCleanup(multi);
    }

    uint64_t Start(HttpClientRequest request) {
        auto t = std::make_unique<Transfer>();
        t->handle = m_nextHandle.fetch_add(1);
        t->request = std::move(request);
        const uint64_t handle = t->handle;
        {
            std::lock_guard<std::mutex> lock(m_outboxMutex);
            m_pending.insert(handle);
            m_unfinished.insert(handle);
        }
        {
            std::lock_guard<std::mutex> lock(m_inboxMutex);
            m_inbox.push_back(std::move(t));
        }
        Wake();
        return handle;
    }

    void Cancel(uint64_t handle) {
        {
            std::lock_guard<std::mutex> lock(m_outboxMutex);
            m_pending.erase(handle);
            if (m_unfinished.erase(handle)) m_finishedSignal.notify_all();
        }
        {
            std::lock_guard<std::mutex> lock(m_inboxMutex);
            m_cancels.push_back(handle);
        }
        Wake();
    }

    int Dispatch() {
        // Called every frame: with nothing waiting it touches neither the
        // lock nor the heap. A post raises the count after its event is in
        // the outbox, so a count read as zero only puts an event that is
        // still being posted off to the next frame.
        if (m_outboxCount.load(std::memory_order_acquire) == 0) return 0;
        std::deque<Event> events;
        {
            std::lock_guard<std::mutex> lock(m_outboxMutex);
            events.swap(m_outbox);
            m_outboxCount.store(0, std::memory_order_relaxed);
        }
        int made = 0;
        for (Event& e : events) {
            {
                std::lock_guard<std::mutex> lock(m_outboxMutex);
                if (!m_pending.count(e.handle)) continue;  // cancelled meanwhile
                if (e.kind != EventKind::Bytes) m_pending.erase(e.handle);
            }
            if (!e.delegate) continue;
            ++made;
            switch (e.kind) {
                case EventKind::Bytes:
                    e.delegate->RequestDidReceiveBytes(e.handle, e.tag, e.bytes, e.expected);
                    break;
                case EventKind::Finished:
                    e.delegate->RequestFinished(*e.reply);
                    break;
                case EventKind::Failed:
                    e.delegate->RequestFailed(*e.reply);
                    break;
            }
        }
        return made;
    }

    int Pending() {
        std::lock_guard<std::mutex> lock(m_outboxMutex);
        return int(m_pending.size());
    }

    bool WaitUntilFinished(std::chrono::milliseconds limit) {
        std::unique_lock<std::mutex> lock(m_outboxMutex);
        return m_finishedSignal.wait_for(lock, limit, [&] { return m_unfinished.empty(); });
    }

    std::atomic<int64_t> m_maxBody{int64_t(1) << 30};

private:
    static size_t OnBody(char* data, size_t size, size_t count, void* user) {
        auto* t = static_cast<Transfer*>(user);
        const size_t n = size * count;
        if (t->bodyBytes + int64_t(n) > t->maxBody) {
            t->tooLarge = true;
            return 0;  // aborts the transfer
        }
        if (t->fd >= 0) {
            size_t done = 0;
            while (done < n) {
                const ssize_t w = write(t->fd, data + done, n - done);
                if (w <= 0) {
                    t->writeFailed = true;
                    return 0;
                }
                done += size_t(w);
            }
        } else {
            t->body.insert(t->body.end(), data, data + n);
        }
        t->bodyBytes += int64_t(n);
        t->progressBytes += int64_t(n);
        return n;
    }

    static size_t OnHeader(char* data, size_t size, size_t count, void* user) {
        auto* t = static_cast<Transfer*>(user);
        const size_t n = size * count;
        std::string line(data, n);
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
        // A new status line starts a new response (a redirect, or 100 Continue):
        // only the last response's headers are reported.
        if (line.compare(0, 5, "HTTP/") == 0) {
            t->headers.clear();
            return n;
        }
        const size_t colon = line.find(':');
        if (colon == std::string::npos || colon == 0) return n;
        size_t v = colon + 1;
        while (v < line.size() && (line[v] == ' ' || line[v] == '\t')) ++v;
        t->headers.emplace_back(line.substr(0, colon), line.substr(v));
        return n;
    }

    void Post(Event e) {
        std::lock_guard<std::mutex> lock(m_outboxMutex);
        if (e.kind != EventKind::Bytes && m_unfinished.erase(e.handle)) m_finishedSignal.notify_all();
        m_outbox.push_back(std::move(e));
        m_outboxCount.fetch_add(1, std::memory_order_release);
    }

    void FailAtOnce(std::unique_ptr<Transfer> t, const char* description) {
        auto reply = std::make_unique<HttpClientReply>();
        reply->handle = t->handle;
        reply->tag = t->request.tag;
        reply->finalUrl = t->request.url;
        reply->errorDescription = description;
        Post({EventKind::Failed, t->handle, t->request.delegate, t->request.tag, 0, -1, std::move(reply)});
    }

    // Each transfer writes a temporary file of its own beside its
    // destination, named by the program and the transfer: two transfers to
    // one destination at once (a download started again before the first
    // ended) each write a whole file and rename only their own, and one that
    // fails or is cancelled removes only its own. A file already under that
    // name is a leftover of an earlier program that stopped mid-transfer (no
    // live transfer holds this name), and goes.
    static int OpenTemporaryFile(Transfer& t) {
        t.tempPath =
            t.request.destinationPath + "." + std::to_string(getpid()) + "." + std::to_string(t.handle) + ".part";
        constexpr int kFlags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
        int fd = open(t.tempPath.c_str(), kFlags, 0600);
        if (fd < 0 && errno == EEXIST && unlink(t.tempPath.c_str()) == 0) fd = open(t.tempPath.c_str(), kFlags, 0600);
        return fd;
    }

    void Add(std::unique_ptr<Transfer> t) {
        const HttpClientRequest& r = t->request;
        t->maxBody = m_maxBody.load();
        if (!r.method.empty() && !HttpClient_IsValidMethod(r.method)) {
            FailAtOnce(std::move(t), "Invalid request method");
            return;
        }
        if (!r.destinationPath.empty()) {
            t->fd = OpenTemporaryFile(*t);
            if (t->fd < 0) {
                t->tempPath.clear();
                FailAtOnce(std::move(t), "Unable to write the downloaded file");
                return;
            }
        }
        CURL* e = m_curl->easyInit();
        if (!e) {
            FailAtOnce(std::move(t), "Out of memory");
            return;
        }
        t->easy = e;
        m_curl->easySetopt(e, CURLOPT_URL, r.url.c_str());
        m_curl->easySetopt(e, CURLOPT_PRIVATE, t.get());
        m_curl->easySetopt(e, CURLOPT_NOSIGNAL, 1L);
        m_curl->easySetopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
        m_curl->easySetopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
        m_curl->easySetopt(e, CURLOPT_FOLLOWLOCATION, 1L);
        m_curl->easySetopt(e, CURLOPT_MAXREDIRS, 10L);
        m_curl->easySetopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
        m_curl->easySetopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
        m_curl->easySetopt(e, CURLOPT_SSLVERSION, long(CURL_SSLVERSION_TLSv1_2));
        const long seconds = r.timeoutSeconds > 0 ? r.timeoutSeconds : 1;
        m_curl->easySetopt(e, CURLOPT_CONNECTTIMEOUT, seconds);
        // An inactivity limit, not a limit on the whole transfer: a long
        // download that keeps moving is never cut.
        m_curl->easySetopt(e, CURLOPT_LOW_SPEED_LIMIT, 1L);
        m_curl->easySetopt(e, CURLOPT_LOW_SPEED_TIME, seconds);
        const std::string agent = std::string("Kestova/") + g_pBundleVersion;
        m_curl->easySetopt(e, CURLOPT_USERAGENT, agent.c_str());
        m_curl->easySetopt(e, CURLOPT_WRITEFUNCTION, &Worker::OnBody);
        m_curl->easySetopt(e, CURLOPT_WRITEDATA, t.get());
        m_curl->easySetopt(e, CURLOPT_HEADERFUNCTION, &Worker::OnHeader);
        m_curl->easySetopt(e, CURLOPT_HEADERDATA, t.get());
        for (const auto& [name, value] : r.headers)
            t->headerList = m_curl->slistAppend(t->headerList, (name + ": " + value).c_str());
        // No "Expect: 100-continue" round trip before a body.
        t->headerList = m_curl->slistAppend(t->headerList, "Expect:");
        m_curl->easySetopt(e, CURLOPT_HTTPHEADER, t->headerList);
        if (r.hasBody) {
            m_curl->easySetopt(e, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(r.body.size()));
            m_curl->easySetopt(e, CURLOPT_POSTFIELDS, r.body.data());
        }
        if (r.method == "HEAD") {
            m_curl->easySetopt(e, CURLOPT_NOBODY, 1L);
        } else if (!r.method.empty() && !(r.method == "GET" && !r.hasBody) && !(r.method == "POST" && r.hasBody)) {
            m_curl->easySetopt(e, CURLOPT_CUSTOMREQUEST, r.method.c_str());
        }
        const uint64_t handle = t->handle;
        m_curl->multiAddHandle(m_multi, e);
        m_active.emplace(handle, std::move(t));
    }

    void Remove(uint64_t handle) {
        auto it = m_active.find(handle);
        if (it == m_active.end()) return;
        m_curl->multiRemoveHandle(m_multi, it->second->easy);
        m_curl->easyCleanup(it->second->easy);
        m_active.erase(it);
    }

    void Complete(Transfer* t, CURLcode code) {
        auto reply = std::make_unique<HttpClientReply>();
        reply->handle = t->handle;
        reply->tag = t->request.tag;
        long status = 0;
        m_curl->easyGetinfo(t->easy, CURLINFO_RESPONSE_CODE, &status);
        reply->status = int32_t(status);
        char* url = nullptr;
        m_curl->easyGetinfo(t->easy, CURLINFO_EFFECTIVE_URL, &url);
        reply->finalUrl = url ? url : t->request.url;
        curl_off_t length = -1;
        m_curl->easyGetinfo(t->easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
        reply->expectedLength = length;
        reply->headers = std::move(t->headers);
        bool failed = code != CURLE_OK;
        if (t->tooLarge)
            reply->errorDescription = "Reply too large";
        else if (t->writeFailed)
            reply->errorDescription = "Unable to write the downloaded file";
        else if (failed)
            reply->errorDescription = m_curl->easyStrerror(code);
        if (t->fd >= 0) {
            const bool ok = !failed && status >= 200 && status < 300 && fsync(t->fd) == 0;
            close(t->fd);
            t->fd = -1;
            if (ok) {
                if (std::rename(t->tempPath.c_str(), t->request.destinationPath.c_str()) == 0) {
                    t->tempPath.clear();
                } else {
                    failed = true;
                    reply->errorDescription = "Unable to write the downloaded file";
                }
            }
        } else {
            reply->body = std::move(t->body);
        }
        const EventKind kind = failed ? EventKind::Failed : EventKind::Finished;
        Post({kind, t->handle, t->request.delegate, t->request.tag, 0, -1, std::move(reply)});
    }

    void ReportProgress() {
        for (auto& [handle, t] : m_active) {
            if (!t->request.reportProgress || t->progressBytes == 0) continue;
            curl_off_t length = -1;
            m_curl->easyGetinfo(t->easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
            Post({EventKind::Bytes, handle, t->request.delegate, t->request.tag, t->progressBytes, length, nullptr});
            t->progressBytes = 0;
        }
    }

    // Before the worker has made its multi handle there is no poll to wake:
    // it reads the inbox before its first wait. A worker without the library
    // waits on the signal instead.
    void Wake() {
        if (CURLM* multi = m_multi.load()) {
            m_curl->multiWakeup(multi);
        } else {
            m_inboxSignal.notify_all();
        }
    }

    // Without libcurl every request fails with the reason, and cancels have
    // nothing to cancel.
    void RunWithoutLibrary(const std::string& whyNot) {
        const std::string description = "Unable to load the HTTP library: " + whyNot;
        std::unique_lock<std::mutex> lock(m_inboxMutex);
        for (;;) {
            m_inboxSignal.wait(lock, [&] { return m_stop || !m_inbox.empty() || !m_cancels.empty(); });
            if (m_stop) break;
            std::vector<std::unique_ptr<Transfer>> added;
            added.swap(m_inbox);
            m_cancels.clear();
            lock.unlock();
            for (auto& t : added) FailAtOnce(std::move(t), description.c_str());
            lock.lock();
        }
        m_inbox.clear();
    }

    void Run() {
        std::string whyNot;
        m_curl = Curl_Library(&whyNot);
        if (!m_curl) {
            rel_csol.Output("HTTP: %s\n", whyNot.c_str());
            RunWithoutLibrary(whyNot);
            return;
        }
        m_curl->globalInit(CURL_GLOBAL_DEFAULT);
        m_multi.store(m_curl->multiInit());
        for (;;) {
            std::vector<std::unique_ptr<Transfer>> added;
            std::vector<uint64_t> cancels;
            {
                std::lock_guard<std::mutex> lock(m_inboxMutex);
                if (m_stop) break;
                added.swap(m_inbox);
                cancels.swap(m_cancels);
            }
            for (auto& t : added) Add(std::move(t));
            for (uint64_t h : cancels) Remove(h);
            int running = 0;
            m_curl->multiPerform(m_multi, &running);
            ReportProgress();
            int left = 0;
            while (CURLMsg* msg = m_curl->multiInfoRead(m_multi, &left)) {
                if (msg->msg != CURLMSG_DONE) continue;
                Transfer* t = nullptr;
                m_curl->easyGetinfo(msg->easy_handle, CURLINFO_PRIVATE, &t);
                if (!t) continue;
                const CURLcode code = msg->data.result;
                Complete(t, code);
                Remove(t->handle);
            }
            // Idle, the worker sleeps until a request or cancel wakes the
            // poll; while transfers run, libcurl's own timers shorten the wait.
            m_curl->multiPoll(m_multi, nullptr, 0, m_active.empty() ? kIdlePollMs : kBusyPollMs, nullptr);
        }
        while (!m_active.empty()) Remove(m_active.begin()->first);
        m_inbox.clear();
    }

    // Set by the worker before it makes the multi handle; read elsewhere only
    // once that handle is seen.
    const CurlLibrary* m_curl = nullptr;
    std::atomic<CURLM*> m_multi{nullptr};   // made by the worker, released by Stop after the join
    std::condition_variable m_inboxSignal;  // wakes a worker without the library
    std::thread m_thread;
    std::mutex m_inboxMutex;
    std::vector<std::unique_ptr<Transfer>> m_inbox;
    std::vector<uint64_t> m_cancels;
    bool m_stop = false;
    std::mutex m_outboxMutex;
    std::deque<Event> m_outbox;
    // The outbox's length, read without its lock (written under it).
    std::atomic<int> m_outboxCount{0};
    std::unordered_set<uint64_t> m_pending;
    // Started and neither finished, failed nor cancelled: what a wait for
    // the requests on their way waits for (guarded by m_outboxMutex).
    std::unordered_set<uint64_t> m_unfinished;
    std::condition_variable m_finishedSignal;
    std::unordered_map<uint64_t, std::unique_ptr<Transfer>> m_active;  // worker only
    std::atomic<uint64_t> m_nextHandle{1};
};

std::mutex g_workerMutex;
Worker* g_worker = nullptr;
// g_worker as the frame's dispatch reads it, without the lock.
std::atomic<Worker*> g_dispatchWorker{nullptr};
int64_t g_maxBody = int64_t(1) << 30;

Worker& TheWorker() {
    std::lock_guard<std::mutex> lock(g_workerMutex);
    if (!g_worker) {
        g_worker = new Worker();
        g_worker->m_maxBody = g_maxBody;
        g_dispatchWorker.store(g_worker, std::memory_order_release);
    }
    return *g_worker;
}

Worker* ExistingWorker() {
    std::lock_guard<std::mutex> lock(g_workerMutex);
    return g_worker;
}

}  // namespace

bool HttpClient_IsValidMethod(const std::string& method) {
    if (method.empty()) return false;
    for (unsigned char c : method) {
        if (std::isalnum(c)) continue;
        if (!std::strchr("!#$%&'*+-.^_`|~", c) || c == 0) return false;
    }
    return true;
}

namespace {

HttpClientInterceptor g_interceptor = nullptr;
uint64_t g_interceptedHandle = 0;

}  // namespace

void HttpClient_SetInterceptor(HttpClientInterceptor interceptor) { g_interceptor = interceptor; }

uint64_t HttpClient_Start(HttpClientRequest request) {
    if (g_interceptor) {
        // High handles: never one the worker hands out.
        const uint64_t handle = (uint64_t(1) << 62) + ++g_interceptedHandle;
        g_interceptor(request, handle);
        return handle;
    }
    return TheWorker().Start(std::move(request));
}

void HttpClient_Cancel(uint64_t handle) {
    if (Worker* w = ExistingWorker()) w->Cancel(handle);
}

int HttpClient_DispatchCompletions() {
    Worker* w = g_dispatchWorker.load(std::memory_order_acquire);
    return w ? w->Dispatch() : 0;
}

int HttpClient_Pending() {
    Worker* w = ExistingWorker();
    return w ? w->Pending() : 0;
}

bool HttpClient_WaitUntilFinished(std::chrono::milliseconds limit) {
    Worker* w = ExistingWorker();
    return w ? w->WaitUntilFinished(limit) : true;
}

void HttpClient_SetMaxBodyBytes(int64_t bytes) {
    std::lock_guard<std::mutex> lock(g_workerMutex);
    g_maxBody = bytes > 0 ? bytes : int64_t(1) << 30;
    if (g_worker) g_worker->m_maxBody = g_maxBody;
}

void HttpClient_Shutdown() {
    Worker* w = nullptr;
    {
        std::lock_guard<std::mutex> lock(g_workerMutex);
        w = g_worker;
        g_worker = nullptr;
        g_dispatchWorker.store(nullptr, std::memory_order_release);
    }
    if (!w) return;
    w->Stop();
    delete w;
}

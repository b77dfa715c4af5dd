#include "server/Log.h"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

namespace tovarin::server {
namespace {

constexpr std::size_t kMaxQueuedLines = 100000;
// Lines are written in batches: at most this long after they are logged, or
// at once when this many wait (waking the writer for every line would cost
// each request a thread wake-up).
constexpr auto kBatchDelay = std::chrono::milliseconds(20);
constexpr std::size_t kBatchLines = 1000;

class LogWriter {
 public:
  LogWriter() : thread_([this] { run(); }) {}
  ~LogWriter() {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    wake_.notify_all();
    thread_.join();
  }

  void add(std::string line) {
    bool wake = false;
    {
      std::lock_guard lock(mutex_);
      if (lines_.size() >= kMaxQueuedLines) {
        ++dropped_;
        return;
      }
      lines_.push_back(std::move(line));
      // The first line of a batch wakes the writer, which then waits a
      // little for the others; a full batch wakes it again at once.
      wake = lines_.size() == 1 || lines_.size() == kBatchLines;
    }
    if (wake) wake_.notify_one();
  }

  void flush() {
    std::unique_lock lock(mutex_);
    const unsigned long long target = queued_ + lines_.size();
    flushing_ = true;
    wake_.notify_one();
    idle_.wait(lock, [&] { return written_ >= target; });
    flushing_ = false;
  }

 private:
  void run() {
    std::unique_lock lock(mutex_);
    for (;;) {
      wake_.wait(lock, [&] { return stopping_ || !lines_.empty(); });
      // A first line waits a little for others to join its batch.
      wake_.wait_for(lock, kBatchDelay,
                     [&] { return stopping_ || flushing_ || lines_.size() >= kBatchLines; });
      if (lines_.empty() && stopping_) return;
      std::deque<std::string> batch;
      batch.swap(lines_);
      const unsigned long long dropped = dropped_;
      dropped_ = 0;
      queued_ += batch.size();
      lock.unlock();
      std::string out;
      for (const auto& line : batch) out += line;
      if (dropped > 0) out += "(" + std::to_string(dropped) + " log lines dropped)\n";
      std::fwrite(out.data(), 1, out.size(), stderr);
      std::fflush(stderr);
      lock.lock();
      written_ += batch.size();
      idle_.notify_all();
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_, idle_;
  std::deque<std::string> lines_;
  unsigned long long queued_ = 0;   // lines taken by the writer
  unsigned long long written_ = 0;  // lines written
  unsigned long long dropped_ = 0;
  bool stopping_ = false;
  bool flushing_ = false;
  std::thread thread_;
};

LogWriter& writer() {
  static LogWriter instance;
  return instance;
}

}  // namespace

void logLine(std::string_view text) {
  char stamp[32];
  const std::time_t now = std::time(nullptr);
  std::tm parts{};
  gmtime_r(&now, &parts);
  std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%SZ", &parts);
  // One allocation per line: every request writes one.
  std::string line;
  line.reserve(std::strlen(stamp) + text.size() + 2);
  line.append(stamp).append(" ").append(text).append("\n");
  writer().add(std::move(line));
}

void flushLog() { writer().flush(); }

}  // namespace tovarin::server

#include "server/MemoryTrim.h"

#include <malloc.h>

#include <algorithm>

namespace tovarin::server {

MemoryTrim::MemoryTrim() : thread_([this] { run(); }) {}

MemoryTrim::~MemoryTrim() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  thread_.join();
}

void MemoryTrim::transferEnded(std::size_t bytes) {
  if (bytes < kLargeTransfer) return;
  {
    std::lock_guard lock(mutex_);
    lastEnded_ = std::chrono::steady_clock::now();
    if (wanted_) return;
    wanted_ = true;
  }
  wake_.notify_one();
}

void MemoryTrim::run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [&] { return stopping_ || wanted_; });
    if (stopping_) return;
    const auto longest = std::chrono::steady_clock::now() + kLongestWait;
    // Until the transfers pause, or the longest wait has passed.
    for (;;) {
      const auto quietFrom = lastEnded_ + kPause;
      const auto until = std::min(quietFrom, longest);
      if (std::chrono::steady_clock::now() >= until) break;
      if (wake_.wait_until(lock, until, [&] { return stopping_; })) return;
    }
    // Transfers that end from here on ask for the next trim.
    wanted_ = false;
    lock.unlock();
    malloc_trim(0);
    lock.lock();
  }
}

}  // namespace tovarin::server

// Gives memory the service has freed back to the system after large
// transfers. The allocator serves large blocks from its per-thread heaps
// once such blocks have been freed (it raises its threshold for mapping a
// block on its own to the largest freed so far), and those heaps give back
// only what lies at their top: after a burst of replies of 30 MB files the
// service kept a gigabyte it no longer used. Mapping every large block on
// its own instead costs each large upload a fresh, zeroed copy of every
// buffer; trimming now and then costs one walk of the heaps.
//
// A trim waits until large transfers have paused for a second (or, while
// they go on, ten seconds since the first it serves), so that a run of large
// uploads is not slowed by refilling memory a trim gave back between them.
//
// Invariants: one trim at a time, on a thread of its own (a trim takes each
// heap's lock in turn and may take milliseconds); every transfer that ends
// is followed by a trim.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <thread>

namespace tovarin::server {

class MemoryTrim {
 public:
  // Transfers of this many bytes or more ask for a trim once they end.
  static constexpr std::size_t kLargeTransfer = std::size_t(1) << 20;
  // The pause in large transfers a trim waits for, and the longest it waits.
  static constexpr std::chrono::milliseconds kPause{1000};
  static constexpr std::chrono::milliseconds kLongestWait{10000};

  MemoryTrim();
  ~MemoryTrim();
  MemoryTrim(const MemoryTrim&) = delete;
  MemoryTrim& operator=(const MemoryTrim&) = delete;

  // A transfer of `bytes` ended and its buffers were freed.
  void transferEnded(std::size_t bytes);

 private:
  void run();

  std::mutex mutex_;
  std::condition_variable wake_;
  bool wanted_ = false;
  std::chrono::steady_clock::time_point lastEnded_;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace tovarin::server

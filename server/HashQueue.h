// Runs password hashes on a few threads in a fair order between client
// addresses, so that a flood of guesses from some addresses never queues an
// honest sign-in from another behind it. An address's load is the number of
// its requests waiting for a check (a sign-in delay or a hash: each counts
// from its first wait until it ends) and of its checks that failed lately;
// the next hash is the oldest one of the address of least load, addresses of
// equal load in the order their hashes came. An address that has not failed,
// with its one sign-in, goes before every address that has two requests
// waiting or one and a failure: it waits at most for the hashes already
// running.
//
// Invariants: every submitted job runs once, on one of the threads; an
// address is remembered while it has a job or a request waiting, or a
// failure within the window.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

namespace tovarin::server {

class HashQueue {
 public:
  // A hash; says whether it was a check that failed.
  using Job = std::function<bool()>;
  using Clock = std::chrono::steady_clock;

  // A request of an address waiting for a check: in its address's load while it lives.
  class Ticket {
   public:
    Ticket() = default;
    Ticket(HashQueue* queue, std::string address) : queue_(queue), address_(std::move(address)) {}
    Ticket(Ticket&& other) noexcept
        : queue_(std::exchange(other.queue_, nullptr)), address_(std::move(other.address_)) {}
    Ticket& operator=(Ticket&& other) noexcept;
    ~Ticket();

   private:
    HashQueue* queue_ = nullptr;
    std::string address_;
  };

  // `threads` threads; failures weigh in the order for `window`.
  HashQueue(unsigned threads, std::chrono::seconds window);
  ~HashQueue();
  HashQueue(const HashQueue&) = delete;
  HashQueue& operator=(const HashQueue&) = delete;

  Ticket track(const std::string& address);
  void submit(const std::string& address, Job job);
  // Runs what is queued, then ends the threads (no job is submitted after).
  void join();

 private:
  struct Address {
    std::deque<std::pair<std::uint64_t, Job>> waiting;  // by order of submission
    int running = 0;
    int requests = 0;  // tracked
    int failures = 0;
    Clock::time_point failuresSince;
  };
  void work();
  // The address whose job runs next; null when none waits.
  Address* next(Clock::time_point now);
  int load(Address& address, Clock::time_point now) const;
  void forgetIdle(Clock::time_point now);
  void untrack(const std::string& address);

  std::chrono::seconds window_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::unordered_map<std::string, Address> addresses_;
  std::size_t waiting_ = 0;
  std::uint64_t submitted_ = 0;
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace tovarin::server

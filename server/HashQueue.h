// Runs password hashes on a few threads in a fair order between client
// addresses, so that a flood of guesses from some addresses never queues
// an honest sign-in from another behind it: the next hash is always one of
// the address that has the fewest hashes waiting or running and failed
// lately (its "load"), the oldest of that address's, and addresses of equal
// load in the order their hashes came. An address that has not failed, with
// its one sign-in, goes before every address that has a hash waiting and a
// failure behind it, or two hashes waiting: it waits at most for one hash
// already running.
//
// Invariants: every submitted job runs once, on one of the threads; the
// load of an address counts its jobs from submission until they end, and
// the failures its jobs reported within the window.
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
#include <vector>

namespace tovarin::server {

class HashQueue {
 public:
  // A hash; says whether it was a check that failed.
  using Job = std::function<bool()>;
  using Clock = std::chrono::steady_clock;

  // `threads` threads; failures weigh in the order for `window`.
  HashQueue(unsigned threads, std::chrono::seconds window);
  ~HashQueue();
  HashQueue(const HashQueue&) = delete;
  HashQueue& operator=(const HashQueue&) = delete;

  void submit(const std::string& address, Job job);
  // Runs what is queued, then ends the threads (no job is submitted after).
  void join();

 private:
  struct Address {
    std::deque<std::pair<std::uint64_t, Job>> waiting;  // by order of submission
    int running = 0;
    int failures = 0;
    Clock::time_point failuresSince;
  };
  void work();
  // The address whose job runs next; null when none waits.
  Address* next(Clock::time_point now);
  int load(Address& address, Clock::time_point now) const;
  void forgetIdle(Clock::time_point now);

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

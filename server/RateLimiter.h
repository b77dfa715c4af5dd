// Counts events (failed sign-ins, registrations, reset requests) per key in a
// fixed time window and says when a key has used up its allowance.
#pragma once

#include <chrono>
#include <mutex>
#include <string>
#include <unordered_map>

namespace tovarin::server {

class RateLimiter {
 public:
  using Clock = std::chrono::steady_clock;

  RateLimiter(int limit, std::chrono::seconds window) : limit_(limit), window_(window) {}

  // True once `limit` events were counted for the key in the current window.
  bool exhausted(const std::string& key, Clock::time_point now = Clock::now());
  void count(const std::string& key, Clock::time_point now = Clock::now());
  // Counts one event and says whether it was still within the allowance.
  bool tryCount(const std::string& key, Clock::time_point now = Clock::now());
  void clear(const std::string& key);

 private:
  struct Entry {
    int count = 0;
    Clock::time_point windowStart;
  };
  Entry& entry(const std::string& key, Clock::time_point now);

  int limit_;
  std::chrono::seconds window_;
  std::mutex mutex_;
  std::unordered_map<std::string, Entry> entries_;
};

}  // namespace tovarin::server

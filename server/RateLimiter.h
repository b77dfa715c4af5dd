// Counts events (failed sign-ins, registrations, reset requests) per key in a
// fixed time window and says when a key has used up its allowance. Checks in
// flight (a password being hashed) hold a reservation against a key's
// allowance instead: only a check that failed is counted, and a reservation
// lives no longer than the process that made it.
#pragma once

#include <chrono>
#include <mutex>
#include <string>
#include <unordered_map>

namespace tovarin::server {

// Event counts and reservations kept outside the process (in a shared
// database), so that every server process sharing it applies one allowance.
// Windows are measured by the counter's own clock. A reservation counts for
// every process only while the process that made it lives.
class RateCounter {
 public:
  virtual ~RateCounter() = default;
  // Events counted for the key in its current window (0 when it has ended).
  virtual int current(const std::string& key, std::chrono::seconds window) = 0;
  // Counts one event unless `limit` (> 0) events are already counted in the
  // current window; says whether it was counted. A limit of 0 always counts.
  virtual bool add(const std::string& key, std::chrono::seconds window, int limit) = 0;
  virtual void clear(const std::string& key) = 0;
  // Whether either key has `limit` events in its current window (one look
  // for both, as every credential check asks it).
  virtual bool eitherAtLimit(const std::string& first, int firstLimit, const std::string& second,
                             int secondLimit, std::chrono::seconds window) = 0;
  // Reserves one of the key's allowance unless its events in the current
  // window and the live reservations already make `limit` (> 0).
  virtual bool reserve(const std::string& key, std::chrono::seconds window, int limit) = 0;
  // Gives back one reservation of this process.
  virtual void unreserve(const std::string& key) = 0;
  // One reservation of this process becomes a counted event.
  virtual void settle(const std::string& key, std::chrono::seconds window) = 0;
};

class RateLimiter {
 public:
  using Clock = std::chrono::steady_clock;

  RateLimiter(int limit, std::chrono::seconds window) : limit_(limit), window_(window) {}
  // Counts in `shared` (when not null) under keys prefixed with `scope`, which
  // must differ between the limiters sharing it.
  RateLimiter(int limit, std::chrono::seconds window, RateCounter* shared, std::string scope)
      : limit_(limit), window_(window), shared_(shared), scope_(std::move(scope)) {}

  // Events counted for the key in the current window (reservations left out).
  int current(const std::string& key, Clock::time_point now = Clock::now());
  // True once `limit` events were counted for the key in the current window.
  bool exhausted(const std::string& key, Clock::time_point now = Clock::now());
  // exhausted() of a key of each of two limiters, in one look when they
  // count in one shared counter with one window.
  static bool eitherExhausted(RateLimiter& first, const std::string& firstKey, RateLimiter& second,
                              const std::string& secondKey);
  void count(const std::string& key, Clock::time_point now = Clock::now());
  // Counts one event and says whether it was still within the allowance.
  bool tryCount(const std::string& key, Clock::time_point now = Clock::now());
  // Forgets the key's events (its reservations stay).
  void clear(const std::string& key);

  // Reserves one of the allowance for an event that may happen (a check in
  // flight): refused when the events and reservations already make the limit.
  bool tryReserve(const std::string& key, Clock::time_point now = Clock::now());
  // The event did not happen (the check passed, or was never made).
  void unreserve(const std::string& key);
  // It did: the reservation becomes a counted event.
  void settle(const std::string& key, Clock::time_point now = Clock::now());

 private:
  struct Entry {
    int count = 0;
    int reserved = 0;
    Clock::time_point windowStart;
  };
  Entry& entry(const std::string& key, Clock::time_point now);

  int limit_;
  std::chrono::seconds window_;
  RateCounter* shared_ = nullptr;
  std::string scope_;
  std::mutex mutex_;
  std::unordered_map<std::string, Entry> entries_;
};

}  // namespace tovarin::server

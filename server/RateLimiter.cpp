/*
 * Keeps event counts and reservations per key in a table under one mutex, or hands the call to a
 * shared counter under the scope-prefixed key when one is set. Counting and reserving go through
 * one helper that rolls the window over first, while plain reads never create a row. A granted
 * reservation ends in either unreserve or settle.
 */
#include "server/RateLimiter.h"

namespace tovarin::server {
namespace {

// Past this many keys, those whose windows have ended (and that hold no
// reservation) are forgotten, so the table stays bounded.
constexpr std::size_t kKeysBeforeSweep = 200000;

}  // namespace

// The caller must hold mutex_ for as long as it uses the reference. A zero count restarts the
// window, so it opens at the first counted event: with a 60 s window, events at 0 s and 50 s make
// 2, and one at 60 s makes 1 again. Reservations survive the rollover.
RateLimiter::Entry& RateLimiter::entry(const std::string& key, Clock::time_point now) {
  if (entries_.size() > kKeysBeforeSweep) {
    for (auto it = entries_.begin(); it != entries_.end();) {
      const bool ended = now - it->second.windowStart >= window_ && it->second.reserved == 0;
      it = ended ? entries_.erase(it) : std::next(it);
    }
  }
  Entry& e = entries_[key];
  if (e.count == 0 || now - e.windowStart >= window_) {
    e.count = 0;
    e.windowStart = now;
  }
  return e;
}

int RateLimiter::current(const std::string& key, Clock::time_point now) {
  if (shared_) return shared_->current(scope_ + key, window_);
  std::lock_guard lock(mutex_);
  const auto it = entries_.find(key);
  if (it == entries_.end() || now - it->second.windowStart >= window_) return 0;
  return it->second.count;
}

bool RateLimiter::exhausted(const std::string& key, Clock::time_point now) {
  return current(key, now) >= limit_;
}

bool RateLimiter::eitherExhausted(RateLimiter& first, const std::string& firstKey,
                                  RateLimiter& second, const std::string& secondKey) {
  // The single look passes one window for both keys, so equal windows are required as well as the
  // same counter.
  if (first.shared_ && first.shared_ == second.shared_ && first.window_ == second.window_) {
    return first.shared_->eitherAtLimit(first.scope_ + firstKey, first.limit_,
                                        second.scope_ + secondKey, second.limit_, first.window_);
  }
  return first.exhausted(firstKey) || second.exhausted(secondKey);
}

void RateLimiter::count(const std::string& key, Clock::time_point now) {
  if (shared_) {
    shared_->add(scope_ + key, window_, 0);
    return;
  }
  std::lock_guard lock(mutex_);
  ++entry(key, now).count;
}

bool RateLimiter::tryCount(const std::string& key, Clock::time_point now) {
  if (shared_) return shared_->add(scope_ + key, window_, limit_);
  std::lock_guard lock(mutex_);
  Entry& e = entry(key, now);
  if (e.count >= limit_) return false;
  ++e.count;
  return true;
}

void RateLimiter::clear(const std::string& key) {
  if (shared_) {
    shared_->clear(scope_ + key);
    return;
  }
  std::lock_guard lock(mutex_);
  const auto it = entries_.find(key);
  if (it == entries_.end()) return;
  // Erasing a row that holds reservations would lose them before their settle or unreserve
  // arrives.
  if (it->second.reserved == 0) {
    entries_.erase(it);
  } else {
    it->second.count = 0;
  }
}

bool RateLimiter::tryReserve(const std::string& key, Clock::time_point now) {
  if (shared_) return shared_->reserve(scope_ + key, window_, limit_);
  std::lock_guard lock(mutex_);
  Entry& e = entry(key, now);
  // With a limit of 5, 3 events and 2 reservations refuse, 3 and 1 admit.
  if (e.count + e.reserved >= limit_) return false;
  ++e.reserved;
  return true;
}

void RateLimiter::unreserve(const std::string& key) {
  if (shared_) {
    shared_->unreserve(scope_ + key);
    return;
  }
  std::lock_guard lock(mutex_);
  const auto it = entries_.find(key);
  if (it != entries_.end() && it->second.reserved > 0) --it->second.reserved;
}

void RateLimiter::settle(const std::string& key, Clock::time_point now) {
  if (shared_) {
    shared_->settle(scope_ + key, window_);
    return;
  }
  std::lock_guard lock(mutex_);
  // The event counts in the window current now, even if the reservation was made in an earlier
  // one.
  Entry& e = entry(key, now);
  if (e.reserved > 0) --e.reserved;
  ++e.count;
}

}  // namespace tovarin::server

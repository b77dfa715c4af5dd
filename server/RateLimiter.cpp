#include "server/RateLimiter.h"

namespace tovarin::server {

RateLimiter::Entry& RateLimiter::entry(const std::string& key, Clock::time_point now) {
  if (entries_.size() > 200000) {
    // Forget windows that have ended so the table stays bounded.
    for (auto it = entries_.begin(); it != entries_.end();) {
      it = now - it->second.windowStart >= window_ ? entries_.erase(it) : std::next(it);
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

void RateLimiter::release(const std::string& key, Clock::time_point now) {
  if (shared_) {
    shared_->release(scope_ + key, window_);
    return;
  }
  std::lock_guard lock(mutex_);
  const auto it = entries_.find(key);
  if (it == entries_.end() || now - it->second.windowStart >= window_) return;
  if (it->second.count > 0) --it->second.count;
}

void RateLimiter::clear(const std::string& key) {
  if (shared_) {
    shared_->clear(scope_ + key);
    return;
  }
  std::lock_guard lock(mutex_);
  entries_.erase(key);
}

}  // namespace tovarin::server
